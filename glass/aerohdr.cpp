// Header renderer: every paint goes through an opaque printed buffer laid
// on the face colour, which shows where the header draws nothing (an empty
// header, or one without items). The same procedure serves a list view's
// header and a stand-alone header.
#include "aerobufp.h"
#include "aerosubc.h"

static LRESULT HeaderMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                             LPARAM lParam)
{
    if (message != WM_PAINT)
        return PassToPrevious(ctx, message, wParam, lParam);

    PaintWindowWithAlpha(ctx->window, ctx->record);
    return 0;
}

static const GlassRendererClass g_headerClass = {GlassHeaderWndProc, NULL, 0, HeaderMessage, NULL};

BOOL AttachHeaderSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassHeaderWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassHeaderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_headerClass, window, message, wParam, lParam);
}
