// Static controls on glass.
//
// The control is drawn here, entirely, into a transparent buffered paint:
// text as glowing theme text (grey while disabled), icons and bitmaps
// through GDI+ keeping their own alpha, enhanced metafiles opaque where they
// draw, rectangles and frames in the plain control's system colours, etched
// lines in the system's edge colours; the text in the colour the parent sets
// when the paint asks it for colours, as the control's own paint does. The
// control's own painting is never used while composition is on: what it
// paints by itself outside WM_PAINT is painted over again here. An
// owner-drawn static is printed, its owner drawing it, into an opaque
// buffer. Its own frame is made opaque as it drew it.
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerodpi.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aeroimag.h"
#include "aerokept.h"
#include "aerosubc.h"
#include "aerotext.h"

static const UINT32 STATIC_BLACK = 0xFF000000;

// Rectangle and frame types, in the system colours the plain control uses.
static const struct {
    UINT type;
    int colorIndex;
    BOOL filled;
} g_staticShapes[] = {
    { SS_BLACKRECT, COLOR_3DDKSHADOW, TRUE },
    { SS_GRAYRECT, COLOR_BTNSHADOW, TRUE },
    { SS_WHITERECT, COLOR_BTNHIGHLIGHT, TRUE },
    { SS_BLACKFRAME, COLOR_3DDKSHADOW, FALSE },
    { SS_GRAYFRAME, COLOR_BTNSHADOW, FALSE },
    { SS_WHITEFRAME, COLOR_BTNHIGHLIGHT, FALSE },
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

    // One line, centred vertically, as the control draws it.
    if (style & SS_CENTERIMAGE) {
        flags &= ~DWORD(DT_WORDBREAK);
        flags |= DT_SINGLELINE | DT_VCENTER;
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

// Everything the text path draws from besides the text and the client size:
// the key of the kept picture.
struct StaticTextKey {
    LONG_PTR style;
    DWORD textFlags;
    DTTOPTS options;
    KeptFont font;
    COLORREF dcText;
};

// keep: the buffer covers the paint's whole client area, so the picture
// drawn is whole and may be kept.
static void DrawStaticText(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client,
                           LONG_PTR style, LONG_PTR exStyle, COLORREF textColor, BOOL keep)
{
    DTTOPTS options;
    BOOL disabled = (style & WS_DISABLED) != 0;
    PrepareBackdropTextOptions(ctx->record, ctx->window, disabled, &options);
    if (!disabled && !IsDarkTextRecord(ctx->record))
        ApplyParentTextColor(textColor, &options);

    HFONT previousFont = SelectControlFont(ctx->window, bufferDc);
    LPWSTR text = AllocWindowCaption(ctx->window);
    if (text) {
        StaticTextKey fields;
        ZeroMemory(&fields, sizeof(fields));
        fields.style = style;
        fields.textFlags = GetStaticTextFlags(style, exStyle) | GetCaptionTextFlags(ctx->window);
        fields.options = options;
        DescribeKeptFont(static_cast<HFONT>(GetCurrentObject(bufferDc, OBJ_FONT)), &fields.font);
        fields.dcText = GetTextColor(bufferDc);
        KeptPictureKey key = { &fields, sizeof(fields), text };
        if (!DrawKeptPicture(ctx->record, bufferDc, client, &key)) {
            RECT textRect = *client;
            ctx->record->theme->DrawThemeTextEx(hTheme, bufferDc, 0, 0, text, -1, fields.textFlags, &textRect,
                                                &options);
            if (style & (SS_SUNKEN | WS_BORDER))
                DrawRectOutline(client, bufferDc, 0, STATIC_BLACK, 1.0f);
            // An ellipsis is written into the text itself, which then no
            // longer names what was drawn.
            if (keep && !(fields.textFlags & DT_MODIFYSTRING))
                KeepPicture(ctx->record, bufferDc, client, &key);
        }
        LocalFree(text);
    }
    RestoreControlFont(bufferDc, previousFont);
}

// The icon or bitmap at its own size, in the top-left corner or with
// SS_CENTERIMAGE centred; the buffer clips it at the client area.
static void DrawStaticImage(HWND window, HDC bufferDc, const RECT *client, LONG_PTR style, BOOL icon)
{
    HANDLE image = reinterpret_cast<HANDLE>(
        SendMessageW(window, STM_GETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, 0));
    if (!image)
        return;
    POINT at = { client->left, client->top };
    SIZE size;
    if ((style & SS_CENTERIMAGE) && GetControlImageSize(image, icon, &size)) {
        at.x += (client->right - client->left - size.cx) / 2;
        at.y += (client->bottom - client->top - size.cy) / 2;
    }
    DrawControlImage(bufferDc, image, icon, at.x, at.y);
}

// Draws into the 32-bit scratch surface of dib (its bits in bits).
static void PlayMetafileOver(HDC dc, void *bits, size_t count, UINT32 fill, HENHMETAFILE metafile,
                             const RECT *rect)
{
    UINT32 *pixels = static_cast<UINT32 *>(bits);
    for (size_t i = 0; i < count; i++)
        pixels[i] = fill;
    PlayEnhMetaFile(dc, metafile, rect);
    GdiFlush();
}

// The enhanced metafile stretched over the client area. GDI leaves alpha
// alone, so the metafile is played over black and over white: where both
// agree it drew, opaque; elsewhere the glass stays clear.
static void DrawStaticMetafile(HWND window, HDC bufferDc, const RECT *client)
{
    HENHMETAFILE metafile =
        reinterpret_cast<HENHMETAFILE>(SendMessageW(window, STM_GETIMAGE, IMAGE_ENHMETAFILE, 0));
    int width = client->right - client->left;
    int height = client->bottom - client->top;
    if (!metafile || width <= 0 || height <= 0)
        return;

    void *blackBits = NULL;
    void *whiteBits = NULL;
    HDC blackDc = CreateCompatibleDC(bufferDc);
    HDC whiteDc = CreateCompatibleDC(bufferDc);
    HBITMAP black = CreateArgbSection(bufferDc, width, height, &blackBits);
    HBITMAP white = CreateArgbSection(bufferDc, width, height, &whiteBits);
    if (blackDc && whiteDc && black && white) {
        HGDIOBJ oldBlack = SelectObject(blackDc, black);
        HGDIOBJ oldWhite = SelectObject(whiteDc, white);
        RECT area = { 0, 0, width, height };
        size_t count = size_t(width) * size_t(height);
        PlayMetafileOver(blackDc, blackBits, count, 0x00000000u, metafile, &area);
        PlayMetafileOver(whiteDc, whiteBits, count, 0x00FFFFFFu, metafile, &area);
        UINT32 *over = static_cast<UINT32 *>(blackBits);
        const UINT32 *check = static_cast<const UINT32 *>(whiteBits);
        for (size_t i = 0; i < count; i++) {
            UINT32 colour = over[i] & 0x00FFFFFFu;
            over[i] = colour == (check[i] & 0x00FFFFFFu) ? (0xFF000000u | colour) : 0;
        }
        BLENDFUNCTION blend = { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
        GdiAlphaBlend(bufferDc, client->left, client->top, width, height, blackDc, 0, 0, width, height, blend);
        SelectObject(blackDc, oldBlack);
        SelectObject(whiteDc, oldWhite);
    }
    if (black)
        DeleteObject(black);
    if (white)
        DeleteObject(white);
    if (blackDc)
        DeleteDC(blackDc);
    if (whiteDc)
        DeleteDC(whiteDc);
}

// Edge sides of DrawEdgeRing.
#define EDGE_SIDE_TOP    0x1
#define EDGE_SIDE_LEFT   0x2
#define EDGE_SIDE_BOTTOM 0x4
#define EDGE_SIDE_RIGHT  0x8
#define EDGE_SIDES_ALL   0xF

// One-pixel lines along the rectangle's sides, as DrawEdge lays them: top
// and left in topLeft, then bottom and right in bottomRight.
static void DrawEdgeRing(HDC dc, const RECT *rect, UINT32 topLeft, UINT32 bottomRight, UINT sides)
{
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    // FillRectSolid fills one column and one row less than it is given.
    const RECT top = { rect->left, rect->top, rect->right, rect->top + 2 };
    const RECT left = { rect->left, rect->top, rect->left + 2, rect->bottom };
    const RECT bottom = { rect->left, rect->bottom - 1, rect->right + 1, rect->bottom + 1 };
    const RECT right = { rect->right - 1, rect->top, rect->right + 1, rect->bottom + 1 };
    if (sides & EDGE_SIDE_TOP)
        FillRectSolid(&top, dc, topLeft);
    if (sides & EDGE_SIDE_LEFT)
        FillRectSolid(&left, dc, topLeft);
    if (sides & EDGE_SIDE_BOTTOM)
        FillRectSolid(&bottom, dc, bottomRight);
    if (sides & EDGE_SIDE_RIGHT)
        FillRectSolid(&right, dc, bottomRight);
}

// An etched edge on the given sides: a sunken line outside a raised one.
static void DrawEtchedEdge(HDC dc, const RECT *rect, UINT sides)
{
    UINT32 shadow = ColorRefToArgb(GetSysColor(COLOR_BTNSHADOW));
    UINT32 highlight = ColorRefToArgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawEdgeRing(dc, rect, shadow, highlight, sides);
    RECT inner = *rect;
    InflateRect(&inner, -1, -1);
    DrawEdgeRing(dc, &inner, highlight, shadow, sides);
}

// An etched frame around the client area; an etched line along its long
// sides, unless the control draws it as a static edge outside the client
// area (it makes itself two pixels thin for that), which the frame pass
// makes opaque.
static void DrawStaticEtched(HWND window, HDC bufferDc, const RECT *client, UINT type)
{
    if (type == SS_ETCHEDFRAME) {
        DrawEtchedEdge(bufferDc, client, EDGE_SIDES_ALL);
        return;
    }
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_STATICEDGE)
        return;
    DrawEtchedEdge(bufferDc, client,
                   type == SS_ETCHEDHORZ ? EDGE_SIDE_TOP | EDGE_SIDE_BOTTOM : EDGE_SIDE_LEFT | EDGE_SIDE_RIGHT);
}

static void DrawStaticContent(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client,
                              COLORREF textColor, BOOL keep)
{
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(ctx->window, GWL_EXSTYLE);
    UINT type = UINT(style & SS_TYPEMASK);

    switch (type) {
    case SS_ICON:
    case SS_BITMAP:
        DrawStaticImage(ctx->window, bufferDc, client, style, type == SS_ICON);
        return;
    case SS_ENHMETAFILE:
        DrawStaticMetafile(ctx->window, bufferDc, client);
        return;
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
        DrawStaticEtched(ctx->window, bufferDc, client, type);
        return;
    }
    for (size_t i = 0; i < sizeof(g_staticShapes) / sizeof(g_staticShapes[0]); i++) {
        if (g_staticShapes[i].type != type)
            continue;
        UINT32 argb = ColorRefToArgb(GetSysColor(g_staticShapes[i].colorIndex));
        if (g_staticShapes[i].filled) {
            // FillRectSolid leaves out the last column and row it is given.
            RECT whole = { client->left, client->top, client->right + 1, client->bottom + 1 };
            FillRectSolid(&whole, bufferDc, argb);
        } else {
            DrawEdgeRing(bufferDc, client, argb, argb, EDGE_SIDES_ALL);
        }
        return;
    }
    DrawStaticText(ctx, hTheme, bufferDc, client, style, exStyle, textColor, keep);
}

// Returns FALSE when the control was destroyed while its parent chose its
// colours.
static BOOL PaintStatic(const GlassMessageContext *ctx)
{
    const ThemeBinding *theme = ctx->record->theme;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    COLORREF textColor = CLR_DEFAULT;
    if (dc && !AskParentForTextColor(ctx, dc, WM_CTLCOLORSTATIC, &textColor)) {
        EndPaint(ctx->window, &ps);
        return FALSE;
    }
    if (dc) {
        RECT client;
        GetClientRect(ctx->window, &client);
        HTHEME hTheme = theme->OpenThemeData(NULL, L"ControlPanelStyle");
        if (hTheme) {
            GlassBuffer buffer;
            HDC bufferDc = BeginGlassBuffer(theme, dc, &client, 0, NULL, &buffer);
            if (bufferDc) {
                ClearGlassBuffer(&buffer, bufferDc, &client, &ps.rcPaint);
                RECT whole;
                BOOL keep = UnionRect(&whole, &ps.rcPaint, &client) && EqualRect(&whole, &ps.rcPaint);
                DrawStaticContent(ctx, hTheme, bufferDc, &client, textColor, keep);
                EndGlassBuffer(&buffer, TRUE);
            }
            theme->CloseThemeData(hTheme);
        } else if (!PrintStockControlOpaque(ctx, dc, &ps.rcPaint)) {
            // Without a theme the stock control's own look, opaque; a
            // handler of its colour request destroyed it.
            EndPaint(ctx->window, &ps);
            return FALSE;
        }
    }
    EndPaint(ctx->window, &ps);
    return TRUE;
}

static LRESULT StaticMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassRecord *record = ctx->record;
    // The control painted itself outside WM_PAINT (enabled or disabled, its
    // text or image set) and asked the dialog for its colours; the dialog
    // posted this. Painting without erasing asks for no colours again.
    if (message == record->redrawMessage && (record->flags & SR_REDRAW_PENDING)) {
        record->flags &= ~UINT32(SR_REDRAW_PENDING);
        RedrawWindow(ctx->window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        return 1;
    }
    if (message == WM_PAINT) {
        // The owner draws an owner-drawn static (WM_DRAWITEM in the control's
        // print), into a buffer made opaque.
        if ((GetWindowLongPtrW(ctx->window, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW) {
            // Its print asks for colours too: no redraw is to follow.
            record->flags |= SR_ASKING_COLORS;
            PaintWindowWithAlpha(ctx->window, record);
            if (!GetLiveRecord(ctx))
                return 0;
            record->flags &= ~UINT32(SR_ASKING_COLORS);
        } else if (!PaintStatic(ctx))
            return 0;
        if (GetLiveRecord(ctx))
            DrawGlassFrame(ctx->window, record);
        return 0;
    }
    // Frames (an etched line's static edge among them) as the control
    // draws them, made opaque.
    LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
    RepaintOnCueChange(ctx->window, message);
    return result;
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
