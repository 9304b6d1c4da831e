// vitrelle-preview as a program: the demo's templates, sample templates of
// every shape, the error paths, and the dialogs of system modules that
// nobody here wrote.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "child_program.h"
#include "demo_support.h"
#include "../preview/previewcodes.h"
#include "../preview/samples/samples.h"

namespace {

using demotest::ClassOf;
using demotest::TestProgramFolder;
using demotest::WindowText;

// Runs the preview program as a child process and judges it from outside. A test passes a module
// and a dialog id, waits for a window, inspects it and its controls through their handles, then
// posts a closing message and checks the exit code. Error cases expect an exit code and a message
// in place of a window. The window property named here is the evidence used throughout: a window
// that carries it counts as being on glass.
const wchar_t PROPERTY[] = L"VitrelleSubclass";

// Resolves the ".." parts by text alone, so the file need not exist yet. If the call fails or the
// result does not fit, the path comes back as given.
std::wstring FullPath(const std::wstring &path)
{
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

// The three binaries are found relative to the test program's folder, so the tests depend on the
// layout of the build tree and not on the current directory.
std::wstring PreviewProgram() { return FullPath(TestProgramFolder() + L"..\\preview\\vitrelle-preview.exe"); }
std::wstring SamplesModule() { return FullPath(TestProgramFolder() + L"..\\preview\\previewsamples.dll"); }
std::wstring DemoModule() { return FullPath(TestProgramFolder() + L"..\\demo\\vitrelle.exe"); }

// Folds case one character at a time, so that reported messages can be searched for lower-case
// text.
std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return text;
}

// The classes that have a renderer, by the library's dispatch.
bool HasRenderer(const std::wstring &className)
{
    // The comparison below is exact, case included, which is why the rich edit classes are listed
    // in several spellings.
    static const wchar_t *const classes[] = {
        L"ComboBox", L"ComboBoxEx32", L"SysAnimate32", L"Edit", L"ListBox", L"Static",
        L"SysListView32", L"SysHeader32", L"Button", L"msctls_trackbar32", L"msctls_updown32",
        L"SysIPAddress32", L"SysDateTimePick32", L"SysTreeView32", L"msctls_progress32",
        L"SysTabControl32", L"RichEdit20W", L"RichEdit20A", L"RICHEDIT50W", L"RichEdit50W", L"RICHEDIT60W",
        L"RICHEDIT", L"ScrollBar", L"ToolbarWindow32", L"SysLink",
    };
    for (const wchar_t *c : classes)
        if (className == c)
            return true;
    return false;
}

std::vector<HWND> DirectChildren(HWND parent)
{
    std::vector<HWND> children;
    // Walks siblings only, so grandchildren such as the header inside a list view are left out;
    // EnumChildWindows would include them.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The preview run as a child process with its error stream in a pipe.
class PreviewRun : public childtest::ChildProgram {
public:
    explicit PreviewRun(const std::vector<std::wstring> &arguments) : ChildProgram(PreviewProgram(), arguments) {}
};

// ---- The demo's own main dialog ---------------------------------------------
TEST(PreviewDemo, MainDialogComesUpOnGlassWithEveryRendererAttached)
{
    PreviewRun run({ DemoModule(), L"102" });
    ASSERT_TRUE(run.Started());
    HWND dialog = run.WaitForWindow();
    // The streamed part is evaluated only when the assertion fails, so a successful run does not
    // wait here for an exit that has not been asked for.
    ASSERT_TRUE(dialog != NULL) << "exit " << run.WaitForExit() << ": " << run.Messages().c_str();
    EXPECT_EQ(L"vitrelle", WindowText(dialog));
    EXPECT_TRUE(GetPropW(dialog, PROPERTY) != NULL) << "the dialog is not on glass";

    int withRenderer = 0;
    for (HWND child : DirectChildren(dialog)) {
        std::wstring name = ClassOf(child);
        bool carries = GetPropW(child, PROPERTY) != NULL;
        // Both directions are checked: a listed class must carry the property, and any other class
        // must not.
        if (HasRenderer(name)) {
            ++withRenderer;
            EXPECT_TRUE(carries) << "no glass renderer on the " << name.c_str() << " with id "
                                 << GetDlgCtrlID(child);
        } else {
            EXPECT_FALSE(carries) << "a " << name.c_str() << " was taken over";
        }
    }
    // Guards against a loop that passes because it met few or no controls.
    EXPECT_GE(withRenderer, 30);
    // Containers bring their own children along.
    HWND list = GetDlgItem(dialog, 1012);
    ASSERT_TRUE(list != NULL);
    // The header is a child of the list view, not of the dialog, so the loop above did not reach
    // it.
    HWND header = FindWindowExW(list, NULL, L"SysHeader32", NULL);
    ASSERT_TRUE(header != NULL);
    EXPECT_TRUE(GetPropW(header, PROPERTY) != NULL);

    // Imitates a click on Cancel. Posting returns at once, so the test does not depend on the
    // dialog answering while it shuts down.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit());
}

// ---- Sample templates of each shape --------------------------------------------
struct ShownCase {
    const wchar_t *id;
    const wchar_t *title;   // the window's text once shown
    // Both kinds of value share this field, so a command id equal to WM_CLOSE (16) could not be
    // expressed; IDOK is 1 and IDCANCEL is 2.
    UINT closeWith;         // WM_COMMAND id, or WM_CLOSE
};

TEST(PreviewSamples, EachShapeComesUpAsAnEnabledTopLevelGlassDialogAndCloses)
{
    // The rows also cover the ways to write an id: plain decimal, a name, "#" with a number, and
    // hexadecimal. "0x64" is 100, so the first and last rows must show the same title.
    const ShownCase cases[] = {
        { L"100", L"Sample controls", IDOK },                                // extended template
        { L"SAMPLE_NAMED", L"Preview of dialog SAMPLE_NAMED", IDCANCEL },   // named, no caption
        { L"#300", L"Page", WM_CLOSE },                                     // disabled child page
        { L"0x64", L"Sample controls", IDCANCEL },                          // hexadecimal id
    };
    for (const ShownCase &c : cases) {
        SCOPED_TRACE(c.id);
        PreviewRun run({ SamplesModule(), c.id });
        ASSERT_TRUE(run.Started());
        HWND dialog = run.WaitForWindow();
        ASSERT_TRUE(dialog != NULL) << "exit " << run.WaitForExit() << ": " << run.Messages().c_str();
        EXPECT_EQ(c.title, WindowText(dialog));
        LONG style = GetWindowLongW(dialog, GWL_STYLE);
        // The style, enabled state and parent matter most for the page template, which is a
        // disabled child by its own declaration and must still be usable alone.
        EXPECT_EQ(0, style & WS_CHILD);
        EXPECT_TRUE(IsWindowEnabled(dialog));
        // For a popup window GetParent returns the owner, so this rules out an owner as well as a
        // parent.
        EXPECT_EQ(NULL, GetParent(dialog));
        EXPECT_TRUE(GetPropW(dialog, PROPERTY) != NULL);
        if (c.closeWith == WM_CLOSE)
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        else
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.closeWith, BN_CLICKED), 0);
        EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit());
    }
}

