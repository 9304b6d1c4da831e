// Trackbar renderer: while the dialog is glass the renderer draws the whole
// trackbar itself (channel, selection, ticks, selection markers, thumb and
// focus rectangle) into a transparent buffered paint, so that the glass shows
// everywhere else. Input that can move the thumb repaints at once.
#include "aerobkdp.h"
#include "aerobufp.h"
#include "aerodpi.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aerosubc.h"

#include <commctrl.h>
#include <vssym32.h>

// Thumb parts by orientation and shape (both sides, top/left, bottom/right).
static const int g_thumbParts[2][3] = {
    {TKP_THUMB, TKP_THUMBTOP, TKP_THUMBBOTTOM},
    {TKP_THUMBVERT, TKP_THUMBLEFT, TKP_THUMBRIGHT},
};
// Thumb states by state index (normal, focused, hot, disabled); the pressed
// look is never drawn.
static const int g_thumbStates[4] = {TUS_NORMAL, TUS_FOCUSED, TUS_HOT, TUS_DISABLED};

#define SELECTION_FILL_COLOR  RGB(0, 0, 0xFF)

// The ticks below a horizontal thumb (right of a vertical one) end this far
// past the thumb's band and a tick's length, where the plain control draws
// them at every DPI.
static const int FAR_TICK_GAP = 3;

// Geometry shared by the drawing steps, in client coordinates.
struct TrackbarLayout {
    LONG_PTR style;
    BOOL vertical;
    SIZE tick;          // tick part size; (0, 0) without ticks
    int thumbW;
    int thumbH;
    RECT channel;       // laid out along y for a vertical trackbar
    int rangeMin;
    int rangeMax;
    const DWORD *tics;  // values of the interior ticks, or NULL
    int ticCount;       // TBM_GETNUMTICS: interior ticks and the two ends
    int trackStart;     // where the channel starts along the track
    int trackLength;    // the channel's length along the track
    int thumbLength;    // the thumb's length along the track
    RECT selection;
    BOOL hasSelection;  // the selection lies within the range
    int selStart;       // selection ends along the track
    int selEnd;
    RECT band;          // the strip in which the thumb moves
    COLORREF tickColor;
    const ThemeBinding *binding;
    const GlassBuffer *buffer;  // the transparent buffer drawn into
    UINT32 cueArgb;       // the focus frame and the selection markers
};

// An opaque rectangle less its last column and row, as FillRectSolid fills
// it: a GDI fill made opaque in the buffer, the same pixels as the GDI+
// fill gives, without a GDI+ round trip per rectangle.
static void FillOpaque(HDC dc, const TrackbarLayout *layout, const RECT *rect, COLORREF color)
{
    RECT fill = {rect->left, rect->top, rect->right - 1, rect->bottom - 1};
    if (IsRectEmpty(&fill))
        return;
    COLORREF previous = SetDCBrushColor(dc, color);
    FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, previous);
    MakeGlassBufferOpaque(layout->buffer, &fill);
}

static void TransposeRect(RECT *rect)
{
    SetRect(rect, rect->top, rect->left, rect->bottom, rect->right);
}

// The pixel position of interior tick index along the track: under the
// thumb's centre when the thumb stands at the tick's value. Computed from the
// channel and the thumb rather than asked with TBM_GETTICPOS, whose answers
// Wine's trackbar gets wrong (past the client area when the range does not
// start at 0, out of order for vertical trackbars).
static int TickPosition(const TrackbarLayout *layout, int index)
{
    int span = layout->rangeMax - layout->rangeMin;
    if (span <= 0)
        return layout->trackStart + layout->thumbLength / 2;
    int value = static_cast<int>(layout->tics[index]);
    return layout->trackStart + layout->thumbLength / 2 +
           (value - layout->rangeMin) * (layout->trackLength - layout->thumbLength) / span;
}

