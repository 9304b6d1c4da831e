// Every renderer on Windows 11's materials, light and dark: in light mode
// each control paints exactly what it paints on classic glass; in dark mode
// text drawn on the backdrop turns light and loses its glow, and the parts
// the theme has dark variants of turn dark, with light text on them (light
// again where the system refuses the variants); text reads at 4.5:1 or
// better over every material, wallpaper and glass colour of the testbed;
// focus cues show.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backdrop_looks.h"
#include "contrast.h"
#include "every_class.h"
#include "glass.h"
#include "glasstest.h"
#include "rendertest.h"

namespace {

using backdroplooks::kCheckId;
using backdroplooks::kPushId;
using backdroplooks::kRadioId;
using backdroplooks::kTabId;
using backdroplooks::kTextControls;
using backdroplooks::Look;
using backdroplooks::TextControl;

class BackdropDialogs : public rendertest::GlassDialogTest {
protected:
    void SetUp() override
    {
        rendertest::GlassDialogTest::SetUp();
        ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    }

    // Every class the library knows on one dialog, on glass, shown without
    // the activation so that no control holds the focus.
    HWND EveryClassDialog()
    {
        HWND dialog = Own(backdroplooks::CreateEveryClassDialog());
        if (!dialog)
            return NULL;
        rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        glasstest::PumpUntilIdle();
        EXPECT_TRUE(GetPropW(dialog, L"VitrelleSubclass")) << "not on glass";
        return dialog;
    }

    static void SetLook(HWND dialog, DWORD backdrop, DWORD mode)
    {
        DWORD shown = 0;
        ASSERT_TRUE(SetGlassBackdrop(dialog, backdrop, mode, &shown)) << GetLastError();
        ASSERT_EQ(backdrop, shown);
        everyclass::Repaint(dialog);
    }

    // What each control painted, captured with alpha, by id.
    static std::vector<glasstest::Pixels> CaptureControls(HWND dialog, const std::vector<WORD> &ids)
    {
        everyclass::Repaint(dialog);
        std::vector<glasstest::Pixels> pictures;
        for (WORD id : ids)
            pictures.push_back(glasstest::CaptureControl(GetDlgItem(dialog, id)));
        return pictures;
    }

    // Each control's pictures in the first look, the second and the first
    // again. Another program may take or give the activation meanwhile,
    // which changes a push button's look: a round whose two pictures in
    // the first look differ, or (secondAsFirst) whose picture in the second
    // look differs from both, is taken again, three rounds at most.
    struct LookRounds {
        std::vector<glasstest::Pixels> first, second, again;
    };
    static LookRounds CaptureLookRounds(HWND dialog, const std::vector<WORD> &ids, const Look &first,
                                        const Look &second, bool secondAsFirst)
    {
        LookRounds r;
        for (int round = 0; round < 3; ++round) {
            SetLook(dialog, first.backdrop, first.mode);
            r.first = CaptureControls(dialog, ids);
            SetLook(dialog, second.backdrop, second.mode);
            r.second = CaptureControls(dialog, ids);
            SetLook(dialog, first.backdrop, first.mode);
            r.again = CaptureControls(dialog, ids);
            bool same = true;
            for (size_t i = 0; i < ids.size(); ++i)
                same = same && r.again[i].data == r.first[i].data &&
                       (!secondAsFirst || r.second[i].data == r.first[i].data);
            if (same)
                break;
        }
        return r;
    }

    static std::vector<WORD> ControlIds(HWND dialog)
    {
        std::vector<WORD> ids;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            WORD id = static_cast<WORD>(GetDlgCtrlID(child));
            // The clip control plays by itself; its frames are the animation
            // tests' business.
            if (id != everyclass::kFirstId + everyclass::kAnimateRow)
                ids.push_back(id);
        }
        return ids;
    }

