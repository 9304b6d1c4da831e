// Soak tests: many paints of every renderer, many open and close cycles of
// the clip, many composition switches while it plays, many glass dialogs
// created and destroyed. None may leave a GDI object, kernel handle, heap
// block or temporary file behind. The counts work under Wine too, and a
// one-object leak is shown to fail the same check.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <functional>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "child_program.h"
#include "every_class.h"
#include "glass_environment.h"
#include "glass.h"
#include "glasstest.h"
#include "leakcount.h"

namespace {

using everyclass::kControls;
using everyclass::kFirstId;

using everyclass::DemoModule;
using everyclass::kDemoClip;

BOOL OpenDemoClip(HWND animate)
{
    return BOOL(SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip));
}

void CloseClip(HWND animate)
{
    SendMessageW(animate, ACM_OPENW, 0, 0);
}

::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new everyclass::GlassEnvironment(L"soak", NULL));

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glasstest::ResetTestbed();
        ASSERT_TRUE(glasstest::CompositionEnabled());
        ASSERT_NE(nullptr, DemoModule());
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        everyclass::DrainMessages();
        glasstest::ResetTestbed();
    }
    HWND GlassDialog()
    {
        m_dialog = everyclass::CreateDialogWithEveryClass();
        EXPECT_NE(nullptr, m_dialog);
        EXPECT_TRUE(SubclassDialogForGlass(m_dialog, GLASS_ALL_CONTROLS, 0));
        glasstest::PumpUntilIdle();
        return m_dialog;
    }
    HWND m_dialog = NULL;
};

// ---- The counts themselves ---------------------------------------------------

struct LeakCase {
    const char *name;
    std::function<void *()> leak;      // makes one object
    std::function<void(void *)> free;  // and releases it again
};

class LeakCountTest : public ::testing::TestWithParam<int> {};

const LeakCase &LeakCaseAt(int i)
{
    static const LeakCase cases[] = {
        {"GDI object",
         [] { return static_cast<void *>(CreateSolidBrush(RGB(1, 2, 3))); },
         [](void *o) { DeleteObject(static_cast<HGDIOBJ>(o)); }},
        {"kernel handle",
         [] { return static_cast<void *>(CreateEventW(NULL, TRUE, FALSE, NULL)); },
         [](void *o) { CloseHandle(static_cast<HANDLE>(o)); }},
        {"record-sized heap block",
         [] { return static_cast<void *>(LocalAlloc(LMEM_ZEROINIT, 56)); },
         [](void *o) { LocalFree(static_cast<HLOCAL>(o)); }},
        {"temporary file",
         [] {
             static wchar_t path[MAX_PATH];
             wchar_t directory[MAX_PATH];
             GetTempPathW(MAX_PATH, directory);
             GetTempFileNameW(directory, L"aer", 0, path);
             return static_cast<void *>(path);
         },
         [](void *o) { DeleteFileW(static_cast<wchar_t *>(o)); }},
    };
    return cases[i];
}

