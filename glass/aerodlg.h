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

// Asks the parent for the control's colours on its paint dc with message
// (WM_CTLCOLORSTATIC or WM_CTLCOLORBTN), as the stock control does before it
// draws, with SR_ASKING_COLORS set meanwhile. The brush returned is not
// used: the glass shows instead. *text is the text colour the parent set, or
// CLR_DEFAULT when it left the system's window-text colour, which the
// default handling sets. FALSE when the control lost its record meanwhile
// (a handler destroyed it): nothing more may be drawn.
BOOL AskParentForTextColor(const GlassMessageContext *ctx, HDC dc, UINT message, COLORREF *text);

// Marks control for a deferred glass repaint (SR_REDRAW_PENDING when it has a
// record) and posts it record's redraw message, also when it carries no
// record. A NULL control posts nothing, nor does a control whose renderer is
// serving such a request (IsServingRedraw): the request comes from that
// repaint itself.
void RequestControlRedraw(const SubclassRecord *record, HWND control);
