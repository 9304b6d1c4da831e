// Text on glass: a control's caption and font, and the options that make
// theme text glow on glass. Internal to the library.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include "aeroglss.h"

struct SubclassRecord;

// The window text in LocalAlloc memory of (length + 5) characters, or NULL
// when it is empty or cannot be read. Free with LocalFree.
LPWSTR AllocWindowCaption(HWND window);
// Selects the control's WM_GETFONT font into dc; returns the replaced font
// (NULL when the control has none). RestoreControlFont puts it back.
HFONT SelectControlFont(HWND control, HDC dc);
void RestoreControlFont(HDC dc, HFONT previous);
// DTT_COMPOSITED | DTT_GLOWSIZE with the glow size 12, or the theme's, at
// dpi (the window's, GetGlassWindowDpi).
void PrepareGlowTextOptions(const ThemeBinding *theme, UINT dpi, DTTOPTS *options);
// The same for a label's text, in GetGlassDisabledTextColor when disabled.
void PrepareLabelTextOptions(const ThemeBinding *theme, UINT dpi, BOOL disabled, DTTOPTS *options);
// Sets DTT_TEXTCOLOR to text in options, unless text is CLR_DEFAULT (the
// parent's choice from AskParentForTextColor).
void ApplyParentTextColor(COLORREF text, DTTOPTS *options);
// Text drawn on the backdrop (labels, captions, links, toolbar text): as
// PrepareLabelTextOptions, or, on a dark material (SR_DARK_TEXT in the
// record), light text without a glow, which would brighten the material;
// a lighter grey when disabled.
void PrepareBackdropTextOptions(const SubclassRecord *record, HWND window, BOOL disabled, DTTOPTS *options);
// Text drawn on a control's own theme part (a push button's face, a tab) in
// the part's own text colour: over a glow where that colour is dark, as
// PrepareGlowTextOptions; where it is light (a dark variant's part), without
// one, which would wash the light text out. *cueArgb receives the colour a
// focus cue on the part is drawn in: black, or white on a dark part.
void PreparePartTextOptions(const ThemeBinding *theme, HTHEME part, int partId, int stateId, UINT dpi,
                            DTTOPTS *options, UINT32 *cueArgb);
// The system's grey text colour, darkened so that over the glow it reads at
// least at the contrast the plain control's grey has on the face colour.
COLORREF GetGlassDisabledTextColor(void);

// Keyboard cues, as the window's UI state has them (WM_QUERYUISTATE): a
// dialog used with the mouse alone hides focus rectangles and accelerator
// underlines until a key asks for them.
// Whether the window shows focus rectangles now.
BOOL ShowsFocusCues(HWND window);
// DT_HIDEPREFIX while the window hides accelerator underlines, else 0.
DWORD GetAcceleratorTextFlags(HWND window);

// The DrawText flags every caption on glass takes from its window, as the
// plain control draws it: GetAcceleratorTextFlags, and DT_RTLREADING for a
// window that reads right to left (WS_EX_RTLREADING).
DWORD GetCaptionTextFlags(HWND window);
// After a message has been passed on: a changed UI state (WM_UPDATEUISTATE)
// repaints the window, as the plain controls repaint for it.
void RepaintOnCueChange(HWND window, UINT message);
