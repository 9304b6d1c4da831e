// The testbed's composition stand-in, checked against what the platform
// documents for DwmIsCompositionEnabled, DwmEnableComposition and
// DwmExtendFrameIntoClientArea, plus its own controls.
#include <gtest/gtest.h>

#include "glasstest.h"

#include <dwmapi.h>

#include <string>
#include <vector>

namespace {

#define WM_DWMCOMPOSITIONCHANGED_ID 0x031E
// The literal has its top bit set and doesn't fit the signed HRESULT, so it is converted
// explicitly.
const HRESULT DWM_E_COMPOSITIONDISABLED_ID = static_cast<HRESULT>(0x80263001);

// These signatures must match the exports exactly, since GetProcAddress checks nothing. Taking the
// switch as UINT lets a test pass 2, which is neither on nor off.
typedef HRESULT(WINAPI *IsEnabledFn)(BOOL *);
typedef HRESULT(WINAPI *EnableFn)(UINT);
typedef HRESULT(WINAPI *ExtendFn)(HWND, const MARGINS *);
typedef HRESULT(WINAPI *GetAttributeFn)(HWND, DWORD, PVOID, DWORD);
typedef HRESULT(WINAPI *TimingFn)(HWND, DWM_TIMING_INFO *);

// Member order matters here: initialisers run in declaration order and each Get reads module, so
// module has to stay first. The destructor releases the library, after which none of the pointers
// may be called.
struct Dwm {
    HMODULE module = LoadLibraryExW(L"dwmapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    IsEnabledFn isEnabled = Get<IsEnabledFn>("DwmIsCompositionEnabled");
    EnableFn enable = Get<EnableFn>("DwmEnableComposition");
    ExtendFn extend = Get<ExtendFn>("DwmExtendFrameIntoClientArea");
    GetAttributeFn getAttribute = Get<GetAttributeFn>("DwmGetWindowAttribute");
    TimingFn timing = Get<TimingFn>("DwmGetCompositionTimingInfo");

    ~Dwm()
    {
        if (module)
            FreeLibrary(module);
    }
    template <typename T>
    T Get(const char *name)
    {
        // The step through void (*)() keeps compilers from warning about a cast between unrelated
        // function types. A missing module or export gives NULL, which callers must check before
        // calling.
        return module ? reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : NULL;
    }
    BOOL Enabled()
    {
        // Starts at 2, a value that is neither TRUE nor FALSE, so a call that reports success
        // without writing the flag doesn't look like a real answer.
        BOOL on = 2;
        EXPECT_EQ(S_OK, isEnabled(&on));
        return on;
    }
};

class TestbedDwm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dwm.module) << GetLastError();
        // Only the three functions used throughout are required here. The attribute and timing
        // tests assert their own pointers, so a module without those exports fails just these
        // tests.
        ASSERT_TRUE(dwm.isEnabled && dwm.enable && dwm.extend);
        ASSERT_TRUE(glasstest::TestbedPresent()) << "dwmapi.dll is not the testbed's";
        glasstest::ResetTestbed();
    }
    void TearDown() override
    {
        // Windows go before the reset, so if the reset switches composition back, no window of
        // this test is left to be told about it.
        for (HWND w : windows)
            DestroyWindow(w);
        glasstest::ResetTestbed();
    }
    HWND NewDialog(const glasstest::DialogSpec &spec = glasstest::DialogSpec())
    {
        HWND w = glasstest::CreateTestDialog({}, spec);
        EXPECT_TRUE(w != NULL);
        windows.push_back(w);
        // Drains the messages that creation leaves behind, so a recorder attached afterwards
        // doesn't count them as effects of a switch.
        glasstest::PumpUntilIdle();
        return w;
    }
    Dwm dwm;
    std::vector<HWND> windows;
};

TEST_F(TestbedDwm, CompositionIsOnByDefaultAndSwitchingTwiceRestoresIt)
{
    BOOL first = dwm.Enabled();
    EXPECT_TRUE(first);
    // Both switches are written relative to the state found first, so the round trip ends where it
    // began.
    EXPECT_EQ(S_OK, dwm.enable(first ? 0 : 1));
    EXPECT_EQ(!first, dwm.Enabled());
    EXPECT_EQ(S_OK, dwm.enable(first ? 1 : 0));
    EXPECT_EQ(first, dwm.Enabled());
    EXPECT_EQ(E_INVALIDARG, dwm.isEnabled(NULL));
    EXPECT_EQ(E_INVALIDARG, dwm.enable(2));
    EXPECT_EQ(first, dwm.Enabled());
}

