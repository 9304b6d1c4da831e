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

// A focused button's dotted rectangle stands as the plain one's at every
// DPI: a push button's at the plain inset in its face; a check box's or
// radio button's on the label's lines, fitted to the label, where the plain
// one reaches a pixel past it on each side. Those labels stand two or three
// pixels further from the glyph than the plain ones
// (ButtonLabelsStandWhereThePlainLabelsStand), and their focus rectangles
// with them.
TEST_F(DpiTest, ButtonFocusRectanglesWhereThePlainOnesAre)
{
    struct FocusCase {
        const char *name;
        ControlSpec spec;
        int shift;     // how far right of the plain one the rectangle stands
        int slack;     // and how much further it may stand
        int narrower;  // how much narrower than the plain one it is
    } cases[] = {
        { "push button", { L"Button", L"Push", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 10, 60, 20, ID_CONTROL }, 0, 0, 0 },
        { "check box", { L"Button", L"Caption", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 90, 14, ID_CONTROL },
          3, 1, 2 },
        { "radio button", { L"Button", L"Caption", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 10, 10, 90, 14, ID_CONTROL },
          3, 1, 2 },
        { "check box, text left of the glyph", { L"Button", L"Caption",
          BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_RIGHT | WS_TABSTOP, 0, 10, 10, 90, 14, ID_CONTROL }, -2, 1, 2 },
        { "3-state check box, two lines", { L"Button", L"Caption on two lines", BS_AUTO3STATE | BS_MULTILINE |
          WS_TABSTOP, 0, 10, 10, 60, 20, ID_CONTROL }, 3, 1, 2 },
    };
    for (const FocusCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool push = (c.spec.style & BS_TYPEMASK) == BS_PUSHBUTTON;
        RECT focus[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(c.spec, glass != 0);
            ASSERT_NE(nullptr, control);
            Pixels unfocused = PaintedUnfocused(GetParent(control), control);
            Pixels focused = PaintedWithFocus(control);
            ASSERT_FALSE(focused.Empty());
            ASSERT_EQ(unfocused.width, focused.width);
            // A push button: the pixels the focus made dark inside the part's
            // border (which the plain control draws darker while it has the
            // focus). A check box: what the focus changed beside the glyph.
            const int border = 2;
            int glyph = push ? 0 : ThemePartTrueWidth(control, L"Button", BP_CHECKBOX, 0) + 1;
            bool leftText = (c.spec.style & BS_LEFTTEXT) != 0;
            RECT area = { push ? border : leftText ? 0 : glyph, push ? border : 0,
                          focused.width - (push ? border : leftText ? glyph : 0), focused.height - (push ? border : 0) };
            focus[glass] = PixelBounds(focused, [&](int x, int y) {
                POINT at = { x, y };
                UINT32 now = focused.At(x, y), before = unfocused.At(x, y);
                if (!PtInRect(&area, at))
                    return false;
                return push ? BYTE(now >> 16) < 0x80 && BYTE(before >> 16) >= 0x80 : now != before;
            });
            Close(GetParent(control));
        }
        ASSERT_GT(focus[0].right, 0) << "no focus rectangle on the plain control";
        int shift = focus[1].left - focus[0].left;
        EXPECT_GE(shift, c.shift);
        EXPECT_LE(shift, c.shift + c.slack);
        EXPECT_EQ(focus[0].top, focus[1].top);
        EXPECT_EQ(focus[0].right - focus[0].left - c.narrower, focus[1].right - focus[1].left);
        EXPECT_EQ(focus[0].bottom, focus[1].bottom);
    }
}

