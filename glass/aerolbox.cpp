// List box renderer: every paint goes through an opaque printed buffer and
// ends with the frame made opaque; after the control's own non-client painting
// and after each vertical scroll step that moved the list the whole client
// area is repainted at once, so no translucent strip stays. The control
// draws its focused item straight onto its window when the focus comes or
// goes (also when another program's activation gives it back): that too is
// followed by a repaint at once. Other scrolling repaints the frame.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

static void RepaintListBoxNow(HWND list)
{
    InvalidateRgn(list, NULL, TRUE);
    UpdateWindow(list);
}

static LRESULT ListBoxMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(ctx->window, &ps);
        if (dc) {
            PaintControlWithAlpha(ctx->window, dc, &ps.rcPaint, FALSE);
            if (GetLiveRecord(ctx))
                DrawGlassFrame(ctx->window, ctx->record);
        }
        EndPaint(ctx->window, &ps);
        return 0;
    }
    case WM_NCPAINT: {
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        RepaintListBoxNow(ctx->window);
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        if (IsWindow(ctx->window))
            RepaintListBoxNow(ctx->window);
        return result;
    }
    case WM_VSCROLL: {
        // A scroll that moved nothing (SB_ENDSCROLL) leaves the picture as
        // it was.
        int before = GetScrollPos(ctx->window, SB_VERT);
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        if (IsWindow(ctx->window) &&
            (GetScrollPos(ctx->window, SB_VERT) != before || GetUpdateRect(ctx->window, NULL, FALSE)))
            RepaintListBoxNow(ctx->window);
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
