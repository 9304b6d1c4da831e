// Toolbars on glass.
//
// Each paint the toolbar first prints itself, once, into a bitmap of the
// renderer's own, as it would paint: every notification of its paint
// reaches its owner (the window TB_SETPARENT names) as without the library,
// the custom-draw notifications and TBN_GETDISPINFO for callback images
// among them, and their answers are caught on their way back. A toolbar
// whose owner customises its drawing (anything but CDRF_DODEFAULT to the
// first custom-draw notification) shows that print, made opaque. Otherwise
// it is drawn here into a transparent buffered paint, the buttons the
// update region meets only: behind each button the theme's toolbar button
// in its state (hot, pressed, checked, disabled; a normal button of a flat
// toolbar has none), its image with its own alpha (dimmed, or from the
// disabled list, when disabled; from the hot list when hot; a callback
// image as the owner answered), its text as glowing theme text, its
// drop-down arrow, and each separator as the theme's separator part (where
// the plain control draws it). The control's own erase
// is skipped; a border is made opaque as the control drew it
// (DrawGlassFrame).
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

#include <utility>
#include <vector>

// How far a list button's image stands past half the control's horizontal
// padding.
static const int TOOLBAR_TEXT_GAP = 2;

// A button's image stands this far below its top, and its label a pixel
// below the image, where the plain control puts them at every DPI.
static const int TOOLBAR_IMAGE_TOP = 3;

// Width of a drop-down button's arrow part (TBSTYLE_EX_DRAWDDARROWS) where
// the control does not report it (TB_GETITEMDROPDOWNRECT): the control keeps
// it at every DPI then.
static const int TOOLBAR_ARROW_WIDTH = 11;

#ifndef TB_GETITEMDROPDOWNRECT
#define TB_GETITEMDROPDOWNRECT (WM_USER + 103)
#endif

// One paint: the context the drawing gets (first, so that the drawer can
// find the rest), the update rectangle, and what the toolbar's own print
// learned from its owner.
struct ToolbarPaint {
    GlassMessageContext ctx;
    RECT paint;
    BOOL asked;          // the first custom-draw notification was answered
    LRESULT prepaint;    // its answer
    std::vector<std::pair<int, int> > images;   // command id, callback image
};

// The paint whose print is under way on this thread.
static thread_local ToolbarPaint *t_printing;

