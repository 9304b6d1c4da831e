// The DPI a taken-over window is drawn at, and the library's own metrics
// scaled to it. Internal to the library.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include "aerosubc.h"

// The DPI of the desktop's logical inch.
#define GLASS_BASE_DPI 96

// Sent by systems with per-monitor DPI; defined here for older headers.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_BEFOREPARENT
#define WM_DPICHANGED_BEFOREPARENT 0x02E2
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

// The DPI window is drawn at: the one its record was last told of (a
// WM_DPICHANGED of its dialog), else GetDpiForWindow where the system has it
// (looked up at run time), else the system DPI (the screen's LOGPIXELSY);
// GLASS_BASE_DPI when none answers. record may be NULL.
UINT GetGlassWindowDpi(HWND window, const SubclassRecord *record);

// Notes a change of DPI in the window's record: WM_DPICHANGED names the new
// DPI (the low word of wParam), WM_DPICHANGED_AFTERPARENT has the window
// follow its parent's record. Other messages change nothing. The message is
// still the window's own to handle.
void NoteDpiChange(HWND window, SubclassRecord *record, UINT message, WPARAM wParam);

// The theme class opened for window at its DPI (GetGlassWindowDpi): with
// OpenThemeDataForDpi once a change of DPI was noted, and where the system
// has that function; with OpenThemeData otherwise.
HTHEME OpenGlassTheme(const SubclassRecord *record, HWND window, LPCWSTR classList);
// The same, kept in the control's record between paints: opened at the
// first take and handed out again while the class (the same string) and the
// DPI stay the same, until the control's theme changes (WM_THEMECHANGED) or
// its record is freed (ForgetKeptGlassTheme). A paint takes it out of the
// record, so that nothing the paint sends meanwhile can close it, and
// returns it; NULL when no theme opens (tried again at the next take).
// open opens the class (OpenGlassTheme unless another is given).
typedef HTHEME (*GlassThemeOpen)(const SubclassRecord *record, HWND window, LPCWSTR classList);
HTHEME TakeKeptGlassTheme(SubclassRecord *record, HWND window, LPCWSTR classList,
                          GlassThemeOpen open = OpenGlassTheme);
// Puts the theme back into record (NULL when the record is gone), or closes
// it with binding when the theme or the DPI changed meanwhile.
void ReturnKeptGlassTheme(SubclassRecord *record, const ThemeBinding *binding, HTHEME theme,
                          LPCWSTR classList);
// Closes the record's kept theme, if it has one, and forgets its class.
void ForgetKeptGlassTheme(SubclassRecord *record);

// A length given at GLASS_BASE_DPI, at dpi (rounded to the nearest pixel).
int ScaleForDpi(int length, UINT dpi);

// GetSystemMetrics(index) at dpi: GetSystemMetricsForDpi where the system
// has it, else the system DPI's value scaled to dpi.
int GetGlassSystemMetric(int index, UINT dpi);
