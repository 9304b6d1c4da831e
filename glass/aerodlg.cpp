// The glass dialog procedure: the dialog's client area painted black, which
// is clear glass in the extended frame, and the handshake with its controls'
// renderers through the control-colour messages, the records' flag bits and
// the redraw message.
#include "aerodlg.h"

#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerofram.h"

#include <commctrl.h>

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

static const MARGINS g_glassMargins = {-1, -1, -1, -1};

HRESULT ExtendDialogFrame(const DwmBinding *dwm, HWND dialog)
{
    return dwm->DwmExtendFrameIntoClientArea(dialog, &g_glassMargins);
}

// Removes the dialog's subclass and frees its record, provided no other
// procedure was installed on top of this one; on the dialog's last message
// the record is freed whoever is above.
static void RemoveDialogSubclass(HWND dialog, SubclassRecord *record, UINT message)
{
    if (GetWindowLongPtrW(dialog, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(GlassDialogWndProc)) {
        if (message == WM_NCDESTROY)
            FreeSubclassRecord(dialog, record);
        return;
    }
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->prevWndProc));
    FreeSubclassRecord(dialog, record);
}

static void RedrawControlNow(HWND control)
{
    InvalidateRgn(control, NULL, TRUE);
    UpdateWindow(control);
}

BOOL AskParentForTextColor(const GlassMessageContext *ctx, HDC dc, UINT message, COLORREF *text)
{
    *text = CLR_DEFAULT;
    HWND parent = GetParent(ctx->window);
    if (!parent)
        return TRUE;
    COLORREF standard = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF previous = SetTextColor(dc, standard);
    ctx->record->flags |= SR_ASKING_COLORS;
    SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctx->window));
    SubclassRecord *record = GetLiveRecord(ctx);
    if (!record)
        return FALSE;
    record->flags &= ~UINT32(SR_ASKING_COLORS);
    COLORREF chosen = GetTextColor(dc);
    SetTextColor(dc, previous);
    if (chosen != standard && chosen != CLR_INVALID)
        *text = chosen;
    return TRUE;
}

// A NULL control would make the post a thread message; it is skipped.
void RequestControlRedraw(const SubclassRecord *record, HWND control)
{
    // Asked while the control serves a request (its print asks for colours
    // again): that repaint covers it.
    if (!control || IsServingRedraw(control))
        return;
    SubclassRecord *controlRecord = GetSubclassRecord(control);
    if (controlRecord)
        controlRecord->flags |= SR_REDRAW_PENDING;
    PostMessageW(control, record->redrawMessage, 0, 0);
}

void PaintClientBlack(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    PatBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, BLACKNESS);
}

// A wizard sheet draws its header (title, subtitle, bitmap) in its own
// paint: that paint runs, the header strip is made opaque as it drew it, and
// the rest of the client area is clear glass.
static BOOL PaintWizardHeader(const GlassMessageContext *ctx)
{
    RECT header;
    if (!(ctx->record->flags & SR_PROPERTY_SHEET) || !GetWizardHeaderRect(ctx->window, &header))
        return FALSE;
    PassToPrevious(ctx, WM_PAINT, 0, 0);
    SubclassRecord *record = GetLiveRecord(ctx);
    if (!record || !IsRecordCompositionEnabled(record) || FAILED(ExtendDialogFrame(record->dwm, ctx->window)))
        return TRUE;
    // The sheet's buttons and page are not painted again after this paint:
    // they are clipped out.
    HDC dc = GetDCEx(ctx->window, NULL, DCX_CACHE | DCX_CLIPCHILDREN);
    if (dc) {
        ExcludeClipRect(dc, header.left, header.top, header.right, header.bottom);
        PaintClientBlack(ctx->window, dc);
        ReleaseDC(ctx->window, dc);
    }
    MakeClientPartOpaque(ctx->window, &header);
    return TRUE;
}

static void PaintDialogGlass(HWND dialog, const SubclassRecord *record)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    if (dc && IsRecordCompositionEnabled(record) &&
        SUCCEEDED(ExtendDialogFrame(record->dwm, dialog)))
        PaintClientBlack(dialog, dc);
    EndPaint(dialog, &ps);
}

