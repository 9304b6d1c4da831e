// Trackbar renderer: the geometry read back from the pixels against the thumb
// and channel rectangles the control reports (selection fill, ticks and
// markers by style and orientation, a vertical one against the horizontal one
// turned), the thumb's theme part and state, the focus rectangle, the repaints
// on input, the border into the parent, and pass-through while composition is
// off.
#include "rendered_controls.h"
#include "theme_part.h"

#include <vssym32.h>

#include <algorithm>
#include <set>

using rendered::SentMessage;

namespace {

const int kTrackId = 100;
const UINT32 kBlue = 0xFF0000FF;
const UINT32 kBlack = 0xFF000000;
const DWORD kMainHorizontal = TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE | WS_TABSTOP;
const DWORD kMainVertical = TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE | WS_TABSTOP;

// Tall enough that the ticks and markers below the thumb fit whatever the
// dialog font's base units (Tahoma's 13 pixels or a stand-in font's 12).
glasstest::ControlSpec Horizontal(DWORD style, DWORD exStyle = 0)
{
    return {TRACKBAR_CLASSW, L"Slider", style, exStyle, 10, 10, 113, 28, kTrackId};
}

glasstest::ControlSpec Vertical(DWORD style)
{
    return {TRACKBAR_CLASSW, L"Slider", style, 0, 10, 10, 30, 48, kTrackId};
}

UINT32 TickArgb(HWND control)
{
    BOOL disabled = (GetWindowLongPtrW(control, GWL_STYLE) & WS_DISABLED) != 0;
    return ColorRefToArgb(GetSysColor(disabled ? COLOR_3DLIGHT : COLOR_BTNSHADOW));
}

RECT ThumbRect(HWND control)
{
    RECT rect = {};
    SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// Where the control puts the thumb's centre for a value: the place its tick
// belongs to (along x, or along y when vertical).
int CentreAt(HWND control, int value)
{
    LRESULT old = SendMessageW(control, TBM_GETPOS, 0, 0);
    SendMessageW(control, TBM_SETPOS, TRUE, value);
    RECT thumb = ThumbRect(control);
    SendMessageW(control, TBM_SETPOS, TRUE, old);
    if (GetWindowLongPtrW(control, GWL_STYLE) & TBS_VERT)
        return thumb.top + (thumb.bottom - thumb.top) / 2;
    return thumb.left + (thumb.right - thumb.left) / 2;
}

// What a pixel test looks at: one colour, in the rows (or columns, for a
// vertical trackbar) outside the thumb's rectangle on one side.
enum Side { kBefore, kAfter, kAnywhere };

// The positions along the track (x, or y when vertical) at which the colour
// appears, away from the thumb.
std::set<int> PositionsOf(const glasstest::Pixels &pixels, const RECT &thumb, bool vertical, UINT32 argb,
                          Side side)
{
    std::set<int> found;
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++) {
            POINT p = {x, y};
            if (PtInRect(&thumb, p) || pixels.At(x, y) != argb)
                continue;
            int across = vertical ? x : y;
            int before = vertical ? thumb.left : thumb.top;
            int after = vertical ? thumb.right : thumb.bottom;
            if ((side == kBefore && across >= before) || (side == kAfter && across < after))
                continue;
            found.insert(vertical ? y : x);
        }
    }
    return found;
}

// The ticks' places for the values: one column (or row) each.
std::set<int> TickColumns(HWND control, const std::vector<int> &values)
{
    std::set<int> columns;
    for (int v : values)
        columns.insert(CentreAt(control, v));
    return columns;
}

// The values from..to, without those in skip.
std::vector<int> Range(int from, int to, std::set<int> skip = {})
{
    std::vector<int> values;
    for (int v = from; v <= to; v++) {
        if (!skip.count(v))
            values.push_back(v);
    }
    return values;
}

// A theme part drawn alone into a transparent surface of the thumb's size.
glasstest::Pixels ThemePart(HWND control, int part, int state, const RECT &thumb)
{
    return ThemePartAlone(control, L"TRACKBAR", part, state, thumb.right - thumb.left, thumb.bottom - thumb.top);
}

