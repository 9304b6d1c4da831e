// The example consumer (examples/consumer), built on its own as another
// project would build it, in each of the three ways of taking the library
// in, and run under the testbed: its dialog comes up on glass with every
// control handed over, the one added from C included, and the program ends
// with the code that says both entry points succeeded.
#include <gtest/gtest.h>

#include <string>

#include "child_program.h"
#include "demo_support.h"

namespace {

using demotest::ClassOf;
using demotest::TestProgramFolder;
using demotest::WindowText;

const wchar_t PROPERTY[] = L"VitrelleSubclass";
const int IDC_LATE_NOTE = 1005;  // examples/consumer/consumer.h

std::wstring ConsumerProgram(const wchar_t *way)
{
    wchar_t full[MAX_PATH];
    std::wstring path = TestProgramFolder() + L"..\\consumers\\" + way + L"\\glass_consumer.exe";
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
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
