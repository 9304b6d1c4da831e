// Fault matrix: every platform call that may fail is made to fail, and the
// program keeps running with the look described for that failure, nothing
// leaked (GDI objects, kernel handles, heap, temporary files) and nothing
// crashed.
//
// The library is linked into this program, so its platform calls go through
// this program's import tables: a fault replaces one entry for the length of
// a test (GetProcAddress for the run-time bound dwmapi and uxtheme functions,
// BeginPaint and GetDC for the paint device contexts, CreateEventW, and the
// delay-loaded DrawDibOpen). Missing modules and a GDI+ that was never
// started are tried in child processes.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include "aeroanim.h"
#include "aerosubc.h"
#include "demo_support.h"
#include "every_class.h"
#include "glass_environment.h"
#include "glass.h"
#include "import_patch.h"
#include "glasstest.h"
#include "leakcount.h"

// The import slots of the delay-loaded DrawDibOpen and AVIStreamOpenFromFileW.
extern "C" void *__imp_DrawDibOpen;
extern "C" void *__imp_AVIStreamOpenFromFileW;

namespace {

using everyclass::kFirstId;

using everyclass::kDemoClip;
// Row 14 of the control table, hence 400 + 14 = 414.
const WORD kAnimateId = WORD(kFirstId + everyclass::kAnimateRow);
// Set only for the child that has to run without GDI+; StartsGdiplus looks for it.
const wchar_t kPlainChildVariable[] = L"VITRELLE_FAULTS_NO_GDIPLUS";
// Children run from a copy elsewhere; the parent names the demo program.
const wchar_t kDemoPathVariable[] = L"VITRELLE_FAULTS_DEMO";

// Hides everyclass::DemoModule because a path relative to the running program is of no use to a
// child started from a copy. The path in the variable wins, and without it the usual place is
// tried. As in the header's function, only a successful load is remembered.
HMODULE DemoModule()
{
    static HMODULE module;
    if (!module) {
        wchar_t path[MAX_PATH];
        if (GetEnvironmentVariableW(kDemoPathVariable, path, MAX_PATH))
            module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        else
            module = everyclass::DemoModule();
    }
    return module;
}

// The demo program's path is made absolute, since a relative one would mean something else to a
// child running elsewhere. It travels in this process's environment, where the child's DemoModule
// reads it, and is removed afterwards so that DemoModule in the parent keeps to its usual path.
// The result is the child's code, with 0 for a passed test.
DWORD RunInChild(const wchar_t *filter, const wchar_t *dll, const wchar_t *loadOrder, const wchar_t *name,
                 const wchar_t *value)
{
    wchar_t path[MAX_PATH];
    GetFullPathNameW(demotest::DemoProgramPath().c_str(), MAX_PATH, path, NULL);
    SetEnvironmentVariableW(kDemoPathVariable, path);
    DWORD code = glasstest::RunTestInChild(filter, dll, loadOrder, name, value);
    SetEnvironmentVariableW(kDemoPathVariable, NULL);
    return code;
}

// ---- Import-table faults ---------------------------------------------------------

// GetProcAddress as the library sees it while a fault is set: one name is
// missing, or BeginBufferedPaint is a function that never gives a buffer.
const char *g_missingEntry;
bool g_noBuffer;
typedef FARPROC(WINAPI *GetProcAddressFn)(HMODULE, LPCSTR);
// Has to be set before the import is patched: FaultyGetProcAddress passes on to it whatever no
// fault covers, and so does RealEntry.
GetProcAddressFn g_realGetProcAddress;

// Fails the way the real function does, with a null handle and a last error, but only when called.
// The lookup itself succeeds, unlike with g_missingEntry.
HPAINTBUFFER WINAPI NoBufferBeginBufferedPaint(HDC, const RECT *, BP_BUFFERFORMAT, BP_PAINTPARAMS *, HDC *)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
}

// Entry points replaced by name while a test sets them; the module they
// were asked from is kept for the replacements that call the real ones.
struct Substitute {
    // Only the pointer is kept, so the string has to outlive the entry; the tests pass literals.
    const char *name;
    FARPROC replacement;
};
// Searched before the other faults, so a substitute wins over g_missingEntry for the same name.
// FaultsTest::TearDown empties it.
std::vector<Substitute> g_substitutes;
// Holds the module of the latest substituted lookup only. Replacements that use RealEntry at the
// same time must therefore come from one module, as BufferedPaintInit and BufferedPaintUnInit do.
HMODULE g_substitutedModule;

// Takes effect for lookups made afterwards; a pointer the library has already fetched stays as it
// is. The cast goes by way of void (*)(), which GCC accepts between unlike function types without
// a warning.
template <typename Fn>
void SubstituteEntry(const char *name, Fn replacement)
{
    g_substitutes.push_back({name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(replacement))});
}

// Asks the real GetProcAddress. A lookup through the patched import would find the substitute
// again, and a replacement calling it would never stop calling itself. It may be used only after
// FaultyGetProcAddress has handed out a substitute, which is when the module becomes known.
template <typename Fn>
Fn RealEntry(const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(g_realGetProcAddress(g_substitutedModule, name)));
}

// Stands in for GetProcAddress in this program's import table. Substitutes are tried first, then
// the missing name, then the paint buffer fault, and all other lookups reach the real function.
// The globals are read at each call, so a test may set a fault after installing the patch.
FARPROC WINAPI FaultyGetProcAddress(HMODULE module, LPCSTR name)
{
    // A lookup by ordinal passes a small number in place of the pointer, and strcmp would read
    // from that address.
    if (!IS_INTRESOURCE(name)) {
        for (const Substitute &substitute : g_substitutes) {
            if (strcmp(name, substitute.name) == 0) {
                g_substitutedModule = module;
                return substitute.replacement;
            }
        }
        if (g_missingEntry && strcmp(name, g_missingEntry) == 0) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return NULL;
        }
        if (g_noBuffer && strcmp(name, "BeginBufferedPaint") == 0)
            return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(NoBufferBeginBufferedPaint));
    }
    return g_realGetProcAddress(module, name);
}