    static void ExpectLegibleText(HWND dialog, const char *where)
    {
        std::vector<glasstest::TextContrast> contrasts = backdroplooks::MeasureTexts(dialog);
        for (size_t i = 0; i < contrasts.size(); ++i) {
            const TextControl &t = kTextControls[i];
            const glasstest::TextContrast &c = contrasts[i];
            EXPECT_GT(c.textPixels, 0u) << where << ", " << t.name << ": no text found";
            EXPECT_GE(c.ratio, 4.5) << where << ", " << t.name << ": text " << c.textLuminance << " over "
                                    << c.backLuminance;
        }
    }
};

class BackdropRenderers : public BackdropDialogs, public testing::WithParamInterface<Look> {};
// The materials in dark mode alone.
class DarkBackdropRenderers : public BackdropRenderers {};

size_t CountAlphaAbove(const glasstest::Pixels &p, BYTE alpha)
{
    return rendertest::CountAlphaAbove(p, alpha);
}

// The parts drawn from a theme class that has a dark variant, and where each
// lies in its control: the push button's face with its caption, the first
// (selected) tab with its label, the glyphs of a check box and a radio
// button (13 pixels, at the left, centred on the height), drawn by the
// library; the parts the controls that paint themselves draw from their
// window theme: borders, the combo box's drop-down button, the header's
// item with its label.
enum PartPlace { WHOLE_CONTROL, FIRST_TAB, GLYPH, BORDER, DROP_BUTTON, FIRST_HEADER_ITEM };
struct DarkPart {
    const char *name;
    WORD id;
    PartPlace place;
    bool text;        // text lies on the part
    double lightAbove;  // the part's luminance in light mode, and in dark mode
    double darkBelow;
};

// A face counts as dark below 0.1 (the dark variants' faces lie near
// 0.02), as light above 0.5; a border (grey, 0.42 in light mode) as dark
// below 0.2.
const DarkPart kDarkParts[] = {
    {"push button", kPushId, WHOLE_CONTROL, true, 0.5, 0.1},
    {"tab", kTabId, FIRST_TAB, true, 0.5, 0.1},
    {"check box glyph", kCheckId, GLYPH, false, 0.5, 0.1},
    {"radio button glyph", kRadioId, GLYPH, false, 0.5, 0.1},
    {"edit border", everyclass::kFirstId + 2, BORDER, false, 0.3, 0.2},
    {"combo box drop-down button", everyclass::kFirstId + 3, DROP_BUTTON, false, 0.5, 0.1},
    {"list box border", everyclass::kFirstId + 5, BORDER, false, 0.3, 0.2},
    {"list view border", everyclass::kFirstId + 6, BORDER, false, 0.3, 0.2},
    {"header item", everyclass::kFirstId + 7, FIRST_HEADER_ITEM, true, 0.5, 0.1},
    {"tree view border", everyclass::kFirstId + 8, BORDER, false, 0.3, 0.2},
};

// A control with a part of kDarkParts, or holding one (an extended combo
// box holds a combo box).
bool HoldsDarkPart(WORD id)
{
    for (const DarkPart &part : kDarkParts)
        if (part.id == id)
            return true;
    return id == everyclass::kFirstId + 4;
}

