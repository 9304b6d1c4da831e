// Right-to-left dialogs (WS_EX_LAYOUTRTL) on glass: every renderer mirrors
// as the plain control does. A dialog with every class, mirrored, is
// painted plain and on glass, and each control's ink is compared.
#include "demo_templates.h"
#include "every_class.h"
#include "renderer_fixture.h"

#include <stdio.h>
#include <stdlib.h>

#include "readback.h"

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

// The classes taken over only when asked for, and the mirrored forms of
// buttons and statics, beside the every-class dialog's rows.
const WORD kTab = 450, kLink = 451, kRightStatic = 452, kLeftTextCheck = 453, kScrolledList = 454,
           kScrolledEdit = 455;

std::vector<ControlSpec> MirrorSpecs()
{
    std::vector<ControlSpec> specs = everyclass::Specs();
    specs.push_back({ WC_TABCONTROLW, NULL, WS_TABSTOP, 0, 200, 50, 46, 30, kTab });
    specs.push_back({ WC_LINK, L"See <a>the link</a>", WS_TABSTOP, 0, 4, 120, 60, 10, kLink });
    specs.push_back({ L"Static", L"Right", SS_RIGHT, 0, 200, 84, 46, 10, kRightStatic });
    specs.push_back({ L"Button", L"Left", BS_AUTOCHECKBOX | BS_LEFTTEXT, 0, 200, 96, 46, 10, kLeftTextCheck });
    // Scroll bars, which stand on the left of a mirrored control.
    specs.push_back({ L"ListBox", NULL, WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 200, 108, 46, 30,
                      kScrolledList });
    specs.push_back({ L"Edit", L"One\r\nTwo\r\nThree\r\nFour", WS_BORDER | WS_VSCROLL | ES_MULTILINE, 0, 136,
                      132, 60, 8, kScrolledEdit });
    return specs;
}

void FillMirrorContent(HWND dialog)
{
    everyclass::FillContent(dialog);
    HWND tab = GetDlgItem(dialog, kTab);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(L"One");
    SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    HWND list = GetDlgItem(dialog, kScrolledList);
    for (const wchar_t *text : { L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8" })
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Where a control's ink lies: the pixels with a channel below half, text,
// glyphs, frame lines and fills alike; on glass the premultiplied pixels
// laid over white, so that clear glass is no ink and what was drawn
// without alpha (alpha 0, as GDI leaves it) none either.
RECT InkOf(const Pixels &pixels, bool onGlass)
{
    return PixelBounds(pixels, [&](int x, int y) {
        UINT32 p = pixels.At(x, y);
        int over = onGlass ? 255 - int(p >> 24) : 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            if (int((p >> shift) & 0xFF) + over < 0x80)
                return true;
        }
        return false;
    });
}

struct Placement {
    RECT ink[2][2];  // [mirrored][glass]
};

// Read back through the mirrored dialog's own DC, a mirrored control comes
// out in its logical order: a renderer that mirrors as the plain control
// does keeps, mirrored, the offsets from the plain ink it has left to
// right. One placed for left to right is off by about the control's width.
void ExpectMirroredAsPlain(const Placement &placement)
{
    const RECT(&ink)[2][2] = placement.ink;
    const int slack = 2;
    bool plainInk = ink[1][0].right > 0, glassInk = ink[1][1].right > 0;
    EXPECT_EQ(plainInk, glassInk) << "ink on one side only";
    if (!plainInk || !glassInk || ink[0][0].right <= 0 || ink[0][1].right <= 0)
        return;
    EXPECT_LE(abs(ink[1][1].left - ink[1][0].left), abs(ink[0][1].left - ink[0][0].left) + slack)
        << "left to right: plain " << ink[0][0].left << ", glass " << ink[0][1].left << "; mirrored: plain "
        << ink[1][0].left << ", glass " << ink[1][1].left;
    EXPECT_LE(abs(ink[1][1].right - ink[1][0].right), abs(ink[0][1].right - ink[0][0].right) + slack)
        << "left to right: plain " << ink[0][0].right << ", glass " << ink[0][1].right << "; mirrored: plain "
        << ink[1][0].right << ", glass " << ink[1][1].right;
}

class MirrorTest : public RendererTest {
protected:
    // Every control's ink, plain and on glass, left to right and mirrored.
    std::vector<Placement> Measure(const std::vector<ControlSpec> &specs,
                                   glasstest::DialogSpec spec = everyclass::DialogSize(),
                                   void (*fill)(HWND) = FillMirrorContent)
    {
        std::vector<Placement> placements(specs.size());
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            for (int glass = 0; glass < 2; glass++) {
                spec.exStyle = mirrored ? WS_EX_LAYOUTRTL : 0;
                HWND dialog = Dialog(specs, spec);
                if (!dialog) {
                    ADD_FAILURE() << "no dialog";
                    return placements;
                }
                fill(dialog);
                if (glass && !SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0))
                    ADD_FAILURE() << "SubclassDialogForGlass failed, error " << GetLastError();
                PlaceInOwnSlot(dialog);
                PaintedUnfocused(dialog, dialog);
                for (size_t i = 0; i < specs.size(); i++)
                    placements[i].ink[mirrored][glass] =
                        InkOf(glasstest::CaptureControl(GetDlgItem(dialog, specs[i].id)), glass != 0);
                Close(dialog);
            }
        }
        return placements;
    }
};