// The selection rectangle along x, snapped to the interior ticks it meets.
static void ComputeSelection(HWND control, TrackbarLayout *layout)
{
    layout->selection = layout->channel;
    layout->hasSelection = FALSE;
    if (!(layout->style & TBS_ENABLESELRANGE))
        return;

    int s = static_cast<int>(SendMessageW(control, TBM_GETSELSTART, 0, 0));
    int e = static_cast<int>(SendMessageW(control, TBM_GETSELEND, 0, 0));
    int mn = layout->rangeMin;
    int mx = layout->rangeMax;
    RECT *sel = &layout->selection;
    sel->top += 3;
    sel->bottom -= 2;
    // A selection that was never set, or lies off the range, is not drawn.
    if (!(s >= mn && s < mx && e <= mx && e > mn))
        return;

    const RECT *channel = &layout->channel;
    int width = channel->right - channel->left;
    sel->left = channel->left + (s - mn) * width / (mx - mn);
    sel->right = channel->left + (e - mn) * width / (mx - mn);

    const DWORD *tics = layout->tics;
    if ((layout->style & TBS_AUTOTICKS) && tics && layout->ticCount > 2) {
        for (int i = 0; i <= layout->ticCount - 3; i++) {
            if (static_cast<int>(tics[i]) == s)
                sel->left = TickPosition(layout, i);
            if (static_cast<int>(tics[i]) == e)
                sel->right = TickPosition(layout, i);
        }
    }
    layout->selStart = sel->left;
    layout->selEnd = sel->right;
    layout->hasSelection = TRUE;
    OffsetRect(sel, 1, 0);
}

// One small right triangle before the selection's start and one after its
// end, pointing away from the selection; b is the tick row's inner edge.
static void DrawSelectionMarkers(HDC dc, const TrackbarLayout *layout, int side, int b)
{
    int p = b - 2;
    int q = b - 4;
    int a = layout->selStart;
    int z = layout->selEnd;
    // Base row and apex row: side 1 has its base on p, side 0 on q.
    int base = side ? p : q;
    int apex = side ? q : p;
    const POINT lines[6][2] = {
        {{a, p}, {a, q}},
        {{a, base}, {a - 2, base}},
        {{a - 2, base}, {a, apex}},
        {{z, p}, {z, q}},
        {{z, base}, {z + 2, base}},
        {{z + 2, base}, {z, apex}},
    };
    for (const auto &line : lines) {
        POINT from = line[0];
        POINT to = line[1];
        if (layout->vertical) {
            from = {line[0].y, line[0].x};
            to = {line[1].y, line[1].x};
        }
        DrawSolidLine(&from, &to, dc, layout->cueArgb);
    }
}

static void DrawTicks(HDC dc, const TrackbarLayout *layout)
{
    LONG_PTR style = layout->style;
    int firstSide = (style & TBS_TOP) || (style & TBS_BOTH) ? 0 : 1;
    int lastSide = (style & TBS_TOP) ? 0 : 1;
    const RECT *band = &layout->band;
    for (int side = firstSide; side <= lastSide; side++) {
        RECT tick;
        if (!layout->vertical) {
            int sideOffset = side ? layout->thumbH + layout->tick.cy + FAR_TICK_GAP : 0;
            tick.left = band->left + layout->thumbW / 2;
            tick.right = tick.left + 2;
            tick.bottom = band->top + sideOffset;
            tick.top = tick.bottom - layout->tick.cy - 2;
        } else {
            int sideOffset = side ? layout->thumbW + layout->tick.cx + FAR_TICK_GAP : 0;
            tick.top = band->top + layout->thumbH / 2;
            tick.bottom = tick.top + 2;
            tick.right = band->left + sideOffset;
            tick.left = tick.right - layout->tick.cx - 2;
        }

        // The ticks at the range's start and end.
        int dx = layout->vertical ? 0 : (band->right - band->left) - layout->thumbW;
        int dy = layout->vertical ? (band->bottom - band->top) - layout->thumbH : 0;
        FillOpaque(dc, layout, &tick, layout->tickColor);
        OffsetRect(&tick, dx, dy);
        FillOpaque(dc, layout, &tick, layout->tickColor);
        OffsetRect(&tick, -dx, -dy);

        if (style & TBS_AUTOTICKS) {
            // Interior ticks are one pixel shorter at their outer end.
            if (!layout->vertical) {
                if (side)
                    tick.bottom -= 1;
                else
                    tick.top += 1;
            } else {
                if (side)
                    tick.right -= 1;
                else
                    tick.left += 1;
            }
            for (int i = 0; layout->tics && i <= layout->ticCount - 3; i++) {
                int pos = TickPosition(layout, i);
                if (!layout->vertical) {
                    tick.left = pos;
                    tick.right = pos + 2;
                } else {
                    tick.top = pos;
                    tick.bottom = pos + 2;
                }
                FillOpaque(dc, layout, &tick, layout->tickColor);
            }
        }

        if ((style & TBS_ENABLESELRANGE) && layout->hasSelection)
            DrawSelectionMarkers(dc, layout, side, layout->vertical ? tick.right : tick.bottom);
    }
}