// ---- Statics -------------------------------------------------------------------
// The edges and frames a static draws itself are the plain control's, pixel
// for pixel, at every DPI: lines of one pixel, as the platform draws them at
// every DPI, opaque on glass where the plain control inks, clear glass
// elsewhere. (An etched line is the control's own static edge, made opaque.)
TEST_F(DpiTest, StaticEdgesAndFramesAreThePlainOnes)
{
    struct EdgeCase {
        const char *name;
        DWORD style;
        short cx, cy;
    } cases[] = {
        { "etched frame", SS_ETCHEDFRAME, 60, 20 },
        { "black frame", SS_BLACKFRAME, 60, 20 },
        { "grey frame", SS_GRAYFRAME, 60, 20 },
    };
    const UINT32 face = ColorRefToArgb(GetSysColor(COLOR_BTNFACE));
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Static", L"", c.style, 0, 10, 10, c.cx, c.cy, ID_CONTROL };
        Pixels pixels[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(spec, glass != 0);
            ASSERT_NE(nullptr, control);
            pixels[glass] = Painted(control);
            ASSERT_FALSE(pixels[glass].Empty());
            Close(GetParent(control));
        }
        ASSERT_EQ(pixels[0].width, pixels[1].width);
        size_t inked = 0, differing = 0;
        for (int y = 0; y < pixels[0].height; y++) {
            for (int x = 0; x < pixels[0].width; x++) {
                UINT32 plain = pixels[0].At(x, y) | 0xFF000000u, shown = pixels[1].At(x, y);
                bool ink = plain != face;
                inked += ink;
                differing += ink ? shown != plain : shown != 0;
            }
        }
        EXPECT_GT(inked, 0u) << "the plain control draws nothing";
        EXPECT_EQ(0u, differing) << "of " << pixels[0].width * pixels[0].height << " pixels";
    }
}

// ---- Frames -------------------------------------------------------------------
// A client edge on glass is one opaque ring in the theme's border colour, as
// deep as the platform's border at the DPI, inside which the control's own
// edge shows.
TEST_F(DpiTest, ClientEdgeRingAsDeepAsThePlatformsBorder)
{
    typedef int(WINAPI * MetricForDpi)(int, UINT);
    MetricForDpi metricForDpi = reinterpret_cast<MetricForDpi>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    ASSERT_NE(nullptr, metricForDpi);
    const int ring = metricForDpi(SM_CXBORDER, SystemDpi());
    ASSERT_GT(ring, 0);
    struct FrameCase {
        const wchar_t *className;
        DWORD style;
    } cases[] = {
        { WC_IPADDRESSW, 0 },
        { L"Edit", ES_AUTOHSCROLL },
        { L"ListBox", LBS_NOTIFY },
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.className)));
        HWND dialog = GlassDialog({ { c.className, NULL, c.style, WS_EX_CLIENTEDGE, 10, 10, 100, 30, ID_CONTROL } });
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, ID_CONTROL);
        Repaint(dialog);
        Pixels shown = glasstest::CaptureControl(control);
        ASSERT_FALSE(shown.Empty());
        const UINT32 border = shown.At(0, 0);
        EXPECT_EQ(0xFFu, border >> 24);
        size_t others = 0;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                bool inRing = x < ring || y < ring || x >= shown.width - ring || y >= shown.height - ring;
                others += inRing && shown.At(x, y) != border;
            }
        }
        EXPECT_EQ(0u, others) << "the ring is not one colour";
        // Just inside the ring, halfway down the left side: the control's
        // own edge, not the ring.
        EXPECT_NE(border, shown.At(ring, shown.height / 2));
        Close(dialog);
    }
}

