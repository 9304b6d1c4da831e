// Rich edit controls on glass.
//
// The control paints itself with GDI, on WM_PAINT and also straight onto its
// window while it handles input, selection and scrolling. After its own
// paint the renderer makes the client area opaque at once; after every
// message that may draw outside a paint it asks for one deferred opaque
// redraw, which runs when the message queue reaches it. The frame (border,
// scroll bars) is made opaque after each path that can draw it.
#include "aerodlg.h"
#include "aerofram.h"
#include "aerosubc.h"

#include <richedit.h>

#ifndef WM_MOUSEHWHEEL
#define WM_MOUSEHWHEEL 0x020E
#endif

// Messages after which the control may have drawn outside WM_PAINT: input,
// scrolling, focus, text changes and the edit and rich edit messages.
static BOOL MayDrawOutsidePaint(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_TIMER:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        return TRUE;
    case WM_MOUSEMOVE:
        // A drag extends the selection.
        return (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
    }
    return (message >= EM_GETSEL && message <= EM_GETIMESTATUS) ||
           (message >= WM_USER && message <= WM_USER + 0xFF);
}

static LRESULT RichEditMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassRecord *record = ctx->record;

    if (message == record->redrawMessage && (record->flags & SR_REDRAW_PENDING)) {
        record->flags &= ~UINT32(SR_REDRAW_PENDING);
        // A paint still to come makes the whole client opaque itself.
        if (!GetUpdateRect(ctx->window, NULL, FALSE))
            MakeClientOpaque(ctx->window);
        // Text changes move the scroll bars' thumbs.
        DrawGlassFrame(ctx->window, record);
        return 1;
    }

    if (message == WM_PAINT) {
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        // A paint into a caller's device context leaves the window as it was.
        if (!wParam)
            MakeClientOpaque(ctx->window);
        return result;
    }

    LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
    // The control may have been destroyed meanwhile: the record is read again.
    if (MayDrawOutsidePaint(message, wParam)) {
        SubclassRecord *current = GetSubclassRecord(ctx->window);
        if (current == record && !(record->flags & SR_REDRAW_PENDING))
            RequestControlRedraw(record, ctx->window);
    }
    return result;
}

static const GlassRendererClass g_richEditClass = { GlassRichEditWndProc, NULL, 0, RichEditMessage, NULL };

BOOL AttachRichEditSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassRichEditWndProc, 0);
}

LRESULT CALLBACK GlassRichEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_richEditClass, window, message, wParam, lParam);
}
