// High contrast: while the user has it on, the library steps aside (no
// glass, every control as without the library) and takes over again when it
// is turned off, both switches made while the dialog is open. Wine cannot
// switch high contrast (SPI_SETHIGHCONTRAST fails with
// ERROR_INVALID_SPI_VALUE), so SPI_GETHIGHCONTRAST is answered here, through
// this program's import table, which the library's calls go through.
#include "renderer_fixture.h"

#include "import_patch.h"

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

bool g_highContrast = false;
// How often the program asked the system for the setting.
int g_contrastQueries = 0;

typedef BOOL(WINAPI *SystemParametersInfoFn)(UINT, UINT, PVOID, UINT);
SystemParametersInfoFn g_realSystemParametersInfo = NULL;

BOOL WINAPI FakeSystemParametersInfo(UINT action, UINT param, PVOID data, UINT winIni)
{
    BOOL result = g_realSystemParametersInfo(action, param, data, winIni);
    if (action == SPI_GETHIGHCONTRAST)
        g_contrastQueries++;
    if (action == SPI_GETHIGHCONTRAST && result && data) {
        HIGHCONTRASTW *contrast = static_cast<HIGHCONTRASTW *>(data);
        if (g_highContrast)
            contrast->dwFlags |= HCF_HIGHCONTRASTON;
        else
            contrast->dwFlags &= ~DWORD(HCF_HIGHCONTRASTON);
    }
    return result;
}

const WORD ID_FIRST = 100;

std::vector<ControlSpec> Controls()
{
    return {
        { L"Button", L"Push", BS_PUSHBUTTON, 0, 10, 10, 60, 14, ID_FIRST },
        { L"Button", L"Check", BS_AUTOCHECKBOX, 0, 10, 30, 60, 12, WORD(ID_FIRST + 1) },
        { L"Static", L"A label", SS_LEFT, 0, 10, 46, 60, 10, WORD(ID_FIRST + 2) },
        { L"Edit", L"text", 0, WS_EX_CLIENTEDGE, 80, 10, 60, 14, WORD(ID_FIRST + 3) },
    };
}

class ContrastTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        g_highContrast = false;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        g_realSystemParametersInfo = reinterpret_cast<SystemParametersInfoFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "SystemParametersInfoW")));
        m_patch.reset(new ImportPatch("user32.dll", "SystemParametersInfoW",
                                      reinterpret_cast<const void *>(FakeSystemParametersInfo)));
        ASSERT_TRUE(m_patch->Active()) << "the library's SystemParametersInfoW cannot be answered";
    }
    void TearDown() override
    {
        m_patch.reset();
        g_highContrast = false;
        RendererTest::TearDown();
    }

    // The user switches high contrast; the system tells every top-level
    // window.
    static void SwitchHighContrast(HWND dialog, bool on)
    {
        g_highContrast = on;
        SendMessageW(dialog, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
        glasstest::PumpUntilIdle();
        rendertest::Repaint(dialog);
    }

    // Each control as it shows, in order.
    static std::vector<Pixels> Shown(HWND dialog)
    {
        std::vector<Pixels> shown;
        for (size_t i = 0; i < Controls().size(); i++)
            shown.push_back(glasstest::CaptureControl(GetDlgItem(dialog, int(ID_FIRST + i))));
        return shown;
    }

    // The same colours (without glass the desktop shows no alpha), or on
    // glass the same pixels, alpha included.
    static bool Same(const Pixels &a, const Pixels &b, bool colours)
    {
        if (a.data.size() != b.data.size())
            return false;
        const UINT32 mask = colours ? 0xFFFFFFu : 0xFFFFFFFFu;
        for (size_t i = 0; i < a.data.size(); i++) {
            if ((a.data[i] & mask) != (b.data[i] & mask))
                return false;
        }
        return true;
    }

    std::unique_ptr<ImportPatch> m_patch;
};