// The state of the part that the thumb in a capture is drawn as: the one
// whose picture most of the captured thumb's pixels equal. Pixels the part
// leaves untouched do not count; those it blends over the channel match no
// state, those over clear glass match their own state exactly.
int ThumbStateDrawn(HWND control, const glasstest::Pixels &capture, int part)
{
    RECT thumb = ThumbRect(control);
    int best = 0, bestScore = 0;
    for (int state = TUS_NORMAL; state <= TUS_DISABLED; state++) {
        glasstest::Pixels reference = ThemePart(control, part, state, thumb);
        int score = 0;
        for (int y = 0; y < reference.height; y++) {
            for (int x = 0; x < reference.width; x++) {
                UINT32 want = reference.At(x, y);
                if (want != 0)
                    score += capture.At(thumb.left + x, thumb.top + y) == want ? 1 : -1;
            }
        }
        if (score > bestScore) {
            best = state;
            bestScore = score;
        }
    }
    return best;
}

// Whether the thumb is drawn as the part (in any state) rather than another.
bool ThumbDrawnAs(HWND control, const glasstest::Pixels &capture, int part, int otherPart)
{
    RECT thumb = ThumbRect(control);
    auto matches = [&](int p) {
        glasstest::Pixels reference = ThemePart(control, p, TUS_NORMAL, thumb);
        int equal = 0;
        for (int y = 0; y < reference.height; y++) {
            for (int x = 0; x < reference.width; x++)
                equal += reference.At(x, y) != 0 && capture.At(thumb.left + x, thumb.top + y) == reference.At(x, y);
        }
        return equal;
    };
    return matches(part) > matches(otherPart);
}

class TrackbarTest : public rendered::RenderedControlTest {
protected:
    // A trackbar on a glass dialog, ranged and selected as given, without the
    // focus, painted.
    HWND MakeGlassTrackbar(const glasstest::ControlSpec &spec, int mn, int mx, int selStart = -1,
                           int selEnd = -1)
    {
        m_dialog = Dialog({FocusButton(), spec});
        m_track = GetDlgItem(m_dialog, kTrackId);
        MakeGlass(m_dialog, GLASS_TRACKBAR, &m_recorder, kTrackId);
        SendMessageW(m_track, TBM_SETRANGE, FALSE, MAKELPARAM(mn, mx));
        if (selStart >= 0)
            SendMessageW(m_track, TBM_SETSEL, FALSE, MAKELPARAM(selStart, selEnd));
        SetFocus(GetDlgItem(m_dialog, IDOK));
        return m_track;
    }

    glasstest::Pixels Capture() { return glasstest::RepaintAndCapture(m_track); }

    // Paints caused by sending the message: the renderer asks for the
    // channel once per paint.
    size_t PaintsAfter(UINT message, WPARAM wParam, LPARAM lParam)
    {
        glasstest::PumpUntilIdle();
        m_recorder.Clear();
        SendMessageW(m_track, message, wParam, lParam);
        return m_recorder.Count(TBM_GETCHANNELRECT);
    }

    HWND m_dialog = NULL;
    HWND m_track = NULL;
    glasstest::MessageRecorder m_recorder;
};

TEST_F(TrackbarTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    MakeGlassTrackbar(Horizontal(kMainHorizontal, WS_EX_CLIENTEDGE), 10, 15, 12, 14);
    ASSERT_EQ(GlassTrackbarWndProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_track, GWLP_WNDPROC)));
    RECT thumb = ThumbRect(m_track);
    LPARAM onThumb = MAKELPARAM((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    ExpectPassedThrough(m_track, m_recorder,
                        {{"WM_PAINT", WM_PAINT, 0, 0},
                         {"WM_NCPAINT", WM_NCPAINT, 1, 0},
                         {"WM_KEYDOWN", WM_KEYDOWN, VK_RIGHT, 0},
                         {"WM_KEYUP", WM_KEYUP, VK_RIGHT, 0},
                         {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, onThumb},
                         {"WM_MOUSEMOVE", WM_MOUSEMOVE, MK_LBUTTON, onThumb + 20},
                         {"WM_LBUTTONUP", WM_LBUTTONUP, 0, onThumb}});
    EXPECT_EQ(0u, m_recorder.Count(TBM_GETCHANNELRECT));
}

TEST_F(TrackbarTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    CaptureWithAndWithoutLibrary({Horizontal(kMainHorizontal, WS_EX_CLIENTEDGE)}, kTrackId,
                                 [](HWND track) {
                                     SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(10, 15));
                                     SendMessageW(track, TBM_SETSEL, FALSE, MAKELPARAM(12, 14));
                                 },
                                 &plain, &glass);
    ASSERT_FALSE(plain.Empty());
    EXPECT_EQ(plain.data, glass.data);
}

