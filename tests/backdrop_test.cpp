// SetGlassBackdrop and GetGlassBackdrop: the refusals, the look a dialog
// gets on each system (Windows 7 with composition on and off, Windows 10,
// Windows 11), and the changes it follows while open.
#include <gtest/gtest.h>

#include "aerosubc.h"
#include "glass.h"
#include "glasstest.h"
#include "rendertest.h"

#include <vector>

namespace {

const wchar_t PERSONALIZE_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The user's app mode for the test's duration; the value the prefix had
// (or none) comes back afterwards.
class AppModeSetting {
public:
    AppModeSetting()
    {
        DWORD size = sizeof(m_old);
        m_had = RegGetValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme", RRF_RT_REG_DWORD, NULL,
                             &m_old, &size) == ERROR_SUCCESS;
    }
    ~AppModeSetting()
    {
        if (m_had)
            Set(m_old != 0);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme");
    }
    static void Set(bool light)
    {
        DWORD value = light ? 1 : 0;
        RegSetKeyValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme", REG_DWORD, &value,
                        sizeof(value));
    }

private:
    DWORD m_old = 1;
    bool m_had = false;
};

class Backdrop : public rendertest::GlassDialogTest {
protected:
    HWND GlassDialog(DWORD flags = GLASS_EVERY_CLASS)
    {
        HWND dialog = Own(glasstest::CreateTestDialog({
            {L"Static", L"Label", 0, 0, 10, 10, 80, 10, 100},
            {L"Button", L"Check", BS_AUTOCHECKBOX, 0, 10, 30, 80, 12, 101},
        }));
        if (!dialog)
            return NULL;
        rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        EXPECT_TRUE(SubclassDialogForGlass(dialog, flags, 0)) << GetLastError();
        glasstest::PumpUntilIdle();
        return dialog;
    }
    static void ExpectLook(HWND dialog, DWORD shown, BOOL dark)
    {
        DWORD gotShown = 99;
        BOOL gotDark = 99;
        ASSERT_TRUE(GetGlassBackdrop(dialog, &gotShown, &gotDark)) << GetLastError();
        EXPECT_EQ(shown, gotShown);
        EXPECT_EQ(dark, gotDark);
    }
    static void ExpectAttributes(HWND dialog, DWORD type, BOOL darkFrame)
    {
        DWORD gotType = 99;
        BOOL gotDark = 99;
        ASSERT_TRUE(glasstest::GetWindowLook(dialog, &gotType, &gotDark));
        EXPECT_EQ(type, gotType);
        EXPECT_EQ(darkFrame, gotDark);
    }
};

struct ThreadWindow {
    HWND window = NULL;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE done = CreateEventW(NULL, TRUE, FALSE, NULL);
    static DWORD WINAPI Run(void *p)
    {
        ThreadWindow *self = static_cast<ThreadWindow *>(p);
        self->window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        SetEvent(self->ready);
        WaitForSingleObject(self->done, 10000);
        DestroyWindow(self->window);
        return 0;
    }
};

}  // namespace

