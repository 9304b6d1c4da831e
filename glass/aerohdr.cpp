// Header renderer: every paint goes through an opaque printed buffer laid
// on the face colour. A header without items draws the theme's normal item
// over its whole width instead, as the platform draws the part right of a
// header's last item. The same procedure serves a list view's header and a
// stand-alone header.
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerosubc.h"

#include <commctrl.h>
#include <vssym32.h>

static void DrawEmptyHeader(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client)
{
    ctx->record->theme->DrawThemeBackground(hTheme, bufferDc, HP_HEADERITEM, HIS_NORMAL, client, NULL);
}

// Windows draws an empty header as one normal item; Wine's own paint fills
// it with the face colour, which on glass would be a grey bar where the
// plain dialog shows nothing. FALSE when the header has items or no theme.
static BOOL PaintEmptyHeader(const GlassMessageContext *ctx)
{
    if (SendMessageW(ctx->window, HDM_GETITEMCOUNT, 0, 0) != 0)
        return FALSE;
    HTHEME hTheme = OpenGlassTheme(ctx->record, ctx->window, L"Header");
    if (!hTheme)
        return FALSE;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc)
        DrawInGlassBuffer(ctx, dc, &ps.rcPaint, hTheme, DrawEmptyHeader);
    EndPaint(ctx->window, &ps);
    ctx->record->theme->CloseThemeData(hTheme);
    return TRUE;
}

static LRESULT HeaderMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                             LPARAM lParam)
{
    if (message != WM_PAINT)
        return PassToPrevious(ctx, message, wParam, lParam);

    if (!PaintEmptyHeader(ctx))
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