TEST_F(TestbedDwm, EachSwitchReachesEveryTopLevelWindowAndRedrawsIt)
{
    HWND a = NewDialog();
    HWND b = NewDialog();
    glasstest::MessageRecorder recorder;
    // One recorder serves both windows. Its counts therefore add up over a and b, and the window
    // field of each message tells them apart.
    ASSERT_TRUE(recorder.Attach(a));
    ASSERT_TRUE(recorder.Attach(b));

    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    std::vector<glasstest::RecordedMessage> changed = recorder.Of(WM_DWMCOMPOSITIONCHANGED_ID);
    ASSERT_EQ(2u, changed.size());
    // Together with the size of 2, this rules out one window being told twice while the other
    // hears nothing.
    EXPECT_NE(changed[0].window, changed[1].window);
    for (const glasstest::RecordedMessage &m : changed) {
        EXPECT_TRUE(m.window == a || m.window == b);
        EXPECT_EQ(0u, m.wParam);
        EXPECT_EQ(0, m.lParam);
    }
    EXPECT_GE(recorder.Count(WM_PAINT), 2u) << "switched windows are redrawn";

    // Asking for the state it already has changes nothing and tells nobody.
    recorder.Clear();
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    EXPECT_EQ(0u, recorder.Count(WM_DWMCOMPOSITIONCHANGED_ID));

    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    EXPECT_EQ(2u, recorder.Count(WM_DWMCOMPOSITIONCHANGED_ID));
    EXPECT_TRUE(glasstest::CompositionEnabled());
}

// "All top-level windows" hear of a switch: hidden ones and those of other
// threads too, child windows not.
struct ThreadWindow {
    // The initialisers run before the constructor's body, so the event exists by the time the
    // thread that signals it is started.
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, NULL);
    HWND window = NULL;
    // Incremented on the window's thread and read on the test's, hence the interlocked update.
    volatile LONG changed = 0;
    HANDLE thread = NULL;

    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DWMCOMPOSITIONCHANGED_ID) {
            // The pointer is stored only after CreateWindowExW has returned, so no switch may be
            // made before ready is signalled. The constructor waits for that signal.
            ThreadWindow *self = reinterpret_cast<ThreadWindow *>(GetWindowLongPtrW(w, GWLP_USERDATA));
            InterlockedIncrement(&self->changed);
        }
        return DefWindowProcW(w, message, wParam, lParam);
    }
    static DWORD WINAPI Run(void *param)
    {
        ThreadWindow *self = static_cast<ThreadWindow *>(param);
        // Created inside the thread function because a window's messages are handled by the thread
        // that created it, which is what puts this window on another thread.
        self->window = CreateWindowExW(0, L"VitrelleTestbedThreadWindow", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                                       NULL, NULL);
        SetWindowLongPtrW(self->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        SetEvent(self->ready);
        MSG msg;
        // GetMessageW returns 0 for WM_QUIT and -1 for an error, and the comparison ends the loop
        // on both. Messages sent from other threads are handled inside the call, without being
        // returned here.
        while (GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
        // DestroyWindow works only on the thread that created the window, so it is done here and
        // not in the destructor.
        DestroyWindow(self->window);
        return 0;
    }
    ThreadWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"VitrelleTestbedThreadWindow";
        RegisterClassW(&wc);
        thread = CreateThread(NULL, 0, Run, this, 0, NULL);
        WaitForSingleObject(ready, 10000);
    }
    ~ThreadWindow()
    {
        PostThreadMessageW(GetThreadId(thread), WM_QUIT, 0, 0);
        // The thread uses this object through self, so it has to finish before the handles are
        // closed and the object's storage goes away.
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(ready);
    }
};

