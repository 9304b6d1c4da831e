// IP address control renderer: the control paints itself, then its client
// area is overlaid with opaque white and the separator dots are drawn again
// between the four fields. The fields are edits and repaint themselves
// through the edit renderer, asked to by the relayed colour messages.
#include "aerobufp.h"
#include "aerodlg.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aerosubc.h"
#include "aerotext.h"

// Dot drawing during one overlay.
struct IPADDRESS_DotContext {
    HDC bufferDc;
    HWND rightmost;   // the last field has no dot to its right
    LONG rightmostEdge;
};

// A field's client rectangle in the control's client coordinates.
static void IPADDRESS_GetFieldRect(HWND field, RECT *rect)
{
    GetClientRect(field, rect);
    ClientRectToScreen(field, rect);
    ScreenRectToClient(GetParent(field), rect);
}

static BOOL CALLBACK IPADDRESS_FindRightmost(HWND field, LPARAM param)
{
    IPADDRESS_DotContext *context = reinterpret_cast<IPADDRESS_DotContext *>(param);
    RECT rect;
    IPADDRESS_GetFieldRect(field, &rect);
    if (!context->rightmost || rect.right > context->rightmostEdge) {
        context->rightmost = field;
        context->rightmostEdge = rect.right;
    }
    return TRUE;
}

// The dot just right of a field, on its text's baseline.
static BOOL CALLBACK IPADDRESS_DrawDot(HWND field, LPARAM param)
{
    const IPADDRESS_DotContext *context = reinterpret_cast<const IPADDRESS_DotContext *>(param);
    if (field == context->rightmost)
        return TRUE;

    RECT fieldRect;
    IPADDRESS_GetFieldRect(field, &fieldRect);
    RECT dot;
    dot.left = fieldRect.right;
    dot.right = fieldRect.right + 2;
    dot.bottom = fieldRect.bottom;
    HFONT previous = SelectControlFont(field, context->bufferDc);
    if (previous) {
        TEXTMETRICW metrics;
        if (GetTextMetricsW(context->bufferDc, &metrics))
            dot.bottom = fieldRect.top + metrics.tmAscent + metrics.tmInternalLeading;
        RestoreControlFont(context->bufferDc, previous);
    }
    dot.top = dot.bottom - 2;
    FillRectSolid(&dot, context->bufferDc, 0xFF000000);
    return TRUE;
}

static void IPADDRESS_Overlay(const GlassMessageContext *ctx)
{
    const SubclassRecord *record = ctx->record;
    HWND window = ctx->window;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    HDC bufferDc;
    HPAINTBUFFER buffer = BeginGlassBuffer(record->theme, dc, &client, BPPF_ERASE, NULL, &bufferDc);
    if (buffer) {
        PatBlt(bufferDc, 0, 0, client.right - client.left, client.bottom - client.top, WHITENESS);
        IPADDRESS_DotContext context = {bufferDc, NULL, 0};
        EnumChildWindows(window, IPADDRESS_FindRightmost, reinterpret_cast<LPARAM>(&context));
        EnumChildWindows(window, IPADDRESS_DrawDot, reinterpret_cast<LPARAM>(&context));
        record->theme->BufferedPaintMakeOpaque(buffer, &client);
        record->theme->EndBufferedPaint(buffer, TRUE);
    }
    ReleaseDC(window, dc);
}

static LRESULT IPADDRESS_Message(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    switch (message) {
    case WM_PAINT:
        result = PassToPrevious(ctx, message, wParam, lParam);
        IPADDRESS_Overlay(ctx);
        return result;
    case WM_NCPAINT:
        result = PassToPrevious(ctx, message, wParam, lParam);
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
    return AttachDescendantsByClass(control, L"Edit", AttachEditSubclass, TRUE);
}

LRESULT CALLBACK GlassIPAddressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_ipAddressClass, window, message, wParam, lParam);
}
