// The glass dialog procedure and its side of the handshake with the
// renderers. Internal to the library.
#pragma once

#include <windows.h>

#include "aerosubc.h"

// The procedure SubclassDialogForGlass installs on the dialog.
LRESULT CALLBACK GlassDialogWndProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's frame extended over its whole client area, which becomes one
// sheet of glass; DwmExtendFrameIntoClientArea's result.
HRESULT ExtendDialogFrame(const DwmBinding *dwm, HWND dialog);

// Black over window's client area on dc: clear glass where the frame is
// extended over it (a glass dialog, or a page of a glass property sheet).
void PaintClientBlack(HWND window, HDC dc);

// Marks control for a deferred glass repaint (SR_REDRAW_PENDING when it has a
// record) and posts it record's redraw message, also when it carries no
// record. A NULL control posts nothing.
void RequestControlRedraw(const SubclassRecord *record, HWND control);
