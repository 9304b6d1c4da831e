// Buffered paints on glass: the buffers the renderers draw into (cleared to
// transparent glass, or a control's own print made opaque) and the
// repaint of a control through one.
#include "aerobufp.h"

HPAINTBUFFER BeginGlassBuffer(const ThemeBinding *theme, HDC dc, const RECT *rect, DWORD paintFlags,
                              const RECT *exclude, HDC *bufferDc)
{
    *bufferDc = NULL;
    if (!theme)
        return NULL;
    BP_PAINTPARAMS params = {};
    params.cbSize = sizeof(params);
    params.dwFlags = paintFlags;
    params.prcExclude = exclude;
    BP_PAINTPARAMS *paramsUsed = (paintFlags || exclude) ? &params : NULL;
    HPAINTBUFFER buffer = theme->BeginBufferedPaint(dc, rect, BPBF_TOPDOWNDIB, paramsUsed, bufferDc);
    if (!*bufferDc) {
        if (buffer)
            theme->EndBufferedPaint(buffer, FALSE);
        return NULL;
    }
    return buffer;
}

// The print of PrintControlOpaque and PrintPreviousOpaque: through the
// control's whole chain of procedures, or, given ctx, its previous one.
static BOOL PrintOpaque(HWND control, const SubclassRecord *record, const GlassMessageContext *ctx, HDC dc,
                        const RECT *rect, HBRUSH background, UINT printFlags)
{
    HDC bufferDc = NULL;
    HPAINTBUFFER buffer = BeginGlassBuffer(record ? record->theme : NULL, dc, rect, 0, NULL, &bufferDc);
    if (!bufferDc)
        return FALSE;
    FillRect(bufferDc, rect, background);
    if (ctx)
        PassToPrevious(ctx, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), printFlags);
    else
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), printFlags);
    record->theme->BufferedPaintMakeOpaque(buffer, rect);
    record->theme->EndBufferedPaint(buffer, TRUE);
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

void ClearGlassBuffer(const ThemeBinding *theme, HPAINTBUFFER buffer, HDC bufferDc, const RECT *client,
                      const RECT *paintRect)
{
    PatBlt(bufferDc, 0, 0, client->right - client->left, client->bottom - client->top, BLACKNESS);
    if (theme)
        theme->BufferedPaintSetAlpha(buffer, paintRect, 0);
}

BOOL DrawInGlassBuffer(const GlassMessageContext *ctx, HDC dc, const RECT *paintRect, HTHEME hTheme,
                       GlassBufferDrawer draw)
{
    const ThemeBinding *theme = ctx->record->theme;
    RECT client;
    GetClientRect(ctx->window, &client);
    HDC bufferDc = NULL;
    HPAINTBUFFER buffer = BeginGlassBuffer(theme, dc, &client, BPPF_ERASE, NULL, &bufferDc);
    if (!bufferDc)
        return FALSE;
    ClearGlassBuffer(theme, buffer, bufferDc, &client, paintRect);
    draw(ctx, hTheme, bufferDc, &client);
    theme->EndBufferedPaint(buffer, TRUE);
    return TRUE;
}

void PaintControlWithAlpha(HWND control, HDC dc, RECT *rect, BOOL framed)
{
    const SubclassRecord *record = GetSubclassRecord(control);
    if (framed)
        InflateRect(rect, 1, 1);
    if (!record)
        return;
    HDC bufferDc = NULL;
    HPAINTBUFFER buffer = BeginGlassBuffer(record->theme, dc, rect, 0, NULL, &bufferDc);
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
    record->theme->BufferedPaintMakeOpaque(buffer, rect);
    record->theme->EndBufferedPaint(buffer, TRUE);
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