HDC WINAPI NoBeginPaint(HWND, PAINTSTRUCT *paint)
{
    // A caller that looks into the structure in spite of the null result finds an empty rectangle
    // and a null device context, not leftovers from the stack.
    ZeroMemory(paint, sizeof(*paint));
    return NULL;
}
// Stands in for both GetDC and GetWindowDC, which have the same signature.
HDC WINAPI NoDc(HWND) { return NULL; }
HDC WINAPI NoDcEx(HWND, HRGN, DWORD) { return NULL; }
// Sets a last error like a real failure, for callers that pass it on.
HANDLE WINAPI NoEvent(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
}
HDRAWDIB VFWAPI NoDrawDib() { return NULL; }

// ---- Looks -------------------------------------------------------------------------

// A spot of the dialog's client area that no control covers.
const POINT kFreeSpot = {6, 270};

// Clear glass reads as 0 in all four bytes, alpha included. A failed capture gives 0xDEADBEEF
// instead, so it cannot be taken for glass.
UINT32 FreeSpotPixel(HWND dialog)
{
    RECT spot = {kFreeSpot.x, kFreeSpot.y, kFreeSpot.x + 1, kFreeSpot.y + 1};
    glasstest::Pixels pixels = glasstest::CaptureClient(dialog, &spot);
    return pixels.Empty() ? 0xDEADBEEF : pixels.At(0, 0);
}

// Share of pixels in which two dialogs' client areas differ.
double DifferingShare(HWND a, HWND b)
{
    glasstest::Pixels pa = glasstest::CaptureClient(a), pb = glasstest::CaptureClient(b);
    // Captures that cannot be compared count as wholly different, which fails a check for the
    // ordinary look and also keeps the division below away from zero.
    if (pa.Empty() || pa.width != pb.width || pa.height != pb.height)
        return 1.0;
    size_t differing = 0;
    // The mask drops the top byte, so only the colours are compared. With 50 of 1000 pixels
    // differing the result is 0.05, which is over the 0.02 allowed for an ordinary look.
    for (size_t i = 0; i < pa.data.size(); i++)
        differing += (pa.data[i] & 0xFFFFFF) != (pb.data[i] & 0xFFFFFF);
    return double(differing) / double(pa.data.size());
}

// The dialog of every class, glass entry tried, the clip opened and
// playing, everything painted. Returns the entry's result.
BOOL BuildGlassDialog(HWND *dialog, DWORD *entryError)
{
    *dialog = everyclass::CreateDialogWithEveryClass();
    // Cleared so that an error read after the entry cannot be one left by the creation of the
    // dialog. It is fetched straight afterwards, before another call can replace it.
    SetLastError(0);
    BOOL entered = SubclassDialogForGlass(*dialog, GLASS_ALL_CONTROLS, 0);
    if (entryError)
        *entryError = GetLastError();
    HWND animate = GetDlgItem(*dialog, kAnimateId);
    HMODULE demo = DemoModule();
    // The clip is opened after the entry, so the message reaches a control the library has taken
    // over, or the stock control if the entry failed.
    SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(demo), kDemoClip);
    // A count of -1 repeats the clip until it is stopped; the frames run from 0 to 0xFFFF, which
    // stands for the last one.
    SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    everyclass::Repaint(*dialog);
    return entered;
}

// A twin without the library, placed beside it, for the ordinary look.
HWND BuildPlainTwin(HWND glass)
{
    // The caller destroys the twin. Its animation control gets no clip.
    HWND plain = everyclass::CreateDialogWithEveryClass();
    RECT bounds;
    GetWindowRect(glass, &bounds);
    // Placed 8 pixels to the right of the glass dialog, so that neither covers the other while
    // they are captured.
    SetWindowPos(plain, NULL, bounds.right + 8, bounds.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    everyclass::Repaint(plain);
    return plain;
}

// A GDI+ that was never started is tried in a child without it.
bool StartsGdiplus()
{
    // Only the presence of a value counts, not what it says, so the small buffer is enough: a
    // longer value still gives a result other than zero.
    wchar_t value[8];
    return GetEnvironmentVariableW(kPlainChildVariable, value, 8) == 0;
}

::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new everyclass::GlassEnvironment(L"faults", StartsGdiplus));

// Every test in this fixture starts and ends with a fresh testbed. The faults held in globals are
// cleared in TearDown, so a test that stops early does not pass its fault on. ImportPatch objects
// are locals of the test body and are already gone by then.
class FaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glasstest::ResetTestbed();
        // Stops the test at once, since the animation needs the demo's clip.
        ASSERT_NE(nullptr, DemoModule()) << "vitrelle.exe not built";
    }
    void TearDown() override
    {
        g_missingEntry = NULL;
        g_noBuffer = false;
        g_substitutes.clear();
        // Messages still queued are handled before the testbed is reset, with the faults already
        // off.
        everyclass::DrainMessages();
        glasstest::ResetTestbed();
    }
};

