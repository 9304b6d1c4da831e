// glass_consumer: a dialog of its own on glass, as a host program would do it.
// The host starts GDI+ (the library draws lines and fills with it) and
// carries the common controls version 6 manifest.
// Exit code 0 when the dialog was shown on glass and closed, 1 when the
// library refused (the dialog is then shown plain), 2 when it could not be
// shown at all.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include "consumer.h"

namespace {

INT_PTR CALLBACK ConsumerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        BOOL *glass = reinterpret_cast<BOOL *>(lParam);
        SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 60, 0);
        static const wchar_t *const items[] = { L"Amber", L"Cobalt", L"Jade" };
        for (const wchar_t *item : items)
            SendDlgItemMessageW(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        *glass = InitGlassDialog(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    InitCommonControlsEx(&icc);
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status gdiplus = Gdiplus::GdiplusStartup(&gdiplusToken, &input, NULL);
    BOOL glass = FALSE;
    INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_CONSUMER), NULL, ConsumerDialogProc,
                                     reinterpret_cast<LPARAM>(&glass));
    if (gdiplus == Gdiplus::Ok)
        Gdiplus::GdiplusShutdown(gdiplusToken);
    if (result <= 0)
        return 2;
    return glass ? 0 : 1;
}
