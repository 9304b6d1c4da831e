// Edit controls on glass.
//
// On glass the control's paint is its print into a buffer made fully
// opaque, so that the glass does not show through its text (a read-only
// edit without a frame, used as a label, shows its text on the glass as a
// static does, its selection opaque while it holds the focus). When it
// paints itself otherwise it asks for colours, and the redraw message
// posted to it then brings the same print. The frame (border, scroll bars)
// is made opaque after the non-client paint, scrolling and each paint and
// redraw, a client edge in the theme's border colour; multi-line edits hide
// the caret while keys are held and paint what the control invalidated at
// once when the selection moved.
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerofram.h"
#include "aerosubc.h"
#include "aerotext.h"

static BOOL HasCaretHandling(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & (ES_MULTILINE | WS_VSCROLL)) != 0;
}

// A read-only edit without a frame or scroll bars: a value shown as a label.
static BOOL HasLabelStyle(HWND window)
{
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    return (style & ES_READONLY) && !(style & (WS_BORDER | WS_DLGFRAME | WS_VSCROLL | WS_HSCROLL | ES_PASSWORD)) &&
           !(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME));
}

// The text in the edit's formatting rectangle, aligned as the edit aligns
// it, glowing on a transparent buffer; grey when disabled.
static void DrawEditLabel(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc, const RECT *client)
{
    LPWSTR text = AllocWindowCaption(ctx->window);
    if (!text)
        return;
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    DWORD flags = DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
    if (style & ES_CENTER)
        flags |= DT_CENTER;
    else if (style & ES_RIGHT)
        flags |= DT_RIGHT;
    RECT textRect = *client;
    SendMessageW(ctx->window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&textRect));
    DTTOPTS options;
    PrepareBackdropTextOptions(ctx->record, ctx->window, (style & WS_DISABLED) != 0, &options);
    HFONT previousFont = SelectControlFont(ctx->window, bufferDc);
    ctx->record->theme->DrawThemeTextEx(hTheme, bufferDc, 0, 0, text, -1, flags, &textRect, &options);
    RestoreControlFont(bufferDc, previousFont);
    LocalFree(text);
}

// The left of character index in a label edit's client area: where the
// control puts it, or for the end of a line the right of its last
// character. FALSE when the control places neither.
static BOOL GetLabelCharX(HWND window, HDC dc, LPCWSTR text, int index, int lineStart, POINT *at)
{
    LRESULT pos = SendMessageW(window, EM_POSFROMCHAR, WPARAM(index), 0);
    if (pos != -1) {
        at->x = short(LOWORD(pos));
        at->y = short(HIWORD(pos));
        return TRUE;
    }
    if (index <= lineStart)
        return FALSE;
    pos = SendMessageW(window, EM_POSFROMCHAR, WPARAM(index - 1), 0);
    SIZE extent;
    if (pos == -1 || !GetTextExtentPoint32W(dc, text + index - 1, 1, &extent))
        return FALSE;
    at->x = short(LOWORD(pos)) + extent.cx;
    at->y = short(HIWORD(pos));
    return TRUE;
}