// Builds, checks (first cycle only) and destroys the dialog of every class
// a few times; nothing may grow, no "aer" file may stay. The warm-up lets
// Wine's cache of window device contexts reach its size.
void ExpectCleanCycles(const std::function<void(HWND dialog, BOOL entered, DWORD error)> &check)
{
    // Shared by all cycles through the reference capture, so only the first dialog is examined.
    bool checked = false;
    // The same dialog without the library: Wine's own controls keep a few
    // objects, which are not the library's.
    auto plainCycle = [](int) {
        // Takes the same steps as BuildGlassDialog except for the entry, clip included, so that
        // what remains after the comparison belongs to the library.
        HWND dialog = everyclass::CreateDialogWithEveryClass();
        HWND animate = GetDlgItem(dialog, kAnimateId);
        SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
        SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        everyclass::Repaint(dialog);
        DestroyWindow(dialog);
        everyclass::DrainMessages();
    };
    std::string growth = glasstest::GrowthOverCycles(5, 6, [&](int) {
        HWND dialog;
        DWORD error;
        BOOL entered = BuildGlassDialog(&dialog, &error);
        if (!checked) {
            check(dialog, entered, error);
            checked = true;
        }
        // Painting under the fault must not have cost the dialog its window.
        EXPECT_TRUE(IsWindow(dialog));
        DestroyWindow(dialog);
        everyclass::DrainMessages();
    }, plainCycle);
    // An empty report means that nothing grew beyond the plain cycles.
    EXPECT_EQ("", growth);
    // Counted after the last dialog is gone, when its clip file must have been removed too.
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
}

// ---- The matrix ----------------------------------------------------------------

TEST_F(FaultsTest, WithoutFaultsTheDialogIsClearGlass)
{
    // Without the testbed the pixel checks would say nothing, so the test stops here.
    ASSERT_TRUE(glasstest::TestbedPresent());
    ExpectCleanCycles([](HWND dialog, BOOL entered, DWORD) {
        EXPECT_TRUE(entered);
        EXPECT_EQ(0x00000000u, FreeSpotPixel(dialog));
        HWND plain = BuildPlainTwin(dialog);
        // More than half of the pixels must differ from the twin, which shows that the whole
        // client area changed and not just a few controls.
        EXPECT_GT(DifferingShare(dialog, plain), 0.5);
        DestroyWindow(plain);
    });
}

TEST_F(FaultsTest, WithoutDwmapiTheDialogLooksOrdinary)
{
    // The parent only starts the child and checks its code; the matrix below runs in the child,
    // where the module is absent from the start.
    if (!glasstest::IsTestChild(L"FaultsTest.WithoutDwmapiTheDialogLooksOrdinary")) {
        EXPECT_EQ(0u, RunInChild(L"FaultsTest.WithoutDwmapiTheDialogLooksOrdinary", L"dwmapi", L"", NULL, NULL));
        return;
    }
    // Confirms that the child really runs without the module, as otherwise the checks below would
    // test nothing.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"dwmapi.dll"));
    ExpectCleanCycles([](HWND dialog, BOOL entered, DWORD error) {
        EXPECT_FALSE(entered);
        EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), error);
        // A failed entry must leave no record on the dialog.
        EXPECT_EQ(nullptr, GetPropW(dialog, GLASS_RECORD_PROPERTY));
        HWND plain = BuildPlainTwin(dialog);
        // Up to two percent of the pixels may differ, so small differences between the two windows
        // do not count as a changed look.
        EXPECT_LT(DifferingShare(dialog, plain), 0.02);
        DestroyWindow(plain);
    });
}

// The result and the look are separate expectations. Without DwmIsCompositionEnabled the entry
// still returns TRUE but the dialog looks ordinary, while without BufferedPaintInit it returns
// FALSE.
struct MissingEntryRow {
    const char *entry;
    BOOL entered;       // what the entry returns
    enum Look { Ordinary, NoGlass, Glass } look;
};

class MissingEntryTest : public FaultsTest, public ::testing::WithParamInterface<MissingEntryRow> {};

TEST_P(MissingEntryTest, LeavesTheLookItsFailureGives)
{
    const MissingEntryRow &row = GetParam();
    // Fetched before the patch below. Afterwards this same call would go to FaultyGetProcAddress,
    // which needs the pointer being fetched here.
    g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    ImportPatch patch("kernel32.dll", "GetProcAddress", reinterpret_cast<const void *>(FaultyGetProcAddress));
    // Without a slot the fault would never reach the library, and the rows that expect glass would
    // pass untested.
    ASSERT_TRUE(patch.Active());
    g_missingEntry = row.entry;
    ExpectCleanCycles([&row](HWND dialog, BOOL entered, DWORD) {
        EXPECT_EQ(row.entered, entered);
        UINT32 spot = FreeSpotPixel(dialog);
        if (row.look == MissingEntryRow::Ordinary) {
            HWND plain = BuildPlainTwin(dialog);
            EXPECT_LT(DifferingShare(dialog, plain), 0.02);
            DestroyWindow(plain);
        } else if (row.look == MissingEntryRow::NoGlass) {
            MARGINS margins;
            // The testbed has no margins for the dialog, so the frame was never extended into it.
            EXPECT_FALSE(glasstest::GetFrameMargins(dialog, &margins)) << "no glass may show";
        } else {
            EXPECT_EQ(0x00000000u, spot);
        }
    });
}

// The last argument names each case after its entry, for instance
// Entries/MissingEntryTest.LeavesTheLookItsFailureGives/OpenThemeData. The names therefore have to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, MissingEntryTest,
    ::testing::Values(MissingEntryRow{"DwmIsCompositionEnabled", TRUE, MissingEntryRow::Ordinary},
                      MissingEntryRow{"DwmExtendFrameIntoClientArea", TRUE, MissingEntryRow::NoGlass},
                      MissingEntryRow{"BufferedPaintInit", FALSE, MissingEntryRow::Ordinary},
                      MissingEntryRow{"BeginBufferedPaint", TRUE, MissingEntryRow::Glass},
                      MissingEntryRow{"OpenThemeData", TRUE, MissingEntryRow::Glass},
                      MissingEntryRow{"DrawThemeTextEx", TRUE, MissingEntryRow::Glass}),
    [](const ::testing::TestParamInfo<MissingEntryRow> &info) { return std::string(info.param.entry); });

