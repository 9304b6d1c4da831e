// List box renderer: every paint goes through an opaque printed buffer and
// ends with the frame made opaque; after the control's own non-client painting
// and after each vertical scroll step the whole client area is repainted at
// once, so no translucent strip stays. Other scrolling repaints the frame.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

static LRESULT ListBoxMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(ctx->window, &ps);
        if (dc) {
            PaintControlWithAlpha(ctx->window, dc, &ps.rcPaint, FALSE);
            DrawGlassFrame(ctx->window, ctx->record);
        }
        EndPaint(ctx->window, &ps);
        return 1;
    }
    case WM_NCPAINT:
    case WM_VSCROLL: {
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        InvalidateRgn(ctx->window, NULL, TRUE);
        UpdateWindow(ctx->window);
        return result;
    }
    default:
        return PassWithGlassFrame(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_listBoxClass = {GlassListBoxWndProc, NULL, 0, ListBoxMessage, NULL};

BOOL AttachListBoxSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassListBoxWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassListBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_listBoxClass, window, message, wParam, lParam);
}
