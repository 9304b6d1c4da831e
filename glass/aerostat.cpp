// Static controls on glass.
//
// The control is drawn here, entirely, into a transparent buffered paint:
// text as glowing theme text, icons and bitmaps through GDI+ keeping their
// own alpha, rectangles and frames in fixed opaque colours. The control's
// own painting is never used while composition is on.
#include "aerosubc.h"

#include <gdiplus.h>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

static const UINT32 STATIC_BLACK = 0xFF000000;
static const UINT32 STATIC_GRAY = 0xFF808080;
static const UINT32 STATIC_WHITE = 0xFFFFFFFF;

// Rectangle and frame types, with their fixed colours.
static const struct {
    UINT type;
    UINT32 argb;
    BOOL filled;
} g_staticShapes[] = {
    { SS_BLACKRECT, STATIC_BLACK, TRUE },
    { SS_GRAYRECT, STATIC_GRAY, TRUE },
    { SS_WHITERECT, STATIC_WHITE, TRUE },
    { SS_BLACKFRAME, STATIC_BLACK, FALSE },
    { SS_GRAYFRAME, STATIC_GRAY, FALSE },
    { SS_WHITEFRAME, STATIC_WHITE, FALSE },
};

// The text flags for the text path: the type's base flags, then
// SS_CENTERIMAGE, the ellipsis field, WS_EX_RIGHT and SS_NOPREFIX.
static DWORD GetStaticTextFlags(LONG_PTR style, LONG_PTR exStyle)
{
    DWORD flags;

    switch (style & SS_TYPEMASK) {
    case SS_LEFT:
        flags = DT_LEFT | DT_WORDBREAK;
        break;
    case SS_CENTER:
        flags = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        flags = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        flags = DT_LEFT;
        break;
    default:
        flags = DT_WORDBREAK;
        break;
    }

    if (style & SS_CENTERIMAGE) {
        flags &= ~DWORD(DT_WORDBREAK);
        flags |= DT_VCENTER;
    }

    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
        flags |= DT_END_ELLIPSIS | DT_MODIFYSTRING;
        break;
    case SS_PATHELLIPSIS:
        flags |= DT_PATH_ELLIPSIS | DT_MODIFYSTRING;
        break;
    case SS_WORDELLIPSIS:
        flags |= DT_WORD_ELLIPSIS | DT_MODIFYSTRING;
        break;
    }

    if (exStyle & WS_EX_RIGHT)
        flags |= DT_RIGHT;
    if (style & SS_NOPREFIX)
        flags |= DT_NOPREFIX;
    return flags;
}

static void DrawStaticText(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client,
                           LONG_PTR style, LONG_PTR exStyle)
{
    DTTOPTS options;
    PrepareGlowTextOptions(ctx->record->theme, &options);

    HFONT previousFont = SelectControlFont(ctx->window, bufferDc);
    LPWSTR text = AllocWindowCaption(ctx->window);
    if (text) {
        RECT textRect = *client;
        ctx->record->theme->DrawThemeTextEx(hTheme, bufferDc, 0, 0, text, -1, GetStaticTextFlags(style, exStyle),
                                            &textRect, &options);
        if (style & (SS_SUNKEN | WS_BORDER))
            DrawRectOutline(client, bufferDc, 0, STATIC_BLACK, 1.0f);
        LocalFree(text);
    }
    RestoreControlFont(bufferDc, previousFont);
}

// The icon or bitmap at its own size in the top-left corner; the buffer
// clips it at the client area.
static void DrawStaticImage(HWND window, HDC bufferDc, BOOL icon)
{
    HANDLE image = reinterpret_cast<HANDLE>(
        SendMessageW(window, STM_GETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, 0));
    if (!image)
        return;

    GpBitmap *bitmap = NULL;
    if (icon)
        GdipCreateBitmapFromHICON(static_cast<HICON>(image), &bitmap);
    else
        GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(image), NULL, &bitmap);
    if (!bitmap)
        return;

    GpGraphics *graphics = NULL;
    GdipCreateFromHDC(bufferDc, &graphics);
    if (graphics) {
        GpCachedBitmap *cached = NULL;
        GdipCreateCachedBitmap(bitmap, graphics, &cached);
        if (cached) {
            GdipDrawCachedBitmap(graphics, cached, 0, 0);
            GdipDeleteCachedBitmap(cached);
        }
        GdipDeleteGraphics(graphics);
    }
    GdipDisposeImage(bitmap);
}

static void DrawStaticContent(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client)
{
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(ctx->window, GWL_EXSTYLE);
    UINT type = UINT(style & SS_TYPEMASK);

    if (type == SS_ICON || type == SS_BITMAP) {
        DrawStaticImage(ctx->window, bufferDc, type == SS_ICON);
        return;
    }
    for (size_t i = 0; i < sizeof(g_staticShapes) / sizeof(g_staticShapes[0]); i++) {
        if (g_staticShapes[i].type != type)
            continue;
        if (g_staticShapes[i].filled)
            FillRectSolid(client, bufferDc, g_staticShapes[i].argb);
        else
            DrawRectOutline(client, bufferDc, 0, g_staticShapes[i].argb, 1.0f);
        return;
    }
    DrawStaticText(ctx, hTheme, bufferDc, client, style, exStyle);
}

static void PaintStatic(const GlassMessageContext *ctx)
{
    const ThemeBinding *theme = ctx->record->theme;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc) {
        RECT client;
        GetClientRect(ctx->window, &client);
        HTHEME hTheme = theme->OpenThemeData(NULL, L"ControlPanelStyle");
        if (hTheme) {
            HDC bufferDc = NULL;
            HPAINTBUFFER buffer = BeginGlassBuffer(theme, dc, &client, 0, NULL, &bufferDc);
            if (bufferDc) {
                ClearGlassBuffer(theme, buffer, bufferDc, &client, &ps.rcPaint);
                DrawStaticContent(ctx, hTheme, bufferDc, &client);
                theme->EndBufferedPaint(buffer, TRUE);
            }
            theme->CloseThemeData(hTheme);
        }
    }
    EndPaint(ctx->window, &ps);
}

static LRESULT StaticMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintStatic(ctx);
        return 1;
    }
    return PassToPrevious(ctx, message, wParam, lParam);
}

static const GlassRendererClass g_staticClass = { GlassStaticWndProc, NULL, 0, StaticMessage, NULL };

BOOL AttachStaticSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassStaticWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassStaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_staticClass, window, message, wParam, lParam);
}