TEST_F(TestbedDwm, SwitchesReachHiddenWindowsAndOtherThreadsButNotChildren)
{
    HWND shown = NewDialog();
    glasstest::DialogSpec hiddenSpec;
    // WS_VISIBLE is left out, which keeps the dialog hidden while it is still a top-level window.
    hiddenSpec.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    HWND hidden = NewDialog(hiddenSpec);
    ASSERT_TRUE(hidden);
    ASSERT_FALSE(IsWindowVisible(hidden));
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, shown, NULL, NULL, NULL);
    ASSERT_TRUE(child);
    ThreadWindow other;
    ASSERT_TRUE(other.window);

    glasstest::MessageRecorder recorder;
    ASSERT_TRUE(recorder.Attach(shown));
    ASSERT_TRUE(recorder.Attach(hidden));
    ASSERT_TRUE(recorder.Attach(child));
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    for (HWND w : { shown, hidden, child }) {
        size_t count = 0;
        for (const glasstest::RecordedMessage &m : recorder.Of(WM_DWMCOMPOSITIONCHANGED_ID))
            count += m.window == w;
        // Off and then on again makes two notifications for each top-level window and none for the
        // child.
        EXPECT_EQ(w == child ? 0u : 2u, count) << (w == shown ? "shown" : w == hidden ? "hidden" : "child");
    }
    // Read directly after the switch without waiting, so SetComposition must not return before the
    // other thread's window has handled the message.
    EXPECT_EQ(2, other.changed) << "a window of another thread";
}

TEST_F(TestbedDwm, MarginsAreRememberedPerWindow)
{
    HWND whole = NewDialog();
    HWND band = NewDialog();
    HWND plain = NewDialog();
    // A margin of -1 is the documented way to ask for glass over the whole window. It has to be
    // handed back as it was given, not turned into a size.
    const MARGINS all = { -1, -1, -1, -1 };
    // MARGINS runs left, right, top, bottom, so the third number is the top: a band of 30 pixels.
    const MARGINS top = { 0, 0, 30, 0 };
    EXPECT_EQ(S_OK, dwm.extend(whole, &all));
    EXPECT_EQ(S_OK, dwm.extend(band, &top));

    MARGINS m = {};
    ASSERT_TRUE(glasstest::GetFrameMargins(whole, &m));
    EXPECT_EQ(-1, m.cxLeftWidth);
    EXPECT_EQ(-1, m.cxRightWidth);
    EXPECT_EQ(-1, m.cyTopHeight);
    EXPECT_EQ(-1, m.cyBottomHeight);
    ASSERT_TRUE(glasstest::GetFrameMargins(band, &m));
    EXPECT_EQ(0, m.cxLeftWidth);
    EXPECT_EQ(0, m.cxRightWidth);
    EXPECT_EQ(30, m.cyTopHeight);
    EXPECT_EQ(0, m.cyBottomHeight);
    EXPECT_FALSE(glasstest::GetFrameMargins(plain, &m)) << "never extended: no glass";

    // A later call replaces the margins.
    const MARGINS sides = { 5, 6, 7, 8 };
    // Four different numbers show that the old margins are replaced, not merged, and that the
    // fields aren't mixed up: 5 must come back as left and 8 as bottom.
    EXPECT_EQ(S_OK, dwm.extend(whole, &sides));
    ASSERT_TRUE(glasstest::GetFrameMargins(whole, &m));
    EXPECT_EQ(5, m.cxLeftWidth);
    EXPECT_EQ(8, m.cyBottomHeight);
}

TEST_F(TestbedDwm, FrameExtensionFollowsComposition)
{
    HWND w = NewDialog();
    const MARGINS all = { -1, -1, -1, -1 };
    ASSERT_EQ(S_OK, dwm.extend(w, &all));
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    MARGINS m;
    EXPECT_FALSE(glasstest::GetFrameMargins(w, &m)) << "switching off ends the glass";
    EXPECT_EQ(DWM_E_COMPOSITIONDISABLED_ID, dwm.extend(w, &all));
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    // Turning composition on again doesn't bring the old margins back. A program has to extend the
    // frame anew after each switch, and the call below does so.
    EXPECT_FALSE(glasstest::GetFrameMargins(w, &m)) << "the frame must be extended again";
    EXPECT_EQ(S_OK, dwm.extend(w, &all));
    EXPECT_TRUE(glasstest::GetFrameMargins(w, &m));

    EXPECT_EQ(E_INVALIDARG, dwm.extend(w, NULL));
    // The handle is meant to name no window, so this covers a value that isn't NULL but is just as
    // invalid.
    EXPECT_EQ(E_HANDLE, dwm.extend(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFFFF0)), &all));
    EXPECT_EQ(E_HANDLE, dwm.extend(NULL, &all));
    MARGINS kept;
    ASSERT_TRUE(glasstest::GetFrameMargins(w, &kept));
    EXPECT_EQ(-1, kept.cxLeftWidth) << "failed calls leave the window's glass alone";
}

