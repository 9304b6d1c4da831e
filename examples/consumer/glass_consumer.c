/* The library from C: the dialog's initialisation calls both entry points. */
#include <windows.h>

#include "glass.h"
#include "consumer.h"

BOOL InitGlassDialog(HWND dialog)
{
    HWND note;
    RECT place = { 7, 100, 193, 110 }; /* dialog units, below the progress bar */

    /* The one call: the dialog becomes glass and every control with it. */
    if (!SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0))
        return FALSE;

    /* A control created afterwards is handed over on its own. */
    MapDialogRect(dialog, &place);
    note = CreateWindowExW(0, L"Static", L"Added after the dialog went glass", WS_CHILD | WS_VISIBLE | SS_LEFT,
                           place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                           (HMENU)(INT_PTR)IDC_LATE_NOTE,
                           (HINSTANCE)GetWindowLongPtrW(dialog, GWLP_HINSTANCE), NULL);
    if (!note)
        return FALSE;
    SendMessageW(note, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    /* It returns TRUE in any case; a refusal shows in the last error. */
    SetLastError(0);
    SubclassControlForGlass(note);
    return GetLastError() == 0;
}