// The part's area in its control's window coordinates (a border: the
// window's outermost ring; the median of the area is taken).
RECT PartArea(HWND control, const DarkPart &part)
{
    RECT r, window;
    GetClientRect(control, &r);
    GetWindowRect(control, &window);
    POINT origin = {0, 0};
    ClientToScreen(control, &origin);
    OffsetRect(&r, origin.x - window.left, origin.y - window.top);
    if (part.place == GLYPH) {
        int top = (r.bottom - 13) / 2;
        SetRect(&r, 0, top, 13, top + 13);
    } else if (part.place == FIRST_TAB) {
        SendMessageW(control, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    } else if (part.place == FIRST_HEADER_ITEM) {
        SendMessageW(control, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    } else if (part.place == BORDER) {
        SetRect(&r, 0, 0, window.right - window.left, 1);
    } else if (part.place == DROP_BUTTON) {
        r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
        InflateRect(&r, -2, -2);
    }
    return r;
}

// The median luminance of the opaque pixels of area, or -1 without any.
double PartLuminance(const glasstest::Pixels &p, const RECT &area)
{
    std::vector<double> values;
    for (int y = std::max(0, int(area.top)); y < std::min(p.height, int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(p.width, int(area.right)); ++x)
            if (p.Alpha(x, y) == 0xFF)
                values.push_back(glasstest::RelativeLuminance(p.At(x, y)));
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The pixels of area that are opaque in part (a light label's glow reaches
// into a glyph's translucent edge; the dark mode's label has none).
std::vector<UINT32> OpaquePixels(const glasstest::Pixels &p, const glasstest::Pixels &part, const RECT &area)
{
    std::vector<UINT32> out;
    for (int y = std::max(0, int(area.top)); y < std::min(p.height, int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(p.width, int(area.right)); ++x)
            if (part.Alpha(x, y) == 0xFF)
                out.push_back(p.At(x, y));
    return out;
}

}  // namespace

// Light mode draws every control as on classic glass; dark mode redraws the
// text on the backdrop, light and without its glow, and the parts with a
// dark variant; every other control part stays as it is.
TEST_P(BackdropRenderers, EachRendererDrawsAsOnGlassExceptDarkLook)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    std::vector<WORD> ids = ControlIds(dialog);
    // Glass, the material, glass again; in light mode the material's
    // pictures must match too.
    const Look glass = {"Glass", GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT};
    LookRounds r = CaptureLookRounds(dialog, ids, glass, look, look.mode == GLASS_MODE_LIGHT);
    const std::vector<glasstest::Pixels> &onGlass = r.first, &onMaterial = r.second, &again = r.again;
    // Back to classic glass, everything is as it was.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(again[i].data == onGlass[i].data) << "control " << ids[i];
    ASSERT_EQ(onGlass.size(), onMaterial.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        wchar_t className[64] = L"";
        GetClassNameW(GetDlgItem(dialog, ids[i]), className, 64);
        SCOPED_TRACE(testing::Message() << "control " << ids[i] << " ("
                                        << std::string(className, className + wcslen(className)) << ")");
        ASSERT_FALSE(onGlass[i].Empty());
        bool dark = look.mode == GLASS_MODE_DARK;
        bool darkText = dark && backdroplooks::IsBackdropText(ids[i]);
        if (!darkText && !(dark && HoldsDarkPart(ids[i]))) {
            EXPECT_TRUE(onGlass[i].data == onMaterial[i].data);
            continue;
        }
        EXPECT_FALSE(onGlass[i].data == onMaterial[i].data);
        // The glow is a wide halo of partly covered pixels; without it far
        // fewer pixels carry any alpha.
        if (darkText) {
            EXPECT_LT(2 * CountAlphaAbove(onMaterial[i], 0), CountAlphaAbove(onGlass[i], 0));
        }
    }
}

// Over each wallpaper the text on the backdrop reads at 4.5:1 or better
// against what lies around it.
TEST_P(BackdropRenderers, TextIsLegibleOverEveryWallpaper)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, look.backdrop, look.mode);
    const char *names[TESTBED_WALLPAPER_COUNT] = {"blue", "dark", "light", "busy"};
    for (int wallpaper = 0; wallpaper < TESTBED_WALLPAPER_COUNT; ++wallpaper) {
        ASSERT_TRUE(glasstest::SetWallpaper(wallpaper));
        ExpectLegibleText(dialog, names[wallpaper]);
    }
}

// The focus rectangle of a check box shows against the material: white
// dots on a dark one, black on a light one.
TEST_P(BackdropRenderers, FocusCueShows)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, look.backdrop, look.mode);
    HWND check = GetDlgItem(dialog, kCheckId);
    glasstest::Pixels unfocused = Painted(check);
    glasstest::Pixels focused = PaintedWithFocus(check);
    ASSERT_EQ(unfocused.data.size(), focused.data.size());
    size_t changed = 0;
    for (size_t i = 0; i < focused.data.size(); ++i) {
        if (focused.data[i] == unfocused.data[i] || (focused.data[i] >> 24) != 0xFF)
            continue;
        ++changed;
        double luminance = glasstest::RelativeLuminance(focused.data[i]);
        if (look.mode == GLASS_MODE_DARK)
            EXPECT_GT(luminance, 0.9);
        else
            EXPECT_LT(luminance, 0.05);
    }
    EXPECT_GT(changed, 10u) << "no focus rectangle was drawn";
}

