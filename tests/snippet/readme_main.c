/* The rest of a program around the README's OnInitDialog, in C that is C++
   too: a dialog from a template in memory, whose initialisation is the
   README's. The program ends with 0 when the dialog went glass, 1 when it
   did not, 2 when there was no dialog. */
#include <windows.h>

#include "glass.h"

BOOL OnInitDialog(HWND dialog);

static INT_PTR CALLBACK ReadmeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message == WM_INITDIALOG) {
        OnInitDialog(dialog);
        EndDialog(dialog, GetPropW(dialog, L"VitrelleSubclass") != NULL ? 0 : 1);
        return TRUE;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show)
{
    /* DLGTEMPLATE, no menu, no class, no title, one push button. */
    static const WORD words[] = {
        0x00C0, 0x80C0, 0x0000, 0x0000, /* WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, no extended style */
        1, 0, 0, 120, 40,               /* one item, x, y, cx, cy */
        0, 0, 0,                        /* menu, class, title */
        8, 'M', 'S', ' ', 'S', 'h', 'e', 'l', 'l', ' ', 'D', 'l', 'g', 0,
        0x0000, 0x5001, 0x0000, 0x0000, /* the item, on a DWORD boundary: WS_CHILD | WS_VISIBLE | WS_TABSTOP */
        10, 10, 50, 14, IDOK,
        0xFFFF, 0x0080,                 /* Button */
        'O', 'K', 0,
        0,                              /* no creation data */
    };
    /* A template must start on a DWORD boundary. */
    HGLOBAL dialogTemplate = GlobalAlloc(GMEM_FIXED, sizeof(words));
    INT_PTR result = -1;
    (void)previous;
    (void)command;
    (void)show;
    if (dialogTemplate) {
        CopyMemory(dialogTemplate, words, sizeof(words));
        result = DialogBoxIndirectParamW(instance, (LPCDLGTEMPLATEW)dialogTemplate, NULL, ReadmeDialogProc, 0);
        GlobalFree(dialogTemplate);
    }
    return result == 0 || result == 1 ? (int)result : 2;
}