TEST_F(FaultsTest, FrameExtensionFailingLeavesTheClientUnpainted)
{
    // Here the function exists and fails when called, unlike in the missing-entry row of the same
    // name. The entry is expected to return TRUE in both.
    ASSERT_TRUE(glasstest::InjectDwmFault("DwmExtendFrameIntoClientArea", E_FAIL));
    ExpectCleanCycles([](HWND dialog, BOOL entered, DWORD) {
        EXPECT_TRUE(entered);
        MARGINS margins;
        EXPECT_FALSE(glasstest::GetFrameMargins(dialog, &margins)) << "no glass may show";
    });
}

TEST_F(FaultsTest, BufferedPaintGivingNoBufferDrawsNothingMore)
{
    g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    ImportPatch patch("kernel32.dll", "GetProcAddress", reinterpret_cast<const void *>(FaultyGetProcAddress));
    ASSERT_TRUE(patch.Active());
    // BeginBufferedPaint is found this time but gives no buffer, so the failure comes in the
    // middle of a paint and not at the lookup.
    g_noBuffer = true;
    ExpectCleanCycles([](HWND dialog, BOOL entered, DWORD) {
        EXPECT_TRUE(entered);
        // The dialog's own glass needs no buffer.
        EXPECT_EQ(0x00000000u, FreeSpotPixel(dialog));
    });
}