// In dark mode each part with a dark variant is dark, and the text on it
// light at 4.5:1 or better against it; where the system refuses the
// variants, the parts are exactly the light mode's.
TEST_P(DarkBackdropRenderers, PartsTakeTheDarkVariants)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, look.backdrop, GLASS_MODE_LIGHT);
    std::vector<glasstest::Pixels> light;
    for (const DarkPart &part : kDarkParts)
        light.push_back(Painted(GetDlgItem(dialog, part.id)));

    SetLook(dialog, look.backdrop, GLASS_MODE_DARK);
    glasstest::Pixels captured;
    glasstest::Pixels composed = glasstest::ComposeGlass(dialog, &captured);
    ASSERT_FALSE(composed.Empty());
    for (size_t i = 0; i < sizeof(kDarkParts) / sizeof(kDarkParts[0]); ++i) {
        const DarkPart &part = kDarkParts[i];
        SCOPED_TRACE(part.name);
        HWND control = GetDlgItem(dialog, part.id);
        RECT area = PartArea(control, part);
        glasstest::Pixels painted = Painted(control);
        EXPECT_GT(PartLuminance(light[i], area), part.lightAbove) << "the light part";
        double luminance = PartLuminance(painted, area);
        EXPECT_GE(luminance, 0.0);
        EXPECT_LT(luminance, part.darkBelow);
        if (!part.text)
            continue;
        RECT onDialog = area;
        MapWindowPoints(control, dialog, reinterpret_cast<POINT *>(&onDialog), 2);
        glasstest::TextContrast c = glasstest::MeasureTextContrast(composed, captured, onDialog);
        EXPECT_GT(c.textPixels, 0u) << "no text found";
        EXPECT_GT(c.textLuminance, c.backLuminance) << "the text is not light";
        EXPECT_GE(c.ratio, 4.5) << "text " << c.textLuminance << " over " << c.backLuminance;
    }

    glasstest::RefuseDarkThemes(TRUE);
    std::vector<WORD> ids;
    for (const DarkPart &part : kDarkParts)
        ids.push_back(part.id);
    const Look lightLook = {"Light", look.backdrop, GLASS_MODE_LIGHT};
    LookRounds r = CaptureLookRounds(dialog, ids, lightLook, look, false);
    light = r.first;
    const std::vector<glasstest::Pixels> &refused = r.second;
    for (size_t i = 0; i < sizeof(kDarkParts) / sizeof(kDarkParts[0]); ++i) {
        const DarkPart &part = kDarkParts[i];
        SCOPED_TRACE(std::string(part.name) + ", variants refused");
        RECT area = PartArea(GetDlgItem(dialog, part.id), part);
        EXPECT_GT(PartLuminance(refused[i], area), part.lightAbove);
        // The push button, the dialog's first control, takes the focus
        // whenever another program's activation passes to the dialog: its
        // pixels may show a focus cue in one picture and not in the other.
        if (part.id != kPushId) {
            EXPECT_TRUE(OpaquePixels(refused[i], light[i], area) == OpaquePixels(light[i], light[i], area));
        }
    }
}

// A hot toolbar button keeps the theme's light part in dark mode, and its
// label on it stays dark, legible at 4.5:1 or better against the part.
TEST_P(DarkBackdropRenderers, HotToolbarButtonLabelIsLegible)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, look.backdrop, look.mode);
    HWND toolbar = GetDlgItem(dialog, backdroplooks::kToolbarId);
    ParkCursor();
    SendMessageW(toolbar, TB_SETHOTITEM, 0, 0);
    ASSERT_EQ(0, SendMessageW(toolbar, TB_GETHOTITEM, 0, 0));
    everyclass::Repaint(dialog);
    glasstest::Pixels captured;
    glasstest::Pixels composed = glasstest::ComposeGlass(dialog, &captured);
    ASSERT_FALSE(composed.Empty());
    RECT button;
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button)));
    glasstest::Pixels painted = Painted(toolbar);
    EXPECT_GT(PartLuminance(painted, button), 0.5) << "the hot part is not light";
    MapWindowPoints(toolbar, dialog, reinterpret_cast<POINT *>(&button), 2);
    glasstest::TextContrast c = glasstest::MeasureTextContrast(composed, captured, button);
    EXPECT_GT(c.textPixels, 0u) << "no text found";
    EXPECT_LT(c.textLuminance, c.backLuminance) << "the label is not dark";
    EXPECT_GE(c.ratio, 4.5) << "text " << c.textLuminance << " over " << c.backLuminance;
    SendMessageW(toolbar, TB_SETHOTITEM, WPARAM(-1), 0);
}

