// Backdrops and light/dark mode of glass dialogs: the system backdrop
// asked for, the fallback where the system lacks it, the app mode, and the
// record bit that tells the renderers to draw text for a dark material.
// Internal to the library; SetGlassBackdrop and GetGlassBackdrop (glass.h)
// are the public side.
#pragma once

#include <windows.h>
#include <uxtheme.h>

struct SubclassRecord;

// Light text without a glow (SR_DARK_TEXT in the record): the dialog shows a
// Windows 11 material in its dark variant.
BOOL IsDarkTextRecord(const SubclassRecord *record);

// What is drawn on a dark material: text, grey text, links (normal and
// hot), and focus cues and markers (ARGB), each at least 4.5:1 against the
// darkest and the lightest dark material.
#define GLASS_DARK_TEXT_COLOR          RGB(255, 255, 255)
#define GLASS_DARK_DISABLED_TEXT_COLOR RGB(0xA0, 0xA0, 0xA0)
#define GLASS_DARK_LINK_COLOR          RGB(0x99, 0xEB, 0xFF)
#define GLASS_DARK_HOT_LINK_COLOR      RGB(0xC8, 0xF4, 0xFF)
// The colour of a focus cue or marker drawn on the backdrop: black, or
// white on a dark material.
UINT32 GetBackdropCueArgb(const SubclassRecord *record);

// The class a renderer draws a control's own parts with: lightClass
// ("Button", "Tab"), or in dark mode on a material (SR_DARK_PARTS) the name
// of its dark variant where one is known (a string of the library's own,
// the same each time).
LPCWSTR GetPartThemeClass(const SubclassRecord *record, LPCWSTR lightClass);
// Opens such a class for window. A light class opens as OpenGlassTheme does;
// a dark variant opens without the window where the system's style has it,
// else its light class does. NULL when the window has no theme at all (the
// variant is then not asked for either). Close with CloseThemeData.
HTHEME OpenPartTheme(const SubclassRecord *record, HWND window, LPCWSTR classList);

// Whether message may change the look of a dialog that asked for a
// backdrop: composition, theme or app mode ("ImmersiveColorSet").
BOOL IsGlassLookChange(UINT message, LPARAM lParam);
// Sets the backdrop and mode asked for again after such a change; nothing
// for a dialog that never asked. Repaints the dialog when its look changed.
void FollowGlassBackdrop(HWND dialog, SubclassRecord *record);
// Removes what SetGlassBackdrop stored on the dialog (on its destruction).
void ForgetGlassBackdrop(HWND dialog);
