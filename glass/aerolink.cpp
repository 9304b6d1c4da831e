// Link controls on glass.
//
// The control is drawn here into a transparent buffered paint, with or
// without LWS_TRANSPARENT: its markup is read from the window text, the
// plain text and the links laid out in lines (words wrapped at the client
// width, line breaks kept, LWS_RIGHT aligning each line right), the plain
// text as glowing theme text in the colour of static text, each link
// underlined in the theme's link colour (its hot colour under the cursor,
// grey when it or the control is disabled) and a dotted focus rectangle
// around the focused link while the control has the focus. The control's
// own painting and erase are never used while composition is on; since it
// need not repaint when the cursor moves onto a link or off it (Wine's does
// not), that is tracked here.
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerodpi.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aerosubc.h"
#include "aerotext.h"

#include <commctrl.h>
#include <vssym32.h>
#include <windowsx.h>
#include <wchar.h>

#include <vector>

// A stretch of the text drawn in one call: one line, one link or none.
struct LinkFragment {
    int start;    // into the displayed text
    int length;
    int link;     // index of the link, -1 for plain text
    RECT rect;
};

struct LinkLayout {
    std::vector<WCHAR> text;       // the displayed text, without markup
    std::vector<int> linkOfChar;   // per character: its link, or -1
    std::vector<LinkFragment> fragments;
};

static BOOL StartsWithNoCase(const WCHAR *text, const WCHAR *prefix)
{
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// The text without its <a ...> and </a> tags; characters between them
// belong to one link each. The markup is read as the control reads it: a
// start tag is "<a" (any case), then any number of attributes, each one
// space, "href" or "id" (any case), '=' and a value in double quotes that
// may hold anything but a double quote ('>' included), then '>'. Anything
// else is plain text. A link runs to the first "</a>" after its start tag,
// or to the end of the text when none follows. Linear in the length of the
// markup: where tags and links end comes from tables made in one backward
// pass.
static void ParseLinkMarkup(const WCHAR *markup, LinkLayout *layout)
{
    int length = static_cast<int>(wcslen(markup));
    // closeAt[i]: the first "</a>" at or after i; quoteAt[i]: the first '"'
    // at or after i; tagEnd[i]: the '>' that ends a start tag whose
    // attributes continue at i. -1 for none.
    std::vector<int> closeAt(length + 1, -1), quoteAt(length + 1, -1), tagEnd(length + 1, -1);
    for (int i = length - 1; i >= 0; i--) {
        closeAt[i] = StartsWithNoCase(markup + i, L"</a>") ? i : closeAt[i + 1];
        quoteAt[i] = markup[i] == L'"' ? i : quoteAt[i + 1];
        if (markup[i] == L'>') {
            tagEnd[i] = i;
        } else if (markup[i] == L' ') {
            int value = StartsWithNoCase(markup + i + 1, L"href=\"") ? i + 7
                        : StartsWithNoCase(markup + i + 1, L"id=\"") ? i + 5 : -1;
            int closing = value < 0 ? -1 : quoteAt[value];
            tagEnd[i] = closing < 0 ? -1 : tagEnd[closing + 1];
        }
    }
    int links = 0;
    for (int p = 0; p < length;) {
        int open = StartsWithNoCase(markup + p, L"<a") ? tagEnd[p + 2] : -1;
        if (open >= 0) {
            int close = closeAt[open + 1];
            int end = close >= 0 ? close : length;
            for (int q = open + 1; q < end; q++) {
                layout->text.push_back(markup[q]);
                layout->linkOfChar.push_back(links);
            }
            links++;
            p = close >= 0 ? close + 4 : length;
            continue;
        }
        layout->text.push_back(markup[p++]);
        layout->linkOfChar.push_back(-1);
    }
}

static int MeasureRun(HDC dc, const WCHAR *text, int length)
{
    SIZE size = {0, 0};
    if (length > 0)
        GetTextExtentPoint32W(dc, text, length, &size);
    return size.cx;
}

// Lines: words wrap at width, a line break starts a new line; each line is
// cut into fragments where a link starts or ends. Plain text is measured
// with plainFont, links with linkFont.
static void LayOutLinkText(HDC dc, HFONT plainFont, HFONT linkFont, int width, BOOL alignRight,
                           LinkLayout *layout)
{
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    int lineHeight = metrics.tmHeight;
    const std::vector<WCHAR> &text = layout->text;
    int count = static_cast<int>(text.size());
    int y = 0;
    size_t lineStart = layout->fragments.size();
    int x = 0;
    int inkRight = 0;   // x past the line's last character that is not a space

    auto widthOf = [&](int start, int length) {
        SelectObject(dc, layout->linkOfChar[start] >= 0 ? linkFont : plainFont);
        return MeasureRun(dc, &text[start], length);
    };
    auto endLine = [&]() {
        if (alignRight) {
            for (size_t i = lineStart; i < layout->fragments.size(); i++)
                OffsetRect(&layout->fragments[i].rect, width - inkRight, 0);
        }
        lineStart = layout->fragments.size();
        x = 0;
        inkRight = 0;
        y += lineHeight;
    };
    // Adds characters start..start+length (one link or none) at x.
    auto place = [&](int start, int length) {
        int w = widthOf(start, length);
        int ink = length;
        while (ink > 0 && text[start + ink - 1] == L' ')
            ink--;
        if (ink > 0)
            inkRight = x + (ink == length ? w : widthOf(start, ink));
        LinkFragment fragment = {start, length, layout->linkOfChar[start], {x, y, x + w, y + lineHeight}};
        if (!layout->fragments.empty() && layout->fragments.size() > lineStart) {
            LinkFragment &last = layout->fragments.back();
            if (last.link == fragment.link && last.start + last.length == start) {
                last.length += length;
                last.rect.right = x + w;
                x += w;
                return;
            }
        }
        layout->fragments.push_back(fragment);
        x += w;
    };

    int i = 0;
    while (i < count) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            if (text[i] == L'\r' && i + 1 < count && text[i + 1] == L'\n')
                i++;
            i++;
            endLine();
            continue;
        }
        // A word with the spaces after it; its parts of one link each.
        int end = i;
        while (end < count && text[end] != L' ' && text[end] != L'\r' && text[end] != L'\n')
            end++;
        while (end < count && text[end] == L' ')
            end++;
        int wordWidth = 0, trimmed = end;
        while (trimmed > i && text[trimmed - 1] == L' ')
            trimmed--;
        for (int p = i; p < trimmed;) {
            int q = p;
            while (q < trimmed && layout->linkOfChar[q] == layout->linkOfChar[p])
                q++;
            wordWidth += widthOf(p, q - p);
            p = q;
        }
        if (x > 0 && x + wordWidth > width)
            endLine();
        for (int p = i; p < end;) {
            int q = p;
            while (q < end && layout->linkOfChar[q] == layout->linkOfChar[p])
                q++;
            place(p, q - p);
            p = q;
        }
        i = end;
    }
    endLine();
}

