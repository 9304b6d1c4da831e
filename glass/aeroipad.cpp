// IP address control renderer: the control paints itself (its background,
// its border and its separator marks at the fields' baseline), then what it
// painted is made opaque. The fields are edits and repaint themselves
// through the edit renderer, asked to by the relayed colour messages.
#include "aerodlg.h"
#include "aerofram.h"
#include "aerosubc.h"

static LRESULT IPADDRESS_Message(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    switch (message) {
    case WM_PAINT:
        result = PassToPrevious(ctx, message, wParam, lParam);
        if (GetLiveRecord(ctx))
            MakeClientOpaque(ctx->window);
        return result;
    case WM_NCPAINT:
        result = PassToPrevious(ctx, message, wParam, lParam);
        if (GetLiveRecord(ctx))
            DrawClientEdgeBorder(ctx->window, ctx->record);
        return result;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // A field asks for colours while it paints: it is to repaint itself
        // for glass afterwards. Disabled fields ask with WM_CTLCOLORSTATIC,
        // which is relayed only to fields that carry a record.
        HWND field = reinterpret_cast<HWND>(lParam);
        if (message == WM_CTLCOLOREDIT || GetSubclassRecord(field))
            RequestControlRedraw(ctx->record, field);
        return PassToPrevious(ctx, message, wParam, lParam);
    }
    default:
        return PassToPrevious(ctx, message, wParam, lParam);
    }
}

// The stock control puts its fields' own procedures back when it is
// destroyed, before the fields are; a field's record would then never be
// freed. The fields are detached first, while the edit renderer is still
// their current procedure.
static BOOL CALLBACK IPADDRESS_DetachField(HWND field, LPARAM)
{
    SubclassRecord *record = GetSubclassRecord(field);
    if (record)
        DetachSubclassRecord(field, GlassEditWndProc, record);
    return TRUE;
}

static void IPADDRESS_Teardown(const GlassMessageContext *ctx)
{
    EnumChildWindows(ctx->window, IPADDRESS_DetachField, 0);
}

static const GlassRendererClass g_ipAddressClass = {GlassIPAddressWndProc, NULL, 0, IPADDRESS_Message,
                                                    IPADDRESS_Teardown};

BOOL AttachIPAddressSubclass(HWND control)
{
    if (!AttachControlSubclass(control, GlassIPAddressWndProc, SR_REDRAW_PENDING))
        return FALSE;
    return AttachChildrenByClass(control, L"Edit", AttachEditSubclass, TRUE);
}

LRESULT CALLBACK GlassIPAddressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_ipAddressClass, window, message, wParam, lParam);
}