// The main dialog's trackbars: both selection ends are interior ticks, so
// the fill and the markers line up with the ticks for them (12 and 14 on the
// horizontal one, 5 and 7 on the vertical one, whose drawing is the
// horizontal one's transposed).
TEST_F(TrackbarTest, MainDialogSelectionsLineUpWithTheirTicks)
{
    struct Case {
        const char *name;
        glasstest::ControlSpec spec;
        int mn, mx, selStart, selEnd;
        int thumbPart, otherThumbPart;
    } cases[] = {
        {"horizontal", Horizontal(kMainHorizontal), 10, 15, 12, 14, TKP_THUMB, TKP_THUMBTOP},
        {"vertical", Vertical(kMainVertical), 0, 8, 5, 7, TKP_THUMBVERT, TKP_THUMBLEFT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool vertical = (c.spec.style & TBS_VERT) != 0;
        MakeGlassTrackbar(c.spec, c.mn, c.mx, c.selStart, c.selEnd);
        glasstest::Pixels pixels = Capture();
        RECT thumb = ThumbRect(m_track);
        UINT32 tick = TickArgb(m_track);

        // Ticks on both sides at every value; at the selection's ends the
        // markers take their place.
        std::set<int> ticks = TickColumns(m_track, Range(c.mn, c.mx, {c.selStart, c.selEnd}));
        EXPECT_EQ(ticks, PositionsOf(pixels, thumb, vertical, tick, kBefore));
        EXPECT_EQ(ticks, PositionsOf(pixels, thumb, vertical, tick, kAfter));

        int start = CentreAt(m_track, c.selStart), end = CentreAt(m_track, c.selEnd);
        std::set<int> blue = PositionsOf(pixels, thumb, vertical, kBlue, kAnywhere);
        ASSERT_FALSE(blue.empty());
        EXPECT_EQ(start + 1, *blue.begin());
        EXPECT_EQ(end - 1, *blue.rbegin());
        // Blue only within the channel, across the track.
        RECT channel = {};
        SendMessageW(m_track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        for (int y = 0; y < pixels.height; y++) {
            for (int x = 0; x < pixels.width; x++) {
                if (pixels.At(x, y) != kBlue)
                    continue;
                int across = vertical ? x : y;
                int low = vertical ? channel.left : channel.top;
                int high = vertical ? channel.right : channel.bottom;
                ASSERT_TRUE(across >= low && across < high) << x << "," << y;
            }
        }

        // The markers: a small triangle just outside each end, on both sides.
        std::set<int> markers = {start - 2, start - 1, start, end, end + 1, end + 2};
        EXPECT_EQ(markers, PositionsOf(pixels, thumb, vertical, kBlack, kBefore));
        EXPECT_EQ(markers, PositionsOf(pixels, thumb, vertical, kBlack, kAfter));
        EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, c.thumbPart, c.otherThumbPart));
        Close(m_dialog);
    }
}