// A single object made in one cycle of a thousand fails the soak check,
// and the same loop without it passes.
TEST_P(LeakCountTest, OneLeakedObjectFailsTheSoakCheck)
{
    const LeakCase &c = LeakCaseAt(GetParam());
    SCOPED_TRACE(c.name);
    void *leaked = NULL;
    HWND scratch = CreateWindowExW(0, L"Static", L"x", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    auto cycle = [&](int i, bool leak) {
        // Some honest work that must not count: a DC, a brush, a block.
        HDC dc = GetDC(scratch);
        HBRUSH brush = CreateSolidBrush(RGB(i & 0xFF, 0, 0));
        RECT r = {0, 0, 5, 5};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(scratch, dc);
        LocalFree(LocalAlloc(LMEM_ZEROINIT, 64));
        if (leak && i == 600)
            leaked = c.leak();
    };
    EXPECT_EQ("", glasstest::GrowthOverCycles(50, 1000, [&](int i) { cycle(i, false); }));
    std::string growth = glasstest::GrowthOverCycles(50, 1000, [&](int i) { cycle(i, true); });
    ASSERT_NE(nullptr, leaked);
    EXPECT_NE("", growth) << "a leaked " << c.name << " went unnoticed";
    c.free(leaked);
    DestroyWindow(scratch);
}

INSTANTIATE_TEST_SUITE_P(Leaks, LeakCountTest, ::testing::Range(0, 4));

TEST(LeakCount, CountsFollowCreationAndRelease)
{
    glasstest::ResourceCounts base = glasstest::CountResources();
    HGDIOBJ brushes[3] = {CreateSolidBrush(0), CreatePen(PS_SOLID, 1, 0), CreateRectRgn(0, 0, 1, 1)};
    HANDLE events[2] = {CreateEventW(NULL, FALSE, FALSE, NULL), CreateMutexW(NULL, FALSE, NULL)};
    glasstest::ResourceCounts more = glasstest::CountResources();
    EXPECT_EQ(base.gdiObjects + 3, more.gdiObjects);
    EXPECT_EQ(base.kernelHandles + 2, more.kernelHandles);
    for (HGDIOBJ o : brushes)
        DeleteObject(o);
    for (HANDLE h : events)
        CloseHandle(h);
    glasstest::ResourceCounts after = glasstest::CountResources();
    EXPECT_EQ(base.gdiObjects, after.gdiObjects);
    EXPECT_EQ(base.kernelHandles, after.kernelHandles);
    void *block = HeapAlloc(GetProcessHeap(), 0, 1000);
    EXPECT_GE(glasstest::CountHeapBytes(), after.heapBytes + 1000);
    HeapFree(GetProcessHeap(), 0, block);
}

// ---- Soaks ---------------------------------------------------------------------

// A colour no renderer paints, as the surface reads it back.
const UINT32 kFill = 0x00FF00FF;

// The control's window filled with kFill, then repainted and read back:
// what is not kFill the paint drew. The focus is nowhere, so that the first
// control (which the dialog gives it) looks the same at every count: a
// window of another test program may take the activation at any pump, and
// the dialog puts the focus back when it gets it again; then it is taken
// again. The cursor is shared by the test programs too, and one that ended
// may have left it where this program's controls now stand: it is moved out
// of this program's slot, where no other program moves it, so that no hot
// look enters the picture.
glasstest::Pixels PaintedOverFill(HWND control)
{
    glasstest::MoveCursorOutOfReservedSlot();
    glasstest::Pixels pixels;
    for (int attempt = 0; attempt < 20; attempt++) {
        glasstest::KeepFocusOutOfDialog(GetAncestor(control, GA_ROOT));
        HDC dc = GetWindowDC(control);
        RECT window;
        GetWindowRect(control, &window);
        RECT all = {0, 0, window.right - window.left, window.bottom - window.top};
        HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(control, dc);
        everyclass::Repaint(control);
        pixels = glasstest::CaptureControl(control);
        if (GetFocus() == NULL)
            return pixels;
    }
    ADD_FAILURE() << "the focus could not be kept away";
    return pixels;
}

// 10,000 paints of every renderer, each with what it posts to itself.
class RendererSoakTest : public SoakTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RendererSoakTest, TenThousandPaintsLeaveNothingBehind)
{
    const everyclass::ClassControl &row = kControls[GetParam()];
    SCOPED_TRACE(testing::Message() << "class " << std::string(row.className, row.className + wcslen(row.className)));
    HWND dialog = GlassDialog();
    HWND control = GetDlgItem(dialog, row.id);
    ASSERT_NE(nullptr, control);
    ASSERT_NE(nullptr, GetPropW(control, L"VitrelleSubclass"));
    if (GetParam() == everyclass::kAnimateRow) {
        // A clip on show, stopped at its first frame, so that each paint
        // decodes and draws a frame.
        ASSERT_TRUE(OpenDemoClip(control));
        SendMessageW(control, ACM_STOP, 0, 0);
        glasstest::PumpUntilIdle();
    }
    const glasstest::Pixels first = PaintedOverFill(control);
    ASSERT_FALSE(first.Empty());
    EXPECT_NE(std::count(first.data.begin(), first.data.end(), kFill), std::ptrdiff_t(first.data.size()))
        << "the control was painted";
    EXPECT_EQ("", glasstest::GrowthOverCycles(100, 10000, [control](int) { everyclass::Repaint(control); }));
    // The last paint still draws what the first did.
    const glasstest::Pixels last = PaintedOverFill(control);
    EXPECT_TRUE(last.data == first.data) << "the control looks as it did before the paints";
    if (GetParam() == everyclass::kAnimateRow)
        CloseClip(control);
}

