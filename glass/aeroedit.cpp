// Edit controls on glass.
//
// The control paints itself as usual; each time it has asked for colours,
// the redraw message posted to it brings a second paint into a buffer made
// fully opaque, so that the glass does not show through its text (a
// read-only edit without a frame, used as a label, shows its text on the
// glass as a static does, unless it holds the focus). The frame
// (border, scroll bars) is made opaque after the non-client paint, scrolling
// and each deferred redraw, a client edge in the theme's border colour;
// multi-line edits
// hide the caret while keys are held and repaint when the selection moved.
#include "aerobufp.h"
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
    PrepareLabelTextOptions(ctx->record->theme, (style & WS_DISABLED) != 0, &options);
    HFONT previousFont = SelectControlFont(ctx->window, bufferDc);
    ctx->record->theme->DrawThemeTextEx(hTheme, bufferDc, 0, 0, text, -1, flags, &textRect, &options);
    RestoreControlFont(bufferDc, previousFont);
    LocalFree(text);
}

// The control's client painting, printed over its system-colour background
// into a buffer made opaque; a label edit's text on glass instead.
static LRESULT RedrawEditOpaque(const GlassMessageContext *ctx)
{
    SubclassRecord *record = ctx->record;
    HDC dc = GetDC(ctx->window);
    if (!dc)
        return 1;

    RECT client;
    GetClientRect(ctx->window, &client);
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    int background = (style & (WS_DISABLED | ES_READONLY)) ? COLOR_BTNFACE : COLOR_WINDOW;
    // A label edit holding the focus is drawn opaque, so that its selection
    // shows (the edit repaints itself when the focus comes or goes).
    BOOL asLabel = HasLabelStyle(ctx->window) && GetFocus() != ctx->window;
    HTHEME label = asLabel ? record->theme->OpenThemeData(NULL, L"ControlPanelStyle") : NULL;
    if (label) {
        DrawInGlassBuffer(ctx, dc, &client, label, DrawEditLabel);
        record->theme->CloseThemeData(label);
    } else {
        PrintControlOpaque(ctx->window, record, dc, &client, GetSysColorBrush(background),
                           PRF_CHECKVISIBLE | PRF_CLIENT);
    }
    ReleaseDC(ctx->window, dc);
    // The print asked the parent for colours; its handler may have destroyed
    // the control.
    if (!GetLiveRecord(ctx))
        return 1;
    // Scrolling drew the scroll bars before the print asked for this redraw.
    DrawGlassFrame(ctx->window, record);
    // Cleared only now: the print above asked for colours again, and the
    // request it posted must find nothing pending.
    record->flags &= ~UINT32(SR_REDRAW_PENDING);
    return 1;
}

// Shows a hidden caret again and repaints at once when the selection moved
// since the last check.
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
        InvalidateRect(ctx->window, NULL, TRUE);
        UpdateWindow(ctx->window);
    }
}

static LRESULT EditMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassRecord *record = ctx->record;

    if (message == record->redrawMessage && (record->flags & SR_REDRAW_PENDING))
        return RedrawEditOpaque(ctx);

    switch (message) {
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
