// Buffered paints on glass: the buffers the renderers draw into (cleared to
// transparent glass, or a control's own print made opaque) and the
// repaint of a control through one.
#include "aerobufp.h"

static BOOL IsMirroredDc(HDC dc)
{
    DWORD layout = GetLayout(dc);
    return layout != GDI_ERROR && (layout & LAYOUT_RTL);
}

// A rectangle of the target's logical coordinates in the buffer's pixels:
// offset to the buffer's corner, and mirrored within it for a mirrored
// target (whose logical left is the buffer's right edge).
static RECT ToBufferPixels(const GlassBuffer *buffer, const RECT *logical)
{
    RECT local = *logical;
    OffsetRect(&local, -buffer->rect.left, -buffer->rect.top);
    if (buffer->mirrored) {
        LONG width = buffer->rect.right - buffer->rect.left;
        LONG left = local.left;
        local.left = width - local.right;
        local.right = width - left;
    }
    return local;
}

// Intersects clip (buffer pixels) with the target's clipping: its DC's clip
// region and, on a window's DC, the part of the window that shows, of its
// client area only unless nonClient (a DC of the whole window).
static void ClipToTarget(HRGN clip, HDC target, const RECT *rect, BOOL nonClient)
{
    // The rectangle's top left in the target's device pixels; a mirrored DC
    // puts its logical right one pixel left of the device column it names.
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(target, corners, 2);
    POINT corner = {corners[0].x < corners[1].x ? corners[0].x : corners[1].x,
                    corners[0].y < corners[1].y ? corners[0].y : corners[1].y};
    if (IsMirroredDc(target))
        corner.x += 1;
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    if (!part)
        return;
    // The clip and meta regions, device pixels.
    if (GetRandomRgn(target, part, 3) == 1) {
        OffsetRgn(part, -corner.x, -corner.y);
        CombineRgn(clip, clip, part, RGN_AND);
    }
    HWND window = WindowFromDC(target);
    POINT origin = {};
    if (window && GetDCOrgEx(target, &origin) && GetRandomRgn(target, part, SYSRGN) == 1) {
        // The visible region is in screen pixels.
        OffsetRgn(part, -origin.x, -origin.y);
        if (!nonClient) {
            RECT client = {};
            GetClientRect(window, &client);
            MapWindowPoints(window, NULL, reinterpret_cast<POINT *>(&client), 2);
            OffsetRect(&client, -origin.x, -origin.y);
            HRGN area = CreateRectRgnIndirect(&client);
            if (area) {
                CombineRgn(part, part, area, RGN_AND);
                DeleteObject(area);
            }
        }
        OffsetRgn(part, -corner.x, -corner.y);
        CombineRgn(clip, clip, part, RGN_AND);
    }
    DeleteObject(part);
}

HDC BeginGlassBuffer(const ThemeBinding *theme, HDC dc, const RECT *rect, DWORD paintFlags,
                     const RECT *exclude, GlassBuffer *buffer)
{
    ZeroMemory(buffer, sizeof(*buffer));
    if (!theme || !theme->Module() || !dc || !rect)
        return NULL;
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    GlassSurface *surface = width > 0 && height > 0 ? TakeGlassSurface(width, height) : NULL;
    if (!surface)
        return NULL;
    buffer->surface = surface;
    buffer->target = dc;
    buffer->rect = *rect;
    buffer->mirrored = IsMirroredDc(dc);
    if (exclude) {
        buffer->excluded = TRUE;
        buffer->exclusion = *exclude;
    }
    if (paintFlags & BPPF_ERASE) {
        GdiFlush();
        ZeroMemory(surface->bits, size_t(width) * size_t(height) * sizeof(UINT32));
    }
    HRGN clip = CreateRectRgn(0, 0, width, height);
    if (clip) {
        if (!(paintFlags & BPPF_NOCLIP))
            ClipToTarget(clip, dc, rect, (paintFlags & BPPF_NONCLIENT) != 0);
        if (exclude) {
            RECT local = ToBufferPixels(buffer, exclude);
            HRGN hole = CreateRectRgnIndirect(&local);
            if (hole) {
                CombineRgn(clip, clip, hole, RGN_DIFF);
                DeleteObject(hole);
            }
        }
        // Selected before the layout changes, so that it stays in pixels.
        SelectClipRgn(surface->dc, clip);
        DeleteObject(clip);
    }
    if (buffer->mirrored) {
        SetLayout(surface->dc, GetLayout(dc));
        SetViewportOrgEx(surface->dc, -rect->left, -rect->top, NULL);
    } else {
        SetWindowOrgEx(surface->dc, rect->left, rect->top, NULL);
    }
    return surface->dc;
}