INSTANTIATE_TEST_SUITE_P(EveryRenderer, RendererSoakTest, ::testing::Range(size_t(0), everyclass::kControlCount));

// What the stock control alone does with the same clip is the baseline:
// Wine's keeps a little memory at each open.
TEST_F(SoakTest, ThousandClipOpenCloseCyclesLeaveNoFileOrObject)
{
    HWND animate = GetDlgItem(GlassDialog(), kFirstId + everyclass::kAnimateRow);
    HWND plain = everyclass::CreateDialogWithEveryClass();
    HWND stock = GetDlgItem(plain, kFirstId + everyclass::kAnimateRow);
    auto openClose = [](HWND control) {
        return [control](int) {
            OpenDemoClip(control);
            everyclass::DrainMessages();
            CloseClip(control);
        };
    };
    EXPECT_EQ("", glasstest::GrowthOverCycles(20, 1000, openClose(animate), openClose(stock)));
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
    DestroyWindow(plain);
}

// The stand-in's switch, which redraws this process's windows before it
// returns; only what that posts is left to dispatch.
void SwitchComposition(BOOL enabled)
{
    typedef HRESULT(WINAPI * EnableFn)(UINT);
    static EnableFn enable = reinterpret_cast<EnableFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"dwmapi.dll"), "DwmEnableComposition")));
    ASSERT_NE(nullptr, enable);
    ASSERT_EQ(S_OK, enable(enabled ? 1u : 0u));
    everyclass::DrainMessages();
}

// Dispatches this thread's messages until one WM_TIMER of control has been
// dispatched; FALSE when none came within timeoutMs.
BOOL DispatchUntilTimerOf(HWND control, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            BOOL timer = msg.message == WM_TIMER && msg.hwnd == control;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (timer)
                return TRUE;
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    } while (GetTickCount() - start < timeoutMs);
    return FALSE;
}