// Zero-sized controls: BeginBufferedPaint itself refuses an empty rectangle.
TEST_F(FaultsTest, ZeroSizedControlsOfEveryClassPaintWithoutHarm)
{
    // Just the table rows, one control for each, without the additional buttons.
    std::vector<glasstest::ControlSpec> specs = everyclass::Specs(false);
    for (glasstest::ControlSpec &spec : specs)
        spec.cx = spec.cy = 0;
    // Makes the glass cycle or the plain one from the same steps. The flag is copied into the
    // inner function because the parameter is gone once the outer one returns; the specs are a
    // local of the test and outlive both.
    auto cycle = [&specs](bool glass) {
        return [&specs, glass](int) {
            HWND dialog = glasstest::CreateTestDialog(specs, everyclass::DialogSize());
            if (glass) {
                EXPECT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
            }
            for (const glasstest::ControlSpec &spec : specs) {
                HWND control = GetDlgItem(dialog, spec.id);
                // Sets the size to zero once more, in case a control chose a size of its own when
                // it was created.
                SetWindowPos(control, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                // Sent by hand, because a window of no size has nothing to update and the system
                // would not ask it to paint. WM_PRINTCLIENT comes with a null device context, so
                // that path is tried as well.
                SendMessageW(control, WM_PAINT, 0, 0);
                SendMessageW(control, WM_PRINTCLIENT, 0, PRF_CLIENT);
            }
            everyclass::Repaint(dialog);
            if (glass) {
                EXPECT_EQ(0x00000000u, FreeSpotPixel(dialog));
            }
            DestroyWindow(dialog);
        };
    };
    // The plain cycle is the measure, so only growth on top of what the stock controls keep is
    // reported.
    EXPECT_EQ("", glasstest::GrowthOverCycles(5, 6, cycle(true), cycle(false)));
}

TEST_F(FaultsTest, NoPaintDeviceContextDrawsNothingAndRecovers)
{
    HWND dialog;
    // The dialog is built before any patch, so it starts as working glass and only the painting
    // meets the fault.
    ASSERT_TRUE(BuildGlassDialog(&dialog, NULL));
    std::string growth = glasstest::GrowthOverCycles(1, 3, [dialog](int) {
        // All four ways to a device context fail together. The patches last for one cycle and are
        // undone at its end, so each cycle installs them anew.
        ImportPatch paint("user32.dll", "BeginPaint", reinterpret_cast<const void *>(NoBeginPaint));
        ImportPatch dc("user32.dll", "GetDC", reinterpret_cast<const void *>(NoDc));
        ImportPatch windowDc("user32.dll", "GetWindowDC", reinterpret_cast<const void *>(NoDc));
        ImportPatch dcEx("user32.dll", "GetDCEx", reinterpret_cast<const void *>(NoDcEx));
        EXPECT_TRUE(paint.Active());
        EXPECT_TRUE(dc.Active());
        // Nothing validates the windows now, so they are asked to paint
        // again and again for a while.
        RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // The loop is bounded by time, since the queue never runs empty while windows stay
        // invalid. The unsigned subtraction also holds when the tick count wraps: from 0xFFFFFFF0
        // to 0x10 it gives 0x20, or 32 ms.
        DWORD start = GetTickCount();
        MSG msg;
        while (GetTickCount() - start < 200) {
            if (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
        EXPECT_TRUE(IsWindow(dialog));
    });
    EXPECT_EQ("", growth);
    // With device contexts back, the next paint is glass again.
    everyclass::Repaint(dialog);
    // Lets any later repaints finish before the pixel is read.
    glasstest::PumpUntilIdle();
    EXPECT_EQ(0x00000000u, FreeSpotPixel(dialog));
    DestroyWindow(dialog);
}

TEST_F(FaultsTest, GdiplusNeverStartedStillPaintsEveryClass)
{
    // GDI+ is started for the whole process by the global environment, so a run without it needs a
    // process of its own. The variable passed below makes StartsGdiplus return false there.
    const wchar_t *filter = L"FaultsTest.GdiplusNeverStartedStillPaintsEveryClass";
    if (!glasstest::IsTestChild(filter)) {
        EXPECT_EQ(0u, RunInChild(filter, NULL, NULL, kPlainChildVariable, L"1"));
        return;
    }
    ExpectCleanCycles([](HWND dialog, BOOL entered, DWORD) {
        EXPECT_TRUE(entered);
        EXPECT_EQ(0x00000000u, FreeSpotPixel(dialog));
        // Repeated so that a paint path without GDI+ is taken many times over, not just once per
        // dialog.
        for (int i = 0; i < 20; i++)
            everyclass::Repaint(dialog);
    });
}

// The animation's own failures: the clip goes to the stock control alone,
// or plays without a worker.
struct ClipFault {
    const char *name;
    std::function<void()> arm;     // before ACM_OPENW/ACM_PLAY
    std::function<void()> disarm;
};

// Keeps two dialogs with the same single animation control: one with the library for the test, one
// without it as the measure for StockCycle. MakeAnimation has to run before StockCycle, which
// copies the stock control's handle.
class ClipFaultTest : public FaultsTest {
protected:
    HWND MakeAnimation()
    {
        // Uses the class, style and id of the table's row but a place and size of its own, as the
        // dialog holds nothing else.
        const everyclass::ClassControl &row = everyclass::kControls[everyclass::kAnimateRow];
        std::vector<glasstest::ControlSpec> specs = {{row.className, NULL, row.style, 0, 4, 4, 60, 40, row.id}};
        m_dialog = glasstest::CreateTestDialog(specs);
        m_plain = glasstest::CreateTestDialog(specs);
        m_stock = GetDlgItem(m_plain, row.id);
        EXPECT_TRUE(SubclassDialogForGlass(m_dialog, GLASS_ALL_CONTROLS, 0));
        return GetDlgItem(m_dialog, row.id);
    }
    // The stock control opening, showing and closing the clip: Wine's keeps
    // a little memory at each open, which is not the library's.
    std::function<void(int)> StockCycle()
    {
        // Copied to a local so that the returned function holds the handle itself and not a
        // pointer to the fixture.
        HWND stock = m_stock;
        return [stock](int) {
            SendMessageW(stock, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
            everyclass::Repaint(stock);
            // A null name closes the clip, so each cycle ends with nothing open.
            SendMessageW(stock, ACM_OPENW, 0, 0);
        };
    }
    // The dialogs go first, so that the base class can drain what their destruction posted and
    // then reset the testbed. The handles are still null if SetUp failed before a test body ran,
    // and nothing is destroyed then.
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        if (m_plain)
            DestroyWindow(m_plain);
        FaultsTest::TearDown();
    }
    HWND m_dialog = NULL;
    HWND m_plain = NULL;
    HWND m_stock = NULL;
};

TEST_F(ClipFaultTest, DrawDibOpenFailingHandsTheClipToTheStockControl)
{
    HWND animate = MakeAnimation();
    std::string growth = glasstest::GrowthOverCycles(2, 20, [animate](int) {
        // Patched through the linker's symbol for the slot, and undone at the end of each cycle.
        ImportPatch patch(&__imp_DrawDibOpen, reinterpret_cast<const void *>(NoDrawDib));
        ASSERT_TRUE(patch.Active());
        // The stock control opens the clip itself.
        EXPECT_TRUE(SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip));
        const AnimationState *state = GetAnimationState(animate);
        // An ASSERT inside this function ends only the present cycle; the later cycles and the
        // check of the growth still run.
        ASSERT_NE(nullptr, state);
        // The message succeeded although the library holds neither a drawing handle nor a stream
        // and has left no file, so the clip can only be open in the stock control.
        EXPECT_EQ(nullptr, state->drawDib);
        EXPECT_EQ(nullptr, state->stream);
        EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
        everyclass::Repaint(animate);
        SendMessageW(animate, ACM_OPENW, 0, 0);
    }, StockCycle());
    EXPECT_EQ("", growth);
}

// Whether another program could open the file to write it now.
bool WritableByOthers(const wchar_t *path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// What the library hands the platform's reader: the file, whether another
// program could have written it at that moment, and the mode asked for.
struct StreamOpen {
    int calls;
    bool writable;
    UINT mode;
    ULONG_PTR original;
} g_streamOpen;

HRESULT STDAPICALLTYPE RecordStreamOpen(PAVISTREAM *stream, LPCWSTR file, DWORD type, LONG param, UINT mode,
                                        CLSID *handler)
{
    g_streamOpen.calls++;
    g_streamOpen.writable = WritableByOthers(file);
    g_streamOpen.mode = mode;
    typedef HRESULT(STDAPICALLTYPE * OpenFn)(PAVISTREAM *, LPCWSTR, DWORD, LONG, UINT, CLSID *);
    return reinterpret_cast<OpenFn>(g_streamOpen.original)(stream, file, type, param, mode, handler);
}

// The clip the renderer checked is the clip it decodes: from its checks
// until it closes, no other program can write the file (nor its copy of a
// resource clip); closed, the file is free again.
TEST_F(ClipFaultTest, NoOtherProgramCanWriteTheClipFromItsChecksUntilItCloses)
{
    wchar_t directory[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, directory));
    ASSERT_NE(0u, GetTempFileNameW(directory, L"vcf", 0, path));
    HRSRC resource = FindResourceW(DemoModule(), MAKEINTRESOURCEW(kDemoClip), L"AVI");
    ASSERT_NE(nullptr, resource);
    const void *bytes = LockResource(LoadResource(DemoModule(), resource));
    DWORD size = SizeofResource(DemoModule(), resource);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes, size, &written, NULL) && written == size);
    CloseHandle(file);

    HWND animate = MakeAnimation();
    const struct {
        const char *name;
        WPARAM module;
        LPARAM clip;
    } cases[] = {
        {"a clip file", 0, reinterpret_cast<LPARAM>(path)},
        {"a clip resource", reinterpret_cast<WPARAM>(DemoModule()), kDemoClip},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_streamOpen = StreamOpen();
        {
            ImportPatch patch(&__imp_AVIStreamOpenFromFileW, reinterpret_cast<const void *>(RecordStreamOpen));
            ASSERT_TRUE(patch.Active());
            g_streamOpen.original = patch.Original();
            EXPECT_TRUE(SendMessageW(animate, ACM_OPENW, c.module, c.clip));
        }
        const AnimationState *state = GetAnimationState(animate);
        ASSERT_NE(nullptr, state);
        ASSERT_NE(nullptr, state->stream) << "the renderer decodes the clip";
        EXPECT_EQ(1, g_streamOpen.calls);
        EXPECT_FALSE(g_streamOpen.writable) << "writable when handed to the reader";
        EXPECT_EQ(UINT(OF_SHARE_DENY_WRITE), g_streamOpen.mode & 0x70) << "the reader is asked to deny writes";
        const std::wstring open = c.module ? std::wstring(state->tempFilePath) : std::wstring(path);
        EXPECT_FALSE(WritableByOthers(open.c_str())) << "writable while the clip is open";
        SendMessageW(animate, ACM_OPENW, 0, 0);
    }
    EXPECT_TRUE(WritableByOthers(path)) << "the closed clip's file is free";
    DeleteFileW(path);
}

