// Buttons on glass.
//
// Push buttons, check boxes, radio buttons and group boxes are drawn here
// into a transparent buffered paint: the theme's button part, the caption as
// glowing theme text (or the button's icon or bitmap) and a dotted focus
// rectangle. Push-like check boxes and radio buttons are push buttons,
// pressed while checked. A group box paints its frame band only, never its
// inside or the controls over it. Every other button type prints itself into
// an opaque buffer. Only painting is taken over; input, focus and state
// messages all reach the control's own procedure.
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerodpi.h"
#include "aerodraw.h"
#include "aeroimag.h"
#include "aerokept.h"
#include "aerosubc.h"
#include "aerotext.h"

#include <vssym32.h>

// Glyph size when the theme gives neither a bitmap nor a part size: the
// classic check-box and radio-button glyph at 96 DPI, scaled.
static const int DEFAULT_GLYPH_SIZE = 13;

// The theme class of every button part; one string, which names the theme
// kept in the record.
static const WCHAR BUTTON_THEME_CLASS[] = L"Button";

// The theme state of a button part; the first rule that holds wins.
static int MapCheckedState(LONG_PTR style, BOOL hot, BOOL pressed, int base)
{
    if (style & WS_DISABLED)
        return base + 3;
    if (pressed)
        return base + 2;
    if (hot)
        return base + 1;
    return base;
}

int MapButtonThemeState(LONG_PTR style, BOOL hot, BOOL pressed, LRESULT checkState, int partId,
                        BOOL captured)
{
    switch (partId) {
    case 1: // BP_PUSHBUTTON
        if (style & WS_DISABLED)
            return 4;
        if (captured && hot)
            return 3;
        // A push-like check box or radio button stays pressed while checked.
        if ((style & BS_PUSHLIKE) && checkState == BST_CHECKED)
            return 3;
        if (captured || hot)
            return 2;
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return 5;
        return 1;
    case 2: // BP_RADIOBUTTON
        if (checkState == 0 || checkState == 1)
            return MapCheckedState(style, hot, pressed, 1 + 4 * static_cast<int>(checkState));
        return 1;
    case 3: // BP_CHECKBOX
        if (checkState >= 0 && checkState <= 2)
            return MapCheckedState(style, hot, pressed, 1 + 4 * static_cast<int>(checkState));
        return 0;
    case 4: // BP_GROUPBOX
        return (style & WS_DISABLED) ? 2 : 1;
    default:
        return 0;
    }
}

// The state of the control that a paint reads afresh.
struct ButtonLook {
    LRESULT checkState;
    BOOL hot;
    BOOL focused;
    BOOL captured;  // the window has the mouse capture
    BOOL pushed;    // held down by the mouse button or the space bar
};