// The owner's answers to the print's notifications, as they return.
static LRESULT CALLBACK CatchToolbarAnswers(int code, WPARAM wParam, LPARAM lParam)
{
    ToolbarPaint *paint = t_printing;
    const CWPRETSTRUCT *sent = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (code == HC_ACTION && paint && sent->message == WM_NOTIFY && sent->lParam) {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(sent->lParam);
        if (header->hwndFrom == paint->ctx.window) {
            if (header->code == UINT(NM_CUSTOMDRAW) && !paint->asked &&
                reinterpret_cast<const NMCUSTOMDRAW *>(header)->dwDrawStage == CDDS_PREPAINT) {
                paint->asked = TRUE;
                paint->prepaint = sent->lResult;
            } else if (header->code == UINT(TBN_GETDISPINFOW) || header->code == UINT(TBN_GETDISPINFOA)) {
                // The image fields are where they are in both forms.
                const NMTBDISPINFOW *info = reinterpret_cast<const NMTBDISPINFOW *>(header);
                if (info->dwMask & TBNF_IMAGE)
                    paint->images.push_back(std::make_pair(info->idCommand, info->iImage));
            }
        }
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// The callback image the owner gave for command, or -1.
static int CallbackImage(const ToolbarPaint *paint, int command)
{
    for (const std::pair<int, int> &image : paint->images) {
        if (image.first == command)
            return image.second;
    }
    return -1;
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

// The arrow of a whole drop-down button, pointing down, where the plain
// control draws it in the arrow part: rows of 5, 3 and 1 pixels, two
// columns in from the part's left edge at its usual width (centred with the
// spare column on the right), centred vertically. The control keeps its size
// at every DPI.
static void DrawDropDownArrow(HDC bufferDc, const RECT *rect, UINT32 argb)
{
    int x = rect->left + (rect->right - rect->left - 6) / 2;
    int y = rect->top + (rect->bottom - rect->top - 3) / 2;
    // FillRectSolid fills one column and one row less than it is given.
    for (int row = 0; row < 3; row++) {
        const RECT line = {x + row, y + row, x + 6 - row, y + row + 2};
        FillRectSolid(&line, bufferDc, argb);
    }
}

// The arrow part of a split button (TBSTYLE_EX_DRAWDDARROWS): the theme's
// drop-down part, at the window's DPI. In a state with a background of its
// own (hot, pressed, checked) the part is drawn as it is; otherwise its
// glyph alone, which the theme draws partly transparent, is drawn opaque in
// argb (a cue on the backdrop, grey when disabled), as wide as the theme
// makes it, even past the part. The whole drop-down's arrow stands in where
// the theme has no such part.
static void DrawSplitArrow(const ThemeBinding *theme, HTHEME hTheme, HDC bufferDc, const RECT *rect, int state,
                           BOOL enabled, UINT32 argb)
{
    if (state && state != TS_NORMAL && state != TS_DISABLED) {
        theme->DrawThemeBackground(hTheme, bufferDc, TP_SPLITBUTTONDROPDOWN, state, rect, NULL);
        return;
    }
    if (!DrawThemePartShape(theme, hTheme, bufferDc, TP_SPLITBUTTONDROPDOWN, enabled ? TS_NORMAL : TS_DISABLED, rect,
                            rect->bottom - rect->top, argb))
        DrawDropDownArrow(bufferDc, rect, argb);
}

// The arrow part at the right of button index (client coordinates).
static void GetDropDownRect(HWND toolbar, int index, const RECT *buttonRect, RECT *arrowRect)
{
    if (SendMessageW(toolbar, TB_GETITEMDROPDOWNRECT, index, reinterpret_cast<LPARAM>(arrowRect)) &&
        arrowRect->right > arrowRect->left)
        return;
    *arrowRect = *buttonRect;
    arrowRect->left = arrowRect->right - TOOLBAR_ARROW_WIDTH;
}

static void DrawButton(const ToolbarPaint *paint, HTHEME hTheme, HDC bufferDc, int index, const TBBUTTON *button,
                       const RECT *buttonRect, BOOL hot, LONG_PTR style)
{
    const GlassMessageContext *ctx = &paint->ctx;
    const ThemeBinding *theme = ctx->record->theme;
    HWND toolbar = ctx->window;
    // A drop-down arrow takes the right of the button: its own part with
    // TBSTYLE_EX_DRAWDDARROWS, within the button for BTNS_WHOLEDROPDOWN.
    DWORD extended = static_cast<DWORD>(SendMessageW(toolbar, TB_GETEXTENDEDSTYLE, 0, 0));
    BOOL split = (button->fsStyle & BTNS_DROPDOWN) && (extended & TBSTYLE_EX_DRAWDDARROWS) &&
                 !(button->fsStyle & BTNS_WHOLEDROPDOWN);
    BOOL arrow = split || (button->fsStyle & BTNS_WHOLEDROPDOWN);
    RECT arrowRect = *buttonRect;
    if (arrow)
        GetDropDownRect(toolbar, index, buttonRect, &arrowRect);
    RECT content = *buttonRect;
    if (arrow)
        content.right = arrowRect.left;
    const RECT *rect = split ? &content : buttonRect;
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

    int image = button->iBitmap == I_IMAGECALLBACK ? CallbackImage(paint, button->idCommand) : button->iBitmap;
    BOOL dimmed = FALSE;
    HIMAGELIST images = image >= 0 ? PickImageList(toolbar, button, hot, &dimmed) : NULL;
    int imageWidth = 0, imageHeight = 0;
    if (!images || !ImageList_GetIconSize(images, &imageWidth, &imageHeight))
        imageWidth = imageHeight = 0;

    BOOL enabled = (button->fsState & TBSTATE_ENABLED) != 0;
    UINT32 arrowArgb = enabled ? GetBackdropCueArgb(ctx->record) : ColorRefToArgb(GetSysColor(COLOR_GRAYTEXT));
    if (split)
        DrawSplitArrow(theme, hTheme, bufferDc, &arrowRect, state, enabled, arrowArgb);
    else if (arrow)
        DrawDropDownArrow(bufferDc, &arrowRect, arrowArgb);
    // A whole drop-down button's image and text are centred in the whole
    // button, arrow part included, as the plain control centres them.
    RECT textRect = *rect;
    if (imageWidth) {
        int x, y;
        if (list && text[0]) {
            // Where the control lays them out, by its padding (which it
            // keeps at every DPI), whatever the button's height.
            DWORD padding = static_cast<DWORD>(SendMessageW(toolbar, TB_GETPADDING, 0, 0));
            x = rect->left + LOWORD(padding) / 2 + TOOLBAR_TEXT_GAP;
            y = rect->top + HIWORD(padding) / 2;
            textRect.left = x + imageWidth + LOWORD(padding) / 2;
        } else if (list || !text[0]) {
            x = rect->left + (rect->right - rect->left - imageWidth) / 2;
            y = rect->top + (rect->bottom - rect->top - imageHeight) / 2;
        } else {
            x = rect->left + (rect->right - rect->left - imageWidth) / 2;
            y = rect->top + TOOLBAR_IMAGE_TOP;
            textRect.top = y + imageHeight + 1;
        }
        DrawImageListImage(images, LOWORD(image), bufferDc, x, y, dimmed);
    }
    if (text[0]) {
        DTTOPTS options;
        // Text over a button's part stays as the theme draws it; text on
        // the backdrop follows the material.
        if (state)
            PrepareGlowTextOptions(theme, GetGlassWindowDpi(ctx->window, ctx->record), &options);
        else
            PrepareBackdropTextOptions(ctx->record, ctx->window, !(button->fsState & TBSTATE_ENABLED), &options);
        DWORD flags = DT_SINGLELINE | DT_END_ELLIPSIS | (list ? DT_LEFT | DT_VCENTER : DT_CENTER | DT_TOP);
        if (!imageWidth)
            flags = DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER | DT_VCENTER;
        flags |= GetCaptionTextFlags(ctx->window) & DT_RTLREADING;
        theme->DrawThemeTextEx(hTheme, bufferDc, TP_BUTTON, textState, text, -1, flags, &textRect, &options);
    }
}

static void DrawToolbar(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *)
{
    const ToolbarPaint *paint = reinterpret_cast<const ToolbarPaint *>(ctx);
    HWND toolbar = ctx->window;
    LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
    int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    int hot = static_cast<int>(SendMessageW(toolbar, TB_GETHOTITEM, 0, 0));

    HFONT previousFont = SelectControlFont(toolbar, bufferDc);
    for (int i = 0; i < count; i++) {
        TBBUTTON button = {};
        RECT rect;
        if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) ||
            (button.fsState & TBSTATE_HIDDEN) ||
            !SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)))
            continue;
        // Only what the update region needs.
        RECT needed;
        if (!IntersectRect(&needed, &rect, &paint->paint))
            continue;
        if (button.fsStyle & BTNS_SEP)
            ctx->record->theme->DrawThemeBackground(hTheme, bufferDc, TP_SEPARATOR, TS_NORMAL, &rect, NULL);
        else
            DrawButton(paint, hTheme, bufferDc, i, &button, &rect, i == hot, style);
    }
    RestoreControlFont(bufferDc, previousFont);
}