struct LinkLook {
    int focused;   // link with the focus rectangle, or -1
    int hot;       // link under the cursor, or -1
    BOOL disabled;
};

// The link at point (client coordinates), or -1.
static int LinkAtPoint(HWND window, POINT point)
{
    LHITTESTINFO hit = {};
    hit.pt = point;
    if (!SendMessageW(window, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)))
        return -1;
    return hit.item.iLink;
}

static UINT GetLinkState(HWND window, int link)
{
    LITEM item = {};
    item.mask = LIF_ITEMINDEX | LIF_STATE;
    item.iLink = link;
    item.stateMask = LIS_FOCUSED | LIS_ENABLED;
    if (!SendMessageW(window, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return LIS_ENABLED;
    return item.state;
}

static void ReadLinkLook(HWND window, LinkLook *look)
{
    look->disabled = !IsWindowEnabled(window);
    look->focused = -1;
    if (GetFocus() == window && ShowsFocusCues(window)) {
        for (int link = 0;; link++) {
            LITEM item = {};
            item.mask = LIF_ITEMINDEX | LIF_STATE;
            item.iLink = link;
            item.stateMask = LIS_FOCUSED;
            if (!SendMessageW(window, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
                break;
            if (item.state & LIS_FOCUSED) {
                look->focused = link;
                break;
            }
        }
    }
    look->hot = -1;
    POINT cursor;
    if (GetCursorPos(&cursor) && WindowFromPoint(cursor) == window) {
        ScreenToClient(window, &cursor);
        look->hot = LinkAtPoint(window, cursor);
    }
}

// The control need not repaint when the cursor moves onto a link or off it;
// the hot link drawn here is kept in lastValue and repainted when it
// changes, with a leave notification asked for while a link is hot.
static void TrackHotLink(HWND window, int hot)
{
    SubclassRecord *record = GetSubclassRecord(window);
    if (!record)
        return;
    if (hot != record->lastValue) {
        record->lastValue = hot;
        InvalidateRect(window, NULL, FALSE);
    }
    if (hot >= 0) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
    }
}

static void DrawLinkFragments(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, HFONT plainFont,
                              HFONT linkFont, const LinkLayout *layout, const LinkLook *look)
{
    const ThemeBinding *theme = ctx->record->theme;
    RECT focus = {0, 0, 0, 0};
    BOOL dark = IsDarkTextRecord(ctx->record);
    const DWORD readingOrder = GetCaptionTextFlags(ctx->window) & DT_RTLREADING;
    for (const LinkFragment &fragment : layout->fragments) {
        DTTOPTS options;
        PrepareBackdropTextOptions(ctx->record, ctx->window, FALSE, &options);
        int part = 0, state = 0;
        BOOL grey = look->disabled;
        if (fragment.link >= 0) {
            part = CPANEL_CONTENTLINK;
            grey = grey || !(GetLinkState(ctx->window, fragment.link) & LIS_ENABLED);
            state = grey ? CPCL_DISABLED : fragment.link == look->hot ? CPCL_HOT : CPCL_NORMAL;
            if (fragment.link == look->focused)
                UnionRect(&focus, &focus, &fragment.rect);
        }
        if (grey) {
            options.dwFlags |= DTT_TEXTCOLOR;
            options.crText = dark ? GLASS_DARK_DISABLED_TEXT_COLOR : GetSysColor(COLOR_GRAYTEXT);
        } else if (dark && fragment.link >= 0) {
            // The theme's link colours are for light backgrounds.
            options.crText = state == CPCL_HOT ? GLASS_DARK_HOT_LINK_COLOR : GLASS_DARK_LINK_COLOR;
        }
        SelectObject(bufferDc, fragment.link >= 0 ? linkFont : plainFont);
        RECT rect = fragment.rect;
        theme->DrawThemeTextEx(hTheme, bufferDc, part, state, &layout->text[fragment.start], fragment.length,
                               DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP | readingOrder, &rect, &options);
    }
    if (!IsRectEmpty(&focus))
        DrawFocusRectDottedArgb(&focus, bufferDc, GetBackdropCueArgb(ctx->record));
}

// The underlined copy of font that the links are drawn in, or NULL.
static HFONT CreateUnderlinedFont(HFONT font)
{
    LOGFONTW logFont;
    if (!GetObjectW(font, sizeof(logFont), &logFont))
        return NULL;
    logFont.lfUnderline = TRUE;
    return CreateFontIndirectW(&logFont);
}

static void DrawLink(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client)
{
    HWND window = ctx->window;
    LPWSTR markup = AllocWindowCaption(window);
    if (!markup)
        return;
    LinkLayout layout;
    ParseLinkMarkup(markup, &layout);
    LocalFree(markup);
    if (layout.text.empty())
        return;

    HFONT plainFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (!plainFont)
        plainFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT linkFont = CreateUnderlinedFont(plainFont);
    HFONT previousFont = static_cast<HFONT>(SelectObject(bufferDc, plainFont));
    BOOL alignRight = (GetWindowLongPtrW(window, GWL_STYLE) & LWS_RIGHT) != 0;
    LayOutLinkText(bufferDc, plainFont, linkFont ? linkFont : plainFont, client->right - client->left, alignRight,
                   &layout);
    LinkLook look;
    ReadLinkLook(window, &look);
    DrawLinkFragments(ctx, hTheme, bufferDc, plainFont, linkFont ? linkFont : plainFont, &layout, &look);
    SelectObject(bufferDc, previousFont);
    if (linkFont)
        DeleteObject(linkFont);
}

static void PaintLink(const GlassMessageContext *ctx)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    // Asked as the control asks; its colours are the theme's on glass.
    COLORREF textColor;
    if (dc && !AskParentForTextColor(ctx, dc, WM_CTLCOLORSTATIC, &textColor)) {
        EndPaint(ctx->window, &ps);
        return;
    }
    if (dc) {
        const ThemeBinding *theme = ctx->record->theme;
        HTHEME hTheme = theme->OpenThemeData(NULL, L"ControlPanelStyle");
        if (hTheme) {
            DrawInGlassBuffer(ctx, dc, &ps.rcPaint, hTheme, DrawLink);
            theme->CloseThemeData(hTheme);
        } else {
            // No theme: the stock control's own look, opaque.
            PrintStockControlOpaque(ctx, dc, &ps.rcPaint);
        }
    }
    EndPaint(ctx->window, &ps);
}

static LRESULT LinkMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintLink(ctx);
        if (GetLiveRecord(ctx))
            DrawGlassFrame(ctx->window, ctx->record);
        return 0;
    case WM_MOUSEMOVE: {
        LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        TrackHotLink(ctx->window, LinkAtPoint(ctx->window, point));
        return result;
    }
    case WM_MOUSELEAVE: {
        LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
        TrackHotLink(ctx->window, -1);
        return result;
    }
    default: {
        LRESULT result = PassWithGlassFrame(ctx, message, wParam, lParam);
        RepaintOnCueChange(ctx->window, message);
        return result;
    }
    }
}

static const GlassRendererClass g_linkClass = {GlassLinkWndProc, NULL, 0, LinkMessage, NULL};

BOOL AttachLinkSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassLinkWndProc, 0);
}

LRESULT CALLBACK GlassLinkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_linkClass, window, message, wParam, lParam);
}
