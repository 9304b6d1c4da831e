// Scroll bar controls on glass.
//
// The control paints its track with GDI and cannot print itself. Each time
// it paints it asks its parent for the track's brush; the glass dialog then
// posts it the redraw message, and the renderer makes what the control drew
// opaque, track, thumb and arrows alike.
#include "aerofram.h"
#include "aerosubc.h"

static LRESULT ScrollBarMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassRecord *record = ctx->record;
    if (message == record->redrawMessage && (record->flags & SR_REDRAW_PENDING)) {
        record->flags &= ~UINT32(SR_REDRAW_PENDING);
        MakeClientOpaque(ctx->window);
        return 1;
    }
    return PassToPrevious(ctx, message, wParam, lParam);
}

static const GlassRendererClass g_scrollBarClass = { GlassScrollBarWndProc, NULL, 0, ScrollBarMessage, NULL };

BOOL AttachScrollBarSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassScrollBarWndProc, 0);
}

LRESULT CALLBACK GlassScrollBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_scrollBarClass, window, message, wParam, lParam);
}
