// Placeholder: this renderer attaches nothing yet.
#include "aerosubc.h"

BOOL AttachComboBoxSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassComboBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL AttachComboBoxExSubclass(HWND)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LRESULT CALLBACK GlassComboBoxExWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