void EndGlassBuffer(GlassBuffer *buffer, BOOL update)
{
    GlassSurface *surface = buffer->surface;
    if (!surface)
        return;
    if (update) {
        HDC target = buffer->target;
        int saved = SaveDC(target);
        if (buffer->excluded)
            ExcludeClipRect(target, buffer->exclusion.left, buffer->exclusion.top, buffer->exclusion.right,
                            buffer->exclusion.bottom);
        // Between two DCs mirrored alike nothing is reflected; with their
        // bitmaps' orientation kept the copy would land a column off.
        DWORD layout = GetLayout(target);
        BOOL kept = buffer->mirrored && layout != GDI_ERROR && (layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
        if (kept) {
            SetLayout(target, layout & ~LAYOUT_BITMAPORIENTATIONPRESERVED);
            SetLayout(surface->dc, layout & ~LAYOUT_BITMAPORIENTATIONPRESERVED);
        }
        GdiFlush();
        BitBlt(target, buffer->rect.left, buffer->rect.top, surface->width, surface->height, surface->dc,
               buffer->rect.left, buffer->rect.top, SRCCOPY);
        if (kept)
            SetLayout(target, layout);
        if (saved)
            RestoreDC(target, saved);
    }
    GiveBackGlassSurface(surface);
    buffer->surface = NULL;
}

void SetGlassBufferAlpha(const GlassBuffer *buffer, const RECT *rect, BYTE alpha)
{
    const GlassSurface *surface = buffer->surface;
    if (!surface)
        return;
    RECT area = {0, 0, surface->width, surface->height};
    if (rect) {
        RECT local = ToBufferPixels(buffer, rect);
        if (!IntersectRect(&area, &area, &local))
            return;
    }
    GdiFlush();
    UINT32 byte = UINT32(alpha) << 24;
    for (LONG y = area.top; y < area.bottom; y++) {
        UINT32 *row = surface->bits + size_t(y) * size_t(surface->width);
        for (LONG x = area.left; x < area.right; x++)
            row[x] = (row[x] & 0x00FFFFFFu) | byte;
    }
}

void MakeGlassBufferOpaque(const GlassBuffer *buffer, const RECT *rect)
{
    SetGlassBufferAlpha(buffer, rect, 255);
}

// The print of PrintControlOpaque and PrintPreviousOpaque: through the
// control's whole chain of procedures, or, given ctx, its previous one.
static BOOL PrintOpaque(HWND control, const SubclassRecord *record, const GlassMessageContext *ctx, HDC dc,
                        const RECT *rect, HBRUSH background, UINT printFlags)
{
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record ? record->theme : NULL, dc, rect, 0, NULL, &buffer);
    if (!bufferDc)
        return FALSE;
    FillRect(bufferDc, rect, background);
    if (ctx)
        PassToPrevious(ctx, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), printFlags);
    else
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), printFlags);
    MakeGlassBufferOpaque(&buffer, rect);
    EndGlassBuffer(&buffer, TRUE);
    return TRUE;
}

BOOL PrintControlOpaque(HWND control, const SubclassRecord *record, HDC dc, const RECT *rect,
                        HBRUSH background, UINT printFlags)
{
    return PrintOpaque(control, record, NULL, dc, rect, background, printFlags);
}

BOOL PrintPreviousOpaque(const GlassMessageContext *ctx, HDC dc, const RECT *rect, HBRUSH background,
                         UINT printFlags)
{
    return PrintOpaque(ctx->window, ctx->record, ctx, dc, rect, background, printFlags);
}

BOOL PrintStockControlOpaque(const GlassMessageContext *ctx, HDC dc, const RECT *rect)
{
    ctx->record->flags |= SR_ASKING_COLORS;
    PrintControlOpaque(ctx->window, ctx->record, dc, rect, GetSysColorBrush(COLOR_BTNFACE),
                       PRF_CHECKVISIBLE | PRF_CLIENT | PRF_ERASEBKGND);
    SubclassRecord *record = GetLiveRecord(ctx);
    if (!record)
        return FALSE;
    record->flags &= ~UINT32(SR_ASKING_COLORS);
    return TRUE;
}

void ClearGlassBuffer(const GlassBuffer *buffer, HDC bufferDc, const RECT *client, const RECT *paintRect)
{
    PatBlt(bufferDc, 0, 0, client->right - client->left, client->bottom - client->top, BLACKNESS);
    SetGlassBufferAlpha(buffer, paintRect, 0);
}

BOOL DrawInGlassBuffer(const GlassMessageContext *ctx, HDC dc, const RECT *paintRect, HTHEME hTheme,
                       GlassBufferDrawer draw)
{
    const ThemeBinding *theme = ctx->record->theme;
    RECT client;
    GetClientRect(ctx->window, &client);
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(theme, dc, &client, BPPF_ERASE, NULL, &buffer);
    if (!bufferDc)
        return FALSE;
    ClearGlassBuffer(&buffer, bufferDc, &client, paintRect);
    draw(ctx, hTheme, bufferDc, &client);
    EndGlassBuffer(&buffer, TRUE);
    return TRUE;
}

void PaintControlWithAlpha(HWND control, HDC dc, RECT *rect, BOOL framed)
{
    const SubclassRecord *record = GetSubclassRecord(control);
    if (framed)
        InflateRect(rect, 1, 1);
    if (!record)
        return;
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, rect, 0, NULL, &buffer);
    if (!bufferDc)
        return;
    RECT window;
    GetWindowRect(control, &window);
    PatBlt(bufferDc, 0, 0, window.right - window.left, window.bottom - window.top, WHITENESS);
    if (framed)
        InflateRect(rect, -1, -1);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc),
                 PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    if (framed) {
        InflateRect(rect, 1, 1);
        FrameRect(bufferDc, rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    MakeGlassBufferOpaque(&buffer, rect);
    EndGlassBuffer(&buffer, TRUE);
}

BOOL PaintWindowWithAlpha(HWND control, const SubclassRecord *record)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    if (dc && (record->flags & SR_FRAMED))
        PaintControlWithAlpha(control, dc, &ps.rcPaint, TRUE);
    else if (dc)
        PrintControlOpaque(control, record, dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE),
                           PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EndPaint(control, &ps);
    return dc != NULL;
}
