// Pictures kept between paints (buttons and statics): a repaint with nothing
// changed copies the kept picture instead of drawing, and after any change
// of what the picture is drawn from the control looks as one drawn afresh.
#include "renderer_fixture.h"
#include "aerokept.h"

#include <functional>
#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_FIRST = 100;
const WORD ID_OTHER = 99;

// The tests here share one pattern: build a glass dialog, let the control paint so that a picture
// is kept, change something, then compare the next paint with one made after ForgetKeptPicture.
// The fixture itself holds nothing but a font for the font cases.
class KeptPictureTest : public RendererTest {
protected:
    void TearDown() override
    {
        if (m_font)
            DeleteObject(m_font);
        RendererTest::TearDown();
    }

    // The font is created on the first call and the same handle is returned afterwards. It stays
    // owned by the fixture, so callers must not delete it. Bold, italic and a character height of
    // 15 pixels make text in it easy to tell apart.
    HFONT OtherFont()
    {
        if (!m_font)
            m_font = CreateFontW(-15, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        return m_font;
    }

    // The control painted as it is now, then painted again with its kept
    // picture forgotten: drawn afresh.
    static void PaintedKeptAndAfresh(HWND control, bool focused, Pixels *kept, Pixels *afresh)
    {
        *kept = focused ? PaintedWithFocus(control) : Painted(control);
        // The forgetting must come between the two paints. Done before the first, it would make
        // both paints fresh ones, and the comparison could no longer show an old picture.
        ForgetKeptPicture(GetSubclassRecord(control));
        *afresh = focused ? PaintedWithFocus(control) : Painted(control);
    }

    HFONT m_font = NULL;
};

// The parent's text colour for its statics and check boxes: a subclass of
// the host's over the dialog, which sets it in the colour request.
LRESULT CALLBACK RedTextParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The default handling runs first, so the colour set below replaces whatever the dialog chose.
    // Its result is the background brush, which goes back to the control unchanged.
    LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // Check boxes and radio buttons send this message too, not just statics; wParam is the device
    // context they are about to draw with.
    if (message == WM_CTLCOLORSTATIC)
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(200, 0, 0));
    return result;
}

// One row of the table: the control to create and what to do to it once its picture is kept.
// WS_TABSTOP is added to the style at creation.
struct ChangeCase {
    const char *name;
    const wchar_t *className;
    DWORD style;
    std::function<void(HWND control, KeptPictureTest *test)> change;
};

// The bits in clear go before those in set are added, so a field holding a number can be replaced.
// With SS_CENTER and SS_TYPEMASK, an SS_LEFT static goes from type 0 to type 1 and keeps its other
// style bits.
void SetStyleBits(HWND control, DWORD set, DWORD clear)
{
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    // The mask is widened before it is inverted; inverted as a DWORD it would have zeros in its
    // upper half on 64-bit Windows.
    SetWindowLongPtrW(control, GWL_STYLE, (style & ~LONG_PTR(clear)) | set);
    InvalidateRect(control, NULL, TRUE);
}

}  // namespace

