// The testbed's later systems: the attributes of Windows 10 and 11 answered
// per system build, composition that stays on from Windows 8, the materials
// its compositor draws, and the settable wallpaper and glass colour.
#include <gtest/gtest.h>

#include "contrast.h"
#include "glasstest.h"

#include <dwmapi.h>
#include <math.h>

#include <vector>

namespace {

const DWORD DARK_MODE = 20;
const DWORD BACKDROP_TYPE = 38;

typedef HRESULT(WINAPI *SetAttributeFn)(HWND, DWORD, LPCVOID, DWORD);
typedef HRESULT(WINAPI *GetAttributeFn)(HWND, DWORD, PVOID, DWORD);
typedef HRESULT(WINAPI *EnableFn)(UINT);
typedef HRESULT(WINAPI *ExtendFn)(HWND, const MARGINS *);

double MeanLuminance(const glasstest::Pixels &p)
{
    double sum = 0;
    for (UINT32 v : p.data)
        sum += glasstest::RelativeLuminance(v);
    return p.data.empty() ? -1 : sum / double(p.data.size());
}

// How much neighbouring pixels differ: the mean absolute step of the green
// channel along rows.
double Roughness(const glasstest::Pixels &p)
{
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x, ++n)
            sum += fabs(double((p.At(x, y) >> 8) & 0xFF) - double((p.At(x - 1, y) >> 8) & 0xFF));
    return n ? sum / double(n) : 0;
}

class TestbedBackdrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dwm) << GetLastError();
        ASSERT_TRUE(setAttribute && getAttribute && enable && extend);
        ASSERT_TRUE(glasstest::TestbedPresent()) << "dwmapi.dll is not the testbed's";
        glasstest::ResetTestbed();
    }
    void TearDown() override
    {
        for (HWND w : windows)
            DestroyWindow(w);
        glasstest::ResetTestbed();
        if (dwm)
            FreeLibrary(dwm);
    }
    template <typename T>
    T Get(const char *name)
    {
        return dwm ? reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(dwm, name))) : NULL;
    }
    HWND NewWindow()
    {
        HWND w = glasstest::CreateTestDialog({});
        EXPECT_TRUE(w != NULL);
        windows.push_back(w);
        glasstest::PlaceInReservedSlot(w);
        glasstest::PumpUntilIdle();
        return w;
    }
    // A window whose whole client area is glass, painted black (clear).
    HWND ClearGlassWindow(DWORD backdropType, BOOL dark)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = L"VitrelleClearGlass";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, NULL, NULL,
                                 wc.hInstance, NULL);
        EXPECT_TRUE(w != NULL);
        windows.push_back(w);
        glasstest::PlaceInReservedSlot(w);
        RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        glasstest::PumpUntilIdle();
        const MARGINS whole = { -1, -1, -1, -1 };
        EXPECT_EQ(S_OK, extend(w, &whole));
        if (backdropType)
            setAttribute(w, BACKDROP_TYPE, &backdropType, sizeof(backdropType));
        setAttribute(w, DARK_MODE, &dark, sizeof(dark));
        return w;
    }

    HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetAttributeFn setAttribute = Get<SetAttributeFn>("DwmSetWindowAttribute");
    GetAttributeFn getAttribute = Get<GetAttributeFn>("DwmGetWindowAttribute");
    EnableFn enable = Get<EnableFn>("DwmEnableComposition");
    ExtendFn extend = Get<ExtendFn>("DwmExtendFrameIntoClientArea");
    std::vector<HWND> windows;
};

}  // namespace

