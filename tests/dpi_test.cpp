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
        if (c.fromRight)
            EXPECT_NEAR(ink[0].right, ink[1].right, 2);
        else
            EXPECT_NEAR(ink[0].left, ink[1].left, 2);
    }
}

}  // namespace
