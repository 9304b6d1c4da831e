// Toolbars on glass.
//
// The toolbar is drawn here into a transparent buffered paint: behind each
// button the theme's toolbar button in its state (hot, pressed, checked,
// disabled; a normal button of a flat toolbar has none), its image with its
// own alpha (dimmed, or from the disabled list, when disabled; from the hot
// list when hot), its text as glowing theme text, and each separator as a
// line. A toolbar whose owner customises its drawing (anything but
// CDRF_DODEFAULT to the first custom-draw notification, which is all the
// owner sees otherwise) prints itself into an opaque buffer instead, so
// that the owner's drawing shows. The control's own erase is skipped; a
// border is made opaque as the control drew it (DrawGlassFrame).
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aeroimag.h"
#include "aerosubc.h"
#include "aerotext.h"

#include <commctrl.h>
#include <vssym32.h>

// Space between a button's image and its text in list toolbars.
static const int TOOLBAR_TEXT_GAP = 2;

// The first custom-draw notification of a paint, as the toolbar sends it;
// the owner's answer.
static LRESULT AskOwnerToCustomize(HWND toolbar, HDC dc, const RECT *client)
{
    HWND owner = GetParent(toolbar);
    if (!owner)
        return CDRF_DODEFAULT;
    NMTBCUSTOMDRAW draw = {};
    draw.nmcd.hdr.hwndFrom = toolbar;
    draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(toolbar));
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = *client;
    return SendMessageW(owner, WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
}

// The theme state of a button; 0 where a flat toolbar draws no background.
static int GetToolbarButtonState(const TBBUTTON *button, BOOL hot, BOOL flat)
{
    if (!(button->fsState & TBSTATE_ENABLED))
        return flat ? 0 : TS_DISABLED;
    if (button->fsState & TBSTATE_PRESSED)
        return TS_PRESSED;
    if (button->fsState & TBSTATE_CHECKED)
        return hot ? TS_HOTCHECKED : TS_CHECKED;
    if (hot)
        return TS_HOT;
    return flat ? 0 : TS_NORMAL;
}

static HIMAGELIST PickImageList(HWND toolbar, const TBBUTTON *button, BOOL hot, BOOL *dimmed)
{
    HIMAGELIST images = NULL;
    *dimmed = FALSE;
    if (!(button->fsState & TBSTATE_ENABLED)) {
        images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0));
        *dimmed = images == NULL;
    } else if (hot) {
        images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETHOTIMAGELIST, 0, 0));
    }
    if (!images)
        images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    return images;
}

static void DrawSeparator(HDC bufferDc, const RECT *rect, UINT32 argb)
{
    POINT top = {(rect->left + rect->right) / 2, rect->top + 2};
    POINT bottom = {top.x, rect->bottom - 3};
    DrawSolidLine(&top, &bottom, bufferDc, argb);
}