// ---- A move to a monitor of another DPI -------------------------------------------
// The messages the system sends when a per-monitor aware dialog moves to a
// monitor of dpi: WM_DPICHANGED_BEFOREPARENT to every child, WM_DPICHANGED
// to the dialog (the suggested rectangle its own, so that nothing moves), then
// WM_DPICHANGED_AFTERPARENT to every child.
void MoveToDpi(HWND dialog, UINT dpi)
{
    std::vector<HWND> children;
    EnumChildWindows(dialog, [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        SendMessageW(child, WM_DPICHANGED_BEFOREPARENT, 0, 0);
    RECT suggested;
    GetWindowRect(dialog, &suggested);
    SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (HWND child : children)
        SendMessageW(child, WM_DPICHANGED_AFTERPARENT, 0, 0);
}

// A glass dialog moved from the system DPI to another and back: at the other
// DPI the library draws what a dialog made there gets from the platform (the
// theme's parts opened for that DPI, the glow and the label indent of that
// DPI); back home it is, pixel for pixel, a dialog made at the system DPI.
TEST_F(DpiTest, MovedDialogDrawsAtEachDpiAsOneMadeThere)
{
    const UINT home = SystemDpi();
    const UINT away = home == 96 ? 192 : 96;
    const std::vector<ControlSpec> controls = {
        { L"Button", L"check", BS_AUTOCHECKBOX, 0, 5, 5, 80, 12, ID_CONTROL },
        { L"Button", L"push", BS_PUSHBUTTON, 0, 5, 20, 50, 14, WORD(ID_CONTROL + 1) },
        { L"Button", L"group", BS_GROUPBOX, 0, 5, 40, 90, 30, WORD(ID_CONTROL + 2) },
        { L"Static", L"static", SS_LEFT, 0, 100, 5, 60, 10, WORD(ID_CONTROL + 3) },
        { L"Edit", L"edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 100, 20, 60, 14, WORD(ID_CONTROL + 4) },
        { TRACKBAR_CLASSW, L"", TBS_AUTOTICKS, 0, 100, 40, 80, 20, WORD(ID_CONTROL + 5) },
    };
    // Nothing focused, so that no focus rectangle tells them apart.
    HWND made = GlassDialog(controls);
    ASSERT_NE(nullptr, made);
    Pixels reference = PaintedUnfocused(made, made);
    Close(made);
    HWND moved = GlassDialog(controls);
    ASSERT_NE(nullptr, moved);
    glasstest::KeepFocusOutOfDialog(moved);

    MoveToDpi(moved, away);
    HWND check = GetDlgItem(moved, ID_CONTROL);
    glasstest::RecordThemeText(TRUE);
    Repaint(moved);
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);
    const int glow = MulDiv(ExpectedGlowSize(), int(away), 96);
    for (const wchar_t *text : { L"check", L"push", L"group", L"static" }) {
        const glasstest::ThemeTextCall *call = FindText(calls, text);
        ASSERT_NE(nullptr, call) << testing::PrintToString(std::wstring(text));
        EXPECT_EQ(glow, call->glowSize) << testing::PrintToString(std::wstring(text));
    }
    // The check box's glyph is the theme's at that DPI, and its label stands
    // past it as at that DPI.
    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    HTHEME button = theme.OpenThemeDataForDpi(check, L"Button", away);
    ASSERT_NE(nullptr, button);
    SIZE glyph = {};
    theme.GetThemePartSize(button, NULL, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, NULL, TS_TRUE, &glyph);
    theme.CloseThemeData(button);
    EXPECT_EQ(LONG(MulDiv(13, int(away), 96)), glyph.cx) << "the platform's check box at that DPI";
    const glasstest::ThemeTextCall *label = FindText(calls, L"check");
    RECT client;
    GetClientRect(check, &client);
    EXPECT_EQ(client.left + glyph.cx + glyph.cx / 4 + 3, label->rect.left);

    MoveToDpi(moved, home);
    Pixels back = PaintedUnfocused(moved, moved);
    ASSERT_EQ(reference.width, back.width);
    ASSERT_EQ(reference.height, back.height);
    size_t differing = 0;
    for (size_t i = 0; i < back.data.size(); i++)
        differing += back.data[i] != reference.data[i];
    EXPECT_EQ(0u, differing) << "pixels differ from a dialog made at " << home << " DPI";
}

// ---- Trackbar ------------------------------------------------------------------
// The channel and the ticks the renderer draws are the plain control's,
// pixel for pixel, at every DPI: the theme's track part over the channel
// rectangle the control reports at that DPI, and the ticks where the plain
// control puts them beside the thumb's band, those below (right of) the
// thumb a pixel nearer to it (3 pixels past the band and a tick's length,
// where the plain control leaves 4).
TEST_F(DpiTest, TrackbarChannelAndTicksAreThePlainOnes)
{
    enum Part { CHANNEL, TICKS };
    struct TrackbarCase {
        const char *name;
        DWORD style;
        short cx, cy;
        Part part;
    } cases[] = {
        { "horizontal: the channel", TBS_AUTOTICKS, 100, 20, CHANNEL },
        { "horizontal with a selection range: the channel", TBS_AUTOTICKS | TBS_ENABLESELRANGE, 100, 24, CHANNEL },
        { "vertical: the channel", TBS_VERT | TBS_AUTOTICKS, 20, 80, CHANNEL },
        { "vertical, ticks on both sides: the channel", TBS_VERT | TBS_BOTH | TBS_AUTOTICKS, 30, 80, CHANNEL },
        { "horizontal: the ticks below", TBS_AUTOTICKS, 100, 24, TICKS },
        { "horizontal: the ticks above", TBS_AUTOTICKS | TBS_TOP, 100, 24, TICKS },
        { "horizontal: the ticks on both sides", TBS_AUTOTICKS | TBS_BOTH, 100, 30, TICKS },
        { "horizontal: the end ticks alone", 0, 100, 24, TICKS },
        { "vertical: the ticks on the right", TBS_VERT | TBS_AUTOTICKS, 24, 80, TICKS },
        { "vertical: the ticks on the left", TBS_VERT | TBS_AUTOTICKS | TBS_LEFT, 24, 80, TICKS },
        { "vertical: the ticks on both sides", TBS_VERT | TBS_AUTOTICKS | TBS_BOTH, 30, 80, TICKS },
    };
    // A tick's pixel: grey, darker than the face, opaque on glass (the
    // plain control's grey is the theme's, the renderer's the system's).
    auto isTick = [](UINT32 pixel, bool onGlass) {
        BYTE r = BYTE(pixel >> 16), g = BYTE(pixel >> 8), b = BYTE(pixel);
        return r == g && g == b && r < 0xD8 && (!onGlass || (pixel >> 24) == 0xFF);
    };
    const int farTicksNearer = 1;
    for (const TrackbarCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { TRACKBAR_CLASSW, L"", c.style, 0, 10, 10, c.cx, c.cy, ID_CONTROL };
        Pixels pixels[2];
        RECT channel[2], thumb[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(spec, glass != 0);
            ASSERT_NE(nullptr, control);
            SendMessageW(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
            SendMessageW(control, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel[glass]));
            SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb[glass]));
            pixels[glass] = Painted(control);
            ASSERT_FALSE(pixels[glass].Empty());
            Close(GetParent(control));
        }
        ASSERT_TRUE(EqualRect(&channel[0], &channel[1]));
        // Wine reports a vertical channel along y, Windows along x.
        RECT groove = channel[0];
        if ((c.style & TBS_VERT) && groove.right - groove.left > groove.bottom - groove.top)
            SetRect(&groove, groove.top, groove.left, groove.bottom, groove.right);
        size_t compared = 0, differing = 0;
        for (int y = 0; y < pixels[0].height; y++) {
            for (int x = 0; x < pixels[0].width; x++) {
                POINT at = { x, y };
                if (PtInRect(&thumb[0], at) || PtInRect(&groove, at) != (c.part == CHANNEL))
                    continue;
                UINT32 plain = pixels[0].At(x, y) | 0xFF000000u, shown = pixels[1].At(x, y);
                if (c.part == TICKS) {
                    // Below (right of) the thumb: the plain tick a pixel further out.
                    bool vertical = (c.style & TBS_VERT) != 0;
                    bool beyond = vertical ? 2 * x > thumb[0].left + thumb[0].right
                                        : 2 * y > thumb[0].top + thumb[0].bottom;
                    int px = x + (beyond && vertical ? farTicksNearer : 0);
                    int py = y + (beyond && !vertical ? farTicksNearer : 0);
                    plain = px < pixels[0].width && py < pixels[0].height ? pixels[0].At(px, py) | 0xFF000000u
                                                                           : 0xFFFFFFFFu;
                }
                if (c.part == CHANNEL) {
                    compared++;
                    differing += shown != plain;
                } else if (isTick(plain, false) || isTick(shown, true)) {
                    compared++;
                    differing += isTick(plain, false) != isTick(shown, true);
                }
            }
        }
        EXPECT_GT(compared, 0u);
        EXPECT_EQ(0u, differing) << "of " << compared << " pixels";
    }
}

}  // namespace

