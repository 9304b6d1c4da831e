// Date-time picker renderer: printed over black and made opaque on glass,
// plain pass-through while composition is off.
#include "printed_controls.h"

#include <algorithm>

#include "aerodraw.h"
#include "aerosubc.h"

namespace {

// Checks that a date-time picker on glass comes out opaque over its whole client area, and that
// with composition off its messages go straight through. PickerSpec and SetPickerContent give each
// test the same control with the same fixed date, and the printed helpers build on both. One test
// compares the picture on the dialog with a separate print of the same control, another reads the
// messages that a single repaint causes. A test that puts NoEraseProc under the renderer has to do
// so before the dialog is subclassed.
const WORD kPickerId = 100;

glasstest::ControlSpec PickerSpec(DWORD style)
{
    return {DATETIMEPICK_CLASSW, NULL, style, 0, 10, 10, 90, 14, kPickerId};
}

// The fixed date keeps the current time out of the pictures; the fields left at zero make it
// exactly 10:00:00.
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
        return MakeGlassControl(PickerSpec(style), SetPickerContent, recorder);
    }

    // The same picker painted on a plain dialog, then on a glass one:
    // capture(control) returns what is compared and measures the control.
    template <typename Capture>
    void PaintPlainAndGlass(DWORD style, Capture capture, glasstest::Pixels shown[2])
    {
        for (int glass = 0; glass < 2; glass++) {
            HWND dialog = MakeDialog(PickerSpec(style));
            ASSERT_NE(nullptr, dialog);
            HWND control = GetDlgItem(dialog, kPickerId);
            SetPickerContent(control);
            if (glass) {
                ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
            }
            printed::Repaint(dialog);
            shown[glass] = capture(control);
            DestroyWindow(dialog);
        }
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

// Under the renderer: a procedure that swallows WM_ERASEBKGND, as a picker
// that never erases would.
WNDPROC g_pickerProc = NULL;
LRESULT CALLBACK NoEraseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero answer claims that the background is done, although the buffer was left as it was.
    if (message == WM_ERASEBKGND)
        return 1;
    return CallWindowProcW(g_pickerProc, window, message, wParam, lParam);
}

// The whole client rectangle is opaque: what the picker erases and prints
// over black with alpha 255, so its date stands on its own background; any
// pixel that neither erasing nor printing touches shows black. (With
// DTS_UPDOWN the picker's up-down child paints itself over part of it.)
TEST_F(DateTimeTest, WholeClientAreaOpaqueUntouchedPixelsBlack)
{
    struct Case {
        DWORD style;
        bool erases;
    } cases[] = {{DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN, true}, {DTS_LONGDATEFORMAT, true},
                 {DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << (c.erases ? " erasing" : " not erasing"));
        HWND dialog = MakeDialog(PickerSpec(c.style));
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, kPickerId);
        SetPickerContent(control);
        if (!c.erases) {
            // Put in before SubclassDialogForGlass, so that the renderer finds it as the procedure
            // beneath. Installed afterwards, it would sit on top and swallow the message before
            // the renderer saw it.
            g_pickerProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoEraseProc)));
        }
        ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
        printed::Repaint(dialog);

        glasstest::Pixels shown = glasstest::CaptureClient(control);
        glasstest::Pixels expected = printed::PrintClient(
            control, 0x00000000, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, true, c.erases);
        ASSERT_FALSE(shown.Empty());
        ASSERT_EQ(expected.width, shown.width);
        ASSERT_EQ(expected.height, shown.height);
        // A COLORREF keeps red in its low byte, a captured pixel keeps blue there: red 0x11, green
        // 0x22, blue 0x33 is 0x00332211 as a COLORREF and has to be compared as 0xFF112233.
        UINT32 window = 0xFF000000u | ColorRefToArgb(GetSysColor(COLOR_WINDOW));
        size_t transparent = 0, black = 0, background = 0;
        for (UINT32 pixel : shown.data) {
            transparent += (pixel >> 24) != 0xFF;
            black += pixel == 0xFF000000u;
            background += pixel == window;
        }
        EXPECT_EQ(0u, transparent);
        EXPECT_EQ(0u, printed::CountDifferences(expected, shown));
        const size_t half = shown.data.size() / 2;
        if (c.erases) {
            EXPECT_GT(background, half) << "the date does not stand on the picker's background";
        } else {
            EXPECT_GT(black, half) << "untouched pixels are not black";
        }
        // A picture that is black throughout would pass the check for untouched pixels, so at
        // least one pixel must differ.
        EXPECT_LT(black, shown.data.size()) << "the date was not printed";
        DestroyWindow(dialog);
    }
}