// Off, on, off again, and on from the start: with high contrast on the
// dialog has no glass and every control looks as on a dialog the library
// never saw; off again, the glass and the glass look come back.
TEST_F(ContrastTest, StepsAsideWhileOnAndTakesOverAgainAfter)
{
    HWND plainDialog = Dialog(Controls());
    ASSERT_NE(nullptr, plainDialog);
    glasstest::KeepFocusOutOfDialog(plainDialog);
    rendertest::Repaint(plainDialog);
    const std::vector<Pixels> plain = Shown(plainDialog);

    for (bool onAtStart : { false, true }) {
        SCOPED_TRACE(onAtStart ? "on when the dialog comes" : "off when the dialog comes");
        g_highContrast = onAtStart;
        HWND dialog = GlassDialog(Controls());
        ASSERT_NE(nullptr, dialog);
        glasstest::KeepFocusOutOfDialog(dialog);
        rendertest::Repaint(dialog);
        for (int round = 0; round < 3; round++) {
            const bool on = (round % 2 == 0) == onAtStart;
            SCOPED_TRACE(on ? "high contrast on" : "high contrast off");
            if (round > 0)
                SwitchHighContrast(dialog, on);
            MARGINS margins = {};
            BOOL extended = glasstest::GetFrameMargins(dialog, &margins);
            std::vector<Pixels> shown = Shown(dialog);
            size_t asPlain = 0;
            for (size_t i = 0; i < shown.size(); i++)
                asPlain += Same(shown[i], plain[i], on);
            if (on) {
                EXPECT_TRUE(!extended || (margins.cxLeftWidth == 0 && margins.cyTopHeight == 0 &&
                                          margins.cxRightWidth == 0 && margins.cyBottomHeight == 0))
                    << "glass while high contrast is on";
                EXPECT_EQ(shown.size(), asPlain) << "controls not as without the library";
            } else {
                EXPECT_TRUE(extended);
                EXPECT_EQ(-1, margins.cxLeftWidth) << "no glass";
                EXPECT_EQ(size_t(0), asPlain) << "controls left plain on glass";
            }
        }
        Close(dialog);
    }
}

// The setting is asked once, not at every message, and asked again on each
// message the system sends when it changes: a setting change or a colour
// change to the dialog, a theme change to any window (it reaches every
// control, a control alone is enough). Each switch shows at the next paint.
TEST_F(ContrastTest, KeepsTheSettingUntilTheSystemTellsOfAChange)
{
    HWND plainDialog = Dialog(Controls());
    ASSERT_NE(nullptr, plainDialog);
    glasstest::KeepFocusOutOfDialog(plainDialog);
    rendertest::Repaint(plainDialog);
    // A label: it has no hot or focused look that the cursor or the
    // activation could change under the test.
    const Pixels plainLabel = glasstest::CaptureControl(GetDlgItem(plainDialog, ID_FIRST + 2));

    HWND dialog = GlassDialog(Controls());
    ASSERT_NE(nullptr, dialog);
    HWND label = GetDlgItem(dialog, ID_FIRST + 2);
    glasstest::KeepFocusOutOfDialog(dialog);
    rendertest::Repaint(dialog);

    g_contrastQueries = 0;
    for (int i = 0; i < 3; i++)
        rendertest::Repaint(dialog);
    EXPECT_EQ(0, g_contrastQueries) << "the setting asked again while painting";

    const struct {
        const char *name;
        UINT message;
        WPARAM wParam;
        bool toControl;
    } changes[] = {
        { "setting change", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, false },
        { "colour change", WM_SYSCOLORCHANGE, 0, false },
        { "theme change to a control", WM_THEMECHANGED, 0, true },
    };
    for (const auto &change : changes) {
        for (bool on : { true, false }) {
            SCOPED_TRACE(testing::Message() << change.name << (on ? ", switched on" : ", switched off"));
            g_highContrast = on;
            g_contrastQueries = 0;
            SendMessageW(change.toControl ? label : dialog, change.message, change.wParam, 0);
            glasstest::PumpUntilIdle();
            EXPECT_LE(1, g_contrastQueries) << "not asked again after the change";
            rendertest::Repaint(dialog);
            EXPECT_EQ(on, Same(glasstest::CaptureControl(label), plainLabel, true))
                << (on ? "still on glass after high contrast was switched on" : "not on glass again");
        }
    }
    Close(dialog);
    Close(plainDialog);
}

}  // namespace