// Each change is made after the control has been painted twice (drawn and
// kept, then copied); its next paint must look as the same control drawn
// afresh, and different from before the change.
TEST_F(KeptPictureTest, EveryChangeOfWhatThePictureIsDrawnFromIsDrawnAfresh)
{
    // Made before the table because the two font cases capture the handle by value.
    HFONT font = OtherFont();
    ASSERT_NE(nullptr, font);
    const ChangeCase cases[] = {
        { "push caption", L"Button", BS_PUSHBUTTON, [](HWND c, KeptPictureTest *) { SetWindowTextW(c, L"Other"); } },
        { "push font", L"Button", BS_PUSHBUTTON,
          [font](HWND c, KeptPictureTest *) { SendMessageW(c, WM_SETFONT, WPARAM(font), TRUE); } },
        { "push disabled", L"Button", BS_PUSHBUTTON, [](HWND c, KeptPictureTest *) { EnableWindow(c, FALSE); } },
        { "push pressed", L"Button", BS_PUSHBUTTON, [](HWND c, KeptPictureTest *) { SendMessageW(c, BM_SETSTATE, TRUE, 0); } },
        { "push made default", L"Button", BS_PUSHBUTTON,
          [](HWND c, KeptPictureTest *) { SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE); } },
        { "push resized", L"Button", BS_PUSHBUTTON,
          [](HWND c, KeptPictureTest *) { SetWindowPos(c, NULL, 0, 0, 120, 30, SWP_NOMOVE | SWP_NOZORDER); } },
        { "check checked", L"Button", BS_AUTOCHECKBOX,
          [](HWND c, KeptPictureTest *) { SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0); } },
        { "check text on the left", L"Button", BS_AUTOCHECKBOX,
          [](HWND c, KeptPictureTest *) { SetStyleBits(c, BS_LEFTTEXT, 0); } },
        { "check disabled", L"Button", BS_AUTOCHECKBOX, [](HWND c, KeptPictureTest *) { EnableWindow(c, FALSE); } },
        { "check caption", L"Button", BS_AUTOCHECKBOX, [](HWND c, KeptPictureTest *) { SetWindowTextW(c, L"Wider text"); } },
        { "check parent's text colour", L"Button", BS_AUTOCHECKBOX,
          [](HWND c, KeptPictureTest *) {
              // Nothing in the control itself changes here: the new colour exists only in the
              // parent's answer to the colour request. The control is therefore invalidated by
              // hand, and its kept picture has to be found out of date through that answer.
              SetWindowSubclass(GetParent(c), RedTextParent, 1, 0);
              InvalidateRect(c, NULL, TRUE);
          } },
        { "radio checked", L"Button", BS_AUTORADIOBUTTON,
          [](HWND c, KeptPictureTest *) { SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0); } },
        { "static caption", L"Static", SS_LEFT, [](HWND c, KeptPictureTest *) { SetWindowTextW(c, L"Other text"); } },
        { "static font", L"Static", SS_LEFT,
          [font](HWND c, KeptPictureTest *) { SendMessageW(c, WM_SETFONT, WPARAM(font), TRUE); } },
        { "static centred", L"Static", SS_LEFT, [](HWND c, KeptPictureTest *) { SetStyleBits(c, SS_CENTER, SS_TYPEMASK); } },
        { "static disabled", L"Static", SS_LEFT, [](HWND c, KeptPictureTest *) { EnableWindow(c, FALSE); } },
        { "static sunken", L"Static", SS_LEFT, [](HWND c, KeptPictureTest *) { SetStyleBits(c, SS_SUNKEN, 0); } },
        { "static parent's text colour", L"Static", SS_LEFT,
          [](HWND c, KeptPictureTest *) {
              SetWindowSubclass(GetParent(c), RedTextParent, 1, 0);
              InvalidateRect(c, NULL, TRUE);
          } },
        { "static resized", L"Static", SS_LEFT,
          [](HWND c, KeptPictureTest *) { SetWindowPos(c, NULL, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER); } },
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        ControlSpec spec = { c.className, L"&Kept", c.style | WS_TABSTOP, 0, 10, 10, 70, 14, ID_FIRST };
        HWND dialog = GlassDialog({ spec });
        ASSERT_NE(nullptr, dialog);
        // A focus mark appearing between two paints would be a second difference beside the one
        // being tested.
        glasstest::KeepFocusOutOfDialog(dialog);
        HWND control = GetDlgItem(dialog, ID_FIRST);
        Painted(control);
        Pixels before = Painted(control);
        ASSERT_FALSE(before.Empty());
        c.change(control, this);
        // Messages and paints set off by the change are dealt with before the comparison starts.
        glasstest::PumpUntilIdle();
        Pixels kept, afresh;
        PaintedKeptAndAfresh(control, false, &kept, &afresh);
        ASSERT_FALSE(afresh.Empty());
        // Guards the next check against passing for nothing: if the change were invisible, an old
        // picture would equal a fresh one. The width is compared as well for the cases that resize
        // the control.
        EXPECT_TRUE(before.width != afresh.width || before.data != afresh.data) << "the change shows no difference";
        EXPECT_TRUE(kept.width == afresh.width && kept.data == afresh.data) << "an old picture is shown";
        // Only the two text colour cases install this subclass; for the others the call finds
        // nothing to remove and its result is ignored. The procedure and the id 1 must match those
        // given to SetWindowSubclass.
        RemoveWindowSubclass(dialog, RedTextParent, 1);
        Close(dialog);
    }
}