// The toolbar's own print of the update rectangle into memory over the face
// colour, its owner's answers caught. FALSE when nothing could be printed
// or caught: the print is then shown as it is.
static BOOL PrintToolbar(ToolbarPaint *paint, HDC memory, const RECT *client)
{
    FillRect(memory, client, GetSysColorBrush(COLOR_BTNFACE));
    IntersectClipRect(memory, paint->paint.left, paint->paint.top, paint->paint.right, paint->paint.bottom);
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, CatchToolbarAnswers, NULL, GetCurrentThreadId());
    ToolbarPaint *outer = t_printing;
    t_printing = paint;
    SendMessageW(paint->ctx.window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    t_printing = outer;
    if (hook)
        UnhookWindowsHookEx(hook);
    return hook != NULL;
}

static void PaintToolbar(const GlassMessageContext *ctx)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    RECT client;
    GetClientRect(ctx->window, &client);
    void *bits = NULL;
    HDC memory = dc ? CreateCompatibleDC(dc) : NULL;
    HBITMAP section = memory ? CreateArgbSection(dc, client.right, client.bottom, &bits) : NULL;
    if (!section) {
        if (memory)
            DeleteDC(memory);
        EndPaint(ctx->window, &ps);
        return;
    }
    HGDIOBJ previous = SelectObject(memory, section);
    ToolbarPaint paint = {*ctx, ps.rcPaint, FALSE, CDRF_DODEFAULT, std::vector<std::pair<int, int> >()};
    BOOL caught = PrintToolbar(&paint, memory, &client);
    // The owner's handlers may have destroyed the toolbar.
    const ThemeBinding *theme = GetLiveRecord(ctx) ? ctx->record->theme : NULL;
    HTHEME hTheme = NULL;
    if (theme && caught && paint.prepaint == CDRF_DODEFAULT)
        hTheme = OpenGlassTheme(ctx->record, ctx->window, L"Toolbar");
    if (hTheme) {
        DrawInGlassBuffer(&paint.ctx, dc, &ps.rcPaint, hTheme, DrawToolbar);
        theme->CloseThemeData(hTheme);
    } else if (theme) {
        // The owner's drawing, as the toolbar printed it, opaque.
        GlassBuffer buffer;
        HDC bufferDc = BeginGlassBuffer(theme, dc, &ps.rcPaint, 0, NULL, &buffer);
        if (bufferDc) {
            BitBlt(bufferDc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
            MakeGlassBufferOpaque(&buffer, &ps.rcPaint);
            EndGlassBuffer(&buffer, TRUE);
        }
    }
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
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
