// The library's own metrics at the system DPI. ctest runs this program at
// 96 DPI and again in a prefix of each other DPI (120, 144, 192): every case
// holds at every one of them.
#include "renderer_fixture.h"
#include "theme_part.h"

#include <vssym32.h>

#include "aerodpi.h"

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_CONTROL = 100;

UINT SystemDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return UINT(dpi);
}

class DpiTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RecordProperty("dpi", int(SystemDpi()));
    }
};

// ---- Buttons ------------------------------------------------------------------
// Check-box, radio-button and group-box labels stand where the plain
// control's stand, at every DPI: the indent follows the glyph and the edge
// metric of the DPI.
TEST_F(DpiTest, ButtonLabelsStandWhereThePlainLabelsStand)
{
    struct LabelCase {
        const char *name;
        DWORD style;
        bool fromRight;   // the label's right end is compared
    } cases[] = {
        { "check box", BS_AUTOCHECKBOX, false },
        { "radio button", BS_AUTORADIOBUTTON, false },
        { "check box, text left of the glyph", BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_RIGHT, true },
        { "3-state check box", BS_AUTO3STATE, false },
        { "group box", BS_GROUPBOX, false },
    };
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Button", L"Caption", c.style, 0, 10, 10, 90, 24, ID_CONTROL };
        RECT ink[2];
        CaptionCoreWithAndWithoutLibrary(spec, [&](HWND control, const Pixels &pixels) {
            // The glyph's edge, premultiplied on glass, is left out; frames
            // are lighter than the text's core.
            int glyph = (c.style & BS_TYPEMASK) == BS_GROUPBOX ? 0 : ThemePartTrueWidth(control, L"Button", BP_CHECKBOX, 0) + 1;
            RECT area = { c.fromRight ? 0 : glyph, 0, pixels.width - (c.fromRight ? glyph : 0), pixels.height };
            return area;
        }, ink);
        if (HasFatalFailure())
            return;
        // The label stands two pixels further from the glyph than the plain
        // one, as at 96 DPI, and the ink of the anti-aliased text on glass
        // may begin a pixel later; the indent of another DPI's rule is off
        // by more at 144 and 192 DPI.
        if (c.fromRight)
            EXPECT_NEAR(ink[0].right, ink[1].right, 3);
        else
            EXPECT_NEAR(ink[0].left, ink[1].left, 3);
    }
}

// ---- Glowing text ------------------------------------------------------------------
// The glow around every caption drawn on glass is the theme's (or the
// preset) at the DPI: as much wider as the text is larger.
TEST_F(DpiTest, GlowGrowsWithTheDpi)
{
    const int expected = MulDiv(ExpectedGlowSize(), int(SystemDpi()), 96);
    struct GlowCase {
        const wchar_t *className;
        const wchar_t *text;
        DWORD style;
    } cases[] = {
        { L"Button", L"push", BS_PUSHBUTTON },
        { L"Button", L"check", BS_AUTOCHECKBOX },
        { L"Button", L"group", BS_GROUPBOX },
        { L"Static", L"static", SS_LEFT },
        { L"Static", L"disabled static", SS_LEFT | WS_DISABLED },
    };
    std::vector<ControlSpec> controls;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        controls.push_back({ cases[i].className, cases[i].text, cases[i].style, 0, 5, short(5 + 20 * i), 90, 16,
                             WORD(ID_CONTROL + i) });
    HWND dialog = GlassDialog(controls, glasstest::DialogSpec());
    ASSERT_NE(nullptr, dialog);
    glasstest::RecordThemeText(TRUE);
    Repaint(dialog);
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);
    for (const GlowCase &c : cases) {
        const glasstest::ThemeTextCall *call = FindText(calls, c.text);
        ASSERT_NE(nullptr, call) << "no theme text for " << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(expected, call->glowSize) << testing::PrintToString(std::wstring(c.text));
    }
}

}  // namespace