static void DrawTrackbar(HWND control, HDC dc, const GlassBuffer *buffer, HTHEME theme, const SubclassRecord *record,
                         LONG_PTR style, const RECT *client)
{
    const ThemeBinding *binding = record->theme;
    TrackbarLayout layout = {};
    layout.binding = binding;
    layout.buffer = buffer;
    layout.style = style;
    layout.vertical = (style & TBS_VERT) != 0;
    BOOL focused = GetFocus() == control;
    BOOL disabled = (style & WS_DISABLED) != 0;
    layout.tickColor = GetSysColor(disabled ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
    layout.cueArgb = GetBackdropCueArgb(record);

    if (focused)
        DrawFocusRectDottedArgb(client, dc, layout.cueArgb);

    int offset = 1;
    if (!(style & TBS_NOTICKS)) {
        binding->GetThemePartSize(theme, dc, layout.vertical ? TKP_TICSVERT : TKP_TICS, TSS_NORMAL, NULL,
                                  TS_TRUE, &layout.tick);
        if (style & (TBS_BOTH | TBS_TOP))
            offset = (layout.vertical ? layout.tick.cx : layout.tick.cy) + 6;
    }

    RECT thumb = {};
    SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    layout.thumbW = thumb.right - thumb.left;
    layout.thumbH = thumb.bottom - thumb.top;
    SendMessageW(control, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&layout.channel));
    // Everything up to the transposition below is computed along x. Windows
    // reports a vertical trackbar's channel along x already; a channel that
    // comes laid out along y (Wine) is brought to that reading first.
    RECT *channel = &layout.channel;
    if (layout.vertical && channel->bottom - channel->top > channel->right - channel->left)
        TransposeRect(channel);
    layout.trackStart = channel->left;
    layout.trackLength = channel->right - channel->left;
    layout.thumbLength = layout.vertical ? layout.thumbH : layout.thumbW;
    layout.rangeMin = static_cast<int>(SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
    layout.rangeMax = static_cast<int>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    layout.tics = reinterpret_cast<const DWORD *>(SendMessageW(control, TBM_GETPTICS, 0, 0));
    layout.ticCount = static_cast<int>(SendMessageW(control, TBM_GETNUMTICS, 0, 0));
    ComputeSelection(control, &layout);
    if (layout.vertical) {
        TransposeRect(&layout.channel);
        TransposeRect(&layout.selection);
    }

    binding->DrawThemeBackground(theme, dc, layout.vertical ? TKP_TRACKVERT : TKP_TRACK, TRS_NORMAL,
                                 &layout.channel, NULL);
    if ((style & TBS_ENABLESELRANGE) && layout.hasSelection)
        FillOpaque(dc, &layout, &layout.selection, SELECTION_FILL_COLOR);

    if (!layout.vertical) {
        layout.band.left = layout.channel.left;
        layout.band.right = layout.channel.right;
        layout.band.top = client->top + offset + 1;
        layout.band.bottom = layout.band.top + layout.thumbH;
    } else {
        layout.band.top = layout.channel.top;
        layout.band.bottom = layout.channel.bottom;
        layout.band.left = client->left + offset + 1;
        layout.band.right = layout.band.left + layout.thumbW;
    }
    if (!(style & TBS_NOTICKS))
        DrawTicks(dc, &layout);

    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(control, &cursor);
    SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    BOOL hot = PtInRect(&thumb, cursor);

    int shape = (style & TBS_BOTH) ? 0 : (style & TBS_TOP) ? 1 : 2;
    int stateIndex = 0;
    if (focused)
        stateIndex = 1;
    if (hot)
        stateIndex = 2;
    if (disabled)
        stateIndex = 3;
    binding->DrawThemeBackground(theme, dc, g_thumbParts[layout.vertical ? 1 : 0][shape],
                                 g_thumbStates[stateIndex], &thumb, NULL);
}

static void PaintTrackbar(HWND control, const SubclassRecord *record)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    if (!dc) {
        EndPaint(control, &ps);
        return;
    }
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    RECT client;
    GetClientRect(control, &client);
    const ThemeBinding *binding = record->theme;
    HTHEME theme = binding ? OpenGlassTheme(record, control, L"TRACKBAR") : NULL;
    if (theme) {
        GlassBuffer buffer;
        HDC bufferDc = BeginGlassBuffer(binding, dc, &client, BPPF_ERASE, NULL, &buffer);
        if (bufferDc) {
            PatBlt(bufferDc, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, BLACKNESS);
            DrawTrackbar(control, bufferDc, &buffer, theme, record, style, &client);
            EndGlassBuffer(&buffer, TRUE);
        }
        binding->CloseThemeData(theme);
    }
    EndPaint(control, &ps);
}