TEST_F(ClipFaultTest, CreateEventFailingPlaysWithoutAWorker)
{
    HWND animate = MakeAnimation();
    std::string growth = glasstest::GrowthOverCycles(2, 20, [animate](int) {
        // Opened before the patch, so the clip loads normally and the failure is met only when
        // playing starts.
        ASSERT_TRUE(SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip));
        glasstest::PumpFor(50);
        {
            // The patch covers the play message alone; the block ends it before the state is
            // examined.
            ImportPatch patch("kernel32.dll", "CreateEventW", reinterpret_cast<const void *>(NoEvent));
            ASSERT_TRUE(patch.Active());
            SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        }
        const AnimationState *state = GetAnimationState(animate);
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(nullptr, state->workerThread);
        // The control still counts as playing although no thread was made, so ACM_STOP below has
        // something to end.
        EXPECT_TRUE(GetSubclassRecord(animate)->flags & SR_PLAYING);
        // Taken after the play message and compared once more after the wait: with no worker to
        // send ticks, the frame has to stay the same.
        UINT32 frame = state->currentFrame;
        glasstest::PumpFor(400);  // two frame periods: no tick may come
        EXPECT_EQ(frame, state->currentFrame);
        SendMessageW(animate, ACM_STOP, 0, 0);
        SendMessageW(animate, ACM_OPENW, 0, 0);
    }, StockCycle());
    EXPECT_EQ("", growth);
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
}

TEST_F(ClipFaultTest, MissingTemporaryDirectoryLeavesTheClipToTheStockControl)
{
    HWND animate = MakeAnimation();
    wchar_t saved[MAX_PATH];
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    // The folder only has to be absent, so no separator is added: C:\Temp becomes "C:\Tempno such
    // folder\", which serves as well as a subfolder would.
    std::wstring gone = std::wstring(saved) + L"no such folder\\";
    // Both variables are changed because Windows looks at TMP first and at TEMP after it; one left
    // alone would still lead to a usable folder.
    SetEnvironmentVariableW(L"TMP", gone.c_str());
    SetEnvironmentVariableW(L"TEMP", gone.c_str());
    std::string growth = glasstest::GrowthOverCycles(2, 20, [animate](int) {
        SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
        const AnimationState *state = GetAnimationState(animate);
        // Leaves only the cycle when it fails, so the lines that restore the environment are still
        // reached.
        ASSERT_NE(nullptr, state);
        // An empty path shows that the library made no file of its own, and the missing stream
        // that it did not open the clip.
        EXPECT_EQ(L'\0', state->tempFilePath[0]);
        EXPECT_EQ(nullptr, state->stream);
        everyclass::Repaint(animate);
        SendMessageW(animate, ACM_OPENW, 0, 0);
    }, StockCycle());
    // Restored before the checks, so that the count of temporary files and the tests that follow
    // work with a real folder again.
    SetEnvironmentVariableW(L"TMP", saved);
    SetEnvironmentVariableW(L"TEMP", saved);
    EXPECT_EQ("", growth);
    // The library must not have created the missing folder to get its way.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(gone.c_str()));
    EXPECT_EQ(0, glasstest::CountTempFiles(L"aer*"));
}

// ---- Buffered painting and the bindings in balance -----------------------------
// BufferedPaintInit and BufferedPaintUnInit as the library finds them, counted
// (the first may be made to fail); FreeLibrary counted for the bindings'
// modules; SetPropW refusing the dialog's record.
struct BalanceLog {
    // initResult is set by the test and read by the replacement, while the other fields count
    // calls. The whole log is replaced for each case, so no count carries over.
    int inits = 0;
    int uninits = 0;
    HRESULT initResult = S_OK;
    // Counts both modules together, so 2 is the expected total for a dialog that loaded each of
    // them.
    int bindingFrees = 0;
} g_balance;

typedef HRESULT(WINAPI *NoArgumentFn)();
typedef BOOL(WINAPI *FreeLibraryFn)(HMODULE);
typedef BOOL(WINAPI *SetPropFn)(HWND, LPCWSTR, HANDLE);
FreeLibraryFn g_realFreeLibrary;
SetPropFn g_realSetProp;

// Counts the attempt even when it is made to fail. The failing path leaves the real function
// alone, so no initialisation is left open without its counterpart.
HRESULT WINAPI CountedBufferedPaintInit()
{
    g_balance.inits++;
    if (FAILED(g_balance.initResult))
        return g_balance.initResult;
    return RealEntry<NoArgumentFn>("BufferedPaintInit")();
}

HRESULT WINAPI CountedBufferedPaintUnInit()
{
    g_balance.uninits++;
    return RealEntry<NoArgumentFn>("BufferedPaintUnInit")();
}

BOOL WINAPI CountedFreeLibrary(HMODULE module)
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t *name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    if (_wcsicmp(name, L"dwmapi.dll") == 0 || _wcsicmp(name, L"uxtheme.dll") == 0)
        g_balance.bindingFrees++;
    return g_realFreeLibrary(module);
}

