// The shipped programs take the DLLs they and the library load by name from
// the system directory, never from their own folder: copies of vitrelle and
// vitrelle-preview run beside DLLs named as the library's that record being
// loaded, with the loader told to prefer such DLLs to its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "demo_support.h"
#include "resource.h"
#include "../preview/previewcodes.h"

using namespace demotest;

namespace {

// uxtheme.dll is not among them: the common controls import it, so the
// loader resolves it before any code of the program runs.
const wchar_t *const kPlanted[] = {L"gdiplus.dll", L"avifil32.dll", L"msvfw32.dll", L"dwmapi.dll"};

// A folder of its own with copies of both programs and the planted DLLs.
// The copies have names of their own, under which the loader is told to
// prefer a DLL found on the search path to its own (Wine's per-program
// settings; the environment cannot set them for a child).
class PlantedFolder {
public:
    PlantedFolder() : m_path(TestProgramFolder() + L"planted\\")
    {
        Clear();
        CreateDirectoryW(m_path.c_str(), NULL);
        const std::wstring built = TestProgramFolder() + L"planted.dll";
        m_ready = CopyFileW(DemoProgramPath().c_str(), Demo().c_str(), FALSE) &&
                  CopyFileW((TestProgramFolder() + L"..\\preview\\vitrelle-preview.exe").c_str(), Preview().c_str(),
                            FALSE) &&
                  CopyFileW(built.c_str(), (m_path + L"probe.dll").c_str(), FALSE);
        for (const wchar_t *name : kPlanted)
            m_ready = m_ready && CopyFileW(built.c_str(), (m_path + name).c_str(), FALSE);
        for (const wchar_t *program : kPrograms) {
            const std::wstring key = OverridesKey(program);
            for (const wchar_t *name : kPlanted) {
                std::wstring module(name, wcslen(name) - 4);
                m_ready = m_ready && RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), module.c_str(), REG_SZ,
                                                     L"native,builtin", sizeof(L"native,builtin")) == ERROR_SUCCESS;
            }
        }
    }
    ~PlantedFolder() { Clear(); }

    bool Ready() const { return m_ready; }
    std::wstring Demo() const { return m_path + kPrograms[0]; }
    std::wstring Preview() const { return m_path + kPrograms[1]; }
    bool Loaded(const wchar_t *name) const
    {
        return GetFileAttributesW((m_path + name + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::wstring Path(const wchar_t *name) const { return m_path + name; }

private:
    static const wchar_t *const kPrograms[2];

    static std::wstring OverridesKey(const wchar_t *program)
    {
        return std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
    }

    void Clear()
    {
        for (const wchar_t *program : kPrograms) {
            RegDeleteKeyW(HKEY_CURRENT_USER, OverridesKey(program).c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Wine\\AppDefaults\\") + program).c_str());
        }
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_path + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((m_path + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_path.c_str());
    }

    std::wstring m_path;
    bool m_ready = false;
};

const wchar_t *const PlantedFolder::kPrograms[2] = {L"vitrelle_planted.exe", L"vitrelle-preview_planted.exe"};

// An environment variable of this process, which children inherit, set for
// the scope.
class EnvironmentScope {
public:
    EnvironmentScope(const wchar_t *name, const std::wstring &value) : m_name(name)
    {
        wchar_t old[1024];
        DWORD length = GetEnvironmentVariableW(name, old, 1024);
        m_had = length > 0 && length < 1024;
        if (m_had)
            m_old.assign(old, length);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvironmentScope() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : NULL); }

private:
    const wchar_t *m_name;
    std::wstring m_old;
    bool m_had;
};

void CloseDialog(const ChildProgram &child, HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(child.WaitForClosed(dialog));
}

// Once the program's thread answers, its dialog's initialisation is over:
// the clip is open, its first frame decoded.
void WaitForFirstFrame(HWND dialog)
{
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result));
}

// Opens a dialog of the demo's main dialog by a command and closes it again.
void OpenAndClose(const ChildProgram &child, HWND main, UINT message, WPARAM wParam, const wchar_t *caption)
{
    SCOPED_TRACE(testing::PrintToString(std::wstring(caption)));
    LPARAM control = message == WM_COMMAND ? LPARAM(GetDlgItem(main, LOWORD(wParam))) : 0;
    PostMessageW(main, message, wParam, control);
    HWND dialog = child.WaitForDialog(caption);
    ASSERT_NE(dialog, nullptr);
    CloseDialog(child, dialog);
}

// The demo with every dialog opened and closed again, its clip played.
void RunDemo(const PlantedFolder &folder, bool composition)
{
    ChildProgram demo;
    ASSERT_TRUE(demo.Start(folder.Demo()));
    HWND main = demo.WaitForDialog(L"vitrelle");
    ASSERT_NE(main, nullptr) << "the program came up";
    WaitForFirstFrame(main);
    EXPECT_TRUE(demo.HasModule(L"gdiplus.dll")) << "GDI+ was started";
    if (composition) {
        EXPECT_TRUE(demo.HasModule(L"avifil32.dll")) << "the renderer opened the clip";
    }
    OpenAndClose(demo, main, WM_COMMAND, IDC_MONTHCAL, L"How to deal with the month cal control...");
    OpenAndClose(demo, main, WM_COMMAND, IDC_RICHEDIT_BUTTON, L"Working with rich edit");
    OpenAndClose(demo, main, WM_COMMAND, IDC_MIXED_CONTROLS, L"Dialog with mixed controls");
    OpenAndClose(demo, main, WM_SYSCOMMAND, IDM_ABOUTBOX, L"About vitrelle");
    OpenAndClose(demo, main, WM_SYSCOMMAND, IDM_NEWCLASSES, L"New classes on glass");
    CloseDialog(demo, main);
    EXPECT_EQ(demo.WaitForExit(), 0);
}

// The preview showing the demo's main dialog, clip included.
void RunPreview(const PlantedFolder &folder)
{
    ChildProgram preview;
    ASSERT_TRUE(preview.Start(folder.Preview(), L"\"" + folder.Demo() + L"\" 102"));
    HWND shown = preview.WaitForDialog(L"vitrelle");
    ASSERT_NE(shown, nullptr) << "the preview came up";
    WaitForFirstFrame(shown);
    CloseDialog(preview, shown);
    EXPECT_EQ(preview.WaitForExit(), PREVIEW_EXIT_OK);
}

}  // namespace

TEST(DllSearch, DllsBesideTheProgramsAreNeverLoaded)
{
    PlantedFolder folder;
    ASSERT_TRUE(folder.Ready()) << "the programs and planted.dll are built";
    // The planted DLL records being loaded.
    HMODULE probe = LoadLibraryW(folder.Path(L"probe.dll").c_str());
    ASSERT_NE(probe, nullptr);
    FreeLibrary(probe);
    ASSERT_TRUE(folder.Loaded(L"probe.dll"));

    for (bool composition : {true, false}) {
        SCOPED_TRACE(composition ? "composition on" : "composition off");
        EnvironmentScope testbed(L"VITRELLE_TESTBED_COMPOSITION", composition ? L"on" : L"off");
        {
            SCOPED_TRACE("vitrelle");
            RunDemo(folder, composition);
        }
        {
            SCOPED_TRACE("vitrelle-preview");
            RunPreview(folder);
        }
    }
    for (const wchar_t *name : kPlanted)
        EXPECT_FALSE(folder.Loaded(name)) << "the program's folder gave " << testing::PrintToString(std::wstring(name));
}