// Image above the text (or at its left in list toolbars), both centred in
// the button.
static void DrawButton(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const TBBUTTON *button,
                       const RECT *rect, BOOL hot, LONG_PTR style)
{
    const ThemeBinding *theme = ctx->record->theme;
    HWND toolbar = ctx->window;
    int state = GetToolbarButtonState(button, hot, (style & TBSTYLE_FLAT) != 0);
    if (state)
        theme->DrawThemeBackground(hTheme, bufferDc, TP_BUTTON, state, rect, NULL);
    int textState = state ? state : ((button->fsState & TBSTATE_ENABLED) ? TS_NORMAL : TS_DISABLED);

    WCHAR text[256] = L"";
    if (SendMessageW(toolbar, TB_GETBUTTONTEXTW, button->idCommand, 0) < LRESULT(sizeof(text) / sizeof(text[0])))
        SendMessageW(toolbar, TB_GETBUTTONTEXTW, button->idCommand, reinterpret_cast<LPARAM>(text));
    // Mixed toolbars show the text of BTNS_SHOWTEXT buttons only.
    if ((SendMessageW(toolbar, TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_MIXEDBUTTONS) &&
        !(button->fsStyle & BTNS_SHOWTEXT))
        text[0] = 0;
    BOOL list = (style & TBSTYLE_LIST) != 0;

    BOOL dimmed = FALSE;
    HIMAGELIST images = button->iBitmap >= 0 ? PickImageList(toolbar, button, hot, &dimmed) : NULL;
    int imageWidth = 0, imageHeight = 0;
    if (!images || !ImageList_GetIconSize(images, &imageWidth, &imageHeight))
        imageWidth = imageHeight = 0;

    RECT textRect = *rect;
    if (imageWidth) {
        int x, y;
        if (list || !text[0]) {
            x = list && text[0] ? rect->left + TOOLBAR_TEXT_GAP * 2
                                : rect->left + (rect->right - rect->left - imageWidth) / 2;
            y = rect->top + (rect->bottom - rect->top - imageHeight) / 2;
            textRect.left = x + imageWidth + TOOLBAR_TEXT_GAP;
        } else {
            x = rect->left + (rect->right - rect->left - imageWidth) / 2;
            y = rect->top + TOOLBAR_TEXT_GAP + 1;
            textRect.top = y + imageHeight + TOOLBAR_TEXT_GAP;
        }
        DrawImageListImage(images, LOWORD(button->iBitmap), bufferDc, x, y, dimmed);
    }
    if (text[0]) {
        DTTOPTS options;
        // Text over a button's part stays as the theme draws it; text on
        // the backdrop follows the material.
        if (state)
            PrepareGlowTextOptions(theme, ctx->window, &options);
        else
            PrepareBackdropTextOptions(ctx->record, ctx->window, FALSE, &options);
        DWORD flags = DT_SINGLELINE | DT_END_ELLIPSIS | (list ? DT_LEFT | DT_VCENTER : DT_CENTER | DT_TOP);
        if (!imageWidth)
            flags = DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER | DT_VCENTER;
        theme->DrawThemeTextEx(hTheme, bufferDc, TP_BUTTON, textState, text, -1, flags, &textRect, &options);
    }
}

static void DrawToolbar(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *)
{
    HWND toolbar = ctx->window;
    LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
    int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    int hot = static_cast<int>(SendMessageW(toolbar, TB_GETHOTITEM, 0, 0));
    COLORREF border = 0;
    GetEditBorderColor(toolbar, ctx->record->theme, &border);

    HFONT previousFont = SelectControlFont(toolbar, bufferDc);
    for (int i = 0; i < count; i++) {
        TBBUTTON button = {};
        RECT rect;
        if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) ||
            (button.fsState & TBSTATE_HIDDEN) ||
            !SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)))
            continue;
        if (button.fsStyle & BTNS_SEP)
            DrawSeparator(bufferDc, &rect, ColorRefToArgb(border));
        else
            DrawButton(ctx, hTheme, bufferDc, &button, &rect, i == hot, style);
    }
    RestoreControlFont(bufferDc, previousFont);
}

static void PaintToolbar(const GlassMessageContext *ctx)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc) {
        RECT client;
        GetClientRect(ctx->window, &client);
        const ThemeBinding *theme = ctx->record->theme;
        HTHEME hTheme = NULL;
        if (AskOwnerToCustomize(ctx->window, dc, &client) == CDRF_DODEFAULT)
            hTheme = theme->OpenThemeData(ctx->window, L"Toolbar");
        if (hTheme) {
            DrawInGlassBuffer(ctx, dc, &ps.rcPaint, hTheme, DrawToolbar);
            theme->CloseThemeData(hTheme);
        } else {
            PaintControlWithAlpha(ctx->window, dc, &ps.rcPaint, (ctx->record->flags & SR_FRAMED) != 0);
        }
    }
    EndPaint(ctx->window, &ps);
}

static LRESULT ToolbarMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintToolbar(ctx);
        if (GetLiveRecord(ctx))
            DrawGlassFrame(ctx->window, ctx->record);
        return 0;
    default:
        return PassWithGlassFrame(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_toolbarClass = {GlassToolbarWndProc, NULL, 0, ToolbarMessage, NULL};

BOOL AttachToolbarSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassToolbarWndProc, 0);
}

LRESULT CALLBACK GlassToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_toolbarClass, window, message, wParam, lParam);
}
