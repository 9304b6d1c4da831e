// List view renderer: every paint goes through an opaque printed buffer with
// the frame made opaque around it (a client edge in the theme's colour); after
// the list view scrolls or paints its frame, the frame is made opaque again
// and its header is repainted at once. The attach takes the
// header over too.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

#include <commctrl.h>


static void RepaintListViewHeader(HWND listView)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    InvalidateRgn(header, NULL, TRUE);
    UpdateWindow(header);
}

static LRESULT ListViewMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PaintWindowWithAlpha(ctx->window, ctx->record);
        DrawGlassFrame(ctx->window, ctx->record);
        // The list view's erase and print cover its header's area too (the
        // header is its child, and nothing clips it out): the header is
        // repainted after it.
        RepaintListViewHeader(ctx->window);
        return 1;
    }
    case WM_NCPAINT:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
        RepaintListViewHeader(ctx->window);
        return result;
    }
    default:
        return PassWithGlassFrame(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_listViewClass = {GlassListViewWndProc, NULL, 0, ListViewMessage, NULL};

BOOL AttachListViewSubclass(HWND control)
{
    if (!AttachControlSubclass(control, GlassListViewWndProc, SR_REDRAW_PENDING))
        return FALSE;
    return AttachDescendantsByClass(control, WC_HEADERW, AttachHeaderSubclass, TRUE);
}

LRESULT CALLBACK GlassListViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_listViewClass, window, message, wParam, lParam);
}