static void RepaintNow(HWND control)
{
    InvalidateRgn(control, NULL, TRUE);
    UpdateWindow(control);
}

static LRESULT TrackbarMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    HWND control = ctx->window;
    LRESULT result;
    switch (message) {
    case WM_PAINT:
        PaintTrackbar(control, ctx->record);
        return 0;
    case WM_NCPAINT:
        // Only the client-edge border, drawn into the parent.
        if (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
            BOOL disabled = (GetWindowLongPtrW(control, GWL_STYLE) & WS_DISABLED) != 0;
            DrawControlBorder(control, ColorRefToArgb(GetSysColor(disabled ? COLOR_3DLIGHT : COLOR_BTNSHADOW)));
        }
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONUP:
        result = PassToPrevious(ctx, message, wParam, lParam);
        RepaintNow(control);
        return result;
    case WM_LBUTTONDOWN:
        ctx->record->lastValue = static_cast<INT32>(SendMessageW(control, TBM_GETPOS, 0, 0));
        result = PassToPrevious(ctx, message, wParam, lParam);
        RepaintNow(control);
        return result;
    case WM_MOUSEMOVE: {
        BOOL captured = GetCapture() == control;
        result = PassToPrevious(ctx, message, wParam, lParam);
        // The parent's scroll handler may have destroyed the control.
        SubclassRecord *record = GetLiveRecord(ctx);
        if (captured && record) {
            INT32 pos = static_cast<INT32>(SendMessageW(control, TBM_GETPOS, 0, 0));
            if (pos != record->lastValue) {
                record->lastValue = pos;
                RepaintNow(control);
            }
        }
        return result;
    }
    default:
        return PassToPrevious(ctx, message, wParam, lParam);
    }
}

static const GlassRendererClass g_trackbarClass = {GlassTrackbarWndProc, NULL, 0, TrackbarMessage, NULL};

BOOL AttachTrackbarSubclass(HWND control)
{
    return AttachControlSubclass(control, GlassTrackbarWndProc, 0);
}

LRESULT CALLBACK GlassTrackbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_trackbarClass, window, message, wParam, lParam);
}
