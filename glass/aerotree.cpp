// Tree view renderer: the control paints itself first; then the whole client
// area is overpainted from an opaque buffer the control prints itself into,
// on a window device context of the renderer's own, and the frame is made
// opaque (a client edge in the theme's colour), as after scrolling.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

static void OverpaintTreeView(HWND tree, const SubclassRecord *record)
{
    RECT client;
    GetClientRect(tree, &client);
    HDC dc = GetDC(tree);
    if (!dc)
        return;
    PrintControlOpaque(tree, record, dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                       PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    ReleaseDC(tree, dc);
}

static LRESULT TreeViewMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    if (message != WM_PAINT)
        return PassWithGlassFrame(ctx, message, wParam, lParam);

    LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
    // The control's paint notifies its parent, whose handler may destroy it.
    if (!GetLiveRecord(ctx))
        return result;
    OverpaintTreeView(ctx->window, ctx->record);
    if (GetLiveRecord(ctx))
        DrawGlassFrame(ctx->window, ctx->record);
    return result;
}

static const GlassRendererClass g_treeViewClass = {GlassTreeViewWndProc, NULL, 0, TreeViewMessage, NULL};

BOOL AttachTreeViewSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassTreeViewWndProc, 0);
}

LRESULT CALLBACK GlassTreeViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_treeViewClass, window, message, wParam, lParam);
}