// Refuses just one property and only on a window without a parent, which is the dialog. Records on
// its controls and other properties are stored as usual. A name given as an atom is a number and
// must not reach wcscmp.
BOOL WINAPI RecordRefusingSetPropW(HWND window, LPCWSTR name, HANDLE data)
{
    if (!IS_INTRESOURCE(name) && wcscmp(name, GLASS_RECORD_PROPERTY) == 0 && GetParent(window) == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return g_realSetProp(window, name, data);
}

// uninitsAtEntry separates an entry that cleans up after itself from clean-up on destruction. In
// the refused-record case the one call comes during the entry, and destroying the dialog must not
// add a second.
struct BalanceCase {
    const char *name;
    HRESULT initResult;
    bool refuseRecord;
    BOOL entered;
    DWORD error;         // the entry's last error when it fails
    int uninitsAtEntry;  // BufferedPaintUnInit calls made by the entry itself
};

// One BufferedPaintInit per entry, one BufferedPaintUnInit once it
// succeeded: on the dialog's destruction, or in the unwinding of an entry
// that fails later; and the bindings' two modules freed either way.
TEST_F(FaultsTest, BufferedPaintingAndBindingsEndOncePerDialog)
{
    // Expected BufferedPaintUnInit counts after the entry and after destruction: 0 then 1 for the
    // first row, 0 and 0 for the second because nothing was initialised, 1 and still 1 for the
    // third.
    const BalanceCase cases[] = {
        {"entered, then destroyed", S_OK, false, TRUE, 0, 0},
        {"BufferedPaintInit fails", HRESULT(0x8007000E), false, FALSE, 0x8007000E, 0},
        {"the record cannot be stored", S_OK, true, FALSE, ERROR_NOT_ENOUGH_MEMORY, 1},
    };
    // All three real functions are fetched while the import table is still untouched, because the
    // replacements pass their calls on to them.
    g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    g_realFreeLibrary = reinterpret_cast<FreeLibraryFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FreeLibrary")));
    // Also installed as its own replacement in the cases that refuse nothing, so that every case
    // runs through the same steps.
    g_realSetProp = reinterpret_cast<SetPropFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetPropW")));
    // These two patches last for the whole test, so calls made while a dialog is being destroyed
    // are counted as well.
    ImportPatch lookup("kernel32.dll", "GetProcAddress", reinterpret_cast<const void *>(FaultyGetProcAddress));
    ImportPatch frees("kernel32.dll", "FreeLibrary", reinterpret_cast<const void *>(CountedFreeLibrary));
    ASSERT_TRUE(lookup.Active());
    ASSERT_TRUE(frees.Active());
    SubstituteEntry("BufferedPaintInit", CountedBufferedPaintInit);
    SubstituteEntry("BufferedPaintUnInit", CountedBufferedPaintUnInit);

    for (const BalanceCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_balance = BalanceLog();
        g_balance.initResult = c.initResult;
        HWND dialog = everyclass::CreateDialogWithEveryClass();
        ASSERT_NE(HWND(NULL), dialog);
        BOOL entered;
        DWORD error;
        {
            // Covers the entry only; creating and destroying the dialog use the real SetPropW.
            ImportPatch setProp("user32.dll", "SetPropW",
                                reinterpret_cast<const void *>(c.refuseRecord ? RecordRefusingSetPropW : g_realSetProp));
            ASSERT_TRUE(setProp.Active());
            SetLastError(0);
            entered = SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0);
            // Read inside the block, because the patch calls VirtualProtect when it ends and could
            // change the last error.
            error = GetLastError();
        }
        EXPECT_EQ(c.entered, entered);
        if (!c.entered) {
            EXPECT_EQ(c.error, error);
            EXPECT_EQ(nullptr, GetPropW(dialog, GLASS_RECORD_PROPERTY));
            EXPECT_EQ(2, g_balance.bindingFrees) << "a failed entry frees both bindings";
        } else {
            EXPECT_EQ(0, g_balance.bindingFrees);
        }
        // One attempt for each entry, whether it succeeded or not.
        EXPECT_EQ(1, g_balance.inits);
        EXPECT_EQ(c.uninitsAtEntry, g_balance.uninits);

        // Painting goes on after a failed entry too, which shows that the dialog is still usable
        // without the library.
        everyclass::Repaint(dialog);
        DestroyWindow(dialog);
        everyclass::DrainMessages();
        // A failed BufferedPaintInit must not be matched by an end call, hence 0 in that case.
        EXPECT_EQ(SUCCEEDED(c.initResult) ? 1 : 0, g_balance.uninits) << "buffered painting ended once";
        // The total is 2 on every path: a failed entry has already freed both, and destroying the
        // dialog must add nothing to that.
        EXPECT_EQ(2, g_balance.bindingFrees) << "each module freed once, after the last control";
    }
}

// The composition binding reports TRUE only for a success HRESULT with the
// flag set, whatever a failing call left in the flag.
HRESULT g_compositionResult;
// Written to the caller's variable even when the scripted result is a failure, which is the case a
// careless reading of the flag would get wrong.
BOOL g_compositionFlag;

HRESULT WINAPI ScriptedDwmIsCompositionEnabled(BOOL *enabled)
{
    *enabled = g_compositionFlag;
    return g_compositionResult;
}

TEST_F(FaultsTest, CompositionQueryNeedsSuccessAndTheFlag)
{
    // S_FALSE is a success code, so it counts as TRUE with the flag set. E_FAIL and 0x80263001
    // have the top bit set and are failures, so their flag is ignored.
    const struct {
        HRESULT result;
        BOOL flag;
        BOOL expected;
    } cases[] = {
        {S_OK, TRUE, TRUE},
        {S_FALSE, TRUE, TRUE},
        {S_OK, FALSE, FALSE},
        {E_FAIL, TRUE, FALSE},
        {HRESULT(0x80263001), TRUE, FALSE},
        {E_FAIL, FALSE, FALSE},
    };
    g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    ImportPatch lookup("kernel32.dll", "GetProcAddress", reinterpret_cast<const void *>(FaultyGetProcAddress));
    ASSERT_TRUE(lookup.Active());
    SubstituteEntry("DwmIsCompositionEnabled", ScriptedDwmIsCompositionEnabled);
    // A binding of the test's own, loaded while the patch is active so that it picks up the
    // scripted function. Result and flag are read at each call, so one load serves all the cases.
    DwmBinding dwm;
    ASSERT_TRUE(dwm.Load());
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.result << " flag " << c.flag);
        g_compositionResult = c.result;
        g_compositionFlag = c.flag;
        EXPECT_EQ(c.expected, dwm.DwmIsCompositionEnabled());
    }
}

