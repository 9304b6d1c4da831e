// Every renderer on Windows 11's materials, light and dark: in light mode
// each control paints exactly what it paints on classic glass; in dark mode
// the controls' own parts stay as they are while text drawn on the backdrop
// turns light and loses its glow; text reads at 4.5:1 or better over every
// material, wallpaper and glass colour of the testbed; focus cues show.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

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

size_t CountAlphaAbove(const glasstest::Pixels &p, BYTE alpha)
{
    return rendertest::CountAlphaAbove(p, alpha);
}

}  // namespace

// Light mode draws every control as on classic glass; dark mode keeps every
// control part as it is and redraws only the text on the backdrop, light
// and without its glow.
TEST_P(BackdropRenderers, EachRendererDrawsAsOnGlassExceptDarkText)
{
    const Look &look = GetParam();
    HWND dialog = EveryClassDialog();
    ASSERT_TRUE(dialog);
    std::vector<WORD> ids = ControlIds(dialog);
    // Glass, the material, glass again. Another program may take or give
    // the activation meanwhile, which changes a push button's look: then
    // the two pictures on glass differ and the round is taken again.
    std::vector<glasstest::Pixels> onGlass, onMaterial, again;
    for (int round = 0; round < 3; ++round) {
        SetLook(dialog, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT);
        onGlass = CaptureControls(dialog, ids);
        SetLook(dialog, look.backdrop, look.mode);
        onMaterial = CaptureControls(dialog, ids);
        SetLook(dialog, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT);
        again = CaptureControls(dialog, ids);
        bool same = true;
        for (size_t i = 0; i < ids.size(); ++i)
            same = same && again[i].data == onGlass[i].data;
        if (same)
            break;
    }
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
        bool darkText = look.mode == GLASS_MODE_DARK && backdroplooks::IsBackdropText(ids[i]);
        if (!darkText) {
            EXPECT_TRUE(onGlass[i].data == onMaterial[i].data);
            continue;
        }
        EXPECT_FALSE(onGlass[i].data == onMaterial[i].data);
        // The glow is a wide halo of partly covered pixels; without it far
        // fewer pixels carry any alpha.
        EXPECT_LT(2 * CountAlphaAbove(onMaterial[i], 0), CountAlphaAbove(onGlass[i], 0));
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

INSTANTIATE_TEST_SUITE_P(Looks, BackdropRenderers, testing::ValuesIn(backdroplooks::kMaterials),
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