// Each build knows the attributes it has; the others give E_INVALIDARG, as
// any unknown attribute does. What is set is read back.
TEST_F(TestbedBackdrop, AttributesExistFromTheBuildThatBroughtThem)
{
    struct Case {
        UINT build;
        HRESULT darkMode;
        HRESULT backdrop;
    } cases[] = {
        { 7601, E_INVALIDARG, E_INVALIDARG },
        { 19045, S_OK, E_INVALIDARG },
        { 22621, S_OK, S_OK },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        ASSERT_TRUE(glasstest::SetSystemBuild(c.build));
        HWND w = NewWindow();
        BOOL dark = TRUE;
        DWORD type = 2;
        EXPECT_EQ(c.darkMode, setAttribute(w, DARK_MODE, &dark, sizeof(dark)));
        EXPECT_EQ(c.backdrop, setAttribute(w, BACKDROP_TYPE, &type, sizeof(type)));
        DWORD readDark = 7, readType = 7;
        EXPECT_EQ(c.darkMode, getAttribute(w, DARK_MODE, &readDark, sizeof(readDark)));
        EXPECT_EQ(c.backdrop, getAttribute(w, BACKDROP_TYPE, &readType, sizeof(readType)));
        EXPECT_EQ(c.darkMode == S_OK ? 1u : 7u, readDark);
        EXPECT_EQ(c.backdrop == S_OK ? 2u : 7u, readType);
        DWORD lookType = 9;
        BOOL lookDark = 9;
        ASSERT_TRUE(glasstest::GetWindowLook(w, &lookType, &lookDark));
        EXPECT_EQ(c.backdrop == S_OK ? 2u : 0u, lookType);
        EXPECT_EQ(c.darkMode == S_OK, lookDark != FALSE);
    }
}

TEST_F(TestbedBackdrop, BadArgumentsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    HWND w = NewWindow();
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, w, NULL, NULL, NULL);
    ASSERT_TRUE(child);
    DWORD type = 3;
    WORD small = 2;
    DWORD tooLarge = 5;
    EXPECT_EQ(E_HANDLE, setAttribute(child, BACKDROP_TYPE, &type, sizeof(type)));
    EXPECT_EQ(E_HANDLE, setAttribute(NULL, BACKDROP_TYPE, &type, sizeof(type)));
    EXPECT_EQ(E_INVALIDARG, setAttribute(w, BACKDROP_TYPE, NULL, sizeof(type)));
    EXPECT_EQ(E_INVALIDARG, setAttribute(w, BACKDROP_TYPE, &small, sizeof(small)));
    EXPECT_EQ(E_INVALIDARG, setAttribute(w, BACKDROP_TYPE, &tooLarge, sizeof(tooLarge)));
    DWORD lookType = 9;
    BOOL lookDark = 9;
    ASSERT_TRUE(glasstest::GetWindowLook(w, &lookType, &lookDark));
    EXPECT_EQ(0u, lookType);
    EXPECT_FALSE(lookDark);
    std::vector<TestbedDwmCall> calls = glasstest::DwmCallDetails();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(TESTBED_DWM_SET_WINDOW_ATTRIBUTE, calls.back().function);
    EXPECT_EQ(BACKDROP_TYPE, calls.back().argument);
    EXPECT_EQ(E_INVALIDARG, calls.back().result);
}

// From Windows 8 on composition cannot be switched off: the call succeeds
// and nothing changes; Windows 7 switches.
TEST_F(TestbedBackdrop, CompositionStaysOnFromWindows8)
{
    for (UINT build : { 19045u, 22621u }) {
        SCOPED_TRACE(build);
        ASSERT_TRUE(glasstest::SetSystemBuild(build));
        EXPECT_EQ(S_OK, enable(0));
        EXPECT_TRUE(glasstest::CompositionEnabled());
    }
    ASSERT_TRUE(glasstest::SetSystemBuild(7601));
    EXPECT_EQ(S_OK, enable(0));
    EXPECT_FALSE(glasstest::CompositionEnabled());
    // A later build brings composition back, as that system starts with it.
    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    EXPECT_TRUE(glasstest::CompositionEnabled());
    EXPECT_FALSE(glasstest::SetSystemBuild(6000));
}

