/*
 * Vitrelle glass library: the public interface.
 *
 * SubclassDialogForGlass turns a dialog's client area into desktop-composition
 * glass and hands every direct child of an enabled class to its renderer;
 * SubclassControlForGlass hands one more control of such a dialog over,
 * whatever its class, provided the library knows the class (GLASS_EVERY_CLASS):
 * naming the control is asking for it; SubclassPropertySheetForGlass does
 * for a property sheet and all its pages what SubclassDialogForGlass does
 * for a dialog.
 * SubclassDialogForGlass and SubclassPropertySheetForGlass return FALSE and
 * set the thread's last error on failure; SubclassControlForGlass returns
 * TRUE in every case and leaves the reason of a refusal in the last error.
 * Call them on the thread that owns the window. docs/api.md has the details.
 * Usable from C and C++.
 */
#ifndef VITRELLE_GLASS_H
#define VITRELLE_GLASS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GLASS_NO_FRAME_EXTENSION 0x0001
#define GLASS_STATIC             0x0002
#define GLASS_BUTTON             0x0004
#define GLASS_LISTBOX            0x0008
#define GLASS_LISTVIEW           0x0010
#define GLASS_HEADER             0x0020
#define GLASS_EDIT               0x0040
#define GLASS_COMBOBOX           0x0080
#define GLASS_ANIMATE            0x0100
#define GLASS_TRACKBAR           0x0200
#define GLASS_UPDOWN             0x0400
#define GLASS_IPADDRESS          0x0800
#define GLASS_DATETIMEPICK       0x1000
#define GLASS_TREEVIEW           0x2000
#define GLASS_PROGRESS           0x4000
#define GLASS_ALL_CONTROLS       0x7FFE
/* Classes taken over only when asked for by their own flag (or through
   GLASS_EVERY_CLASS); GLASS_ALL_CONTROLS keeps meaning the classes above. */
#define GLASS_TAB                0x00010000
#define GLASS_TOOLBAR            0x00020000
#define GLASS_LINK               0x00040000
#define GLASS_RICHEDIT           0x00080000
#define GLASS_SCROLLBAR          0x00100000
/* Every class the library knows, without GLASS_NO_FRAME_EXTENSION. */
#define GLASS_EVERY_CLASS        (GLASS_ALL_CONTROLS | 0x00010000 | 0x00020000 | 0x00040000 | \
                                  0x00080000 | 0x00100000)

BOOL WINAPI SubclassDialogForGlass(HWND dialog, DWORD flags, DWORD reserved);
BOOL WINAPI SubclassControlForGlass(HWND control);
/* A whole property sheet on glass: the sheet and its tab control, and every
   page with its controls, the pages the sheet creates later included. flags
   as for SubclassDialogForGlass, for the sheet and its pages alike (the tab
   control is taken whatever they say); reserved must be 0. Call it on the
   sheet's own thread, from its PSCB_INITIALIZED callback or once a modeless
   PropertySheet has returned. */
BOOL WINAPI SubclassPropertySheetForGlass(HWND sheet, DWORD flags, DWORD reserved);

/* Backdrops: what a glass dialog's transparent pixels show. Windows 11
   (build 22621 on) draws Mica, Mica Alt or Acrylic behind the whole dialog;
   earlier systems show classic glass, and with composition off the dialog
   has its plain look. */
#define GLASS_BACKDROP_NONE      0   /* reported only: the plain look */
#define GLASS_BACKDROP_GLASS     1   /* classic glass, as SubclassDialogForGlass gives */
#define GLASS_BACKDROP_MICA      2
#define GLASS_BACKDROP_MICA_ALT  3
#define GLASS_BACKDROP_ACRYLIC   4
/* Light or dark: the user's app mode (followed while the dialog is open),
   or the one the program names. */
#define GLASS_MODE_SYSTEM        0
#define GLASS_MODE_LIGHT         1
#define GLASS_MODE_DARK          2

/* Asks for a backdrop and a mode for a dialog on which SubclassDialogForGlass
   succeeded, at its initialisation or later; the dialog follows changes of
   composition, theme and app mode from then on. TRUE also when the system
   lacks the backdrop: *shown (may be NULL) receives the look the dialog got,
   GLASS_BACKDROP_GLASS or GLASS_BACKDROP_NONE for a fallback. FALSE and the
   last error: ERROR_INVALID_PARAMETER (not a window, backdrop or mode out of
   range), ERROR_WINDOW_OF_OTHER_THREAD, ERROR_FILE_NOT_FOUND (not a glass
   dialog), ERROR_NOT_SUPPORTED (a child window). A dialog entered with
   GLASS_NO_FRAME_EXTENSION shows the backdrop where it extends its frame. */
BOOL WINAPI SetGlassBackdrop(HWND dialog, DWORD backdrop, DWORD mode, DWORD *shown);
/* The look the dialog shows now (GLASS_BACKDROP_*) and whether its text is
   drawn for the dark material; either pointer may be NULL. A glass dialog
   that never asked shows GLASS_BACKDROP_GLASS or NONE. Errors as for
   SetGlassBackdrop. */
BOOL WINAPI GetGlassBackdrop(HWND dialog, DWORD *shown, BOOL *dark);

#ifdef __cplusplus
}
#endif

#endif /* VITRELLE_GLASS_H */
