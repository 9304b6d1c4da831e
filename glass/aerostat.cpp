// Placeholder: this renderer attaches nothing yet.
#include "aerosubc.h"

BOOL AttachStaticSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassStaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