// A focused label edit's selection, as the control prints it (its
// highlight), opaque: one band a line; the rest stays the label on glass.
static void DrawLabelSelection(const GlassMessageContext *ctx, HDC dc)
{
    DWORD start = 0, end = 0;
    SendMessageW(ctx->window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    LPWSTR text = start < end ? AllocWindowCaption(ctx->window) : NULL;
    if (!text)
        return;
    int length = lstrlenW(text);
    if (int(end) > length)
        end = DWORD(length);
    HFONT previousFont = SelectControlFont(ctx->window, dc);
    TEXTMETRICW metrics;
    int lineHeight = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 0;
    int first = int(SendMessageW(ctx->window, EM_LINEFROMCHAR, start, 0));
    int last = int(SendMessageW(ctx->window, EM_LINEFROMCHAR, end > start ? end - 1 : start, 0));
    for (int line = first; line <= last && lineHeight > 0; line++) {
        int lineStart = int(SendMessageW(ctx->window, EM_LINEINDEX, WPARAM(line), 0));
        int lineEnd = lineStart + int(SendMessageW(ctx->window, EM_LINELENGTH, WPARAM(lineStart), 0));
        int from = int(start) > lineStart ? int(start) : lineStart;
        int to = int(end) < lineEnd ? int(end) : lineEnd;
        POINT left, right;
        if (lineStart < 0 || from >= to || !GetLabelCharX(ctx->window, dc, text, from, lineStart, &left) ||
            !GetLabelCharX(ctx->window, dc, text, to, lineStart, &right))
            continue;
        RECT band = { left.x, left.y, right.x, left.y + lineHeight };
        PrintControlOpaque(ctx->window, ctx->record, dc, &band, GetSysColorBrush(COLOR_BTNFACE),
                           PRF_CHECKVISIBLE | PRF_CLIENT);
    }
    RestoreControlFont(dc, previousFont);
    LocalFree(text);
}

// The control's client painting, printed over its system-colour background
// into a buffer made opaque, on dc; a label edit's text on glass instead.
// FALSE when no buffer was had. The print goes to the control's previous
// procedure at once: nothing of the library's own handles it.
static BOOL DrawEditOnGlass(const GlassMessageContext *ctx, HDC dc)
{
    SubclassRecord *record = ctx->record;
    RECT client;
    GetClientRect(ctx->window, &client);
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    int background = (style & (WS_DISABLED | ES_READONLY)) ? COLOR_BTNFACE : COLOR_WINDOW;
    // A label edit holding the focus shows its selection opaque over the
    // label (the edit repaints itself when the focus comes or goes).
    HTHEME label = HasLabelStyle(ctx->window) ? record->theme->OpenThemeData(NULL, L"ControlPanelStyle") : NULL;
    if (!label)
        return PrintPreviousOpaque(ctx, dc, &client, GetSysColorBrush(background), PRF_CHECKVISIBLE | PRF_CLIENT);
    BOOL drawn = DrawInGlassBuffer(ctx, dc, &client, label, DrawEditLabel);
    record->theme->CloseThemeData(label);
    if (drawn && GetFocus() == ctx->window)
        DrawLabelSelection(ctx, dc);
    return drawn;
}

// A redraw request: the control painted itself meanwhile (outside its
// WM_PAINT, or with a device context of its caller's).
static LRESULT RedrawEditOpaque(const GlassMessageContext *ctx)
{
    SubclassRecord *record = ctx->record;
    HDC dc = GetDC(ctx->window);
    if (!dc)
        return 1;
    DrawEditOnGlass(ctx, dc);
    ReleaseDC(ctx->window, dc);
    // The print asked the parent for colours; its handler may have destroyed
    // the control.
    if (!GetLiveRecord(ctx))
        return 1;
    // Scrolling drew the scroll bars before the print asked for this redraw.
    DrawGlassFrame(ctx->window, record);
    // Cleared only now: the print above asked for colours again (a request
    // the skeleton's IsServingRedraw keeps from being posted).
    record->flags &= ~UINT32(SR_REDRAW_PENDING);
    return 1;
}

// WM_PAINT on glass: the control's print is its paint, made opaque at once,
// instead of its own paint followed by a redraw request for the print that
// covers all of it. The colour requests of the erase and the print are
// that repaint's own and post nothing. Without a buffer the control prints
// itself straight onto the window, as its own paint would have drawn it.
static LRESULT PaintEditOnGlass(const GlassMessageContext *ctx)
{
    HWND outer = BeginServingRedraw(ctx->window);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc && !DrawEditOnGlass(ctx, dc) && GetLiveRecord(ctx))
        PassToPrevious(ctx, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT);
    EndPaint(ctx->window, &ps);
    EndServingRedraw(outer);
    SubclassRecord *record = GetLiveRecord(ctx);
    if (!record || !dc)
        return 0;
    record->flags &= ~UINT32(SR_REDRAW_PENDING);
    // Scroll bars are drawn outside the non-client paint too (their ranges
    // follow the text); a border only in it, which makes it opaque itself.
    if (GetWindowLongPtrW(ctx->window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))
        DrawGlassFrame(ctx->window, record);
    return 0;
}

// Shows a hidden caret again and, when the selection moved since the last
// check, paints at once what the control invalidated for it (the line a key
// changed, the selection's ends); the rest of the client area shows what a
// repaint of all of it would show.
static void CheckEditSelection(const GlassMessageContext *ctx)
{
    SubclassRecord *record = ctx->record;
    if (!HasCaretHandling(ctx->window))
        return;

    if (record->flags & SR_CARET_HIDDEN) {
        ShowCaret(ctx->window);
        record->flags &= ~UINT32(SR_CARET_HIDDEN);
    }
    DWORD start = 0, end = 0;
    SendMessageW(ctx->window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (INT32(start) != record->lastValue || INT32(end) != record->lastValue2) {
        record->lastValue = INT32(start);
        record->lastValue2 = INT32(end);
        UpdateWindow(ctx->window);
    }
}

static LRESULT EditMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassRecord *record = ctx->record;

    if (message == record->redrawMessage && (record->flags & SR_REDRAW_PENDING))
        return RedrawEditOpaque(ctx);

    switch (message) {
    case WM_PAINT:
        if (wParam == 0)
            return PaintEditOnGlass(ctx);
        break;
    case WM_KEYDOWN:
        if (HasCaretHandling(ctx->window) && !(record->flags & SR_CARET_HIDDEN)) {
            HideCaret(ctx->window);
            record->flags |= SR_CARET_HIDDEN;
        }
        break;
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
        CheckEditSelection(ctx);
        break;
    }
    return PassWithGlassFrame(ctx, message, wParam, lParam);
}

static const UINT g_editAlwaysTaken[] = { WM_DWMCOMPOSITIONCHANGED };
static const GlassRendererClass g_editClass = {
    GlassEditWndProc, g_editAlwaysTaken, sizeof(g_editAlwaysTaken) / sizeof(g_editAlwaysTaken[0]), EditMessage, NULL
};

BOOL AttachEditSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassEditWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_editClass, window, message, wParam, lParam);
}
