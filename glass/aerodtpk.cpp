// Date-time picker renderer: the control erases and prints itself, client
// parts, over black into a buffer that is then made opaque; its border is
// made opaque as it drew it.
// The drop-down calendar is a pop-up of its own and is not touched.
#include "aerobufp.h"
#include "aerofram.h"
#include "aerosubc.h"

static void DATETIME_Paint(const GlassMessageContext *ctx)
{
    const SubclassRecord *record = ctx->record;
    HWND window = ctx->window;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        RECT client;
        GetClientRect(window, &client);
        GlassBuffer buffer;
        HDC bufferDc = BeginGlassBuffer(record->theme, dc, &client, BPPF_ERASE, NULL, &buffer);
        if (bufferDc) {
            PatBlt(bufferDc, 0, 0, client.right - client.left, client.bottom - client.top, BLACKNESS);
            // Some pickers leave the background out of their print whatever
            // PRF_ERASEBKGND says, and their dark text would vanish in the
            // black: they erase it themselves first, as when they paint.
            SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(bufferDc), 0);
            SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDc),
                         PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
            MakeGlassBufferOpaque(&buffer, &client);
            EndGlassBuffer(&buffer, TRUE);
        }
    }
    EndPaint(window, &ps);
}

static LRESULT DATETIME_Message(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        DATETIME_Paint(ctx);
        if (GetLiveRecord(ctx))
            DrawGlassFrame(ctx->window, ctx->record);
        return 0;
    default:
        // The border (the picker's own client edge) as the control drew it,
        // made opaque.
        return PassWithGlassFrame(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_dateTimePickClass = {GlassDateTimePickWndProc, NULL, 0, DATETIME_Message,
                                                       NULL};

BOOL AttachDateTimePickSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassDateTimePickWndProc, SR_REDRAW_PENDING);
}

LRESULT CALLBACK GlassDateTimePickWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_dateTimePickClass, window, message, wParam, lParam);
}
