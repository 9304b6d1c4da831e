// Date-time picker renderer: printed over black and made opaque on glass,
// plain pass-through while composition is off.
#include "printed_controls.h"

#include "aerosubc.h"

namespace {

const WORD kPickerId = 100;

glasstest::ControlSpec PickerSpec(DWORD style)
{
    return {DATETIMEPICK_CLASSW, NULL, style, 0, 10, 10, 90, 14, kPickerId};
}

void SetPickerContent(HWND control)
{
    SYSTEMTIME time = {};
    time.wYear = 2009;
    time.wMonth = 7;
    time.wDay = 22;
    time.wHour = 10;
    SendMessageW(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

class DateTimeTest : public printed::GlassControlTest {
protected:
    HWND MakeGlassPicker(DWORD style, glasstest::MessageRecorder *recorder)
    {
        HWND dialog = MakeDialog(PickerSpec(style));
        if (!dialog)
            return NULL;
        HWND control = GetDlgItem(dialog, kPickerId);
        SetPickerContent(control);
        if (recorder)
            recorder->Attach(control);
        if (!SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0))
            return NULL;
        printed::Repaint(dialog);
        return control;
    }
};

TEST_F(DateTimeTest, CompositionOffPassesEverythingThrough)
{
    SYSTEMTIME time = {};
    for (DWORD style : {DWORD(DTS_SHORTDATEFORMAT), DWORD(DTS_TIMEFORMAT), DWORD(DTS_UPDOWN)}) {
        SCOPED_TRACE(style);
        printed::ExpectPassThroughWithCompositionOff(
            PickerSpec(style), GlassDateTimePickWndProc,
            {{DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)}, {WM_NCPAINT, 1, 0}}, SetPickerContent);
    }
}

// The whole client rectangle is opaque: what the picker prints over black
// with alpha 255, and every pixel its print leaves alone shows black. (With
// DTS_UPDOWN the picker's up-down child paints itself over part of it.)
TEST_F(DateTimeTest, WholeClientAreaOpaqueUntouchedPixelsBlack)
{
    for (DWORD style : {DWORD(DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN), DWORD(DTS_LONGDATEFORMAT)}) {
        SCOPED_TRACE(style);
        HWND control = MakeGlassPicker(style, NULL);
        ASSERT_NE(nullptr, control);
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        glasstest::Pixels expected = printed::PrintClient(
            control, 0x00000000, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, true);
        ASSERT_FALSE(shown.Empty());
        ASSERT_EQ(expected.width, shown.width);
        ASSERT_EQ(expected.height, shown.height);
        size_t transparent = 0, black = 0;
        for (UINT32 pixel : shown.data) {
            transparent += (pixel >> 24) != 0xFF;
            black += pixel == 0xFF000000u;
        }
        EXPECT_EQ(0u, transparent);
        EXPECT_GT(black, 0u) << "no pixel was left to the black ground";
        EXPECT_LT(black, shown.data.size()) << "the date was not printed";
        EXPECT_EQ(0u, printed::CountDifferences(expected, shown));
        DestroyWindow(GetParent(control));
    }
}

TEST_F(DateTimeTest, PaintIsReplacedByAFullPrint)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassPicker(DTS_SHORTDATEFORMAT, &recorder);
    ASSERT_NE(nullptr, control);
    recorder.Clear();
    printed::Repaint(control);
    EXPECT_FALSE(recorder.Received(WM_PAINT)) << "the picker's own painting ran";
    std::vector<glasstest::RecordedMessage> prints = recorder.Of(WM_PRINTCLIENT);
    ASSERT_EQ(1u, prints.size());
    EXPECT_EQ(LPARAM(PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND), prints[0].lParam);
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));

    recorder.Clear();
    SYSTEMTIME time = {};
    EXPECT_EQ(GDT_VALID, SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
    EXPECT_EQ(1u, recorder.Count(DTM_GETSYSTEMTIME));
    EXPECT_EQ(2009, time.wYear);
    EXPECT_EQ(22, time.wDay);
}

}  // namespace