// Off the interior ticks (or without TBS_AUTOTICKS) a selection is placed in
// proportion to the channel; one off the range, or never set, is not drawn.
TEST_F(TrackbarTest, SelectionPlacedProportionallyOrNotAtAll)
{
    struct Case {
        const char *name;
        DWORD style;
        int ticFrequency;  // 0: leave the control's default
        int selStart, selEnd;
        bool drawn;
    } cases[] = {
        {"without autoticks", TBS_ENABLESELRANGE, 0, 3, 7, true},
        {"between ticks", TBS_ENABLESELRANGE | TBS_AUTOTICKS, 2, 3, 7, true},
        {"never set", TBS_ENABLESELRANGE | TBS_AUTOTICKS, 0, -1, -1, false},
        {"at the range's start", TBS_ENABLESELRANGE, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MakeGlassTrackbar(Horizontal(c.style), 0, 10, c.selStart, c.selEnd);
        if (c.ticFrequency)
            SendMessageW(m_track, TBM_SETTICFREQ, c.ticFrequency, 0);
        glasstest::Pixels pixels = Capture();
        RECT thumb = ThumbRect(m_track);
        std::set<int> blue = PositionsOf(pixels, thumb, false, kBlue, kAnywhere);
        std::set<int> black = PositionsOf(pixels, thumb, false, kBlack, kAnywhere);
        if (!c.drawn) {
            EXPECT_TRUE(blue.empty());
            EXPECT_TRUE(black.empty());
        } else {
            RECT channel = {};
            SendMessageW(m_track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
            int width = channel.right - channel.left;
            int start = channel.left + c.selStart * width / 10;
            int end = channel.left + c.selEnd * width / 10;
            ASSERT_FALSE(blue.empty());
            EXPECT_EQ(start + 1, *blue.begin());
            EXPECT_EQ(end - 1, *blue.rbegin());
            EXPECT_EQ(std::set<int>({start - 2, start - 1, start, end, end + 1, end + 2}), black);
        }
        Close(m_dialog);
    }
}

TEST_F(TrackbarTest, NoTicksLeavesChannelFillAndThumb)
{
    MakeGlassTrackbar(Horizontal(TBS_NOTICKS | TBS_ENABLESELRANGE), 0, 10, 3, 7);
    glasstest::Pixels pixels = Capture();
    RECT thumb = ThumbRect(m_track);
    EXPECT_EQ(2, thumb.top);
    EXPECT_TRUE(PositionsOf(pixels, thumb, false, TickArgb(m_track), kAnywhere).empty());
    EXPECT_TRUE(PositionsOf(pixels, thumb, false, kBlack, kAnywhere).empty());
    EXPECT_FALSE(PositionsOf(pixels, thumb, false, kBlue, kAnywhere).empty());
    // Nothing above the thumb's band; the thumb itself starts on row 2.
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < pixels.width; x++)
            ASSERT_EQ(0u, pixels.At(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, TKP_THUMBBOTTOM, TKP_THUMB));
}

// TBS_TOP wins over TBS_BOTH for the ticks, TBS_BOTH for the thumb.
TEST_F(TrackbarTest, TopAndBothDrawsBothSidesThumbAndTopTicks)
{
    MakeGlassTrackbar(Horizontal(TBS_TOP | TBS_BOTH | TBS_AUTOTICKS), 0, 10);
    glasstest::Pixels pixels = Capture();
    RECT thumb = ThumbRect(m_track);
    UINT32 tick = TickArgb(m_track);
    EXPECT_EQ(TickColumns(m_track, Range(0, 10)), PositionsOf(pixels, thumb, false, tick, kBefore));
    EXPECT_TRUE(PositionsOf(pixels, thumb, false, tick, kAfter).empty());
    EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, TKP_THUMB, TKP_THUMBTOP));
}

// How far the tick pixels on one side stand from the thumb's edge on that
// side, across the track: {1, 2, 3} are three columns (or rows) starting one
// pixel off the thumb.
std::set<int> TickDistances(const glasstest::Pixels &pixels, const RECT &thumb, bool vertical, UINT32 argb,
                            Side side)
{
    std::set<int> found;
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++) {
            int along = vertical ? y : x;
            int across = vertical ? x : y;
            int from = vertical ? thumb.top : thumb.left;
            int to = vertical ? thumb.bottom : thumb.right;
            // Away from the thumb along the track, so that only ticks count.
            if ((along >= from && along < to) || pixels.At(x, y) != argb)
                continue;
            int before = vertical ? thumb.left : thumb.top;
            int after = vertical ? thumb.right : thumb.bottom;
            if (side == kBefore && across < before)
                found.insert(before - across);
            else if (side == kAfter && across >= after)
                found.insert(across - after + 1);
        }
    }
    return found;
}

