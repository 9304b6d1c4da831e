// Up-down renderer: arrows printed with their theme alpha, a transparent
// outer edge, nothing at all without the "Spin" theme, and plain pass-through
// while composition is off.
#include "printed_controls.h"

#include "aerosubc.h"

namespace {

const WORD kUpDownId = 100;

glasstest::ControlSpec UpDownSpec(DWORD style)
{
    return {UPDOWN_CLASSW, NULL, style, 0, 20, 20, 12, 24, kUpDownId};
}

void SetUpDownContent(HWND control)
{
    SendMessageW(control, UDM_SETRANGE32, 0, 10);
    SendMessageW(control, UDM_SETPOS32, 0, 5);
}

class UpDownTest : public printed::GlassControlTest {
protected:
    HWND MakeGlassUpDown(DWORD style, glasstest::MessageRecorder *recorder)
    {
        return MakeGlassControl(UpDownSpec(style), SetUpDownContent, recorder);
    }
};

TEST_F(UpDownTest, CompositionOffPassesEverythingThrough)
{
    for (DWORD style : {DWORD(0), DWORD(UDS_HORZ)}) {
        SCOPED_TRACE(style);
        printed::ExpectPassThroughWithCompositionOff(UpDownSpec(style), GlassUpDownWndProc,
                                                     {{UDM_SETPOS32, 0, 7}, {UDM_GETPOS32, 0, 0}, {WM_NCPAINT, 1, 0}},
                                                     SetUpDownContent);
    }
}

// The picture on glass is what the control prints over transparent black,
// alpha untouched, with the one-pixel edge cleared to 0x00000000; a
// horizontal control keeps its bottom row as printed.
TEST_F(UpDownTest, ArrowsKeepThemeAlphaInsideTransparentEdge)
{
    struct Case {
        DWORD style;
        bool bottomRowCleared;
    } cases[] = {{0, true}, {UDS_HORZ, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        HWND control = MakeGlassUpDown(c.style, NULL);
        ASSERT_NE(nullptr, control);
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        glasstest::Pixels printed = printed::PrintClient(control, 0x00000000, PRF_CHECKVISIBLE | PRF_CLIENT, false);
        ASSERT_FALSE(shown.Empty());
        ASSERT_EQ(printed.width, shown.width);
        ASSERT_EQ(printed.height, shown.height);
        const int w = shown.width, h = shown.height;

        size_t themed = 0, opaque = 0, wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bool edge = x == 0 || x == w - 1 || y == 0 || (y == h - 1 && c.bottomRowCleared);
                UINT32 expected = edge ? 0x00000000u : printed.At(x, y);
                if (shown.At(x, y) != expected)
                    ++wrong;
                if (!edge && shown.Alpha(x, y) != 0)
                    ++themed;
                if (!edge && shown.Alpha(x, y) == 0xFF)
                    ++opaque;
            }
        }
        EXPECT_EQ(0u, wrong) << "pixels that are neither the printed arrows nor cleared edge";
        // The theme gives the arrows alpha of their own: neither all glass nor
        // made opaque afterwards.
        EXPECT_GT(themed, size_t(w * h / 4));
        if (!c.bottomRowCleared) {
            size_t keptBottom = 0;
            for (int x = 1; x < w - 1; ++x)
                keptBottom += shown.Alpha(x, h - 1) != 0;
            EXPECT_GT(keptBottom, 0u) << "the horizontal control's bottom row was cleared";
        }
        DestroyWindow(GetParent(control));
    }
}

TEST_F(UpDownTest, PaintIsReplacedByAPrintOfTheClientArea)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassUpDown(0, &recorder);
    ASSERT_NE(nullptr, control);
    recorder.Clear();
    printed::Repaint(control);
    EXPECT_FALSE(recorder.Received(WM_PAINT)) << "the control's own painting ran";
    std::vector<glasstest::RecordedMessage> prints = recorder.Of(WM_PRINTCLIENT);
    ASSERT_EQ(1u, prints.size());
    EXPECT_EQ(LPARAM(PRF_CHECKVISIBLE | PRF_CLIENT), prints[0].lParam);
    // Messages other than painting are the control's own.
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));
    recorder.Clear();
    SendMessageW(control, UDM_SETPOS32, 0, 3);
    EXPECT_EQ(1u, recorder.Count(UDM_SETPOS32));
    EXPECT_EQ(3, SendMessageW(control, UDM_GETPOS32, 0, 0));
}

// Without visual styles the renderer draws nothing and does not let the
// control paint either: whatever was on the control stays.
TEST_F(UpDownTest, NothingIsPaintedWithoutSpinTheme)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassUpDown(0, &recorder);
    ASSERT_NE(nullptr, control);
    // Visual styles off for this one window.
    HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(nullptr, uxtheme);
    typedef HRESULT(WINAPI * SetWindowThemeProc)(HWND, LPCWSTR, LPCWSTR);
    SetWindowThemeProc setWindowTheme = reinterpret_cast<SetWindowThemeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(uxtheme, "SetWindowTheme")));
    ASSERT_NE(nullptr, setWindowTheme);
    ASSERT_EQ(S_OK, setWindowTheme(control, L" ", L" "));
    FreeLibrary(uxtheme);
    HTHEME theme = GetSubclassRecord(control)->theme->OpenThemeData(control, L"Spin");
    ASSERT_EQ(nullptr, theme) << "the testbed cannot take the theme away";
    glasstest::PumpUntilIdle();

    const COLORREF sentinel = RGB(0x12, 0x34, 0x56);
    HDC dc = GetDC(control);
    ASSERT_NE(nullptr, dc);
    RECT client;
    GetClientRect(control, &client);
    HBRUSH brush = CreateSolidBrush(sentinel);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(control, dc);
    glasstest::Pixels before = glasstest::CaptureClient(control);

    recorder.Clear();
    InvalidateRect(control, NULL, FALSE);
    UpdateWindow(control);
    glasstest::PumpUntilIdle();
    EXPECT_FALSE(recorder.Received(WM_PAINT));
    EXPECT_FALSE(recorder.Received(WM_PRINTCLIENT));
    glasstest::Pixels after = glasstest::CaptureClient(control);
    ASSERT_FALSE(after.Empty());
    EXPECT_EQ(0u, printed::CountDifferences(before, after));
    EXPECT_EQ(before.At(0, 0) & 0x00FFFFFFu, 0x00123456u);
    // The paint was taken: the window is valid again.
    EXPECT_FALSE(GetUpdateRect(control, NULL, FALSE));
}

}  // namespace
