// The example consumer (examples/consumer), built on its own as another
// project would build it, in each of the three ways of taking the library
// in, and run under the testbed: its dialog comes up on glass with every
// control handed over, the one added from C included, and the program ends
// with the code that says both entry points succeeded. Taken in by
// add_subdirectory or FetchContent, the project builds its library alone.
// Those programs and the README's snippets built as they stand (C and C++,
// tests/snippet) import only DLLs every Windows has, and start with a search
// path that holds no MinGW runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "demo_support.h"
#include "pe_imports.h"

namespace {

using demotest::ClassOf;
using demotest::TestProgramFolder;
using demotest::WindowText;

const wchar_t PROPERTY[] = L"VitrelleSubclass";
const int IDC_LATE_NOTE = 1005;  // examples/consumer/consumer.h

std::wstring ConsumerPath(const std::wstring &relative)
{
    wchar_t full[MAX_PATH];
    std::wstring path = TestProgramFolder() + L"..\\consumers\\" + relative;
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

std::wstring ConsumerProgram(const wchar_t *way)
{
    return ConsumerPath(std::wstring(way) + L"\\glass_consumer.exe");
}

// The DLLs of a 64-bit Windows' system directory, from Windows 7 on, that a
// dialog program may import.
const char *const SYSTEM_DLLS[] = {
    "kernel32.dll", "user32.dll",   "gdi32.dll",   "comctl32.dll", "msvcrt.dll",   "advapi32.dll",
    "shell32.dll",  "ole32.dll",    "oleaut32.dll", "gdiplus.dll", "uxtheme.dll",  "dwmapi.dll",
    "avifil32.dll", "msvfw32.dll",  "comdlg32.dll", "shlwapi.dll", "version.dll",  "winmm.dll",
};

// The C++ runtime, libgcc and winpthreads of MinGW-w64.
const wchar_t *const MINGW_RUNTIME_DLLS[] = { L"libstdc++-6.dll", L"libgcc_s_seh-1.dll", L"libwinpthread-1.dll" };

bool IsSystemDll(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(tolower(BYTE(c))); });
    return std::find_if(std::begin(SYSTEM_DLLS), std::end(SYSTEM_DLLS),
                        [&](const char *dll) { return name == dll; }) != std::end(SYSTEM_DLLS);
}

// While it lives, the search path (PATH) of this process and of the
// programs it starts is a bare Windows' one, without any MinGW folder.
class BareSearchPath {
public:
    BareSearchPath()
    {
        DWORD length = GetEnvironmentVariableW(L"PATH", NULL, 0);
        m_had = length > 0;
        if (m_had) {
            m_saved.resize(length);
            m_saved.resize(GetEnvironmentVariableW(L"PATH", &m_saved[0], length));
        }
        wchar_t windows[MAX_PATH] = L"", system[MAX_PATH] = L"";
        GetWindowsDirectoryW(windows, MAX_PATH);
        GetSystemDirectoryW(system, MAX_PATH);
        SetEnvironmentVariableW(L"PATH", (std::wstring(system) + L";" + windows).c_str());
    }
    ~BareSearchPath() { SetEnvironmentVariableW(L"PATH", m_had ? m_saved.c_str() : NULL); }
    BareSearchPath(const BareSearchPath &) = delete;
    BareSearchPath &operator=(const BareSearchPath &) = delete;

private:
    std::wstring m_saved;
    bool m_had = false;
};

// No MinGW runtime DLL in the program's folder or on the search path.
void ExpectNoRuntimeToBeFound(const std::wstring &program)
{
    std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
    for (const wchar_t *dll : MINGW_RUNTIME_DLLS) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + dll).c_str())) << "beside it: " << dll;
        wchar_t found[MAX_PATH];
        EXPECT_EQ(0u, SearchPathW(NULL, dll, NULL, MAX_PATH, found, NULL)) << "on the search path: " << dll;
    }
}

// The targets of a build as CMake listed them when it last generated it
// (CMakeFiles/TargetDirectories.txt: one "<folder>/<target>.dir" a line).
std::vector<std::string> TargetsOfBuild(const std::wstring &build)
{
    std::vector<std::string> targets;
    std::string text;
    HANDLE file = CreateFileW((build + L"\\CMakeFiles\\TargetDirectories.txt").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof(chunk), &got, NULL) && got > 0)
            text.append(chunk, got);
        CloseHandle(file);
    }
    std::istringstream list(text);
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t slash = line.find_last_of("/\\");
        std::string name = line.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dir") == 0)
            targets.push_back(name.substr(0, name.size() - 4));
    }
    return targets;
}

