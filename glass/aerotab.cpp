// Tab controls on glass.
//
// Tabs along the top are drawn here into a transparent buffered paint: the
// page frame as an outline in the theme's edit-border colour (the page itself
// stays glass), every tab as the theme's tab item with its image and its
// label as glowing theme text, the selected tab over the frame's top line,
// and a dotted focus rectangle. Tabs at the bottom or the sides, button tabs
// and owner-drawn tabs print themselves into an opaque buffer instead.
// Windows that lie over the control (the controls of a page, a property
// sheet's page) are clipped out of both, so the tab control never paints
// over them; its own erase is skipped, since the paint covers everything.
// A border is made opaque as the control drew it (DrawGlassFrame).
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aeroimag.h"
#include "aerosubc.h"
#include "aerotext.h"

#include <commctrl.h>
#include <vssym32.h>

// How far the selected tab stands out of its row, as the control draws it.
static const int SELECTED_TAB_GROWTH = 2;
// Gap between a tab's edge, its image and its label.
static const int TAB_CONTENT_GAP = 4;
// How far the focus rectangle lies inside the tab, as the control draws it.
// The control keeps this, the growth and the gap at every DPI.
static const int TAB_FOCUS_INSET = 3;

struct SiblingClip {
    HWND tab;
    HDC dc;
    RECT tabRect;   // screen coordinates
};