// ---- DLLs from the system directory -----------------------------------------------
// A loader that does not know LOAD_LIBRARY_SEARCH_SYSTEM32 (version 5.2,
// and 6.0 or 6.1 without the update that brought it) refuses it with
// ERROR_INVALID_PARAMETER; what the library and the demo load must still
// come from the system directory.
typedef HMODULE(WINAPI *LoadLibraryExFn)(LPCWSTR, HANDLE, DWORD);
LoadLibraryExFn g_realLoadLibraryEx;
// Shows that a caller really tried a search flag before falling back; it is set to zero before
// each load.
int g_refusedSearchFlags;

HMODULE WINAPI OldLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    // LOAD_LIBRARY_SEARCH_SYSTEM32 is 0x800 and is caught by the mask, while
    // LOAD_LIBRARY_AS_DATAFILE is 0x2 and goes through to the real loader.
    if (flags & 0x0000FF00) {   // the LOAD_LIBRARY_SEARCH_* flags
        g_refusedSearchFlags++;
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    return g_realLoadLibraryEx(name, file, flags);
}

// Compares the start of the module's path without case and then asks for a backslash right behind
// it. With C:\Windows\System32, 19 characters long, a file in C:\Windows\System32x matches those
// 19 but has an x at index 19.
bool InSystemDirectory(HMODULE module)
{
    wchar_t path[MAX_PATH] = L"", system[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The null check matters because GetModuleFileNameW takes null to mean the program itself, so
    // a failed load would still yield a path.
    return module && length && _wcsnicmp(path, system, length) == 0 && path[length] == L'\\';
}

TEST(SystemDirectoryTest, WithoutTheSearchFlagTheFullPathIsUsed)
{
    g_realLoadLibraryEx = reinterpret_cast<LoadLibraryExFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryExW")));
    ImportPatch patch("kernel32.dll", "LoadLibraryExW", reinterpret_cast<const void *>(OldLoadLibraryExW));
    ASSERT_TRUE(patch.Active());

    // Each row loads through a different piece of code and returns the module, or null on failure.
    // The two bindings are static so that they still exist when the module's path is examined.
    const struct {
        const char *what;
        std::function<HMODULE()> load;
    } cases[] = {
        {"composition binding", [] {
             static DwmBinding dwm;
             return dwm.Load() ? dwm.Module() : HMODULE(NULL);
         }},
        {"theme binding", [] {
             static ThemeBinding theme;
             return theme.Load() ? theme.Module() : HMODULE(NULL);
         }},
        {"the demo's rich edit", [] { return AfxInitRichEdit() ? GetModuleHandleW(L"riched32.dll") : HMODULE(NULL); }},
        {"a delay-loaded library", [] { return LoadSystemLibrary(L"msvfw32.dll"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_refusedSearchFlags = 0;
        HMODULE module = c.load();
        // Both checks are needed: the first shows that the flag was refused, the second that the
        // load then still ended in the system directory.
        EXPECT_NE(0, g_refusedSearchFlags) << "the flag was tried first";
        EXPECT_TRUE(InSystemDirectory(module));
    }
    // A loaded module is not enough for the rich edit control; its window class has to be
    // registered as well, or dialogs using it could not be created.
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(L"riched32.dll"), L"RICHEDIT", &info)) << "RICHEDIT exists";
}

// A system with neither SetDefaultDllDirectories nor the search flag: the
// programs' start-up loads the library's delay-loaded DLLs from the system
// directory at once.
TEST(SystemDirectoryTest, WithoutDllDirectoriesTheDelayLoadedLibrariesAreLoadedAtOnce)
{
    const wchar_t *const names[] = {L"avifil32.dll", L"msvfw32.dll", L"gdiplus.dll"};
    // A precondition: with the library already loaded, the checks at the end would pass without
    // the start-up code doing anything.
    ASSERT_EQ(HMODULE(NULL), GetModuleHandleW(L"avifil32.dll")) << "nothing of the clip was used yet";
    // Both real functions are needed before the patches go in, since each replacement forwards the
    // calls it does not refuse.
    g_realGetProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    g_realLoadLibraryEx = reinterpret_cast<LoadLibraryExFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryExW")));
    // Declared outside the block so that it can be checked once the imports are restored.
    BOOL result;
    {
        ImportPatch lookup("kernel32.dll", "GetProcAddress", reinterpret_cast<const void *>(FaultyGetProcAddress));
        ImportPatch load("kernel32.dll", "LoadLibraryExW", reinterpret_cast<const void *>(OldLoadLibraryExW));
        ASSERT_TRUE(lookup.Active());
        ASSERT_TRUE(load.Active());
        // Missing only for the one call below. These tests do not use the FaultsTest fixture,
        // whose TearDown would clear the name, so it is reset by hand.
        g_missingEntry = "SetDefaultDllDirectories";
        result = UseSystemDirectoryForDlls();
        g_missingEntry = NULL;
    }
    EXPECT_FALSE(result) << "the search order could not be restricted";
    // A false result alone is not a failure of the start-up: each library must already be present,
    // and from the system directory, without one of its functions having been called.
    for (const wchar_t *name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_TRUE(InSystemDirectory(GetModuleHandleW(name)));
    }
}

}  // namespace
