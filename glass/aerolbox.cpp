// Placeholder: this renderer attaches nothing yet.
#include "aerosubc.h"

BOOL AttachListBoxSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassListBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