// Each material in each mode, as the compositor lays it under clear pixels:
// Mica and Mica Alt smooth and near their base colour, Acrylic with its
// noise, the dark variants dark; classic glass on systems without them.
TEST_F(TestbedBackdrop, MaterialsLookAsTheirRecipesSay)
{
    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    struct Case {
        DWORD type;
        BOOL dark;
        double minLum, maxLum;
        bool noisy;
    } cases[] = {
        { 2, FALSE, 0.75, 1.0, false },  { 2, TRUE, 0.0, 0.03, false },
        { 4, FALSE, 0.55, 0.80, false }, { 4, TRUE, 0.0, 0.01, false },
        { 3, FALSE, 0.70, 1.0, true },   { 3, TRUE, 0.0, 0.06, true },
    };
    HWND glass = ClearGlassWindow(0, FALSE);
    glasstest::Pixels classic = glasstest::ComposeGlass(glass);
    ASSERT_FALSE(classic.Empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.dark ? " dark" : " light"));
        HWND w = ClearGlassWindow(c.type, c.dark);
        glasstest::Pixels composed = glasstest::ComposeGlass(w);
        glasstest::Pixels material = glasstest::WindowBackdrop(w);
        ASSERT_FALSE(composed.Empty());
        ASSERT_EQ(material.data.size(), composed.data.size());
        EXPECT_TRUE(composed.data == material.data) << "clear pixels show the material";
        double lum = MeanLuminance(composed);
        EXPECT_GE(lum, c.minLum);
        EXPECT_LE(lum, c.maxLum);
        if (c.noisy)
            EXPECT_GT(Roughness(composed), 1.0);
        else
            EXPECT_LT(Roughness(composed), 0.5);
    }
    // Over the busy wallpaper classic glass keeps its pattern; Mica, blurred
    // far more, hardly any.
    ASSERT_TRUE(glasstest::SetWallpaper(TESTBED_WALLPAPER_BUSY));
    HWND mica = ClearGlassWindow(2, FALSE);
    EXPECT_LT(4 * Roughness(glasstest::ComposeGlass(mica)), Roughness(glasstest::ComposeGlass(glass)));
    ASSERT_TRUE(glasstest::SetWallpaper(TESTBED_WALLPAPER_BLUE));
    // Before 22621 the same attributes leave classic glass.
    ASSERT_TRUE(glasstest::SetSystemBuild(19045));
    HWND w = ClearGlassWindow(2, TRUE);
    glasstest::Pixels composed = glasstest::ComposeGlass(w);
    ASSERT_EQ(classic.width, composed.width);
    EXPECT_EQ(classic.At(classic.width / 2, classic.height / 2), composed.At(composed.width / 2, composed.height / 2));
}

// Mica is the wallpaper's: another desktop picture tints it otherwise. The
// wallpaper and classic glass's colour are settable, and reset with the
// testbed.
TEST_F(TestbedBackdrop, WallpaperAndColorizationAreSettable)
{
    HWND w = ClearGlassWindow(0, FALSE);
    glasstest::Pixels blue = glasstest::ComposeGlass(w);
    double lum[TESTBED_WALLPAPER_COUNT];
    for (int wallpaper = 0; wallpaper < TESTBED_WALLPAPER_COUNT; ++wallpaper) {
        ASSERT_TRUE(glasstest::SetWallpaper(wallpaper));
        lum[wallpaper] = MeanLuminance(glasstest::ComposeGlass(w));
    }
    EXPECT_LT(lum[TESTBED_WALLPAPER_DARK], lum[TESTBED_WALLPAPER_BLUE]);
    EXPECT_GT(lum[TESTBED_WALLPAPER_LIGHT], lum[TESTBED_WALLPAPER_BLUE]);
    ASSERT_TRUE(glasstest::SetWallpaper(TESTBED_WALLPAPER_BUSY));
    glasstest::Pixels busy = glasstest::ComposeGlass(w);
    EXPECT_GT(Roughness(busy), 2 * Roughness(blue));
    EXPECT_FALSE(glasstest::SetWallpaper(TESTBED_WALLPAPER_COUNT));

    ASSERT_TRUE(glasstest::SetWallpaper(TESTBED_WALLPAPER_BLUE));
    ASSERT_TRUE(glasstest::SetColorization(RGB(0, 0, 0), 100));
    EXPECT_LT(MeanLuminance(glasstest::ComposeGlass(w)), 0.01);
    ASSERT_TRUE(glasstest::SetColorization(RGB(255, 255, 255), 100));
    EXPECT_GT(MeanLuminance(glasstest::ComposeGlass(w)), 0.99);
    EXPECT_FALSE(glasstest::SetColorization(RGB(0, 0, 0), 101));
    glasstest::ResetTestbed();
    EXPECT_TRUE(glasstest::ComposeGlass(w).data == blue.data);

    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    DWORD mica = 2;
    ASSERT_EQ(S_OK, setAttribute(w, BACKDROP_TYPE, &mica, sizeof(mica)));
    glasstest::Pixels micaBlue = glasstest::ComposeGlass(w);
    ASSERT_TRUE(glasstest::SetWallpaper(TESTBED_WALLPAPER_BUSY));
    glasstest::Pixels micaBusy = glasstest::ComposeGlass(w);
    EXPECT_FALSE(micaBlue.data == micaBusy.data);
}