namespace {

// ---- Tabs and toolbars ------------------------------------------------------------
HIMAGELIST SolidImages(int size, UINT32 color)
{
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, 1, 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    for (int i = 0; i < size * size; i++)
        static_cast<UINT32 *>(bits)[i] = color;
    ImageList_Add(images, bitmap, NULL);
    DeleteObject(bitmap);
    return images;
}

const UINT32 kImageColor = 0xFFD02020;

void FillTabs(HWND tab)
{
    const wchar_t *labels[] = { L"General", L"Details" };
    for (int i = 0; i < 2; i++) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(labels[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

// One button with a 16-pixel image and a label.
void FillToolbar(HWND toolbar)
{
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(SolidImages(16, kImageColor)));
    TBBUTTON button = {};
    button.idCommand = 200;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    button.iString = reinterpret_cast<INT_PTR>(L"Open");
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
}

// That button, then a split button (its arrow a part of its own) and a
// whole drop-down button, each with the same image and a short label, which
// keeps clear of the arrow.
void FillDropDownToolbar(HWND toolbar)
{
    FillToolbar(toolbar);
    SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTON buttons[2] = {};
    for (int i = 0; i < 2; i++) {
        buttons[i].idCommand = 201 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].iString = reinterpret_cast<INT_PTR>(L"Go");
    }
    buttons[0].fsStyle = BTNS_DROPDOWN;
    buttons[1].fsStyle = BTNS_WHOLEDROPDOWN;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
}

// That button, a separator and a button like it.
void FillSeparatedToolbar(HWND toolbar)
{
    FillToolbar(toolbar);
    TBBUTTON buttons[2] = {};
    buttons[0].fsStyle = BTNS_SEP;
    buttons[1].idCommand = 201;
    buttons[1].fsState = TBSTATE_ENABLED;
    buttons[1].iString = reinterpret_cast<INT_PTR>(L"Open");
    SendMessageW(toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
}

bool IsImagePixel(UINT32 pixel)
{
    return BYTE(pixel >> 16) > 0xA0 && BYTE(pixel >> 8) < 0x60;
}

// A pixel of a separator's line: grey, darker than the face, opaque on
// glass.
bool IsSeparatorPixel(UINT32 pixel, bool onGlass)
{
    BYTE r = BYTE(pixel >> 16), g = BYTE(pixel >> 8), b = BYTE(pixel);
    return r == g && g == b && r < 0xD8 && (!onGlass || (pixel >> 24) == 0xFF);
}

// A pixel of a drop-down arrow's core: covered at least half, dark on the
// plain control, opaque and dark on glass.
bool IsArrowPixel(UINT32 pixel, bool onGlass)
{
    bool dark = BYTE(pixel >> 16) < 0x80 && BYTE(pixel >> 8) < 0x80 && BYTE(pixel) < 0x80;
    return dark && (!onGlass || (pixel >> 24) == 0xFF);
}

// The tab's focus rectangle and the toolbar's images, labels, drop-down
// arrows and separators stand where the plain control's stand, at every DPI: the renderers
// take the control's own layout (its padding, its item rectangles), the
// theme's parts at the DPI, and the constants the control keeps at every
// DPI.
TEST_F(DpiTest, TabAndToolbarPartsStandWhereThePlainOnesStand)
{
    const DWORD toolbarStyle = TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    const ControlSpec toolbar = { TOOLBARCLASSNAMEW, NULL, toolbarStyle, 0, 10, 10, 200, 40, ID_CONTROL };
    const ControlSpec listToolbar = { TOOLBARCLASSNAMEW, NULL, toolbarStyle | TBSTYLE_LIST, 0, 10, 10, 200, 40,
                                      ID_CONTROL };
    enum Part { FOCUS, IMAGE, LABEL, ARROW, SEPARATOR };
    struct PartCase {
        const char *name;
        ControlSpec spec;
        void (*fill)(HWND);
        Part part;    // what the focus changes, the red image, the label's core, the arrow's core, the line
        int button;   // the toolbar button it belongs to
    } cases[] = {
        { "tab: the focus rectangle", { WC_TABCONTROLW, NULL, WS_TABSTOP, 0, 10, 10, 150, 80, ID_CONTROL }, FillTabs,
          FOCUS, 0 },
        { "toolbar: the image", toolbar, FillToolbar, IMAGE, 0 },
        { "toolbar: the label", toolbar, FillToolbar, LABEL, 0 },
        { "list toolbar: the image", listToolbar, FillToolbar, IMAGE, 0 },
        { "list toolbar: the label", listToolbar, FillToolbar, LABEL, 0 },
        { "toolbar: a split button's arrow", toolbar, FillDropDownToolbar, ARROW, 1 },
        { "list toolbar: a split button's arrow", listToolbar, FillDropDownToolbar, ARROW, 1 },
        { "toolbar: a whole drop-down button's image", toolbar, FillDropDownToolbar, IMAGE, 2 },
        { "toolbar: a whole drop-down button's label", toolbar, FillDropDownToolbar, LABEL, 2 },
        { "toolbar: a whole drop-down button's arrow", toolbar, FillDropDownToolbar, ARROW, 2 },
        { "list toolbar: a whole drop-down button's arrow", listToolbar, FillDropDownToolbar, ARROW, 2 },
        { "toolbar: a separator", toolbar, FillSeparatedToolbar, SEPARATOR, 1 },
        { "list toolbar: a separator", listToolbar, FillSeparatedToolbar, SEPARATOR, 1 },
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.name);
        RECT part[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND dialog = Dialog({ c.spec });
            ASSERT_NE(nullptr, dialog);
            HWND control = GetDlgItem(dialog, ID_CONTROL);
            c.fill(control);
            if (glass) {
                ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0));
            }
            SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
            Pixels unfocused = PaintedUnfocused(dialog, control);
            ASSERT_FALSE(unfocused.Empty());
            RECT button = {};
            if (c.part != FOCUS) {
                ASSERT_TRUE(SendMessageW(control, TB_GETITEMRECT, c.button, reinterpret_cast<LPARAM>(&button)));
            }
            // An arrow lies in the button's last 11 pixels, and a chevron of
            // the theme may reach a few pixels past them (into the next
            // button); the label between.
            RECT arrow = { button.right - 11, button.top, button.right + 3, button.bottom };
            RECT label = { button.left + 3, button.top, arrow.left, button.bottom };
            switch (c.part) {
            case FOCUS: {
                Pixels focused = PaintedWithFocus(control);
                ASSERT_EQ(unfocused.width, focused.width);
                part[glass] = PixelBounds(focused, [&](int x, int y) { return focused.At(x, y) != unfocused.At(x, y); });
                break;
            }
            case IMAGE:
                part[glass] = PixelBounds(unfocused, [&](int x, int y) {
                    POINT at = { x, y };
                    return PtInRect(&button, at) && IsImagePixel(unfocused.At(x, y));
                });
                break;
            case LABEL:
                part[glass] = TextCoreBounds(unfocused, label, glass != 0);
                break;
            case ARROW:
                part[glass] = PixelBounds(unfocused, [&](int x, int y) {
                    POINT at = { x, y };
                    return PtInRect(&arrow, at) && IsArrowPixel(unfocused.At(x, y), glass != 0);
                });
                break;
            case SEPARATOR:
                part[glass] = PixelBounds(unfocused, [&](int x, int y) {
                    POINT at = { x, y };
                    return PtInRect(&button, at) && IsSeparatorPixel(unfocused.At(x, y), glass != 0);
                });
                break;
            }
            Close(dialog);
        }
        ASSERT_GT(part[0].right, 0) << "nothing found on the plain control";
        EXPECT_EQ(part[0].left, part[1].left);
        EXPECT_EQ(part[0].top, part[1].top);
        EXPECT_EQ(part[0].right, part[1].right);
        EXPECT_EQ(part[0].bottom, part[1].bottom);
    }
}

}  // namespace