// The focus moved to the control and away again.
TEST_F(KeptPictureTest, FocusComingAndGoingIsDrawnAfresh)
{
    for (DWORD style : { DWORD(BS_PUSHBUTTON), DWORD(BS_AUTOCHECKBOX) }) {
        SCOPED_TRACE(style);
        ControlSpec spec = { L"Button", L"Kept", style | WS_TABSTOP, 0, 10, 10, 70, 14, ID_FIRST };
        ControlSpec other = { L"Button", L"other", BS_PUSHBUTTON | WS_TABSTOP, 0, 5, 60, 60, 14, ID_OTHER };
        HWND dialog = GlassDialog({ spec, other });
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, ID_FIRST);
        // The focus needs another control to rest on, so that the first pictures of the tested one
        // are taken without it.
        SetFocus(GetDlgItem(dialog, ID_OTHER));
        Painted(control);
        Pixels unfocused = Painted(control);
        Pixels kept, afresh;
        // At this point the picture kept is the unfocused one, which the first focused paint must
        // not show.
        PaintedKeptAndAfresh(control, true, &kept, &afresh);
        ASSERT_FALSE(afresh.Empty());
        EXPECT_TRUE(unfocused.data != afresh.data) << "the focus shows no difference";
        EXPECT_TRUE(kept.data == afresh.data) << "focused: an old picture is shown";
        // The reverse direction: the last paint was focused, so now a focused picture is the old
        // one that must not appear.
        SetFocus(GetDlgItem(dialog, ID_OTHER));
        PaintedKeptAndAfresh(control, false, &kept, &afresh);
        EXPECT_TRUE(kept.data == afresh.data) << "unfocused again: an old picture is shown";
        // The round trip must also end where it began, which comparing kept with afresh alone
        // would not prove.
        EXPECT_TRUE(unfocused.data == afresh.data);
        Close(dialog);
    }
}

// With nothing changed a repaint draws no text: the kept picture is copied,
// the same pixels; a theme change drops it.
TEST_F(KeptPictureTest, RepaintWithNothingChangedCopiesTheKeptPicture)
{
    for (DWORD style : { DWORD(BS_PUSHBUTTON), DWORD(BS_AUTOCHECKBOX), DWORD(SS_LEFT) }) {
        SCOPED_TRACE(style);
        const wchar_t *className = style == SS_LEFT ? L"Static" : L"Button";
        HWND dialog = GlassDialog({ { className, L"Kept", style, 0, 10, 10, 70, 14, ID_FIRST } });
        ASSERT_NE(nullptr, dialog);
        glasstest::KeepFocusOutOfDialog(dialog);
        HWND control = GetDlgItem(dialog, ID_FIRST);
        Pixels first = Painted(control);
        // Recording starts after the first paint, whose text is expected to be drawn, so the count
        // covers the repaint alone.
        glasstest::RecordThemeText(TRUE);
        glasstest::ClearThemeTextCalls();
        Pixels second = Painted(control);
        // Read before the list is cleared again for the third paint.
        size_t drawn = glasstest::ThemeTextCalls().size();
        // Only the message is sent and the theme stays the same, which is why the third picture
        // can be required to equal the first.
        SendMessageW(control, WM_THEMECHANGED, 0, 0);
        // Text drawn while the message itself was handled is not counted as part of the next
        // paint.
        glasstest::ClearThemeTextCalls();
        Pixels third = Painted(control);
        size_t drawnAfterThemeChange = glasstest::ThemeTextCalls().size();
        // Switched off before the checks, since a failing ASSERT leaves the test at once and would
        // leave recording on.
        glasstest::RecordThemeText(FALSE);
        ASSERT_FALSE(first.Empty());
        EXPECT_TRUE(first.data == second.data);
        EXPECT_TRUE(first.data == third.data);
        EXPECT_EQ(0u, drawn) << "the repaint drew its text again";
        // Exactly one call is expected, as the caption is drawn in one piece; zero would mean that
        // the picture survived the message.
        EXPECT_EQ(1u, drawnAfterThemeChange) << "the theme change left the picture kept";
        Close(dialog);
    }
}