TEST_F(MirrorTest, GlassInkStandsWherePlainInkStandsInEveryClass)
{
    const std::vector<ControlSpec> specs = MirrorSpecs();
    std::vector<Placement> placements = Measure(specs);
    for (size_t i = 0; i < specs.size(); i++) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(specs[i].className)) << " id "
                                        << specs[i].id);
        ExpectMirroredAsPlain(placements[i]);
    }
}

// The demo's main dialog, mirrored: each of its controls where the plain
// one stands. Its icon static is left out (the demo's icon is not in this
// program); controls without an id of their own get one.
TEST_F(MirrorTest, MainDialogControlsStandWherePlainOnesStand)
{
    const demotest::TemplateDialog &main = demotest::MainDialogTemplate();
    std::vector<ControlSpec> specs;
    WORD spareId = 2000;
    for (const demotest::TemplateControl &c : main.controls) {
        if (c.text && c.text[0] == L'#')
            continue;
        WORD id = c.id > 0 ? WORD(c.id) : spareId++;
        specs.push_back({ c.className, c.text, c.style, c.exStyle, c.x, c.y, c.cx, c.cy, id });
    }
    glasstest::DialogSpec spec;
    spec.cx = main.cx;
    spec.cy = main.cy;
    spec.caption = main.caption;
    spec.font = main.font;
    spec.pointSize = main.pointSize;
    std::vector<Placement> placements = Measure(specs, spec, [](HWND) {});
    for (size_t i = 0; i < specs.size(); i++) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(specs[i].className)) << " id "
                                        << specs[i].id);
        // What differs left to right already is not mirroring's: the
        // disabled check box's label, darker on glass than plain's grey.
        const RECT(&ink)[2][2] = placements[i].ink;
        if ((ink[0][0].right > 0) != (ink[0][1].right > 0)) {
            EXPECT_EQ(1014, specs[i].id) << "ink on one side only, left to right";
            continue;
        }
        ExpectMirroredAsPlain(placements[i]);
    }
}