// The picker's border shows on glass as plain: every pixel outside the
// client area opaque and of the plain control's colour.
TEST_F(DateTimeTest, BorderAsThePlainControl)
{
    for (DWORD style : {DWORD(DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN), DWORD(DTS_TIMEFORMAT | WS_BORDER)}) {
        SCOPED_TRACE(style);
        glasstest::Pixels shown[2];
        RECT client = {};
        PaintPlainAndGlass(
            style,
            [&client](HWND control) {
                GetClientRect(control, &client);
                MapWindowPoints(control, NULL, reinterpret_cast<POINT *>(&client), 2);
                RECT window;
                GetWindowRect(control, &window);
                OffsetRect(&client, -window.left, -window.top);
                return glasstest::CaptureControl(control);
            },
            shown);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(shown[0].data.size(), shown[1].data.size());
        ASSERT_GT(client.left, 0) << "the picker has no border";
        size_t transparent = 0, differences = 0;
        for (int y = 0; y < shown[1].height; ++y) {
            for (int x = 0; x < shown[1].width; ++x) {
                POINT p = {x, y};
                if (PtInRect(&client, p))
                    continue;
                transparent += shown[1].Alpha(x, y) != 0xFF;
                differences += (shown[1].At(x, y) & 0xFFFFFF) != (shown[0].At(x, y) & 0xFFFFFF);
            }
        }
        EXPECT_EQ(0u, transparent) << "border pixels see-through on glass";
        EXPECT_EQ(0u, differences);
    }
}

// The drop-down button shows its arrow on glass where the plain picker has
// it: within the button, the pixels darker than the button's face are the
// same in both.
TEST_F(DateTimeTest, DropDownButtonArrowAsPlain)
{
    for (DWORD style : {DWORD(DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN), DWORD(DTS_LONGDATEFORMAT)}) {
        SCOPED_TRACE(style);
        glasstest::Pixels shown[2];
        RECT button = {};
        PaintPlainAndGlass(
            style,
            [&button](HWND control) {
                // The button is the client area's right end, a scroll bar's
                // width wide (Wine has no DTM_GETDATETIMEPICKERINFO).
                GetClientRect(control, &button);
                button.left = button.right - GetSystemMetrics(SM_CXVSCROLL);
                return glasstest::CaptureClient(control);
            },
            shown);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(shown[0].data.size(), shown[1].data.size());
        auto dark = [](UINT32 pixel) {
            return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x80;
        };
        size_t plainInk = 0, glassInk = 0, misplaced = 0, transparent = 0;
        for (int y = std::max(0L, button.top); y < std::min(LONG(shown[0].height), button.bottom); ++y) {
            for (int x = std::max(0L, button.left); x < std::min(LONG(shown[0].width), button.right); ++x) {
                bool plain = dark(shown[0].At(x, y)), glass = dark(shown[1].At(x, y));
                plainInk += plain;
                glassInk += glass;
                misplaced += plain != glass;
                transparent += shown[1].Alpha(x, y) != 0xFF;
            }
        }
        EXPECT_GT(plainInk, 0u) << "the plain picker draws no arrow";
        EXPECT_EQ(plainInk, glassInk) << "the arrow's ink on glass";
        EXPECT_EQ(0u, misplaced);
        EXPECT_EQ(0u, transparent);
    }
}

TEST_F(DateTimeTest, PaintIsReplacedByAFullPrint)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassPicker(DTS_SHORTDATEFORMAT, &recorder);
    ASSERT_NE(nullptr, control);
    // Drops the messages of the set-up, so that the counts below belong to this one repaint.
    recorder.Clear();
    printed::Repaint(control);
    EXPECT_FALSE(recorder.Received(WM_PAINT)) << "the picker's own painting ran";
    std::vector<glasstest::RecordedMessage> prints = recorder.Of(WM_PRINTCLIENT);
    ASSERT_EQ(1u, prints.size());
    EXPECT_EQ(LPARAM(PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND), prints[0].lParam);
    // The picker erases into the same buffer just before it prints.
    const std::vector<glasstest::RecordedMessage> &all = recorder.Messages();
    auto print = std::find_if(all.begin(), all.end(),
                              [](const glasstest::RecordedMessage &m) { return m.message == WM_PRINTCLIENT; });
    // The message before the print is read next, so the print must not be the first in the list.
    ASSERT_NE(all.begin(), print);
    EXPECT_EQ(UINT(WM_ERASEBKGND), (print - 1)->message);
    // Both messages carry their device context in wParam; equal values mean one buffer.
    EXPECT_EQ(print->wParam, (print - 1)->wParam);
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));

    recorder.Clear();
    SYSTEMTIME time = {};
    EXPECT_EQ(GDT_VALID, SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
    EXPECT_EQ(1u, recorder.Count(DTM_GETSYSTEMTIME));
    EXPECT_EQ(2009, time.wYear);
    EXPECT_EQ(22, time.wDay);
}

}  // namespace