// DwmGetWindowAttribute of what a composed top-level window has: its frame's
// bounds in screen coordinates and whether the desktop draws its frame.
TEST_F(TestbedDwm, ComposedWindowsAnswerTheirAttributes)
{
    ASSERT_TRUE(dwm.getAttribute);
    HWND top = NewDialog();
    glasstest::DialogSpec frameless;
    frameless.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    HWND plain = NewDialog(frameless);
    ASSERT_TRUE(plain);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, NULL, NULL, NULL);
    ASSERT_TRUE(child);
    RECT expected;
    GetWindowRect(top, &expected);

    // When buffer is false the call gets NULL in place of the buffer, while size still gives a
    // full length, so the NULL pointer alone causes the error.
    struct Case {
        const char *name;
        HWND window;
        DWORD attribute;
        bool buffer;
        DWORD size;
        HRESULT result;
    };
    const Case cases[] = {
        { "bounds: NULL window", NULL, DWMWA_EXTENDED_FRAME_BOUNDS, true, sizeof(RECT), E_HANDLE },
        { "bounds: child window", child, DWMWA_EXTENDED_FRAME_BOUNDS, true, sizeof(RECT), E_HANDLE },
        { "bounds: NULL buffer", top, DWMWA_EXTENDED_FRAME_BOUNDS, false, sizeof(RECT), E_INVALIDARG },
        { "bounds: small buffer", top, DWMWA_EXTENDED_FRAME_BOUNDS, true, sizeof(RECT) - 1,
          E_NOT_SUFFICIENT_BUFFER },
        { "bounds: top-level window", top, DWMWA_EXTENDED_FRAME_BOUNDS, true, sizeof(RECT), S_OK },
        { "frame: child window", child, DWMWA_NCRENDERING_ENABLED, true, sizeof(BOOL), E_HANDLE },
        { "frame: small buffer", top, DWMWA_NCRENDERING_ENABLED, true, sizeof(BOOL) - 1, E_NOT_SUFFICIENT_BUFFER },
        { "frame: captioned window", top, DWMWA_NCRENDERING_ENABLED, true, sizeof(BOOL), S_OK },
        { "frame: frameless window", plain, DWMWA_NCRENDERING_ENABLED, true, sizeof(BOOL), S_OK },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BYTE value[sizeof(RECT)];
        // Filled with a pattern so that a failed call which still wrote to the buffer shows up in
        // its first byte.
        memset(value, 0xCC, sizeof(value));
        EXPECT_EQ(c.result, dwm.getAttribute(c.window, c.attribute, c.buffer ? value : NULL, c.size));
        if (c.result != S_OK) {
            EXPECT_EQ(0xCC, value[0]) << "a failed call leaves the buffer alone";
        } else if (c.attribute == DWMWA_EXTENDED_FRAME_BOUNDS) {
            RECT bounds;
            // Copied out because a byte array has neither the type nor the guaranteed alignment of
            // a RECT.
            memcpy(&bounds, value, sizeof(bounds));
            EXPECT_TRUE(EqualRect(&bounds, &expected));
        } else {
            BOOL enabled;
            memcpy(&enabled, value, sizeof(enabled));
            EXPECT_EQ(c.window == top ? TRUE : FALSE, enabled);
        }
    }

    // Without composition there is nothing to ask.
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    RECT bounds;
    BOOL enabled;
    // Window, buffer and size are all valid here, so only the switched-off composition can account
    // for the error.
    EXPECT_EQ(DWM_E_COMPOSITIONDISABLED_ID, dwm.getAttribute(top, DWMWA_EXTENDED_FRAME_BOUNDS, &bounds, sizeof(bounds)));
    EXPECT_EQ(DWM_E_COMPOSITIONDISABLED_ID, dwm.getAttribute(top, DWMWA_NCRENDERING_ENABLED, &enabled, sizeof(enabled)));
}