// A page template comes up as the one page of a property sheet, the sheet,
// its tab control, the page and the page's controls all on glass.
TEST(PreviewSamples, APageTemplateIsShownAsTheOnePageOfAGlassPropertySheet)
{
    PreviewRun run({ SamplesModule(), L"#300" });
    HWND sheet = run.WaitForWindow();
    ASSERT_TRUE(sheet != NULL) << run.Messages().c_str();
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_TRUE(tab != NULL);
    EXPECT_EQ(L"Page", WindowText(sheet));
    EXPECT_TRUE(GetPropW(sheet, PROPERTY) != NULL);
    EXPECT_TRUE(GetPropW(tab, PROPERTY) != NULL);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_TRUE(page != NULL);
    EXPECT_TRUE(IsWindowEnabled(page));
    // The sheet takes its first page once it has shown it.
    EXPECT_TRUE(run.WaitFor([&] { return GetPropW(page, PROPERTY) != NULL; }));
    for (int id : { 301, 302 }) {
        HWND control = GetDlgItem(page, id);
        ASSERT_TRUE(control != NULL) << id;
        EXPECT_TRUE(GetPropW(control, PROPERTY) != NULL) << id;
    }
    PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit());
}

TEST(PreviewSamples, ClassesWithoutRendererKeepTheirOwnLook)
{
    PreviewRun run({ SamplesModule(), L"100" });
    HWND dialog = run.WaitForWindow();
    ASSERT_TRUE(dialog != NULL) << run.Messages().c_str();
    // Four controls must be taken over and 105 must not, so the dialog shows both outcomes side by
    // side.
    const struct {
        int id;
        bool carries;
    } controls[] = { { 101, true }, { 102, true }, { 103, true }, { 104, true }, { 105, false } };
    for (const auto &c : controls) {
        HWND control = GetDlgItem(dialog, c.id);
        ASSERT_TRUE(control != NULL) << c.id;
        EXPECT_EQ(c.carries, GetPropW(control, PROPERTY) != NULL) << ClassOf(control).c_str();
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit());
}

