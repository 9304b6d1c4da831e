// Controls without a theme on glass: a program that turns visual styles off
// for a control (SetWindowTheme(control, L" ", L" ")) or a stopped themes
// service leaves push buttons, check boxes, radio buttons, group boxes,
// statics and links to their stock look, made opaque, glass against the
// same control plain under the same condition.
#include "renderer_fixture.h"

#include <commctrl.h>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_CONTROL = 100;

typedef HRESULT(WINAPI *SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);

// Turns visual styles off for one window, as a program does.
void RefuseTheme(HWND window)
{
    HMODULE uxtheme = GetModuleHandleW(L"uxtheme.dll");
    SetWindowThemeFn setTheme = uxtheme ? reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void (*)()>(
                                              GetProcAddress(uxtheme, "SetWindowTheme")))
                                        : NULL;
    ASSERT_NE(nullptr, setTheme);
    ASSERT_EQ(S_OK, setTheme(window, L" ", L" "));
}

struct NoThemeCase {
    const char *name;
    ControlSpec spec;
    bool byWindow;   // also with the theme refused for the control alone
};

const NoThemeCase g_cases[] = {
    { "push button", { L"Button", L"Push", BS_PUSHBUTTON, 0, 10, 10, 60, 16, ID_CONTROL }, true },
    { "check box", { L"Button", L"Check", BS_AUTOCHECKBOX, 0, 10, 10, 60, 12, ID_CONTROL }, true },
    { "radio button", { L"Button", L"Radio", BS_AUTORADIOBUTTON, 0, 10, 10, 60, 12, ID_CONTROL }, true },
    { "group box", { L"Button", L"Group", BS_GROUPBOX, 0, 10, 10, 90, 50, ID_CONTROL }, true },
    { "static", { L"Static", L"Label", SS_LEFT, 0, 10, 10, 60, 10, ID_CONTROL }, false },
    { "link", { WC_LINK, L"Open <a>the file</a>", 0, 0, 10, 10, 90, 12, ID_CONTROL }, false },
};

class NoThemeTest : public RendererTest {
protected:
    void TearDown() override
    {
        glasstest::StopThemes(FALSE);
        RendererTest::TearDown();
    }

    // The control painted on a dialog with or without the library, its
    // theme refused (byWindow) or every theme stopped, and the colour of
    // the plain dialog's background.
    Pixels Shown(const ControlSpec &spec, bool glass, bool byWindow, UINT32 *background)
    {
        glasstest::StopThemes(!byWindow);
        HWND dialog = Dialog({ spec });
        Pixels pixels;
        if (!dialog)
            return pixels;
        HWND control = GetDlgItem(dialog, ID_CONTROL);
        if (byWindow)
            RefuseTheme(control);
        if (glass && !SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0))
            ADD_FAILURE() << "SubclassDialogForGlass failed, error " << GetLastError();
        glasstest::KeepFocusOutOfDialog(dialog);
        pixels = Painted(control);
        RECT corner = { 0, 0, 1, 1 };
        *background = glasstest::CaptureClient(dialog, &corner).At(0, 0);
        Close(dialog);
        glasstest::StopThemes(FALSE);
        return pixels;
    }
};

// Opaque where the plain control draws, in its colours; a group box's
// inside stays clear glass, as its themed look leaves it.
TEST_F(NoThemeTest, StockLookOpaqueAsThePlainControl)
{
    for (const NoThemeCase &c : g_cases) {
        for (int byWindow = 0; byWindow < 2; byWindow++) {
            if (byWindow && !c.byWindow)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (byWindow ? ", refused for the window" : ", themes stopped"));
            UINT32 background = 0, unused = 0;
            Pixels plain = Shown(c.spec, false, byWindow != 0, &background);
            Pixels glass = Shown(c.spec, true, byWindow != 0, &unused);
            ASSERT_FALSE(plain.Empty());
            ASSERT_EQ(plain.data.size(), glass.data.size());
            const bool group = (c.spec.style & BS_TYPEMASK) == BS_GROUPBOX && !wcscmp(c.spec.className, L"Button");
            size_t drawn = 0, missing = 0, wrong = 0;
            for (int y = 0; y < plain.height; y++) {
                for (int x = 0; x < plain.width; x++) {
                    const UINT32 p = plain.At(x, y) & 0xFFFFFF, g = glass.At(x, y);
                    if (p == (background & 0xFFFFFF))
                        continue;
                    drawn++;
                    missing += (g >> 24) != 0xFF;
                    wrong += (g >> 24) == 0xFF && (g & 0xFFFFFF) != p;
                }
            }
            EXPECT_GT(drawn, size_t(10)) << "the plain control draws nothing";
            EXPECT_EQ(size_t(0), missing) << "pixels the plain control draws are see-through on glass";
            EXPECT_EQ(size_t(0), wrong) << "pixels of another colour than the plain control's";
            if (group) {
                EXPECT_EQ(0, glass.Alpha(glass.width / 2, glass.height / 2)) << "the group box's inside is filled";
            }
        }
    }
}

}  // namespace