// Every refusal names its reason, and leaves the dialog as it was.
TEST_F(Backdrop, RefusalsSetTheirErrors)
{
    HWND dialog = GlassDialog();
    ASSERT_TRUE(dialog);
    HWND plain = Own(glasstest::CreateTestDialog({}));
    HWND noFrame = Own(glasstest::CreateTestDialog({}));
    ASSERT_TRUE(plain && noFrame);
    ASSERT_TRUE(SubclassDialogForGlass(noFrame, GLASS_NO_FRAME_EXTENSION | GLASS_ALL_CONTROLS, 0));
    HWND destroyed = glasstest::CreateTestDialog({});
    DestroyWindow(destroyed);
    ThreadWindow other;
    HANDLE thread = CreateThread(NULL, 0, ThreadWindow::Run, &other, 0, NULL);
    ASSERT_TRUE(thread);
    WaitForSingleObject(other.ready, 10000);

    struct Case {
        const char *what;
        HWND window;
        DWORD backdrop, mode;
        DWORD error;
    } cases[] = {
        {"no window", NULL, GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, ERROR_INVALID_PARAMETER},
        {"destroyed", destroyed, GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, ERROR_INVALID_PARAMETER},
        {"backdrop none", dialog, GLASS_BACKDROP_NONE, GLASS_MODE_SYSTEM, ERROR_INVALID_PARAMETER},
        {"backdrop past the last", dialog, GLASS_BACKDROP_ACRYLIC + 1, GLASS_MODE_SYSTEM, ERROR_INVALID_PARAMETER},
        {"mode past the last", dialog, GLASS_BACKDROP_MICA, GLASS_MODE_DARK + 1, ERROR_INVALID_PARAMETER},
        {"another thread's", other.window, GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, ERROR_WINDOW_OF_OTHER_THREAD},
        {"not on glass", plain, GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, ERROR_FILE_NOT_FOUND},
        {"a control", GetDlgItem(dialog, 100), GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DWORD shown = 77;
        SetLastError(0);
        EXPECT_FALSE(SetGlassBackdrop(c.window, c.backdrop, c.mode, &shown));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(77u, shown);
        if (c.backdrop == GLASS_BACKDROP_MICA && c.mode == GLASS_MODE_SYSTEM) {
            SetLastError(0);
            EXPECT_FALSE(GetGlassBackdrop(c.window, &shown, NULL));
            EXPECT_EQ(c.error, GetLastError());
        }
    }
    SetEvent(other.done);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    // None of them touched the glass dialog.
    ExpectLook(dialog, GLASS_BACKDROP_GLASS, FALSE);
    ExpectAttributes(dialog, 0, FALSE);
    // A dialog that extends its frame itself gets the backdrop where it
    // does; the call extends nothing.
    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    DWORD shown = 0;
    EXPECT_TRUE(SetGlassBackdrop(noFrame, GLASS_BACKDROP_ACRYLIC, GLASS_MODE_DARK, &shown)) << GetLastError();
    EXPECT_EQ(GLASS_BACKDROP_ACRYLIC, shown);
    ExpectAttributes(noFrame, 3, TRUE);
    MARGINS margins;
    EXPECT_FALSE(glasstest::GetFrameMargins(noFrame, &margins));
}

// The look on each system: the material where the system has it, classic
// glass where it does not, the plain look with composition off; the frame's
// dark mode wherever the system has that attribute; light text only on a
// dark material.
TEST_F(Backdrop, EachSystemGivesItsLook)
{
    struct Case {
        UINT build;
        BOOL composition;
        DWORD backdrop, mode;
        DWORD shown;
        BOOL darkText;
        DWORD type;       // DWMWA_SYSTEMBACKDROP_TYPE as set
        BOOL darkFrame;   // DWMWA_USE_IMMERSIVE_DARK_MODE as set
    } cases[] = {
        {7601, TRUE, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, GLASS_BACKDROP_GLASS, FALSE, 0, FALSE},
        {7601, FALSE, GLASS_BACKDROP_ACRYLIC, GLASS_MODE_LIGHT, GLASS_BACKDROP_NONE, FALSE, 0, FALSE},
        {19045, TRUE, GLASS_BACKDROP_ACRYLIC, GLASS_MODE_DARK, GLASS_BACKDROP_GLASS, FALSE, 0, TRUE},
        {22621, TRUE, GLASS_BACKDROP_GLASS, GLASS_MODE_DARK, GLASS_BACKDROP_GLASS, FALSE, 0, TRUE},
        {22621, TRUE, GLASS_BACKDROP_MICA, GLASS_MODE_LIGHT, GLASS_BACKDROP_MICA, FALSE, 2, FALSE},
        {22621, TRUE, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, GLASS_BACKDROP_MICA, TRUE, 2, TRUE},
        {22621, TRUE, GLASS_BACKDROP_MICA_ALT, GLASS_MODE_DARK, GLASS_BACKDROP_MICA_ALT, TRUE, 4, TRUE},
        {22621, TRUE, GLASS_BACKDROP_ACRYLIC, GLASS_MODE_LIGHT, GLASS_BACKDROP_ACRYLIC, FALSE, 3, FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.build << (c.composition ? "" : " composition off") << ", backdrop "
                                        << c.backdrop << ", mode " << c.mode);
        glasstest::ResetTestbed();
        ASSERT_TRUE(glasstest::SetSystemBuild(c.build));
        ASSERT_TRUE(glasstest::SetComposition(c.composition));
        HWND dialog = GlassDialog();
        ASSERT_TRUE(dialog);
        DWORD shown = 99;
        ASSERT_TRUE(SetGlassBackdrop(dialog, c.backdrop, c.mode, &shown)) << GetLastError();
        EXPECT_EQ(c.shown, shown);
        ExpectLook(dialog, c.shown, c.darkText);
        ExpectAttributes(dialog, c.type, c.darkFrame);
        MARGINS margins = {};
        EXPECT_EQ(c.composition, glasstest::GetFrameMargins(dialog, &margins));
        if (c.composition) {
            EXPECT_EQ(-1, margins.cxLeftWidth);
        }
        // The text bit reaches the controls' records, and controls taken over
        // later copy it.
        HWND label = GetDlgItem(dialog, 100);
        const SubclassRecord *record = GetSubclassRecord(label);
        ASSERT_TRUE(record);
        EXPECT_EQ(c.darkText, (record->flags & SR_DARK_TEXT) != 0);
        Close(dialog);
    }
}

// Composition switched off and on, the app mode changed and broadcast, the
// program's own choice changed: the dialog follows each while it is open.
TEST_F(Backdrop, FollowsChangesWhileOpen)
{
    AppModeSetting restore;
    AppModeSetting::Set(true);
    HWND dialog = GlassDialog();
    ASSERT_TRUE(dialog);
    DWORD shown = 99;
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_SYSTEM, &shown));
    EXPECT_EQ(GLASS_BACKDROP_GLASS, shown) << "Windows 7 has no Mica";
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    ExpectLook(dialog, GLASS_BACKDROP_NONE, FALSE);
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    ExpectLook(dialog, GLASS_BACKDROP_GLASS, FALSE);
    MARGINS margins = {};
    EXPECT_TRUE(glasstest::GetFrameMargins(dialog, &margins)) << "the frame is extended again at once";

    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    SendMessageW(dialog, WM_THEMECHANGED, 0, 0);
    ExpectLook(dialog, GLASS_BACKDROP_MICA, FALSE);
    ExpectAttributes(dialog, 2, FALSE);

    AppModeSetting::Set(false);
    // Another setting's broadcast changes nothing.
    SendMessageW(dialog, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    ExpectLook(dialog, GLASS_BACKDROP_MICA, FALSE);
    SendMessageW(dialog, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    ExpectLook(dialog, GLASS_BACKDROP_MICA, TRUE);
    ExpectAttributes(dialog, 2, TRUE);
    AppModeSetting::Set(true);
    SendMessageW(dialog, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    ExpectLook(dialog, GLASS_BACKDROP_MICA, FALSE);

    // A mode the program names is kept whatever the user's is.
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_ACRYLIC, GLASS_MODE_DARK, &shown));
    EXPECT_EQ(GLASS_BACKDROP_ACRYLIC, shown);
    SendMessageW(dialog, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    ExpectLook(dialog, GLASS_BACKDROP_ACRYLIC, TRUE);
    ExpectAttributes(dialog, 3, TRUE);
    // Classic glass asked again: the system's own backdrop choice again.
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT, &shown));
    EXPECT_EQ(GLASS_BACKDROP_GLASS, shown);
    ExpectAttributes(dialog, 0, FALSE);
}