static BOOL CALLBACK ExcludeSibling(HWND window, LPARAM context)
{
    SiblingClip *clip = reinterpret_cast<SiblingClip *>(context);
    RECT rect, overlap;
    if (window == clip->tab || GetParent(window) != GetParent(clip->tab) || !IsWindowVisible(window) ||
        !GetWindowRect(window, &rect) || !IntersectRect(&overlap, &rect, &clip->tabRect))
        return TRUE;
    ScreenRectToClient(clip->tab, &overlap);
    ExcludeClipRect(clip->dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
    return TRUE;
}

// Clips every visible sibling that overlaps the tab control out of dc.
static void ExcludeOverlappingSiblings(HWND tab, HDC dc)
{
    HWND parent = GetParent(tab);
    if (!parent)
        return;
    SiblingClip clip = {tab, dc, {0, 0, 0, 0}};
    GetWindowRect(tab, &clip.tabRect);
    EnumChildWindows(parent, ExcludeSibling, reinterpret_cast<LPARAM>(&clip));
}

static BOOL IsDrawnHere(LONG_PTR style)
{
    return !(style & (TCS_BUTTONS | TCS_VERTICAL | TCS_BOTTOM | TCS_OWNERDRAWFIXED));
}

// The theme state of tab index: the first rule that holds wins.
static int GetTabState(LONG_PTR style, int index, int selected, int hot)
{
    if (style & WS_DISABLED)
        return TIS_DISABLED;
    if (index == selected)
        return TIS_SELECTED;
    if (index == hot)
        return TIS_HOT;
    return TIS_NORMAL;
}

static int GetHotTab(HWND tab)
{
    POINT cursor;
    if (!GetCursorPos(&cursor) || WindowFromPoint(cursor) != tab)
        return -1;
    TCHITTESTINFO hit = {};
    hit.pt = cursor;
    ScreenToClient(tab, &hit.pt);
    return static_cast<int>(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// The item, its image at the left and its label centred in what is left.
static void DrawTab(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, int index, int state,
                    const RECT *itemRect, const RECT *focus)
{
    const ThemeBinding *theme = ctx->record->theme;
    theme->DrawThemeBackground(hTheme, bufferDc, TABP_TABITEM, state, itemRect, NULL);
    // The label and the focus cue in the part's own colours: light on a
    // dark variant's tab.
    DTTOPTS options;
    UINT32 cue;
    PreparePartTextOptions(theme, hTheme, TABP_TABITEM, state, GetGlassWindowDpi(ctx->window, ctx->record),
                           &options, &cue);

    WCHAR text[256] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = sizeof(text) / sizeof(text[0]);
    item.iImage = -1;
    if (!SendMessageW(ctx->window, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)))
        return;

    RECT content = *itemRect;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(ctx->window, TCM_GETIMAGELIST, 0, 0));
    int imageWidth = 0, imageHeight = 0;
    if (images && item.iImage >= 0 && ImageList_GetIconSize(images, &imageWidth, &imageHeight)) {
        int top = content.top + (content.bottom - content.top - imageHeight) / 2;
        DrawImageListImage(images, item.iImage, bufferDc, content.left + TAB_CONTENT_GAP, top,
                           state == TIS_DISABLED);
        content.left += TAB_CONTENT_GAP + imageWidth;
    }
    if (text[0]) {
        theme->DrawThemeTextEx(hTheme, bufferDc, TABP_TABITEM, state, text, -1,
                               DT_SINGLELINE | DT_CENTER | DT_VCENTER | GetCaptionTextFlags(ctx->window),
                               &content, &options);
    }
    if (focus)
        DrawFocusRectDottedArgb(focus, bufferDc, cue);
}

static void DrawTabs(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client)
{
    HWND window = ctx->window;
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    int count = static_cast<int>(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0));
    int selected = static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0));
    int focusIndex = GetFocus() == window && ShowsFocusCues(window)
                         ? static_cast<int>(SendMessageW(window, TCM_GETCURFOCUS, 0, 0))
                         : -1;
    int hot = GetHotTab(window);

    // The page frame starts below the lowest row of tabs.
    RECT frame = *client;
    for (int i = 0; i < count; i++) {
        RECT itemRect;
        if (SendMessageW(window, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&itemRect)) &&
            itemRect.bottom > frame.top)
            frame.top = itemRect.bottom;
    }
    COLORREF border = 0;
    GetEditBorderColor(ctx->record->theme, &border);
    DrawRectOutline(&frame, bufferDc, 0, ColorRefToArgb(border), 1.0f);

    HFONT previousFont = SelectControlFont(window, bufferDc);
    // The selected tab comes last: it covers its neighbours' edges and the
    // frame's line below it.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < count; i++) {
            if ((i == selected) != (pass == 1))
                continue;
            RECT itemRect;
            if (!SendMessageW(window, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&itemRect)))
                continue;
            // The focus lies inside the tab as it stands out, on every side.
            RECT focus = itemRect;
            if (i == selected) {
                InflateRect(&focus, SELECTED_TAB_GROWTH, SELECTED_TAB_GROWTH);
                InflateRect(&itemRect, SELECTED_TAB_GROWTH, 0);
                itemRect.top -= SELECTED_TAB_GROWTH;
                itemRect.bottom += 1;
            }
            InflateRect(&focus, -TAB_FOCUS_INSET, -TAB_FOCUS_INSET);
            DrawTab(ctx, hTheme, bufferDc, i, GetTabState(style, i, selected, hot), &itemRect,
                    i == focusIndex ? &focus : NULL);
        }
    }
    RestoreControlFont(bufferDc, previousFont);
}

static void PaintTab(const GlassMessageContext *ctx)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc) {
        ExcludeOverlappingSiblings(ctx->window, dc);
        LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
        const ThemeBinding *theme = ctx->record->theme;
        HTHEME hTheme =
            IsDrawnHere(style) ? OpenPartTheme(ctx->record, ctx->window, GetPartThemeClass(ctx->record, L"Tab")) : NULL;
        if (hTheme) {
            DrawInGlassBuffer(ctx, dc, &ps.rcPaint, hTheme, DrawTabs);
            theme->CloseThemeData(hTheme);
        } else {
            PaintControlWithAlpha(ctx->window, dc, &ps.rcPaint, (ctx->record->flags & SR_FRAMED) != 0);
        }
    }
    EndPaint(ctx->window, &ps);
}

static LRESULT TabMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintTab(ctx);
        if (GetLiveRecord(ctx))
            DrawGlassFrame(ctx->window, ctx->record);
        return 0;
    default: {
        LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
        RepaintOnCueChange(ctx->window, message);
        return result;
    }
    }
}

static const GlassRendererClass g_tabClass = {GlassTabWndProc, NULL, 0, TabMessage, NULL};

BOOL AttachTabSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassTabWndProc, 0);
}

LRESULT CALLBACK GlassTabWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_tabClass, window, message, wParam, lParam);
}
