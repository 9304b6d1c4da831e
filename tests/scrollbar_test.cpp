// Scroll bar renderer: dispatch only with its own flag, pass-through while
// composition is off, and on glass the control's own track, thumb and arrows
// made opaque after every paint, its parent's brush included.
#include "rendered_controls.h"

using glasstest::ControlSpec;
using glasstest::Pixels;
using rendered::ClearPixels;
using rendered::DifferFromOpaque;

namespace {

// PlainAndGlass finds its bars as kHorzId + i, so the two ids must stay consecutive, horizontal
// first; index 0 of its arrays is then the horizontal bar and index 1 the vertical one.
const WORD kHorzId = 100;
const WORD kVertId = 101;

// The horizontal bar ends at x 130 and the vertical one starts at 140, so neither draws over the
// other on a shared dialog.
const ControlSpec kHorz = {L"ScrollBar", NULL, SBS_HORZ, 0, 10, 10, 120, 10, kHorzId};
const ControlSpec kVert = {L"ScrollBar", NULL, SBS_VERT, 0, 140, 10, 10, 80, kVertId};

// With range 0 to 100 and page 20 the highest position the control accepts is 100 - (20 - 1) = 81;
// anything above is clamped. TRUE makes the bar redraw at once.
void SetRange(HWND bar, int position)
{
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 100, 20, position, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// Position 30 leaves track visible on both sides of the thumb.
void Prepare(HWND bar)
{
    SetRange(bar, 30);
}

UINT RedrawMessage()
{
    return RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
}

// Answers WM_CTLCOLORSCROLLBAR with a brush of its own.
HBRUSH g_trackBrush = NULL;
// For the WM_CTLCOLOR messages a dialog procedure returns the brush itself as its result, not
// through DWLP_MSGRESULT. The brush must exist before the bar first paints and outlive the dialog.
INT_PTR CALLBACK TrackBrushDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CTLCOLORSCROLLBAR)
        return reinterpret_cast<INT_PTR>(g_trackBrush);
    return FALSE;
}

class ScrollBarTest : public rendered::RenderedControlTest {
protected:
    // Ranges are set before the take-over, so those messages meet the stock control alone. The
    // recorder watches just the bar named by recordedId.
    HWND GlassBars(glasstest::MessageRecorder *recorder = NULL, int recordedId = kHorzId)
    {
        HWND dialog = Dialog({FocusButton(), kHorz, kVert});
        Prepare(GetDlgItem(dialog, kHorzId));
        Prepare(GetDlgItem(dialog, kVertId));
        MakeGlass(dialog, GLASS_EVERY_CLASS, recorder, recordedId);
        return dialog;
    }

    // Each bar's client area on a dialog the library never saw and on a
    // glass dialog, composition on for both.
    void PlainAndGlass(int position, Pixels plain[2], Pixels glass[2])
    {
        for (bool onGlass : {false, true}) {
            HWND dialog = Dialog({FocusButton(), kHorz, kVert});
            if (onGlass)
                MakeGlass(dialog, GLASS_EVERY_CLASS);
            // Focus stays on the button in both rounds, because a focused scroll bar flashes its
            // thumb and the captures could then differ by timing.
            SetFocus(GetDlgItem(dialog, IDOK));
            // Painting first uses up the pending WM_PAINT, so the move below is drawn directly and
            // not hidden by a later first paint.
            rendertest::Repaint(dialog);
            // Moved by the program: the control draws at once, outside WM_PAINT.
            for (int i = 0; i < 2; i++)
                SetRange(GetDlgItem(dialog, kHorzId + i), position);
            // Posted redraw requests have to be dispatched before the captures, which would
            // otherwise show the raw GDI output.
            glasstest::PumpUntilIdle();
            for (int i = 0; i < 2; i++)
                (onGlass ? glass : plain)[i] = glasstest::CaptureClient(GetDlgItem(dialog, kHorzId + i));
            Close(dialog);
        }
    }
};