// ---- Errors -------------------------------------------------------------------
struct ErrorCase {
    const char *what;
    std::vector<std::wstring> arguments;
    // Compared with the process exit code, so each kind of failure must stay distinguishable to a
    // calling script.
    long exitCode;
    const wchar_t *message;  // lower case, part of what is reported
};

TEST(PreviewErrors, ReportWhatIsWrongAndShowNoWindow)
{
    // Present, but not a module.
    std::wstring notModule = FullPath(TestProgramFolder() + L"preview_test_not_a_module.dll");
    // CREATE_ALWAYS replaces a copy left by an earlier run that stopped before the deletion at the
    // end.
    HANDLE file = CreateFileW(notModule.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "not a module", 12, &written, NULL);
    // The file was opened without sharing, so it must be closed before the child runs; otherwise
    // the child would meet a sharing violation and not the bad content.
    CloseHandle(file);

    // Numeric ids must lie in 1 to 65535: 0 and 65536 fall just outside and are usage errors,
    // while 9999 is valid but absent and gives a different exit code. In the unknown class row the
    // newline after the closing quote requires the name to end its line.
    const ErrorCase cases[] = {
        { "no arguments", {}, PREVIEW_EXIT_USAGE, L"usage" },
        { "one argument", { SamplesModule() }, PREVIEW_EXIT_USAGE, L"usage" },
        { "missing module", { TestProgramFolder() + L"no-such-module.dll", L"100" }, PREVIEW_EXIT_NO_MODULE,
          L"cannot load the module" },
        { "not a module", { notModule, L"100" }, PREVIEW_EXIT_NO_MODULE, L"cannot load the module" },
        { "missing numeric id", { SamplesModule(), L"9999" }, PREVIEW_EXIT_NO_DIALOG, L"has no dialog 9999" },
        { "missing name", { SamplesModule(), L"NO_SUCH_DIALOG" }, PREVIEW_EXIT_NO_DIALOG,
          L"has no dialog no_such_dialog" },
        { "id zero", { SamplesModule(), L"0" }, PREVIEW_EXIT_USAGE, L"not a dialog id" },
        { "id too large", { SamplesModule(), L"65536" }, PREVIEW_EXIT_USAGE, L"not a dialog id" },
        { "unknown class", { SamplesModule(), L"200" }, PREVIEW_EXIT_UNKNOWN_CLASS,
          L"no such window class here: \"vitrellenosuchclass\"\n" },
        { "damaged template", { SamplesModule(), L"400" }, PREVIEW_EXIT_CANNOT_CREATE, L"damaged" },
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.what);
        PreviewRun run(c.arguments);
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(c.exitCode, run.WaitForExit());
        // Asked after the exit, when no window can appear any more.
        EXPECT_FALSE(run.SawWindow());
        std::wstring messages = Lower(run.Messages());
        EXPECT_NE(std::wstring::npos, messages.find(c.message)) << messages.c_str();
    }
    DeleteFileW(notModule.c_str());
}

