// The application object and the built program: GDI+ start-up and
// shut-down, ending the process, and the executable's imports.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo_support.h"
#include "demoapp.h"
#include "pe_imports.h"
#include "resource.h"

using namespace demotest;

// ---- GDI+ through the application's entry table ---------------------------
namespace {

// Checks how the demo starts its services, runs its main dialog and ends, with the application
// object inside the test process and with the built program as a child. CDemoApp is given
// recording functions in place of GDI+; they write to one global log, which has to be reset before
// each run that reads it. InitInstance does not return while the dialog is up, so a ModalWatcher
// set up beforehand closes it. The child tests find the dialog by its caption, post the closing
// message and wait for the exit code, while the import test only reads the executable.
struct GdiplusLog {
    int startups = 0;
    int shutdowns = 0;
    Gdiplus::GdiplusStartupInput input;
    bool outputWasNull = false;
    ULONG_PTR shutdownToken = 0;
    Gdiplus::Status startupResult = Gdiplus::Ok;
} g_gdiplusLog;

// Copies the input structure instead of keeping its address, since the caller's may be gone when
// the test looks. The token is handed out for a failing status too, so only the status tells the
// application whether there is something to shut down.
Gdiplus::Status WINAPI RecordStartup(ULONG_PTR *token, const Gdiplus::GdiplusStartupInput *input,
                                     Gdiplus::GdiplusStartupOutput *output)
{
    g_gdiplusLog.startups++;
    g_gdiplusLog.input = *input;
    g_gdiplusLog.outputWasNull = output == NULL;
    *token = 0x5EED;
    return g_gdiplusLog.startupResult;
}

void WINAPI RecordShutdown(ULONG_PTR token)
{
    g_gdiplusLog.shutdowns++;
    g_gdiplusLog.shutdownToken = token;
}

// Filled by position: start-up first, then shut-down.
const GdiplusEntryPoints kRecordingGdiplus = {RecordStartup, RecordShutdown};

}  // namespace

class DemoAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no dialog is looked for
        // without its resources.
        ASSERT_NE(DemoResources(), nullptr) << "vitrelle.exe not built";
        AfxSetResourceHandle(DemoResources());
        g_gdiplusLog = GdiplusLog();
    }
    // The resource handle is global to the framework and would otherwise stay set for the tests
    // that follow.
    void TearDown() override { AfxSetResourceHandle(NULL); }
};

// One status for the start-up to return and the number of shut-downs it must lead to: 1 after Ok,
// 0 after a failure.
struct StartupCase {
    const char *name;
    Gdiplus::Status startupResult;
    int expectedShutdowns;
};

