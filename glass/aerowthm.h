// Window themes of the controls that paint their own parts (edits, combo
// boxes, list boxes, scroll bars, headers, tree and list views): in dark
// mode on a material the library names the system's dark variant for such
// a control with SetWindowTheme, and names nothing again when the dialog
// leaves the dark look or the library lets the control go. Internal to the
// library.
#pragma once

#include <windows.h>

struct SubclassRecord;

// Brings control's window theme in line with its record: the dark
// variant while the record has SR_DARK_PARTS, where the control's class has
// one, the system's style has it and the host gave the control no window
// theme of its own; the control's default again when the record lost
// SR_DARK_PARTS and the variant is still the library's. Nothing for any
// other control.
void FollowDarkWindowTheme(HWND control, SubclassRecord *record);
// The control's default theme again if the library named the variant (the
// library lets the control go).
void ReleaseDarkWindowTheme(HWND control, SubclassRecord *record);

// The class a client edge's border colour comes from: the edit's dark
// variant while the library names a dark window theme for the control,
// "Edit" otherwise (record NULL included).
LPCWSTR GetClientEdgeThemeClass(const SubclassRecord *record);