// A vertical trackbar is the horizontal one turned: TBS_RIGHT (the default)
// like TBS_BOTTOM, TBS_LEFT like TBS_TOP, each with its own thumb part and
// its ticks at the same distance from the thumb.
TEST_F(TrackbarTest, VerticalSidesAreTheHorizontalOnesTurned)
{
    struct Case {
        const char *name;
        DWORD sideStyle;
        int horizontalPart, verticalPart, swappedPart;
        bool ticksBefore, ticksAfter;
    } cases[] = {
        {"bottom and right", 0, TKP_THUMBBOTTOM, TKP_THUMBRIGHT, TKP_THUMBLEFT, false, true},
        {"top and left", TBS_TOP, TKP_THUMBTOP, TKP_THUMBLEFT, TKP_THUMBRIGHT, true, false},
        {"both", TBS_BOTH, TKP_THUMB, TKP_THUMBVERT, TKP_THUMBLEFT, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> distances[2][2];  // [vertical][side]
        for (int vertical = 0; vertical < 2; vertical++) {
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            DWORD style = c.sideStyle | TBS_AUTOTICKS;
            MakeGlassTrackbar(vertical ? Vertical(style | TBS_VERT) : Horizontal(style), 0, 4);
            glasstest::Pixels pixels = Capture();
            RECT thumb = ThumbRect(m_track);
            UINT32 tick = TickArgb(m_track);
            distances[vertical][0] = TickDistances(pixels, thumb, vertical != 0, tick, kBefore);
            distances[vertical][1] = TickDistances(pixels, thumb, vertical != 0, tick, kAfter);
            EXPECT_EQ(c.ticksBefore, !distances[vertical][0].empty());
            EXPECT_EQ(c.ticksAfter, !distances[vertical][1].empty());
            // A tick at every value, on each side that has ticks.
            std::set<int> all = TickColumns(m_track, Range(0, 4));
            if (c.ticksBefore) {
                EXPECT_EQ(all, PositionsOf(pixels, thumb, vertical != 0, tick, kBefore));
            }
            if (c.ticksAfter) {
                EXPECT_EQ(all, PositionsOf(pixels, thumb, vertical != 0, tick, kAfter));
            }
            if (vertical) {
                EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, c.verticalPart, c.swappedPart));
            } else {
                EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, c.horizontalPart,
                                         c.horizontalPart == TKP_THUMBTOP ? TKP_THUMBBOTTOM : TKP_THUMBTOP));
            }
            Close(m_dialog);
        }
        EXPECT_EQ(distances[0][0], distances[1][0]) << "ticks before the thumb";
        EXPECT_EQ(distances[0][1], distances[1][1]) << "ticks after the thumb";
    }
}

// The focused trackbar shows a dotted rectangle on its client area's edge;
// without the focus the edge stays clear.
TEST_F(TrackbarTest, FocusRectangleOnTheClientEdge)
{
    for (DWORD style : {DWORD(kMainHorizontal), DWORD(kMainVertical)}) {
        SCOPED_TRACE((style & TBS_VERT) ? "vertical" : "horizontal");
        MakeGlassTrackbar((style & TBS_VERT) ? Vertical(style) : Horizontal(style), 0, 10);
        auto edgeBlack = [](const glasstest::Pixels &pixels) {
            size_t count = 0;
            for (int y = 0; y < pixels.height; y++) {
                for (int x = 0; x < pixels.width; x++) {
                    bool edge = x == 0 || y == 0 || x == pixels.width - 1 || y == pixels.height - 1;
                    count += edge && pixels.At(x, y) == kBlack;
                }
            }
            return count;
        };
        glasstest::Pixels unfocused = Capture();
        glasstest::Pixels focused = PaintedWithFocus(m_track);
        ASSERT_FALSE(focused.Empty());
        EXPECT_EQ(0u, edgeBlack(unfocused));
        // Dotted: about every other pixel of the outline.
        EXPECT_GT(edgeBlack(focused), size_t(focused.width + focused.height - 4) * 2 / 3);
        EXPECT_LE(edgeBlack(focused), size_t(focused.width + focused.height - 2) * 4 / 3);
        Close(m_dialog);
    }
}

TEST_F(TrackbarTest, WithoutAutoTicksOnlyTheEndTicks)
{
    MakeGlassTrackbar(Horizontal(0), 0, 10);
    SendMessageW(m_track, TBM_SETTIC, 0, 3);
    SendMessageW(m_track, TBM_SETTIC, 0, 5);
    ASSERT_GT(SendMessageW(m_track, TBM_GETNUMTICS, 0, 0), 2);
    glasstest::Pixels pixels = Capture();
    RECT thumb = ThumbRect(m_track);
    UINT32 tick = TickArgb(m_track);
    EXPECT_EQ(TickColumns(m_track, {0, 10}), PositionsOf(pixels, thumb, false, tick, kAfter));
    EXPECT_TRUE(PositionsOf(pixels, thumb, false, tick, kBefore).empty());
    EXPECT_TRUE(ThumbDrawnAs(m_track, pixels, TKP_THUMBBOTTOM, TKP_THUMBTOP));
}

