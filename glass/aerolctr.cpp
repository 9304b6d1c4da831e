// List view renderer: every paint goes through an opaque printed buffer with
// the frame made opaque around it (a client edge in the theme's colour) and
// the header repainted after it where the paint covered it; what a scroll
// changed is painted at once,
// and after the list view paints its frame, the frame is made opaque again
// and its header is repainted. The attach takes the header over too.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

#include <commctrl.h>


// The header repainted at once; with painted (list view client
// coordinates), only when that area overlaps it.
static void RepaintListViewHeader(HWND listView, const RECT *painted = NULL)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    if (painted) {
        RECT area, overlap;
        GetWindowRect(header, &area);
        MapWindowPoints(NULL, listView, reinterpret_cast<POINT *>(&area), 2);
        if (!IntersectRect(&overlap, &area, painted))
            return;
    }
    InvalidateRgn(header, NULL, TRUE);
    UpdateWindow(header);
}

static void GetScrollPositions(HWND window, int *horizontal, int *vertical)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    *horizontal = GetScrollInfo(window, SB_HORZ, &info) ? info.nPos : 0;
    info.nPos = 0;
    *vertical = GetScrollInfo(window, SB_VERT, &info) ? info.nPos : 0;
}

// A scroll message: what it changed is painted at once, through one paint of
// the list view, which makes the frame opaque and repaints the header. The
// record's lastValue counts the glass paints, so that a paint the control
// made while it scrolled is not repeated. A scroll that moved nothing and
// left nothing to paint (SB_ENDSCROLL) draws nothing more.
static LRESULT ScrollListView(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = ctx->window;
    INT32 paints = ctx->record->lastValue;
    int horizontal, vertical;
    GetScrollPositions(window, &horizontal, &vertical);
    LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
    // Destroyed meanwhile: the record is gone with the window.
    if (!IsWindow(window))
        return result;
    if (GetUpdateRect(window, NULL, FALSE))
        UpdateWindow(window);
    SubclassRecord *record = ctx->record;
    if (!IsWindow(window) || record->lastValue != paints)
        return result;
    int horizontalAfter, verticalAfter;
    GetScrollPositions(window, &horizontalAfter, &verticalAfter);
    if (horizontalAfter == horizontal && verticalAfter == vertical)
        return result;
    DrawGlassFrame(window, record);
    RepaintListViewHeader(window);
    return result;
}

static LRESULT ListViewMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        ctx->record->lastValue++;
        RECT painted = {};
        GetUpdateRect(ctx->window, &painted, FALSE);
        PaintWindowWithAlpha(ctx->window, ctx->record);
        if (!GetLiveRecord(ctx))
            return 0;
        DrawGlassFrame(ctx->window, ctx->record);
        // The list view's erase and print cover its header's area too where
        // they overlap it (the header is its child, and nothing clips it
        // out): the header is then repainted after it. A scroll paints only
        // the rows it uncovered.
        RepaintListViewHeader(ctx->window, &painted);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        return ScrollListView(ctx, message, wParam, lParam);
    case WM_NCPAINT: {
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
    return AttachChildrenByClass(control, WC_HEADERW, AttachHeaderSubclass, TRUE);
}

LRESULT CALLBACK GlassListViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_listViewClass, window, message, wParam, lParam);
}