// Focus rectangles: around the caption, on the side where the caption is.
TEST_F(MirrorTest, FocusRectanglesStandWherePlainOnesStand)
{
    struct Case {
        const char *name;
        ControlSpec spec;
    };
    const WORD id = 100;
    const Case cases[] = {
        { "push button", { L"Button", L"Push", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 10, 60, 14, id } },
        { "check box", { L"Button", L"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 90, 10, id } },
        { "radio button", { L"Button", L"Radio", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 10, 10, 90, 10, id } },
        { "check box, text first", { L"Button", L"Left", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP, 0, 10, 10, 90,
                                     10, id } },
        { "link", { WC_LINK, L"See <a>the link</a>", WS_TABSTOP, 0, 10, 10, 90, 10, id } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Placement placement;
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            for (int glass = 0; glass < 2; glass++) {
                glasstest::DialogSpec spec;
                spec.exStyle = mirrored ? WS_EX_LAYOUTRTL : 0;
                HWND dialog = Dialog({ c.spec }, spec);
                ASSERT_TRUE(dialog);
                if (glass) {
                    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0));
                }
                PlaceInOwnSlot(dialog);
                Pixels pixels = PaintedWithFocus(GetDlgItem(dialog, id));
                ASSERT_FALSE(pixels.Empty());
                placement.ink[mirrored][glass] = InkOf(pixels, glass != 0);
                Close(dialog);
            }
        }
        ExpectMirroredAsPlain(placement);
    }
}

// Frames and scroll bars, made opaque after the control's own painting,
// on the side where the mirrored control has them: every pixel of the
// window outside its client area (as the screen has them) is opaque.
TEST_F(MirrorTest, FramesAndScrollBarsAreOpaqueWhereTheyStand)
{
    const WORD id = 100;
    const ControlSpec cases[] = {
        { L"ListBox", NULL, WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 10, 10, 60, 40, id },
        { L"Edit", L"One\r\nTwo\r\nThree\r\nFour", WS_BORDER | WS_VSCROLL | ES_MULTILINE, 0, 10, 10, 60, 24, id },
        { L"Edit", L"Wide", WS_BORDER | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL, 0, 10, 10, 60, 24, id },
        { L"ListBox", NULL, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, 10, 10, 60, 40, id },
        { L"SysTreeView32", NULL, WS_BORDER | WS_VSCROLL, 0, 10, 10, 60, 40, id },
    };
    for (int mirrored = 0; mirrored < 2; mirrored++) {
        for (const ControlSpec &c : cases) {
            SCOPED_TRACE(testing::Message() << (mirrored ? "mirrored " : "left to right ")
                                            << testing::PrintToString(std::wstring(c.className)) << " style 0x"
                                            << std::hex << c.style);
            glasstest::DialogSpec spec;
            spec.exStyle = mirrored ? WS_EX_LAYOUTRTL : 0;
            HWND dialog = GlassDialog({ c }, spec);
            ASSERT_TRUE(dialog);
            HWND control = GetDlgItem(dialog, id);
            ShowScrollBar(control, (c.style & WS_HSCROLL) ? SB_HORZ : SB_VERT, TRUE);
            PlaceInOwnSlot(dialog);
            PaintedUnfocused(dialog, dialog);
            WINDOWINFO info = {};
            info.cbSize = sizeof(info);
            ASSERT_TRUE(GetWindowInfo(control, &info));
            WINDOWINFO parent = {};
            parent.cbSize = sizeof(parent);
            ASSERT_TRUE(GetWindowInfo(dialog, &parent));
            RECT window = info.rcWindow, client = info.rcClient;
            ASSERT_FALSE(EqualRect(&window, &client));
            int width = window.right - window.left, height = window.bottom - window.top;
            std::vector<UINT32> pixels(size_t(width) * height);
            HDC dc = GetDC(dialog);
            SetLayout(dc, 0);
            ASSERT_TRUE(ReadBackPixels(dc, window.left - parent.rcClient.left, window.top - parent.rcClient.top, width,
                                       height, pixels.data()));
            ReleaseDC(dialog, dc);
            int clear = 0;
            for (int y = 0; y < height; y++) {
                for (int x = 0; x < width; x++) {
                    POINT at = { window.left + x, window.top + y };
                    if (!PtInRect(&client, at) && (pixels[size_t(y) * width + x] >> 24) != 255)
                        clear++;
                }
            }
            EXPECT_EQ(0, clear) << "frame pixels not opaque";
            Close(dialog);
        }
    }
}

}  // namespace
