// Placeholder: this renderer attaches nothing yet.
#include "aerosubc.h"

BOOL AttachProgressSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