// The focus rectangles on a dark push button and a dark tab are white.
TEST_P(DarkBackdropRenderers, FocusCuesShowOnDarkParts)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, look.backdrop, look.mode);
    for (WORD id : {kPushId, kTabId}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        HWND control = GetDlgItem(dialog, id);
        // The focus elsewhere first: the push button is the dialog's first
        // control, which takes the focus when the dialog is activated.
        PaintedWithFocus(GetDlgItem(dialog, everyclass::kFirstId + 2));
        glasstest::Pixels unfocused = Painted(control);
        glasstest::Pixels focused = PaintedWithFocus(control);
        ASSERT_EQ(unfocused.data.size(), focused.data.size());
        size_t changed = 0;
        for (size_t i = 0; i < focused.data.size(); ++i) {
            if (focused.data[i] == unfocused.data[i] || (focused.data[i] >> 24) != 0xFF)
                continue;
            ++changed;
            EXPECT_GT(glasstest::RelativeLuminance(focused.data[i]), 0.9);
        }
        EXPECT_GT(changed, 10u) << "no focus rectangle was drawn";
    }
}

// A dialog that was dark and is light again paints every control exactly
// as one that never was dark.
TEST_P(DarkBackdropRenderers, BackToLightIsAsNeverDark)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    std::vector<WORD> ids = ControlIds(dialog);
    const Look light = {"Light", look.backdrop, GLASS_MODE_LIGHT};
    LookRounds r = CaptureLookRounds(dialog, ids, light, look, false);
    const std::vector<glasstest::Pixels> &before = r.first, &dark = r.second, &after = r.again;
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(after[i].data == before[i].data) << "control " << ids[i];
        if (HoldsDarkPart(ids[i])) {
            EXPECT_FALSE(dark[i].data == before[i].data) << "control " << ids[i] << " was never dark";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, BackdropRenderers, testing::ValuesIn(backdroplooks::kMaterials),
                         [](const testing::TestParamInfo<Look> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Looks, DarkBackdropRenderers,
                         testing::Values(backdroplooks::kMaterials[1], backdroplooks::kMaterials[3],
                                         backdroplooks::kMaterials[5]),
                         [](const testing::TestParamInfo<Look> &info) { return std::string(info.param.name); });

// Classic glass, at the darkest and the lightest colour a user can pick,
// over each wallpaper: text reads as well.
TEST_F(BackdropDialogs, TextIsLegibleOnClassicGlassOfEveryColour)
{
    ASSERT_TRUE(glasstest::SetSystemBuild(7601));
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    SetLook(dialog, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT);
    struct Colour {
        const char *name;
        COLORREF color;
    } colours[] = {{"darkest", RGB(0, 0, 0)}, {"lightest", RGB(255, 255, 255)}};
    const char *names[TESTBED_WALLPAPER_COUNT] = {"blue", "dark", "light", "busy"};
    for (const Colour &colour : colours) {
        ASSERT_TRUE(glasstest::SetColorization(colour.color, 100));
        for (int wallpaper = 0; wallpaper < TESTBED_WALLPAPER_COUNT; ++wallpaper) {
            ASSERT_TRUE(glasstest::SetWallpaper(wallpaper));
            ExpectLegibleText(dialog, (std::string(colour.name) + " glass, " + names[wallpaper]).c_str());
        }
    }
}