TEST_F(ScrollBarTest, TakenOverOnlyWithItsFlag)
{
    const struct {
        UINT32 flags;
        bool taken;
    } cases[] = {{GLASS_SCROLLBAR, true}, {GLASS_EVERY_CLASS, true}, {GLASS_ALL_CONTROLS, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
        HWND dialog = Dialog({kHorz});
        HWND bar = GetDlgItem(dialog, kHorzId);
        // The recorder is used while the dialog lives, so Close at the end of the round has to
        // come before it leaves scope.
        glasstest::MessageRecorder recorder;
        MakeGlass(dialog, c.flags, &recorder, kHorzId);
        EXPECT_EQ(c.taken,
                  GetWindowLongPtrW(bar, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(GlassScrollBarWndProc));
        // A bar left alone gets nothing from the glass dialog when it paints.
        recorder.Clear();
        rendertest::Repaint(dialog);
        // Proves that the bar painted and the recorder was listening; without this a count of zero
        // below would mean nothing.
        EXPECT_TRUE(recorder.Received(WM_PAINT));
        if (!c.taken) {
            EXPECT_EQ(0u, recorder.Count(RedrawMessage()));
        }
        Close(dialog);
    }
}

TEST_F(ScrollBarTest, CompositionOffPassesEveryMessageThrough)
{
    // Composition goes off before the take-over, and the bar is still subclassed, so passing
    // messages on is the renderer's own choice.
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    glasstest::MessageRecorder recorder;
    HWND bar = GetDlgItem(GlassBars(&recorder), kHorzId);
    ASSERT_EQ(GlassScrollBarWndProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(bar, GWLP_WNDPROC)));
    ExpectPassedThrough(bar, recorder,
                        {{"WM_PAINT", WM_PAINT, 0, 0},
                         {"SBM_SETPOS", SBM_SETPOS, 60, TRUE},
                         {"SBM_SETRANGE", SBM_SETRANGE, 0, 50},
                         {"WM_ENABLE", WM_ENABLE, FALSE, 0},
                         {"SBM_ENABLE_ARROWS", SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0}});
    // A request posted during the messages above would reach the recorder only now.
    glasstest::PumpUntilIdle();
    EXPECT_EQ(0u, recorder.Count(RedrawMessage()));
}

TEST_F(ScrollBarTest, CompositionOffLooksAsWithoutTheLibrary)
{
    for (const ControlSpec &spec : {kHorz, kVert}) {
        Pixels plain, glass;
        GlassDialogTest::CaptureWithAndWithoutLibrary(
            spec.id,
            [&](bool onGlass) {
                HWND dialog = Dialog({FocusButton(), spec});
                Prepare(GetDlgItem(dialog, spec.id));
                if (onGlass)
                    MakeGlass(dialog, GLASS_EVERY_CLASS);
                SetFocus(GetDlgItem(dialog, IDOK));
                return dialog;
            },
            &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_TRUE(plain.data == glass.data) << "style 0x" << std::hex << spec.style;
    }
}

TEST_F(ScrollBarTest, TrackThumbAndArrowsAreTheControlsOwnMadeOpaque)
{
    // Thumb at the start, in the middle and one short of the maximum of 81, so track shows after
    // it, on both sides and before it.
    for (int position : {0, 45, 80}) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        Pixels plain[2], glass[2];
        PlainAndGlass(position, plain, glass);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i ? "vertical" : "horizontal");
            ASSERT_FALSE(plain[i].Empty());
            // Without the library the track is see-through.
            EXPECT_GT(ClearPixels(plain[i]), plain[i].data.size() / 3);
            EXPECT_EQ(0u, ClearPixels(glass[i]));
            EXPECT_EQ(0u, DifferFromOpaque(glass[i], plain[i]));
        }
    }
}

TEST_F(ScrollBarTest, TheDialogsBrushStillPaintsTheTrack)
{
    g_trackBrush = CreateSolidBrush(RGB(0x20, 0x90, 0x40));
    glasstest::DialogSpec spec;
    spec.cx = 240;
    spec.cy = 160;
    HWND dialog = Own(glasstest::CreateTestDialog({kHorz}, spec, TrackBrushDialogProc));
    ASSERT_NE(nullptr, dialog);
    rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    HWND bar = GetDlgItem(dialog, kHorzId);
    Prepare(bar);
    MakeGlass(dialog, GLASS_SCROLLBAR);
    rendertest::Repaint(dialog);
    Pixels client = glasstest::CaptureClient(bar);
    ASSERT_FALSE(client.Empty());
    EXPECT_EQ(0u, ClearPixels(client));
    size_t track = 0;
    // The brush colour as an opaque ARGB pixel: alpha FF, red 20, green 90, blue 40. A COLORREF
    // holds the bytes the other way round, 0x00409020. Each match adds 1.
    for (UINT32 pixel : client.data)
        track += pixel == 0xFF209040u;
    EXPECT_GT(track, client.data.size() / 4);
    // The dialog hands out the brush while it lives, so it is closed before the brush is deleted.
    Close(dialog);
    DeleteObject(g_trackBrush);
}

TEST_F(ScrollBarTest, RedrawRequestNotPendingIsPassedOn)
{
    glasstest::MessageRecorder recorder;
    HWND bar = GetDlgItem(GlassBars(&recorder), kHorzId);
    recorder.Clear();
    // With no request pending, the message sent next cannot be the library's own and must reach
    // the control exactly once.
    ASSERT_EQ(0u, GetSubclassRecord(bar)->flags & SR_REDRAW_PENDING);
    SendMessageW(bar, RedrawMessage(), 0, 0);
    EXPECT_EQ(1u, recorder.Count(RedrawMessage()));
}

}  // namespace
