// Up-down control renderer: the control prints its themed arrows into a
// transparent buffer, keeping the alpha the theme gives them; the outer
// one-pixel edge is then cleared to glass.
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerosubc.h"

#include <commctrl.h>

// One buffered paint over rect that leaves it fully transparent.
static void UPDOWN_ClearStrip(const SubclassRecord *record, HDC dc, const RECT *client, const RECT *strip)
{
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, strip, BPPF_ERASE, NULL, &buffer);
    if (!bufferDc)
        return;
    ClearGlassBuffer(&buffer, bufferDc, client, strip);
    EndGlassBuffer(&buffer, TRUE);
}

static void UPDOWN_Paint(const GlassMessageContext *ctx)
{
    const SubclassRecord *record = ctx->record;
    HWND window = ctx->window;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }

    RECT client;
    GetClientRect(window, &client);

    // The theme decides only whether anything is painted at all.
    HTHEME theme = OpenGlassTheme(record, window, L"Spin");
    if (!theme) {
        EndPaint(window, &ps);
        return;
    }

    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, &client, BPPF_ERASE, NULL, &buffer);
    if (bufferDc) {
        ClearGlassBuffer(&buffer, bufferDc, &client, &client);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc), PRF_CHECKVISIBLE | PRF_CLIENT);
        EndGlassBuffer(&buffer, TRUE);
    }

    RECT strip;
    SetRect(&strip, client.left, client.top, client.left + 1, client.bottom);
    UPDOWN_ClearStrip(record, dc, &client, &strip);
    SetRect(&strip, client.right - 1, client.top, client.right, client.bottom);
    UPDOWN_ClearStrip(record, dc, &client, &strip);
    SetRect(&strip, client.left, client.top, client.right, client.top + 1);
    UPDOWN_ClearStrip(record, dc, &client, &strip);
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & UDS_HORZ)) {
        SetRect(&strip, client.left, client.bottom - 1, client.right, client.bottom);
        UPDOWN_ClearStrip(record, dc, &client, &strip);
    }

    record->theme->CloseThemeData(theme);
    EndPaint(window, &ps);
}

static LRESULT UPDOWN_Message(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        UPDOWN_Paint(ctx);
        return 0;
    default:
        return PassToPrevious(ctx, message, wParam, lParam);
    }
}

// The always-taken list is empty, so while composition is off and the parent still has its record,
// WM_PAINT goes to the control itself.
static const GlassRendererClass g_upDownClass = {GlassUpDownWndProc, NULL, 0, UPDOWN_Message, NULL};

BOOL AttachUpDownSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassUpDownWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassUpDownWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_upDownClass, window, message, wParam, lParam);
}
