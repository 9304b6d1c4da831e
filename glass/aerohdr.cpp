// Placeholder: this renderer attaches nothing yet.
#include "aerosubc.h"

BOOL AttachHeaderSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassHeaderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