// DwmGetCompositionTimingInfo: a desktop composing at the display's
// refresh rate (60 Hz where the display reports none), one frame a refresh.
TEST_F(TestbedDwm, TimingFollowsTheRefreshRate)
{
    ASSERT_TRUE(dwm.timing);
    DWM_TIMING_INFO info = {};
    EXPECT_EQ(E_INVALIDARG, dwm.timing(NULL, NULL));
    const HRESULT MILERR_MISMATCHED_SIZE_ID = static_cast<HRESULT>(0x88980090);
    // The structure carries its own size, and one left at 0 is refused before anything is filled
    // in.
    EXPECT_EQ(MILERR_MISMATCHED_SIZE_ID, dwm.timing(NULL, &info)) << "cbSize not set";
    info.cbSize = sizeof(info);
    EXPECT_EQ(E_INVALIDARG, dwm.timing(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFFFF0)), &info));

    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_GT(mode.dmDisplayFrequency, 1u) << "the testbed's display has a refresh rate (scripts/standins.sh)";
    // A reported frequency of 0 or 1 stands for the hardware's default and isn't a real rate, so
    // 60 is used in its place.
    UINT32 hz = mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 60;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    DWM_TIMING_INFO first = {}, second = {};
    first.cbSize = second.cbSize = sizeof(DWM_TIMING_INFO);
    LARGE_INTEGER before, between, after;
    // The three counter readings bracket the two calls, so the reported times can be checked
    // against bounds and needn't match an exact moment.
    QueryPerformanceCounter(&before);
    ASSERT_EQ(S_OK, dwm.timing(NULL, &first));
    QueryPerformanceCounter(&between);
    Sleep(100);
    ASSERT_EQ(S_OK, dwm.timing(NULL, &second));
    QueryPerformanceCounter(&after);

    EXPECT_EQ(hz, first.rateRefresh.uiNumerator / first.rateRefresh.uiDenominator);
    EXPECT_EQ(first.rateRefresh.uiNumerator, first.rateCompose.uiNumerator);
    QPC_TIME period = first.qpcRefreshPeriod;
    // The period is a whole number of counter ticks, so it may be off by a fraction: at 10,000,000
    // ticks a second and 60 Hz the exact value is 166,666.67.
    EXPECT_NEAR(double(frequency.QuadPart) / hz, double(period), 1.0);
    // The last refresh came at most a period before the call.
    EXPECT_LE(first.qpcVBlank, QPC_TIME(between.QuadPart));
    // One period after the last refresh must lie beyond the reading taken before the call,
    // otherwise a newer refresh would have been missed.
    EXPECT_GT(first.qpcVBlank + period, QPC_TIME(before.QuadPart));
    // Refreshes and frames are counted on the same clock.
    EXPECT_EQ(second.cRefresh - first.cRefresh, (second.qpcVBlank - first.qpcVBlank) / period);
    // At 60 Hz, 100 ms holds 6 refreshes. One is given up for where the interval falls between two
    // refreshes, so at least 5 are expected.
    EXPECT_GE(second.cRefresh - first.cRefresh, DWM_FRAME_COUNT(hz / 10) - 1) << "100 ms went by";
    // The upper bound gets one period of slack for the same reason, and uses the measured time
    // because Sleep may last longer than asked.
    EXPECT_LE((second.cRefresh - first.cRefresh) * period, QPC_TIME(after.QuadPart - before.QuadPart) + period);
    EXPECT_EQ(second.cRefresh, second.cFrame);
    EXPECT_EQ(0u, second.cFramesDropped + second.cFramesMissed + second.cFramesLate);

    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    EXPECT_EQ(DWM_E_COMPOSITIONDISABLED_ID, dwm.timing(NULL, &second));
}

