// The example consumer (examples/consumer), built on its own as another
// project would build it, in each of the three ways of taking the library
// in, and run under the testbed: its dialog comes up on glass with every
// control handed over, the one added from C included, and the program ends
// with the code that says both entry points succeeded. Taken in by
// add_subdirectory or FetchContent, the project builds its library alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "demo_support.h"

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

TEST(Consumer, EachWayOfTakingTheLibraryInGivesAGlassDialog)
{
    static const wchar_t *const ways[] = { L"subdirectory", L"fetchcontent", L"package" };
    for (const wchar_t *way : ways) {
        SCOPED_TRACE(testing::Message() << way);
        std::wstring program = ConsumerProgram(way);
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(program.c_str())) << "not built: " << program.c_str();
        childtest::ChildProgram run(program, {});
        ASSERT_TRUE(run.Started());
        HWND dialog = run.WaitForWindow();
        ASSERT_TRUE(dialog != NULL) << "exit " << run.WaitForExit() << ": " << run.Messages().c_str();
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

}  // namespace
