// Combo boxes on glass.
//
// A combo box prints itself into an opaque buffer and relays its edit's
// colour requests as deferred redraws, which the edit renderer turns into an
// opaque repaint; a simple combo box's list is taken over as a list box. An
// extended combo box paints nothing itself; it relays its inner edit's
// colour requests the same way and hands its combo box over.
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerosubc.h"

static LRESULT ComboBoxMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // The face colour shows where the combo box prints nothing: below a
        // simple combo box's list.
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
    BOOL result = AttachDescendantsByClass(control, L"Edit", AttachEditSubclass, TRUE);
    // A simple combo box's list is its child, on glass with it (a drop-down
    // list is a window of its own, off the glass).
    return AttachDescendantsByClass(control, L"ComboLBox", AttachListBoxSubclass, TRUE) && result;
}

BOOL AttachComboBoxExSubclass(HWND control)
{
    if (!AttachControlSubclass(control, GlassComboBoxExWndProc, 0))
        return FALSE;
    return AttachDescendantsByClass(control, L"ComboBox", AttachComboBoxSubclass, TRUE);
}

LRESULT CALLBACK GlassComboBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_comboBoxClass, window, message, wParam, lParam);
}

LRESULT CALLBACK GlassComboBoxExWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_comboBoxExClass, window, message, wParam, lParam);
}
