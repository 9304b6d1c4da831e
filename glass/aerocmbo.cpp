// Combo boxes on glass.
//
// A combo box prints itself into an opaque buffer and relays its edit's
// colour requests as deferred redraws, which the edit renderer turns into an
// opaque repaint; a simple combo box's list is taken over as a list box, and
// below the list, where it prints nothing, the glass stays clear. An
// extended combo box paints nothing itself; it relays its inner edit's
// colour requests the same way and hands its combo box over.
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerodraw.h"
#include "aerosubc.h"

// A simple combo box prints nothing below its list, where the plain dialog
// shows its own background: there the glass stays clear; above, the combo
// box's print made opaque.
static BOOL PaintSimpleComboBox(const GlassMessageContext *ctx)
{
    HWND list = FindWindowExW(ctx->window, NULL, L"ComboLBox", NULL);
    RECT strip;
    if (!list || !GetWindowRect(list, &strip) || (ctx->record->flags & SR_FRAMED))
        return FALSE;
    ScreenRectToClient(ctx->window, &strip);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ctx->window, &ps);
    if (dc) {
        RECT client;
        GetClientRect(ctx->window, &client);
        RECT above = ps.rcPaint;
        if (above.bottom > strip.bottom)
            above.bottom = strip.bottom;
        SetRect(&strip, client.left, strip.bottom, client.right, client.bottom);
        if (!IsRectEmpty(&above))
            PrintControlOpaque(ctx->window, ctx->record, dc, &above, GetSysColorBrush(COLOR_BTNFACE),
                               PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        GlassBuffer buffer;
        HDC bufferDc =
            IsRectEmpty(&strip) ? NULL : BeginGlassBuffer(ctx->record->theme, dc, &strip, BPPF_ERASE, NULL, &buffer);
        if (bufferDc) {
            PatBlt(bufferDc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, BLACKNESS);
            SetGlassBufferAlpha(&buffer, &strip, 0);
            EndGlassBuffer(&buffer, TRUE);
        }
    }
    EndPaint(ctx->window, &ps);
    return TRUE;
}

static LRESULT ComboBoxMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        if ((GetWindowLongPtrW(ctx->window, GWL_STYLE) & 3) == CBS_SIMPLE && PaintSimpleComboBox(ctx))
            return 1;
        PaintWindowWithAlpha(ctx->window, ctx->record);
        return 0;
    }
    case WM_CTLCOLOREDIT:
        RequestControlRedraw(ctx->record, reinterpret_cast<HWND>(lParam));
        break;
    }
    return PassToPrevious(ctx, message, wParam, lParam);
}

static LRESULT ComboBoxExMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLOREDIT)
        RequestControlRedraw(ctx->record, reinterpret_cast<HWND>(lParam));
    return PassToPrevious(ctx, message, wParam, lParam);
}

static const GlassRendererClass g_comboBoxClass = { GlassComboBoxWndProc, NULL, 0, ComboBoxMessage, NULL };
static const GlassRendererClass g_comboBoxExClass = { GlassComboBoxExWndProc, NULL, 0, ComboBoxExMessage, NULL };

BOOL AttachComboBoxSubclass(HWND control)
{
    if (!AttachControlSubclass(control, GlassComboBoxWndProc, SR_REDRAW_PENDING))
        return FALSE;
    BOOL result = AttachChildrenByClass(control, L"Edit", AttachEditSubclass, TRUE);
    // A simple combo box's list is its child, on glass with it (a drop-down
    // list is a window of its own, off the glass).
    return AttachChildrenByClass(control, L"ComboLBox", AttachListBoxSubclass, TRUE) && result;
}

BOOL AttachComboBoxExSubclass(HWND control)
{
    if (!AttachControlSubclass(control, GlassComboBoxExWndProc, 0))
        return FALSE;
    return AttachChildrenByClass(control, L"ComboBox", AttachComboBoxSubclass, TRUE);
}

LRESULT CALLBACK GlassComboBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_comboBoxClass, window, message, wParam, lParam);
}

LRESULT CALLBACK GlassComboBoxExWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_comboBoxExClass, window, message, wParam, lParam);
}