// The channel and the both-sides thumb, which Wine's theme draws without
// alpha, stand opaque on the glass.
TEST_F(TrackbarTest, ChannelAndThumbOpaque)
{
    MakeGlassTrackbar(Horizontal(kMainHorizontal), 10, 15);
    glasstest::Pixels pixels = Capture();
    RECT channel = {}, thumb = ThumbRect(m_track);
    SendMessageW(m_track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    ASSERT_FALSE(IsRectEmpty(&thumb));
    for (const RECT &rect : {channel, thumb}) {
        for (int y = rect.top; y < rect.bottom; y++) {
            for (int x = rect.left; x < rect.right; x++)
                ASSERT_EQ(0xFF, pixels.Alpha(x, y)) << x << "," << y;
        }
    }
}

// Untouched pixels stay clear glass; the drawn elements are opaque.
TEST_F(TrackbarTest, BackgroundStaysClear)
{
    MakeGlassTrackbar(Horizontal(kMainHorizontal), 10, 15, 12, 14);
    glasstest::Pixels pixels = Capture();
    size_t clear = std::count(pixels.data.begin(), pixels.data.end(), 0u);
    EXPECT_GT(clear, pixels.data.size() / 2);
    EXPECT_LT(clear, pixels.data.size());
}

// The thumb's look follows focus, the cursor and the enabled state, and is
// never the pressed one, not even while it is dragged. TBS_TOP's thumb has a
// different picture for every state in the theme.
TEST_F(TrackbarTest, ThumbStateNeverPressed)
{
    MakeGlassTrackbar(Horizontal(TBS_TOP | TBS_AUTOTICKS), 0, 10);
    auto thumbCentre = [&]() {
        RECT thumb = ThumbRect(m_track);
        POINT p = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        return p;
    };
    auto cursorOnThumb = [&]() {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(m_track, &cursor);
        RECT thumb = ThumbRect(m_track);
        return PtInRect(&thumb, cursor) != FALSE;
    };
    // The cursor and the foreground are shared with every other program on
    // the display: the look is judged only from a paint during which focus
    // and cursor stayed as arranged.
    auto expectState = [&](const char *what, int state, bool focused, bool onThumb) {
        SCOPED_TRACE(what);
        for (int attempt = 0; attempt < 40; attempt++) {
            SetForegroundWindow(m_dialog);
            if (GetCapture() != m_track)
                SetFocus(focused ? m_track : GetDlgItem(m_dialog, IDOK));
            glasstest::PumpUntilIdle();
            if (onThumb) {
                POINT p = thumbCentre();
                ClientToScreen(m_track, &p);
                SetCursorPos(p.x, p.y);
            } else {
                ParkCursor();
            }
            // The paint decides the look from the cursor at once; judge it
            // only if nothing moved meanwhile.
            InvalidateRect(m_track, NULL, TRUE);
            UpdateWindow(m_track);
            bool held = (GetFocus() == m_track) == focused && cursorOnThumb() == onThumb;
            glasstest::Pixels pixels = glasstest::CaptureClient(m_track);
            if (!held) {
                Sleep(attempt);
                continue;
            }
            EXPECT_EQ(state, ThumbStateDrawn(m_track, pixels, TKP_THUMBTOP));
            return;
        }
        ADD_FAILURE() << "focus and cursor could not be held in place";
    };

    expectState("normal", TUS_NORMAL, false, false);
    expectState("focused", TUS_FOCUSED, true, false);
    expectState("hot over focused", TUS_HOT, true, true);

    // Dragging: hot while the cursor is on the thumb, else focused.
    POINT p = thumbCentre();
    SetFocus(m_track);
    SendMessageW(m_track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    ASSERT_EQ(m_track, GetCapture());
    expectState("dragged under the cursor", TUS_HOT, true, true);
    expectState("dragged away from the cursor", TUS_FOCUSED, true, false);
    ASSERT_EQ(m_track, GetCapture());
    SendMessageW(m_track, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));

    EnableWindow(m_track, FALSE);
    expectState("disabled under the cursor", TUS_DISABLED, false, true);
}

TEST_F(TrackbarTest, DisabledTicksAndBorderUseTheLightColour)
{
    glasstest::ControlSpec spec = Horizontal(kMainHorizontal | WS_DISABLED, WS_EX_CLIENTEDGE);
    MakeGlassTrackbar(spec, 10, 15, 12, 14);
    glasstest::Pixels pixels = Capture();
    RECT thumb = ThumbRect(m_track);
    UINT32 light = ColorRefToArgb(GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(TickColumns(m_track, Range(10, 15, {12, 14})), PositionsOf(pixels, thumb, false, light, kAfter));
    EXPECT_EQ(0, rendered::RingPixelsOtherThan(rendered::SmearedAndRepainted(m_track), light));
}

// Keys and button presses repaint at once; a captured move only when it
// moved the thumb; a plain hover never.
TEST_F(TrackbarTest, RepaintsFollowInputThatCanMoveTheThumb)
{
    MakeGlassTrackbar(Horizontal(kMainHorizontal), 0, 10);
    SetFocus(m_track);
    EXPECT_GT(PaintsAfter(WM_KEYDOWN, VK_RIGHT, 0), 0u);
    EXPECT_GT(PaintsAfter(WM_KEYUP, VK_RIGHT, 0), 0u);

    RECT thumb = ThumbRect(m_track);
    int y = (thumb.top + thumb.bottom) / 2;
    int x = (thumb.left + thumb.right) / 2;
    EXPECT_EQ(0u, PaintsAfter(WM_MOUSEMOVE, 0, MAKELPARAM(x + 40, y)));  // hover

    EXPECT_GT(PaintsAfter(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)), 0u);
    ASSERT_EQ(m_track, GetCapture());
    EXPECT_EQ(SendMessageW(m_track, TBM_GETPOS, 0, 0), GetSubclassRecord(m_track)->lastValue);

    // Captured moves, sent back to back: the real cursor, shared with other
    // programs, reaches the captured control only while messages are pumped.
    auto paintsOfMove = [&](int toX) {
        m_recorder.Clear();
        SendMessageW(m_track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
        return m_recorder.Count(TBM_GETCHANNELRECT);
    };
    glasstest::PumpUntilIdle();
    paintsOfMove(x);
    EXPECT_EQ(0u, paintsOfMove(x));  // the thumb stays
    LRESULT before = SendMessageW(m_track, TBM_GETPOS, 0, 0);
    EXPECT_GT(paintsOfMove(x + 40), 0u);  // it moves along
    LRESULT after = SendMessageW(m_track, TBM_GETPOS, 0, 0);
    EXPECT_NE(before, after);
    EXPECT_EQ(after, GetSubclassRecord(m_track)->lastValue);
    EXPECT_EQ(0u, paintsOfMove(x + 40));  // same place again
    EXPECT_GT(PaintsAfter(WM_LBUTTONUP, 0, MAKELPARAM(x + 40, y)), 0u);
    EXPECT_EQ(0u, PaintsAfter(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)));  // hover again
}

// The border goes into the parent, only for WS_EX_CLIENTEDGE; the control's
// own frame painting never runs on glass.
TEST_F(TrackbarTest, BorderIntoParentOnlyWithClientEdge)
{
    struct Case {
        const char *name;
        LONG_PTR style;    // frame styles set after creation (the dialog
        LONG_PTR exStyle;  // turns WS_BORDER into WS_EX_CLIENTEDGE)
        bool bordered;
    } cases[] = {
        {"client edge", 0, WS_EX_CLIENTEDGE, true},
        {"plain border", WS_BORDER, 0, false},
    };
    UINT32 shadow = ColorRefToArgb(GetSysColor(COLOR_BTNSHADOW));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MakeGlassTrackbar(Horizontal(kMainHorizontal), 10, 15, 12, 14);
        SetWindowLongPtrW(m_track, GWL_STYLE, (GetWindowLongPtrW(m_track, GWL_STYLE) & ~WS_BORDER) | c.style);
        SetWindowLongPtrW(m_track, GWL_EXSTYLE, c.exStyle);
        SetWindowPos(m_track, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        glasstest::PumpUntilIdle();
        m_recorder.Clear();
        glasstest::Pixels pixels = rendered::SmearedAndRepainted(m_track);
        EXPECT_EQ(0u, m_recorder.Count(WM_NCPAINT));
        int other = rendered::RingPixelsOtherThan(pixels, shadow);
        EXPECT_EQ(c.bordered ? 0 : rendered::RingSize(pixels), other);
        Close(m_dialog);
    }
}

}  // namespace