// Taken in by another project's build, the project builds its library and
// nothing else of its own.
TEST(Consumer, AnotherProjectsBuildGetsTheLibraryAlone)
{
    static const wchar_t *const ways[] = { L"subdirectory", L"fetchcontent" };
    for (const wchar_t *way : ways) {
        SCOPED_TRACE(testing::Message() << way);
        std::vector<std::string> targets = TargetsOfBuild(ConsumerPath(way));
        ASSERT_NE(targets.end(), std::find(targets.begin(), targets.end(), "vitrelle_glass"))
            << "no library in the build";
        for (const std::string &target : targets) {
            bool library = target.rfind("vitrelle_glass", 0) == 0 || target.rfind("vitrelle_delay_", 0) == 0;
            bool host = target == "glass_consumer" || target == "edit_cache" || target == "rebuild_cache";
            EXPECT_TRUE(library || host) << "built too: " << target;
        }
    }
}

// Each runs with a bare Windows' search path.
TEST(Consumer, EachWayOfTakingTheLibraryInGivesAGlassDialog)
{
    BareSearchPath bare;
    static const wchar_t *const ways[] = { L"subdirectory", L"fetchcontent", L"package" };
    for (const wchar_t *way : ways) {
        SCOPED_TRACE(testing::Message() << way);
        std::wstring program = ConsumerProgram(way);
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(program.c_str())) << "not built: " << program.c_str();
        ExpectNoRuntimeToBeFound(program);
        childtest::ChildProgram run(program, {});
        ASSERT_TRUE(run.Started());
        HWND dialog = run.WaitForWindow();
        ASSERT_TRUE(dialog != NULL) << "exit " << std::hex << run.WaitForExit()
                                    << " (c0000135: a DLL not found): " << run.Messages().c_str();
        EXPECT_EQ(L"Glass consumer", WindowText(dialog));
        EXPECT_TRUE(GetPropW(dialog, PROPERTY) != NULL) << "the dialog is not on glass";

        int controls = 0;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            ++controls;
            EXPECT_TRUE(GetPropW(child, PROPERTY) != NULL)
                << "the " << ClassOf(child).c_str() << " with id " << GetDlgCtrlID(child) << " was not handed over";
        }
        EXPECT_EQ(8, controls);  // seven from the template, the note from C
        HWND note = GetDlgItem(dialog, IDC_LATE_NOTE);
        ASSERT_TRUE(note != NULL) << "the C code added no note";
        EXPECT_TRUE(GetPropW(note, PROPERTY) != NULL);

        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(0, run.WaitForExit()) << "0: on glass and closed, 1: the library refused, 2: no dialog";
    }
}

// Every way of taking the library in, with no link option of the program's
// own, gives a program that imports system DLLs only; the README's snippets
// so built, from C and from C++, start without the MinGW runtime and put
// their dialog on glass.
TEST(Consumer, ProgramsImportOnlySystemDllsAndStartWithoutTheMinGWRuntime)
{
    const std::wstring programs[] = {
        ConsumerProgram(L"subdirectory"), ConsumerProgram(L"fetchcontent"), ConsumerProgram(L"package"),
        ConsumerPath(L"readme\\readme_c.exe"), ConsumerPath(L"readme\\readme_cxx.exe"),
    };
    for (const std::wstring &program : programs) {
        SCOPED_TRACE(testing::Message() << program.c_str());
        peimports::ImportTable imports;
        ASSERT_TRUE(peimports::ReadImportTable(program, &imports)) << "no import table: not built?";
        for (const auto &dll : imports.functions)
            EXPECT_TRUE(IsSystemDll(dll.first)) << "imports " << dll.first;
        for (const std::string &dll : imports.delayedDlls)
            EXPECT_TRUE(IsSystemDll(dll)) << "delay-loads " << dll;
    }
    BareSearchPath bare;
    for (const wchar_t *name : { L"readme\\readme_c.exe", L"readme\\readme_cxx.exe" }) {
        std::wstring program = ConsumerPath(name);
        SCOPED_TRACE(testing::Message() << program.c_str());
        ExpectNoRuntimeToBeFound(program);
        childtest::ChildProgram run(program, {});
        ASSERT_TRUE(run.Started());
        long code = run.WaitForExit();
        EXPECT_EQ(0, code) << std::hex << code
                           << ": 1 the dialog did not go glass, 2 no dialog, c0000135 a DLL not found";
    }
}

}  // namespace
