// Progress bar renderer: printed opaque over white, the four corner pixels
// of its visible rectangle cleared to glass, and plain pass-through while
// composition is off.
#include "printed_controls.h"

#include "aerosubc.h"

namespace {

const WORD kProgressId = 100;

glasstest::ControlSpec ProgressSpec(DWORD style, DWORD exStyle = 0)
{
    return {PROGRESS_CLASSW, NULL, style, exStyle, 10, 10, 120, 12, kProgressId};
}

void SetProgressContent(HWND control)
{
    SendMessageW(control, PBM_SETRANGE32, 0, 100);
    SendMessageW(control, PBM_SETPOS, 40, 0);
}

class ProgressTest : public printed::GlassControlTest {
protected:
    HWND MakeGlassProgress(DWORD style, glasstest::MessageRecorder *recorder, DWORD exStyle = 0)
    {
        return MakeGlassControl(ProgressSpec(style, exStyle), SetProgressContent, recorder);
    }
};

TEST_F(ProgressTest, CompositionOffPassesEverythingThrough)
{
    for (DWORD style : {DWORD(0), DWORD(WS_BORDER), DWORD(PBS_SMOOTH)}) {
        SCOPED_TRACE(style);
        printed::ExpectPassThroughWithCompositionOff(
            ProgressSpec(style), GlassProgressWndProc,
            {{PBM_SETPOS, 70, 0}, {PBM_SETRANGE32, 0, 200}, {PBM_GETPOS, 0, 0}, {WM_NCPAINT, 1, 0}},
            SetProgressContent);
    }
}

// On glass the client area is the bar printed over white and made opaque,
// except the four corner pixels of the client area, which are transparent
// 0x00000000. With a non-client edge the corners are those of the client
// area, the part of the bar that painting reaches; no pixel in between is
// touched.
TEST_F(ProgressTest, OpaqueBarWithTransparentCorners)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        bool edge;
    } cases[] = {{0, 0, false}, {PBS_SMOOTH, 0, false}, {0, WS_EX_STATICEDGE, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.exStyle);
        HWND control = MakeGlassProgress(c.style, NULL, c.exStyle);
        ASSERT_NE(nullptr, control);
        RECT window, client;
        GetWindowRect(control, &window);
        GetClientRect(control, &client);
        ASSERT_EQ(c.edge, window.right - window.left > client.right) << "the edge is not a non-client one";
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        glasstest::Pixels expected = printed::PrintClient(
            control, 0x00FFFFFF, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, true);
        ASSERT_FALSE(shown.Empty());
        ASSERT_EQ(expected.width, shown.width);
        ASSERT_EQ(expected.height, shown.height);
        const int w = shown.width, h = shown.height;
        for (POINT corner : {POINT{0, 0}, POINT{0, h - 1}, POINT{w - 1, 0}, POINT{w - 1, h - 1}}) {
            EXPECT_EQ(0x00000000u, shown.At(corner.x, corner.y)) << corner.x << "," << corner.y;
            expected.data[size_t(corner.y) * size_t(w) + size_t(corner.x)] = 0x00000000u;
        }
        EXPECT_EQ(0u, printed::CountDifferences(expected, shown));
        DestroyWindow(GetParent(control));
    }
}

// The bar's own painting is replaced by its print; its frame, erasing and
// bar messages stay its own.
TEST_F(ProgressTest, OnlyPaintIsTakenOver)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassProgress(WS_BORDER, &recorder);
    ASSERT_NE(nullptr, control);
    recorder.Clear();
    printed::Repaint(control);
    EXPECT_FALSE(recorder.Received(WM_PAINT)) << "the bar's own painting ran";
    std::vector<glasstest::RecordedMessage> prints = recorder.Of(WM_PRINTCLIENT);
    ASSERT_EQ(1u, prints.size());
    EXPECT_EQ(LPARAM(PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND), prints[0].lParam);
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));
    EXPECT_TRUE(recorder.Received(WM_ERASEBKGND));

    recorder.Clear();
    EXPECT_EQ(40, SendMessageW(control, PBM_SETPOS, 90, 0));
    EXPECT_EQ(1u, recorder.Count(PBM_SETPOS));
    EXPECT_EQ(90, SendMessageW(control, PBM_GETPOS, 0, 0));
    // A new position is shown at the next paint, corners cleared again.
    printed::Repaint(control);
    glasstest::Pixels shown = glasstest::CaptureClient(control);
    ASSERT_FALSE(shown.Empty());
    EXPECT_EQ(0x00000000u, shown.At(0, 0));
    EXPECT_EQ(0xFFu, shown.Alpha(shown.width / 2, shown.height / 2));
    EXPECT_EQ(0x00000000u, shown.At(shown.width - 1, shown.height - 1));
}

}  // namespace