static void ReadButtonLook(HWND window, ButtonLook *look)
{
    RECT windowRect;
    POINT cursor;

    look->checkState = SendMessageW(window, BM_GETCHECK, 0, 0);
    GetWindowRect(window, &windowRect);
    look->hot = GetCursorPos(&cursor) && PtInRect(&windowRect, cursor);
    // The focus and the capture of this thread's input, in one question.
    GUITHREADINFO input = {};
    input.cbSize = sizeof(input);
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &input)) {
        input.hwndFocus = GetFocus();
        input.hwndCapture = GetCapture();
    }
    look->focused = input.hwndFocus == window && ShowsFocusCues(window);
    look->captured = input.hwndCapture == window;
    look->pushed = (SendMessageW(window, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

// The types drawn by the check path: check boxes and radio buttons.
static BOOL IsCheckType(LONG_PTR type)
{
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return TRUE;
    default:
        return FALSE;
    }
}

// The icon or bitmap a BS_ICON or BS_BITMAP button shows instead of its
// caption, or NULL.
static HANDLE GetButtonImage(HWND window, LONG_PTR style, BOOL *icon)
{
    *icon = (style & BS_ICON) != 0;
    if (!(style & (BS_ICON | BS_BITMAP)))
        return NULL;
    return reinterpret_cast<HANDLE>(SendMessageW(window, BM_GETIMAGE, *icon ? IMAGE_ICON : IMAGE_BITMAP, 0));
}

// The width of the theme's glyph bitmap; the part's true size when the theme
// has no bitmap; the classic size at the window's DPI when it has neither.
static int GetButtonGlyphSize(const GlassMessageContext *ctx, HTHEME hTheme, HDC dc, int partId,
                              int stateId)
{
    const ThemeBinding *theme = ctx->record->theme;
    HBITMAP glyph = NULL;
    BITMAP info;
    if (SUCCEEDED(theme->GetThemeBitmap(hTheme, partId, stateId, 0, GBF_DIRECT, &glyph)) && glyph &&
        GetObjectW(glyph, sizeof(info), &info) && info.bmWidth > 0)
        return info.bmWidth;

    SIZE size = { 0, 0 };
    if (SUCCEEDED(theme->GetThemePartSize(hTheme, dc, partId, stateId, NULL, TS_TRUE, &size)) && size.cx > 0)
        return size.cx;
    return ScaleForDpi(DEFAULT_GLYPH_SIZE, GetGlassWindowDpi(ctx->window, ctx->record));
}

// How far a check box's or radio button's label stands from the glyph's
// outer edge. The platform's label starts a quarter glyph and one pixel past
// the glyph at every DPI; the label here keeps the two pixels more that it
// has at 96 DPI, where this is half a glyph past it.
static int GetCheckLabelIndent(int glyphSize)
{
    return glyphSize + glyphSize / 4 + 3;
}

// Where a group box's caption starts: four edge widths of the window's DPI
// in from the frame, where the platform puts it.
static int GetGroupCaptionIndent(const GlassMessageContext *ctx)
{
    return 4 * GetGlassSystemMetric(SM_CXEDGE, GetGlassWindowDpi(ctx->window, ctx->record));
}

// Text flags of the check path from the alignment and multi-line bits.
static DWORD GetCheckTextFlags(LONG_PTR style)
{
    DWORD flags = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;

    switch (style & BS_CENTER) {
    case BS_CENTER:
        flags |= DT_CENTER;
        break;
    case BS_RIGHT:
        flags |= DT_RIGHT;
        break;
    }
    switch (style & BS_VCENTER) {
    case BS_VCENTER:
    case 0:
        flags |= DT_VCENTER;
        break;
    case BS_BOTTOM:
        flags |= DT_BOTTOM;
        break;
    }
    return flags;
}

// A box of the given size placed in rect by the alignment among flags
// (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM), as DrawText aligns a line.
static void AlignBox(const RECT *rect, int width, int height, DWORD flags, RECT *placed)
{
    int x = rect->left;
    int y = rect->top;
    if (flags & DT_CENTER)
        x += (rect->right - rect->left - width) / 2;
    else if (flags & DT_RIGHT)
        x = rect->right - width;
    if (flags & DT_VCENTER)
        y += (rect->bottom - rect->top - height) / 2;
    else if (flags & DT_BOTTOM)
        y = rect->bottom - height;
    SetRect(placed, x, y, x + width, y + height);
}

// Where the caption drawn with flags inside content stands: its extent
// measured, then aligned. A multi-line caption is placed vertically too, as
// the plain control does (DrawText centres and bottom-aligns single lines
// only).
static void PlaceCheckCaption(HDC dc, LPCWSTR caption, DWORD flags, const RECT *content, RECT *placed)
{
    RECT extent = *content;
    DWORD measure = flags & ~DWORD(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
    DrawTextW(dc, caption, -1, &extent, measure | DT_CALCRECT);
    AlignBox(content, extent.right - extent.left, extent.bottom - extent.top, flags, placed);
}

// The icon or bitmap aligned in rect by flags; *placed receives where it
// went (empty when the image has no size).
static void DrawButtonImage(HDC dc, HANDLE image, BOOL icon, const RECT *rect, DWORD flags, RECT *placed)
{
    SIZE size;
    SetRectEmpty(placed);
    if (!GetControlImageSize(image, icon, &size))
        return;
    AlignBox(rect, size.cx, size.cy, flags, placed);
    DrawControlImage(dc, image, icon, placed->left, placed->top);
}

// A push button's image is centred unless the alignment bits say otherwise.
static DWORD GetPushImageFlags(LONG_PTR style)
{
    DWORD flags = GetCheckTextFlags(style) & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
    if (!(style & BS_CENTER))
        flags |= DT_CENTER;
    return flags;
}

// Everything a push button or a check box without an image draws from
// besides its caption and client size: the key of the kept picture.
struct ButtonKey {
    LONG_PTR style;
    HTHEME theme;
    int part;
    int state;
    BOOL focused;
    UINT dpi;
    DWORD textFlags;
    UINT32 cue;
    DTTOPTS options;
    KeptFont font;
    COLORREF dcText;
    COLORREF face;  // a disabled glyph stands on it
};

static void FillButtonKey(HTHEME hTheme, HDC bufferDc, LONG_PTR style, int part, int state, BOOL focused, UINT dpi,
                          DWORD textFlags, UINT32 cue, const DTTOPTS *options, ButtonKey *key)
{
    ZeroMemory(key, sizeof(*key));
    key->style = style;
    key->theme = hTheme;
    key->part = part;
    key->state = state;
    key->focused = focused;
    key->dpi = dpi;
    key->textFlags = textFlags;
    key->cue = cue;
    key->options = *options;
    DescribeKeptFont(static_cast<HFONT>(GetCurrentObject(bufferDc, OBJ_FONT)), &key->font);
    key->dcText = GetTextColor(bufferDc);
    key->face = GetSysColor(COLOR_BTNFACE);
}

// keep: the buffer covers the paint's whole client area, so the picture
// drawn is whole and may be kept (a button with an image never is: the
// image's pixels may change under the same handle).
static void PaintPushButton(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client,
                            LONG_PTR style, BOOL keep)
{
    const ThemeBinding *theme = ctx->record->theme;
    ButtonLook look;
    ReadButtonLook(ctx->window, &look);
    // Held down by the space bar, the button is as pressed as under the
    // captured mouse.
    BOOL hot = look.hot || look.pushed;
    BOOL captured = look.captured || look.pushed;
    int state = MapButtonThemeState(style, hot, look.pushed, look.checkState, BP_PUSHBUTTON, captured);

    BOOL icon;
    HANDLE image = GetButtonImage(ctx->window, style, &icon);
    DTTOPTS options;
    UINT32 cue;
    UINT dpi = GetGlassWindowDpi(ctx->window, ctx->record);
    PreparePartTextOptions(theme, hTheme, BP_PUSHBUTTON, state, dpi, &options, &cue);
    HFONT previousFont = SelectControlFont(ctx->window, bufferDc);
    LPWSTR caption = image ? NULL : AllocWindowCaption(ctx->window);
    DWORD textFlags = caption ? DT_CENTER | DT_VCENTER | DT_SINGLELINE | GetCaptionTextFlags(ctx->window) : 0;

    ButtonKey fields;
    FillButtonKey(hTheme, bufferDc, style, BP_PUSHBUTTON, state, look.focused, dpi, textFlags, cue, &options, &fields);
    KeptPictureKey key = { &fields, sizeof(fields), caption };
    if (image || !DrawKeptPicture(ctx->record, bufferDc, client, &key)) {
        theme->DrawThemeBackground(hTheme, bufferDc, BP_PUSHBUTTON, state, client, NULL);
        RECT content = *client;
        theme->GetThemeBackgroundContentRect(hTheme, bufferDc, BP_PUSHBUTTON, state, client, &content);
        if (image) {
            RECT placed;
            DrawButtonImage(bufferDc, image, icon, &content, GetPushImageFlags(style), &placed);
        }
        if (caption)
            theme->DrawThemeTextEx(hTheme, bufferDc, BP_PUSHBUTTON, state, caption, -1, textFlags, &content,
                                   &options);
        // A button without a caption or image keeps its focus cue; the
        // default look stays BS_DEFPUSHBUTTON's alone.
        if (look.focused) {
            RECT focus = *client;
            InflateRect(&focus, -3, -3);
            DrawFocusRectDottedArgb(&focus, bufferDc, cue);
        }
        if (keep && !image)
            KeepPicture(ctx->record, bufferDc, client, &key);
    }
    if (caption)
        LocalFree(caption);
    RestoreControlFont(bufferDc, previousFont);
}

// A disabled glyph of the theme may be see-through inside, where the plain
// control shows the face behind it: here it stands on that face too, opaque,
// not on the glass, where its faint outline would vanish. area is the
// rectangle the theme centres the glyph in.
static void FillGlyphFace(const RECT *area, int glyphSize, int part, HDC dc)
{
    RECT square;
    square.left = area->left + (area->right - area->left - glyphSize) / 2;
    square.top = area->top + (area->bottom - area->top - glyphSize) / 2;
    square.right = square.left + glyphSize;
    square.bottom = square.top + glyphSize;
    InflateRect(&square, -1, -1);
    UINT32 face = ColorRefToArgb(GetSysColor(COLOR_BTNFACE));
    if (part == BP_RADIOBUTTON)
        FillEllipseSolid(&square, dc, face);
    else
        FillRectSolid(&square, dc, face);
}

static void PaintCheckButton(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client,
                             LONG_PTR style, COLORREF textColor, BOOL keep)
{
    const ThemeBinding *theme = ctx->record->theme;
    ButtonLook look;
    ReadButtonLook(ctx->window, &look);
    LONG_PTR type = style & BS_TYPEMASK;
    int part = (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) ? BP_RADIOBUTTON : BP_CHECKBOX;
    int state = MapButtonThemeState(style, look.hot, look.pushed, look.checkState, part, FALSE);
    DWORD flags = GetCheckTextFlags(style) | GetCaptionTextFlags(ctx->window);
    BOOL icon;
    HANDLE image = GetButtonImage(ctx->window, style, &icon);

    DTTOPTS options;
    HFONT previousFont = NULL;
    LPWSTR caption = NULL;
    ButtonKey fields;
    KeptPictureKey key = { &fields, sizeof(fields), NULL };
    if (!image) {
        PrepareBackdropTextOptions(ctx->record, ctx->window, (style & WS_DISABLED) != 0, &options);
        if (!(style & WS_DISABLED) && !IsDarkTextRecord(ctx->record))
            ApplyParentTextColor(textColor, &options);
        previousFont = SelectControlFont(ctx->window, bufferDc);
        caption = AllocWindowCaption(ctx->window);
        FillButtonKey(hTheme, bufferDc, style, part, state, look.focused, GetGlassWindowDpi(ctx->window, ctx->record),
                      flags, GetBackdropCueArgb(ctx->record), &options, &fields);
        key.text = caption;
        if (DrawKeptPicture(ctx->record, bufferDc, client, &key)) {
            if (caption)
                LocalFree(caption);
            RestoreControlFont(bufferDc, previousFont);
            return;
        }
    }

    int glyphSize = GetButtonGlyphSize(ctx, hTheme, bufferDc, part, state);
    BOOL leftText = (style & BS_LEFTTEXT) != 0;
    // The theme centres the glyph at its true size in this rectangle, which
    // puts it flush with the left edge (or the right one with BS_LEFTTEXT).
    RECT glyph = *client;
    int half = (client->right - client->left - glyphSize) / 2;
    OffsetRect(&glyph, leftText ? half : -half, 0);
    switch (style & BS_VCENTER) {
    case BS_TOP:
        glyph.bottom = glyph.top + glyphSize;
        break;
    case BS_BOTTOM:
        glyph.top = glyph.bottom - glyphSize;
        break;
    }
    if (style & WS_DISABLED)
        FillGlyphFace(&glyph, glyphSize, part, bufferDc);
    theme->DrawThemeBackground(hTheme, bufferDc, part, state, &glyph, NULL);

    RECT content = *client;
    theme->GetThemeBackgroundContentRect(hTheme, bufferDc, part, state, client, &content);
    int indent = GetCheckLabelIndent(glyphSize);
    if (leftText)
        content.right -= indent;
    else
        content.left += indent;

    if (image) {
        RECT placed;
        DrawButtonImage(bufferDc, image, icon, &content, flags, &placed);
        if (look.focused && !IsRectEmpty(&placed))
            DrawFocusRectDottedArgb(&placed, bufferDc, GetBackdropCueArgb(ctx->record));
        return;
    }

    if (caption) {
        RECT placed;
        PlaceCheckCaption(bufferDc, caption, flags, &content, &placed);
        RECT textRect = content;
        if (!(flags & DT_SINGLELINE) && placed.top > content.top)
            textRect.top = placed.top;
        theme->DrawThemeTextEx(hTheme, bufferDc, part, state, caption, -1, flags, &textRect, &options);
        if (look.focused) {
            IntersectRect(&placed, &placed, &content);
            DrawFocusRectDottedArgb(&placed, bufferDc, GetBackdropCueArgb(ctx->record));
        }
    }
    if (keep)
        KeepPicture(ctx->record, bufferDc, client, &key);
    if (caption)
        LocalFree(caption);
    RestoreControlFont(bufferDc, previousFont);
}

// The pixels a group box owns: its frame, thickness pixels wide, and the box
// behind its caption. The controls inside and beside it are left alone.
static HRGN CreateGroupBandRegion(const RECT *frame, const RECT *captionBox, int thickness)
{
    HRGN band = CreateRectRgnIndirect(frame);
    HRGN inner = CreateRectRgn(frame->left + thickness, frame->top + thickness, frame->right - thickness,
                               frame->bottom - thickness);
    HRGN box = CreateRectRgnIndirect(captionBox);
    if (band && inner && box) {
        CombineRgn(band, band, inner, RGN_DIFF);
        CombineRgn(band, band, box, RGN_OR);
    } else if (band) {
        DeleteObject(band);
        band = NULL;
    }
    if (inner)
        DeleteObject(inner);
    if (box)
        DeleteObject(box);
    return band;
}

// The frame runs through the middle of the caption line and is cut out
// behind the caption. Only the frame and the caption box reach the window:
// the paint is clipped to them, so the controls inside survive even where
// the buffered paint ignores its exclusion rectangle.
static void PaintGroupBox(const GlassMessageContext *ctx, HTHEME hTheme, HDC dc, const PAINTSTRUCT *ps,
                          const RECT *client, LONG_PTR style)
{
    const ThemeBinding *theme = ctx->record->theme;

    RECT letter = *client;
    HFONT previousFont = SelectControlFont(ctx->window, dc);
    DrawTextW(dc, L"A", 1, &letter, DT_CALCRECT | DT_SINGLELINE);
    LPWSTR caption = AllocWindowCaption(ctx->window);
    RECT text = *client;
    text.left = client->left + GetGroupCaptionIndent(ctx);
    if (caption)
        DrawTextW(dc, caption, -1, &text, DT_CALCRECT | DT_SINGLELINE | GetCaptionTextFlags(ctx->window));
    RestoreControlFont(dc, previousFont);
    int letterHeight = letter.bottom - letter.top;

    RECT frame = *client;
    frame.top += letterHeight / 2;
    RECT captionBox = {};
    if (caption)
        SetRect(&captionBox, text.left, text.top, text.right + 3, text.bottom);
    RECT inside = { client->left + 1, client->top + letterHeight, client->right - 1, client->bottom - 1 };

    int saved = SaveDC(dc);
    // The stock frame without a theme is an etched line two pixels wide
    // that starts a row higher.
    RECT bandFrame = frame;
    if (!hTheme)
        bandFrame.top--;
    HRGN band = CreateGroupBandRegion(&bandFrame, &captionBox, hTheme ? 1 : 2);
    if (band) {
        ExtSelectClipRgn(dc, band, RGN_AND);
        DeleteObject(band);
    }
    HDC bufferDc = NULL;
    // Without a theme the stock group box draws its frame and caption
    // itself, made opaque inside the band.
    GlassBuffer buffer;
    if (!hTheme)
        PrintStockControlOpaque(ctx, dc, client);
    else
        bufferDc = BeginGlassBuffer(theme, dc, client, BPPF_ERASE, &inside, &buffer);
    if (bufferDc) {
        previousFont = SelectControlFont(ctx->window, bufferDc);
        ClearGlassBuffer(&buffer, bufferDc, client, &ps->rcPaint);
        int state = MapButtonThemeState(style, FALSE, FALSE, 0, BP_GROUPBOX, FALSE);

        COLORREF border = 0;
        GetEditBorderColor(theme, &border);
        DrawRectOutline(&frame, bufferDc, 0, ColorRefToArgb(border), 1.0f);

        if (caption) {
            DTTOPTS options;
            PrepareBackdropTextOptions(ctx->record, ctx->window, (style & WS_DISABLED) != 0, &options);
            PatBlt(bufferDc, captionBox.left, captionBox.top, captionBox.right - captionBox.left,
                   captionBox.bottom - captionBox.top, BLACKNESS);
            OffsetRect(&text, 1, 0);
            theme->DrawThemeTextEx(hTheme, bufferDc, BP_GROUPBOX, state, caption, -1,
                                   DT_SINGLELINE | GetCaptionTextFlags(ctx->window), &text,
                                   &options);
        }
        RestoreControlFont(bufferDc, previousFont);
        EndGlassBuffer(&buffer, TRUE);
    }
    if (saved)
        RestoreDC(dc, saved);
    if (caption)
        LocalFree(caption);
}

// Push and check paths: one transparent buffer over the client area.
static void PaintThemedButton(const GlassMessageContext *ctx, HTHEME hTheme, HDC dc, const PAINTSTRUCT *ps,
                              const RECT *client, LONG_PTR style, BOOL push, COLORREF textColor)
{
    const ThemeBinding *theme = ctx->record->theme;
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(theme, dc, client, BPPF_ERASE, NULL, &buffer);
    if (!bufferDc)
        return;
    ClearGlassBuffer(&buffer, bufferDc, client, &ps->rcPaint);
    RECT whole;
    BOOL keep = UnionRect(&whole, &ps->rcPaint, client) && EqualRect(&whole, &ps->rcPaint);
    if (push)
        PaintPushButton(ctx, hTheme, bufferDc, client, style, keep);
    else
        PaintCheckButton(ctx, hTheme, bufferDc, client, style, textColor, keep);
    EndGlassBuffer(&buffer, TRUE);
}

// Returns FALSE when the control was destroyed while its parent chose its
// colours.
static BOOL PaintButton(const GlassMessageContext *ctx)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc) {
        LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
        RECT client;
        GetClientRect(ctx->window, &client);

        LONG_PTR type = style & BS_TYPEMASK;
        BOOL push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        BOOL check = IsCheckType(type);
        // The parent is asked as the control asks: push buttons (push-like
        // ones too) with WM_CTLCOLORBTN, the others with WM_CTLCOLORSTATIC.
        // Only check boxes and radio buttons draw in the text colour it sets.
        BOOL pushLook = push || (check && (style & BS_PUSHLIKE));
        COLORREF textColor = CLR_DEFAULT;
        if ((push || check || type == BS_GROUPBOX) &&
            !AskParentForTextColor(ctx, dc, pushLook ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, &textColor)) {
            EndPaint(ctx->window, &ps);
            return FALSE;
        }
        if (push || check || type == BS_GROUPBOX) {
            // No theme for the control (a program turned visual styles off
            // for it, or the themes service is stopped): the stock control's
            // own look, opaque. The theme is kept in the record, under the
            // class asked for: the dark variant's name in dark mode.
            const ThemeBinding *theme = ctx->record->theme;
            LPCWSTR themeClass = GetPartThemeClass(ctx->record, BUTTON_THEME_CLASS);
            HTHEME hTheme = TakeKeptGlassTheme(ctx->record, ctx->window, themeClass, OpenPartTheme);
            if (type == BS_GROUPBOX)
                PaintGroupBox(ctx, hTheme, dc, &ps, &client, style);
            else if (!hTheme)
                PrintStockControlOpaque(ctx, dc, &ps.rcPaint);
            else
                // Push-like check boxes and radio buttons are push buttons.
                PaintThemedButton(ctx, hTheme, dc, &ps, &client, style,
                                  push || (check && (style & BS_PUSHLIKE)), textColor);
            ReturnKeptGlassTheme(GetLiveRecord(ctx), theme, hTheme, themeClass);
        } else {
            PaintControlWithAlpha(ctx->window, dc, &ps.rcPaint, (ctx->record->flags & SR_FRAMED) != 0);
        }
    }
    EndPaint(ctx->window, &ps);
    return TRUE;
}

static LRESULT ButtonMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintButton(ctx);
        return 0;
    }
    LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
    RepaintOnCueChange(ctx->window, message);
    return result;
}

static const GlassRendererClass g_buttonClass = { GlassButtonWndProc, NULL, 0, ButtonMessage, NULL };

BOOL AttachButtonSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassButtonWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_buttonClass, window, message, wParam, lParam);
}
