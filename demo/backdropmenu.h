// The demo's backdrop and light/dark choice: a "Backdrop" menu in the main
// dialog's system menu, kept for the process and given to every glass
// dialog the demo opens.
#pragma once

#include <windows.h>

// System-menu commands (multiples of 16, below the system's own).
#define IDM_BACKDROP_GLASS      0x0030
#define IDM_BACKDROP_MICA       0x0040
#define IDM_BACKDROP_MICA_ALT   0x0050
#define IDM_BACKDROP_ACRYLIC    0x0060
#define IDM_MODE_SYSTEM         0x0070
#define IDM_MODE_LIGHT          0x0080
#define IDM_MODE_DARK           0x0090

// Appends the "Backdrop" submenu, the current choice checked.
void AppendBackdropMenu(HMENU systemMenu);
// For a command of that menu: the choice changes, every glass dialog of the
// thread gets it and the menu's checks follow (TRUE); any other command is
// left alone (FALSE).
BOOL HandleBackdropCommand(HWND mainDialog, UINT command);
// Gives a glass dialog the current choice; nothing while the choice is the
// default (classic glass in the user's mode), so that the demo looks as
// ever until the user picks.
void ApplyDemoBackdrop(HWND dialog);