TEST_F(SoakTest, ThousandCompositionSwitchesWhileTheClipPlays)
{
    // The clip alone on a glass dialog: every switch redraws the dialog.
    const everyclass::ClassControl &row = kControls[everyclass::kAnimateRow];
    m_dialog = glasstest::CreateTestDialog({{row.className, NULL, row.style, 0, 4, 4, row.cx, row.cy, row.id}});
    ASSERT_TRUE(SubclassDialogForGlass(m_dialog, GLASS_ALL_CONTROLS, 0));
    HWND animate = GetDlgItem(m_dialog, row.id);
    ASSERT_TRUE(OpenDemoClip(animate));
    ASSERT_TRUE(SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
    // While composition is off the stock control plays on its own timer.
    // Wine's makes the bitmap it draws frames through at the first frame it
    // draws and keeps it until the clip closes, as it does without the
    // library; that first frame falls into whichever switch happens to see
    // the timer fire, so it is drawn before anything is counted.
    SwitchComposition(FALSE);
    ASSERT_TRUE(DispatchUntilTimerOf(animate, 5000)) << "the stock control played while composition was off";
    SwitchComposition(TRUE);
    // An even count of switches per cycle keeps composition on at each count.
    EXPECT_EQ("", glasstest::GrowthOverCycles(10, 500, [](int) {
                  SwitchComposition(FALSE);
                  SwitchComposition(TRUE);
              }));
    EXPECT_TRUE(glasstest::CompositionEnabled());
    EXPECT_EQ(1, glasstest::CountTempFiles(L"aer*"));
    SendMessageW(animate, ACM_STOP, 0, 0);
    CloseClip(animate);
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
}

const int kDialogWarmUp = 10;

// A window of this program takes the activation (from the dialog on show)
// and goes again.
void TakeActivationAway()
{
    HWND other = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    glasstest::PlaceInReservedSlot(other);
    SetForegroundWindow(other);
    glasstest::PumpFor(100);
    DestroyWindow(other);
    glasstest::PumpFor(100);
}

// Creation, take-over, the clip and destruction; painting is soaked above.
// The same dialog without the library is the baseline: Wine's IP address
// control keeps a font and its static control a little memory. The baseline
// runs in a child process of this program (DialogsWithoutTheLibrary below)
// while this one runs the glass cycles. A dialog of either may lose the
// activation to a window of the other or of another test program, and Wine
// then grows the cache of window device contexts it never shrinks (a DC and
// its region a time) to a size the cycles alone do not reach; a warm-up
// cycle takes the activation away once, so that this happens before
// anything is counted.
std::function<void(int)> DialogCycle(bool glass)
{
    return [glass](int i) {
        HWND dialog = everyclass::CreateDialogWithEveryClass();
        if (glass) {
            EXPECT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
        }
        OpenDemoClip(GetDlgItem(dialog, kFirstId + everyclass::kAnimateRow));
        everyclass::DrainMessages();
        if (i == kDialogWarmUp / 2)
            TakeActivationAway();
        DestroyWindow(dialog);
        everyclass::DrainMessages();
    };
}

const int kDialogCycles = 500;
const char kBaselineLine[] = "baseline growth:";

// Run only by the soak below, in a child process: the baseline's cycles,
// and what they grew on the child's output.
TEST_F(SoakTest, DISABLED_DialogsWithoutTheLibrary)
{
    glasstest::ResourceCounts growth = glasstest::CountGrowthOverCycles(kDialogWarmUp, kDialogCycles, DialogCycle(false));
    printf("%s %ld %ld %lld %ld %ld\n", kBaselineLine, growth.gdiObjects, growth.kernelHandles, growth.heapBytes,
           growth.heapBlocks, growth.tempFiles);
    fflush(stdout);
}

// The growth the child printed; a failure (and nothing allowed) when it
// printed none.
glasstest::ResourceCounts BaselineGrowthOf(childtest::ChildProgram &child)
{
    glasstest::ResourceCounts growth;
    const std::wstring output = child.Messages();
    EXPECT_EQ(0, child.WaitForExit()) << "the baseline's process";
    const std::wstring line(kBaselineLine, kBaselineLine + strlen(kBaselineLine));
    const size_t at = output.find(line);
    if (at == std::wstring::npos ||
        swscanf(output.c_str() + at + line.size(), L"%ld %ld %lld %ld %ld", &growth.gdiObjects,
                &growth.kernelHandles, &growth.heapBytes, &growth.heapBlocks, &growth.tempFiles) != 5) {
        ADD_FAILURE() << "the baseline's process printed no growth:\n" << testing::PrintToString(output);
        return glasstest::ResourceCounts();
    }
    return growth;
}

TEST_F(SoakTest, FiveHundredGlassDialogsWithEveryClass)
{
    wchar_t self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(NULL, self, MAX_PATH));
    childtest::ChildProgram baseline(self, {L"--gtest_also_run_disabled_tests",
                                            L"--gtest_filter=SoakTest.DISABLED_DialogsWithoutTheLibrary"});
    ASSERT_TRUE(baseline.Started());
    EXPECT_EQ("", glasstest::GrowthOverCyclesBeyond(kDialogWarmUp, kDialogCycles, DialogCycle(true),
                                                    [&] { return BaselineGrowthOf(baseline); }));
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
}

}  // namespace