TEST_F(DemoAppTest, StartsGdiplusOnVersionSixAndShutsDownOnlyAfterSuccess)
{
    const StartupCase cases[] = {
        {"start-up succeeds", Gdiplus::Ok, 1},
        {"start-up fails", Gdiplus::GenericError, 0},
        {"version not supported", Gdiplus::UnsupportedGdiplusVersion, 0},
    };
    for (const StartupCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets the log only once per test, so each case does it again, and before
        // setting its result, which the reset would wipe out.
        g_gdiplusLog = GdiplusLog();
        g_gdiplusLog.startupResult = c.startupResult;
        CDemoApp app(&kRecordingGdiplus);
        // None of the cases returns NotImplemented, so a status that InitInstance failed to store
        // would show up below.
        EXPECT_EQ(app.m_gdiplusStatus, Gdiplus::NotImplemented);
        EXPECT_EQ(app.m_gdiplusToken, 0u);

        HWND mainWindow = NULL;
        bool sawMainWindow = false;
        {
            ModalWatcher watcher;
            watcher.When(DialogCaptioned(L"vitrelle"), [&](HWND window) {
                mainWindow = window;
                sawMainWindow = AfxGetMainWnd() != NULL && AfxGetMainWnd()->m_hWnd == window;
                // Posted, not sent, so that this callback returns before the dialog starts to
                // close.
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            // FALSE tells the framework to go on to the exit without a message loop: the modal
            // dialog was the whole run.
            EXPECT_FALSE(app.InitInstance());
        }
        ASSERT_NE(mainWindow, nullptr);
        EXPECT_TRUE(sawMainWindow) << "the running main dialog is the main window";
        EXPECT_EQ(app.m_pMainWnd, nullptr) << "cleared when the dialog was destroyed";
        EXPECT_FALSE(IsWindow(mainWindow));

        // The test host reports version 6.1.
        EXPECT_EQ(g_gdiplusLog.startups, 1);
        EXPECT_EQ(g_gdiplusLog.input.GdiplusVersion, 1u);
        EXPECT_EQ(g_gdiplusLog.input.DebugEventCallback, nullptr);
        EXPECT_FALSE(g_gdiplusLog.input.SuppressBackgroundThread);
        EXPECT_FALSE(g_gdiplusLog.input.SuppressExternalCodecs);
        EXPECT_TRUE(g_gdiplusLog.outputWasNull);
        EXPECT_EQ(app.m_gdiplusStatus, c.startupResult);
        EXPECT_EQ(g_gdiplusLog.shutdowns, 0) << "nothing is shut down before the exit";

        // The shut-down belongs here: the count was still 0 after the dialog closed and goes to 1
        // only where the start-up returned Ok.
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(g_gdiplusLog.shutdowns, c.expectedShutdowns);
        if (c.expectedShutdowns != 0) {
            EXPECT_EQ(g_gdiplusLog.shutdownToken, ULONG_PTR(0x5EED));
        }
    }
}

TEST_F(DemoAppTest, ExitWithoutStartUpShutsNothingDown)
{
    // InitInstance is never called, so the status is still NotImplemented, which has to count as
    // not started.
    CDemoApp app(&kRecordingGdiplus);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(g_gdiplusLog.shutdowns, 0);
}

TEST_F(DemoAppTest, ServicesAreStartedBeforeTheDialogRuns)
{
    CDemoApp app(&kRecordingGdiplus);
    bool richEditClass = false;
    std::wstring richEditShown;
    {
        ModalWatcher watcher;
        watcher.When(DialogCaptioned(L"vitrelle"), [&](HWND window) {
            WNDCLASSEXW info = {};
            info.cbSize = sizeof(info);
            // Asked for under the library's own module handle and while the dialog runs, as the
            // class must exist before a dialog that uses it opens.
            richEditClass = GetClassInfoExW(GetModuleHandleW(L"riched32.dll"), L"RICHEDIT", &info) != FALSE;
            // The RichEdit button opens its dialog, rich edit control and all.
            ModalWatcher nested;
            nested.When(DialogCaptioned(L"Working with rich edit"), [&](HWND dialog) {
                richEditShown = ClassOf(GetDlgItem(dialog, IDC_RICHEDIT));
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            // Returns only once the nested dialog has closed, so the nested watcher has to be in
            // place before it.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_RICHEDIT_BUTTON, BN_CLICKED),
                         LPARAM(GetDlgItem(window, IDC_RICHEDIT_BUTTON)));
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        app.InitInstance();
    }
    EXPECT_TRUE(richEditClass) << "RICHEDIT is registered";
    EXPECT_EQ(richEditShown, L"RICHEDIT") << "the RichEdit button shows its dialog";

    // The rich edit library comes from the system directory.
    HMODULE richEdit = GetModuleHandleW(L"riched32.dll");
    // A null handle would make GetModuleFileNameW return the path of the test program instead.
    ASSERT_NE(richEdit, nullptr);
    wchar_t path[MAX_PATH], system[MAX_PATH];
    GetModuleFileNameW(richEdit, path, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    // Compares only as many characters as the system path has, ignoring case: for
    // C:\Windows\System32 that is the first 19 of the library's path.
    EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << "loaded from " << std::string(path, path + wcslen(path));
    app.ExitInstance();
}

// ---- The built program ----------------------------------------------------
// The names of the DLLs in the executable's import directory (delay-loaded
// ones are listed separately).
static bool ReadImports(const std::wstring &path, std::vector<std::string> *imports,
                        std::vector<std::string> *delayImports)
{
    // On failure the function returns false and leaves both lists as they were.
    peimports::ImportTable table;
    if (!peimports::ReadImportTable(path, &table))
        return false;
    for (const auto &dll : table.functions)
        imports->push_back(dll.first);
    *delayImports = table.delayedDlls;
    return true;
}

// Ignores case, because linkers spell the same DLL as USER32.dll or user32.dll.
static bool Named(const std::vector<std::string> &names, const char *wanted)
{
    for (const std::string &n : names)
        if (_stricmp(n.c_str(), wanted) == 0)
            return true;
    return false;
}

// MinGW's delay-load libraries bind at the first call without a delay
// import directory; Microsoft's linker writes one. Neither directory may
// name the composition or theme libraries, and the graphics and video
// libraries may only be delay-loaded.
TEST(DemoProgram, ImportsNeitherDwmapiNorUxtheme)
{
    std::vector<std::string> imports, delayImports;
    ASSERT_TRUE(ReadImports(DemoProgramPath(), &imports, &delayImports));
    // An empty list would pass every check for an unwanted name, so one DLL that must be there is
    // looked up first.
    EXPECT_TRUE(Named(imports, "USER32.dll")) << "the import directory was read";
    for (const char *never : {"dwmapi.dll", "uxtheme.dll", "gdiplus.dll", "avifil32.dll", "msvfw32.dll"})
        EXPECT_FALSE(Named(imports, never)) << never;
    for (const char *never : {"dwmapi.dll", "uxtheme.dll"})
        EXPECT_FALSE(Named(delayImports, never)) << never;
}

struct CloseCase {
    const char *name;
    UINT message;
    WPARAM wParam;
};

TEST(DemoProgram, ClosingTheMainDialogEndsTheProcess)
{
    const CloseCase cases[] = {
        {"OK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
        {"Cancel", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram child;
        ASSERT_TRUE(child.Start(DemoProgramPath()));
        HWND dialog = child.WaitForDialog(L"vitrelle");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child.FindDialog(NULL), dialog) << "the main dialog is the program's only dialog";
        // A click carries the button's handle in lParam, and the low word of wParam is the
        // button's id. The close box is no control of the dialog, so it sends 0.
        LPARAM button = c.message == WM_COMMAND ? LPARAM(GetDlgItem(dialog, LOWORD(c.wParam))) : 0;
        ASSERT_TRUE(PostMessageW(dialog, c.message, c.wParam, button));
        EXPECT_EQ(child.WaitForExit(), 0);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(child.Windows().empty());
    }
}

TEST(DemoProgram, GdiplusIsLoadedOnVersionSix)
{
    ChildProgram child;
    ASSERT_TRUE(child.Start(DemoProgramPath()));
    HWND dialog = child.WaitForDialog(L"vitrelle");
    ASSERT_NE(dialog, nullptr);
    // Asked while the dialog is still up, as the modules can be listed only while the process
    // lives.
    EXPECT_TRUE(child.HasModule(L"gdiplus.dll"));
    EXPECT_TRUE(child.HasModule(L"riched32.dll"));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(child.WaitForExit(), 0);
}

// Windows XP: no desktop composition (no dwmapi.dll), major version 5.
TEST(DemoProgram, VersionFiveNeverLoadsGdiplusAndToggleAeroDoesNothing)
{
    std::wstring program = ProgramCopyFor(L"vitrelle_v5.exe", L"winxp64", L"dwmapi");
    ASSERT_FALSE(program.empty());
    ChildProgram child;
    ASSERT_TRUE(child.Start(program));
    HWND dialog = child.WaitForDialog(L"vitrelle");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(child.HasModule(L"riched32.dll")) << "the module list was read";
    EXPECT_FALSE(child.HasModule(L"gdiplus.dll"));
    EXPECT_FALSE(child.HasModule(L"dwmapi.dll"));

    // Without dwmapi.dll the toggle shows nothing.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_TOGGLE_AERO, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_TOGGLE_AERO)));
    // What the click posted has been handled once the program's thread has
    // answered twice: the first answer comes before its next posted message,
    // the second after it (a message box would be up by then).
    DWORD_PTR answer = 0;
    for (int round = 0; round < 2; round++)
        ASSERT_TRUE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(child.FindDialog(NULL), dialog) << "no message box";
    EXPECT_TRUE(IsWindowEnabled(dialog));

    // Repaints and the timer do not start GDI+ either.
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HWND progress = GetDlgItem(dialog, IDC_PROGRESS);
    LRESULT position = SendMessageW(progress, PBM_GETPOS, 0, 0);
    EXPECT_TRUE(child.WaitFor([&] { return SendMessageW(progress, PBM_GETPOS, 0, 0) != position; }, 10000))
        << "the timer stepped the progress bar";
    ASSERT_TRUE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_FALSE(child.HasModule(L"gdiplus.dll"));

    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(child.WaitForExit(), 0);
    DeleteFileW(program.c_str());
}