// High contrast switched on or off while the dialog is open (the system
// says so with WM_SETTINGCHANGE, WM_SYSCOLORCHANGE or WM_THEMECHANGED): the
// glass is taken away (margins of 0) or extended again, and the dialog is
// repainted whole, every control in its look for the new state.
static void FollowHighContrast(HWND dialog, SubclassRecord *record)
{
    BOOL high = IsHighContrastOn();
    if (high == ((record->flags & SR_HIGH_CONTRAST) != 0))
        return;
    if (high)
        record->flags |= SR_HIGH_CONTRAST;
    else
        record->flags &= ~UINT32(SR_HIGH_CONTRAST);
    if (!(record->flags & SR_NO_FRAME_EXTENSION) && record->dwm->DwmIsCompositionEnabled()) {
        if (high) {
            MARGINS none = { 0, 0, 0, 0 };
            record->dwm->DwmExtendFrameIntoClientArea(dialog, &none);
        } else {
            ExtendDialogFrame(record->dwm, dialog);
        }
    }
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

static void RepaintPendingControl(HWND control, SubclassRecord *controlRecord)
{
    HDC dc = GetDC(control);
    if (dc) {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(NULL, control, reinterpret_cast<POINT *>(&rect), 2);
        PaintControlWithAlpha(control, dc, &rect, (controlRecord->flags & SR_FRAMED) != 0);
        ReleaseDC(control, dc);
    }
    controlRecord->flags &= ~SR_REDRAW_PENDING;
}

LRESULT CALLBACK GlassDialogWndProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    GlassMessageContext ctx;
    ctx.window = dialog;
    ctx.record = GetSubclassRecord(dialog);
    ctx.prevWndProc = ctx.record ? ctx.record->prevWndProc : FallbackProcedure(dialog, GlassDialogWndProc);
    SubclassRecord *record = ctx.record;
    if (!record)
        return PassToPrevious(&ctx, message, wParam, lParam);
    RecordInHand hold(dialog, record);

    // Bindings released on WM_DESTROY while another subclass kept this
    // procedure in the chain: only the removal is left to do.
    if (!record->dwm) {
        if (message == WM_DESTROY || message == WM_NCDESTROY) {
            ForgetGlassBackdrop(dialog);
            RemoveDialogSubclass(dialog, record, message);
        }
        return PassToPrevious(&ctx, message, wParam, lParam);
    }

    if (IsGlassLookChange(message, lParam))
        FollowGlassBackdrop(dialog, record);
    if (FollowsHighContrastChange(message)) {
        // Asked again first, so that whatever the dialog's own procedure
        // repaints for the change is drawn for the new setting.
        RefreshHighContrast();
        LRESULT result = PassToPrevious(&ctx, message, wParam, lParam);
        if (SubclassRecord *live = GetLiveRecord(&ctx))
            FollowHighContrast(dialog, live);
        return result;
    }
    // The dialog's DPI (its own WM_DPICHANGED, or its parent's for a page) is
    // noted whatever the gate says; the dialog's own procedure still gets
    // the message.
    if (message == WM_DPICHANGED || message == WM_DPICHANGED_AFTERPARENT)
        NoteDpiChange(dialog, record, message, wParam);

    BOOL composition = IsRecordCompositionEnabled(record);
    BOOL gateOpen = composition || message == WM_COMMAND || message == WM_DWMCOMPOSITIONCHANGED ||
                    message == WM_DESTROY || message == WM_NCDESTROY;
    if (!gateOpen)
        return PassToPrevious(&ctx, message, wParam, lParam);

    if (record->redrawMessage != 0 && message == record->redrawMessage) {
        HWND control = reinterpret_cast<HWND>(lParam);
        SubclassRecord *controlRecord = GetSubclassRecord(control);
        if (controlRecord && (controlRecord->flags & SR_REDRAW_PENDING)) {
            RepaintPendingControl(control, controlRecord);
            return 0;
        }
        return PassToPrevious(&ctx, message, wParam, lParam);
    }

    switch (message) {
    case WM_DESTROY:
        ForgetGlassBackdrop(dialog);
        if (record->theme) {
            record->theme->BufferedPaintUnInit();
            ReleaseGlassSurfaces();
        }
        ReleaseRecordBindings(record);
        RemoveDialogSubclass(dialog, record, message);
        break;

    case WM_NCDESTROY:
        ForgetGlassBackdrop(dialog);
        RemoveDialogSubclass(dialog, record, message);
        break;

    case WM_PAINT:
        if (IsIconic(dialog) || (record->flags & SR_NO_FRAME_EXTENSION))
            break;
        if (!PaintWizardHeader(&ctx))
            PaintDialogGlass(dialog, record);
        return 0;

    case WM_NOTIFY: {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header && header->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
            HWND headerWindow = reinterpret_cast<HWND>(
                SendMessageW(header->hwndFrom, LVM_GETHEADER, 0, 0));
            if (headerWindow)
                RedrawControlNow(headerWindow);
        }
        break;
    }

    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        WORD code = HIWORD(wParam);
        if (control) {
            if (composition && code == 1)
                RedrawControlNow(control);
            SubclassRecord *controlRecord = GetSubclassRecord(control);
            if (controlRecord && code == 2)
                controlRecord->flags &= ~SR_PLAYING;
            else if (controlRecord && code == 1)
                controlRecord->flags |= SR_PLAYING;
        }
        break;
    }

    case WM_CTLCOLOREDIT:
        RequestControlRedraw(record, reinterpret_cast<HWND>(lParam));
        break;

    case WM_CTLCOLORSCROLLBAR:
        // Only a scroll bar taken over has a use for the request.
        if (GetSubclassRecord(reinterpret_cast<HWND>(lParam)))
            RequestControlRedraw(record, reinterpret_cast<HWND>(lParam));
        break;

    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        const SubclassRecord *controlRecord = GetSubclassRecord(control);
        if (!controlRecord || (controlRecord->flags & SR_ASKING_COLORS))
            break;
        if (controlRecord->flags & SR_BLACK_BACKGROUND)
            return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        if (controlRecord->flags & SR_WHITE_BACKGROUND)
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        RequestControlRedraw(record, control);
        break;
    }

    default:
        break;
    }
    return PassToPrevious(&ctx, message, wParam, lParam);
}
