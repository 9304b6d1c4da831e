// Progress bar renderer: the bar prints itself into an opaque buffer
// (PaintControlWithAlpha); its four corner pixels are then made transparent
// so that the corners blend into the glass.
#include "aerobufp.h"
#include "aerosubc.h"

// A second buffered paint that changes only the four corner pixels: the
// paint DC is clipped to them, so whatever the unerased buffer holds
// elsewhere never reaches the window.
static void PROGRESS_ClearCorners(const SubclassRecord *record, HDC dc, const RECT *rect)
{
    const POINT corners[4] = {{rect->left, rect->top},
                              {rect->left, rect->bottom - 1},
                              {rect->right - 1, rect->top},
                              {rect->right - 1, rect->bottom - 1}};
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!clip)
        return;
    for (const POINT &corner : corners) {
        HRGN pixel = CreateRectRgn(corner.x, corner.y, corner.x + 1, corner.y + 1);
        if (pixel) {
            CombineRgn(clip, clip, pixel, RGN_OR);
            DeleteObject(pixel);
        }
    }

    int saved = SaveDC(dc);
    // Regions are in device units; the paint DC's origin is the client origin.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);

    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, rect, 0, NULL, &buffer);
    if (bufferDc) {
        for (const POINT &corner : corners)
            SetPixel(bufferDc, corner.x, corner.y, RGB(0, 0, 0));
        EndGlassBuffer(&buffer, TRUE);
    }
    RestoreDC(dc, saved);
}

static void PROGRESS_Paint(const GlassMessageContext *ctx)
{
    HWND window = ctx->window;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT bounds;
    GetWindowRect(window, &bounds);
    MapWindowPoints(NULL, window, reinterpret_cast<POINT *>(&bounds), 2);
    if (dc) {
        PaintControlWithAlpha(window, dc, &bounds, FALSE);
        // The corners are those of the part of the bar that this DC reaches:
        // the whole bar without a border, its client area with one (the
        // border belongs to the non-client painting).
        RECT client, visible;
        GetClientRect(window, &client);
        if (IntersectRect(&visible, &bounds, &client))
            PROGRESS_ClearCorners(ctx->record, dc, &visible);
    }
    EndPaint(window, &ps);
}

static LRESULT PROGRESS_Message(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PROGRESS_Paint(ctx);
        return 0;
    default:
        return PassToPrevious(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_progressClass = {GlassProgressWndProc, NULL, 0, PROGRESS_Message, NULL};

BOOL AttachProgressSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassProgressWndProc, 0);
}

LRESULT CALLBACK GlassProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_progressClass, window, message, wParam, lParam);
}