// ---- Dialogs nobody here wrote --------------------------------------------------
BOOL CALLBACK CollectDialog(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    std::vector<std::wstring> *ids = reinterpret_cast<std::vector<std::wstring> *>(param);
    // A numeric id arrives as a small integer in the pointer itself and must not be read as text;
    // 300 becomes "#300", a form the preview accepts. A real name is copied, since its pointer is
    // only good during the callback.
    ids->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                        : std::wstring(name));
    return TRUE;
}

std::vector<std::wstring> DialogsOf(const std::wstring &module)
{
    std::vector<std::wstring> ids;
    // Mapping as data runs no module code and resolves no imports, so programs can be listed as
    // well as DLLs. If it fails the list stays empty, which the callers treat as a test failure.
    HMODULE data = LoadLibraryExW(module.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (data) {
        // The enumeration finishes before it returns, so handing the callback the address of a
        // local vector is sound.
        EnumResourceNamesW(data, MAKEINTRESOURCEW(5) /* RT_DIALOG */, CollectDialog,
                           reinterpret_cast<LONG_PTR>(&ids));
        FreeLibrary(data);
    }
    return ids;
}

std::wstring SystemModule(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // The returned length leaves out the terminator, so it is exactly the number of characters to
    // copy.
    return std::wstring(folder, length) + L"\\" + name;
}

TEST(PreviewSystemDialogs, ShowOnGlassOrNameTheMissingClassNeverCrash)
{
    const struct {
        const wchar_t *module;
        size_t most;  // bounded in time: the first dialogs only
    } modules[] = { { L"comdlg32.dll", 8 }, { L"shell32.dll", 4 } };
    int shown = 0;
    for (const auto &m : modules) {
        std::wstring module = SystemModule(m.module);
        std::vector<std::wstring> ids = DialogsOf(module);
        ASSERT_FALSE(ids.empty()) << "no dialogs in " << module.c_str();
        for (size_t i = 0; i < ids.size() && i < m.most; ++i) {
            SCOPED_TRACE(testing::Message() << m.module << " " << ids[i].c_str());
            PreviewRun run({ module, ids[i] });
            ASSERT_TRUE(run.Started());
            HWND dialog = run.WaitForWindow();
            if (!dialog) {
                long code = run.WaitForExit();
                std::wstring messages = Lower(run.Messages());
                EXPECT_EQ(PREVIEW_EXIT_UNKNOWN_CLASS, code) << messages.c_str();
                EXPECT_NE(std::wstring::npos, messages.find(L"no such window class")) << messages.c_str();
                continue;
            }
            ++shown;
            EXPECT_TRUE(GetPropW(dialog, PROPERTY) != NULL);
            // It paints on glass before it closes: a paint now, of every
            // window of it, sent to the preview and answered once done.
            EXPECT_TRUE(RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW));
            DWORD_PTR result = 0;
            EXPECT_TRUE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result));
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit()) << Lower(run.Messages()).c_str();
        }
    }
    EXPECT_GE(shown, 2);
}

// The test prefix disables mshtml.dll and winedbg.exe as programs (so that
// no browser engine is fetched and no crash debugger waits); their dialogs
// are resources all the same and must preview.
TEST(PreviewSystemDialogs, ModulesDisabledByTheLoaderStillPreview)
{
    static const wchar_t *const modules[] = { L"mshtml.dll", L"winedbg.exe" };
    for (const wchar_t *name : modules) {
        std::wstring module = SystemModule(name);
        std::vector<std::wstring> ids = DialogsOf(module);
        // Also makes ids[0] below valid.
        ASSERT_FALSE(ids.empty()) << "no dialogs in " << module.c_str();
        SCOPED_TRACE(testing::Message() << name << " " << ids[0].c_str());
        PreviewRun run({ module, ids[0] });
        ASSERT_TRUE(run.Started());
        HWND dialog = run.WaitForWindow();
        // Stricter than the test above: these dialogs must appear, and an unknown class is not an
        // accepted outcome.
        ASSERT_TRUE(dialog != NULL) << "exit " << run.WaitForExit() << ": " << run.Messages().c_str();
        EXPECT_TRUE(GetPropW(dialog, PROPERTY) != NULL);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(PREVIEW_EXIT_OK, run.WaitForExit()) << Lower(run.Messages()).c_str();
    }
}

}  // namespace