TEST_F(TestbedDwm, InjectedFaultsAreReturnedAsAskedAndChangeNothing)
{
    HWND w = NewDialog();
    const MARGINS all = { -1, -1, -1, -1 };
    struct Case {
        const char *function;
        HRESULT hr;
    };
    const Case cases[] = {
        { "DwmIsCompositionEnabled", E_FAIL },
        { "DwmIsCompositionEnabled", static_cast<HRESULT>(0x80263001) },
        { "DwmEnableComposition", E_ACCESSDENIED },
        { "DwmEnableComposition", E_OUTOFMEMORY },
        { "DwmExtendFrameIntoClientArea", E_FAIL },
        { "DwmExtendFrameIntoClientArea", HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_TRUE(glasstest::InjectDwmFault(c.function, c.hr));
        std::string name = c.function;
        if (name == "DwmIsCompositionEnabled") {
            // 7 is no value the function would write, so finding it again proves that the failed
            // call didn't touch the flag.
            BOOL on = 7;
            EXPECT_EQ(c.hr, dwm.isEnabled(&on));
            EXPECT_EQ(7, on) << "the out flag is left alone on failure";
        } else if (name == "DwmEnableComposition") {
            EXPECT_EQ(c.hr, dwm.enable(0));
            EXPECT_TRUE(glasstest::CompositionEnabled()) << "a failed switch changes nothing";
        } else {
            // This window hasn't been extended at this point, so finding no margins afterwards
            // shows that the failed call stored none.
            EXPECT_EQ(c.hr, dwm.extend(w, &all));
            MARGINS m;
            EXPECT_FALSE(glasstest::GetFrameMargins(w, &m));
        }
        // Injecting S_OK removes the fault. Without it the fault would carry over into later
        // rounds and into the successful calls after the loop.
        ASSERT_TRUE(glasstest::InjectDwmFault(c.function, S_OK));
    }
    EXPECT_TRUE(dwm.Enabled());
    EXPECT_EQ(S_OK, dwm.extend(w, &all));
    // DwmFlush isn't among the functions that can be made to fail, and the refusal is reported to
    // the caller.
    EXPECT_FALSE(glasstest::InjectDwmFault("DwmFlush", E_FAIL));

    // ResetTestbed clears every fault.
    ASSERT_TRUE(glasstest::InjectDwmFault("DwmEnableComposition", E_FAIL));
    glasstest::ResetTestbed();
    EXPECT_EQ(S_OK, dwm.enable(1));
}

TEST_F(TestbedDwm, CallsAreRecordedInOrderWithTheirResults)
{
    HWND w = NewDialog();
    // Drops whatever was recorded while the dialog was set up, so the list holds just the four
    // calls below.
    glasstest::ResetDwmCalls();
    const MARGINS all = { -1, -1, -1, -1 };
    BOOL on;
    dwm.isEnabled(&on);
    dwm.extend(w, &all);
    dwm.enable(1);
    // Arranging a fault adds no entry of its own, while the call that then fails is recorded like
    // any other, together with its error.
    glasstest::InjectDwmFault("DwmIsCompositionEnabled", E_FAIL);
    dwm.isEnabled(&on);

    std::vector<std::string> names = glasstest::DwmCalls();
    const std::vector<std::string> expected = { "DwmIsCompositionEnabled", "DwmExtendFrameIntoClientArea",
                                                "DwmEnableComposition", "DwmIsCompositionEnabled" };
    EXPECT_EQ(expected, names);
    std::vector<TestbedDwmCall> details = glasstest::DwmCallDetails();
    ASSERT_EQ(4u, details.size());
    // The details follow the order of the calls: index 1 is the frame extension with its window, 2
    // the switch with its argument 1, and 3 the call that was made to fail.
    EXPECT_EQ(w, details[1].window);
    EXPECT_EQ(1u, details[2].argument);
    EXPECT_EQ(E_FAIL, details[3].result);
    glasstest::ResetDwmCalls();
    EXPECT_TRUE(glasstest::DwmCalls().empty());
}

// ---- Child processes: start-up settings of the stand-in ------------------

TEST(TestbedDwmChild, AbsentModule)
{
    // A plain TEST and not the fixture, whose SetUp requires the module to be present. In an
    // ordinary run it skips itself, because its expectations hold only under the settings given to
    // the child process.
    if (!glasstest::IsTestChild(L"TestbedDwmChild.AbsentModule"))
        GTEST_SKIP() << "runs as a child of TestbedDwmStartup.AbsentModuleIsReportedAsNotFound";
    SetLastError(0);
    HMODULE module = LoadLibraryExW(L"dwmapi.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_EQ(NULL, module);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_FALSE(glasstest::TestbedPresent());
}

TEST(TestbedDwmChild, StartsWithCompositionOff)
{
    if (!glasstest::IsTestChild(L"TestbedDwmChild.StartsWithCompositionOff"))
        GTEST_SKIP() << "runs as a child of TestbedDwmStartup.CompositionCanStartOff";
    EXPECT_FALSE(glasstest::CompositionEnabled());
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    EXPECT_TRUE(glasstest::CompositionEnabled());
    // Composition was switched on just above, so the reset has something to undo. Coming back to
    // off shows that it restores the setting the process started with, not a fixed default of on.
    glasstest::ResetTestbed();
    EXPECT_FALSE(glasstest::CompositionEnabled()) << "reset returns to the start-up state";
}

// Wine's override "disabled" makes dwmapi.dll absent for the child alone.
TEST(TestbedDwmStartup, AbsentModuleIsReportedAsNotFound)
{
    EXPECT_EQ(0u, glasstest::RunTestInChild(L"TestbedDwmChild.AbsentModule", L"dwmapi", L""));
}

TEST(TestbedDwmStartup, CompositionCanStartOff)
{
    EXPECT_EQ(0u, glasstest::RunTestInChild(L"TestbedDwmChild.StartsWithCompositionOff", NULL, NULL,
                                            L"VITRELLE_TESTBED_COMPOSITION", L"off"));
}

}  // namespace
