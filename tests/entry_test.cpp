// The two entry points: argument and state failures, calls from another
// thread, the dialog's record, the frame extension at the call, a dialog
// already shown, class dispatch of every supported class (grandchildren
// through their parents), single controls, a system without dwmapi.dll, the
// DLLs loaded at the entry and the unwinding after children were taken over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "aerodlg.h"
#include "aerosubc.h"
#include "glasstest.h"
#include "testbedclient.h"

namespace {

// Tells a respawned copy of this program which side of a two-process test to play. It is unset in
// a normal run, and the two child-process tests branch on it through ChildMode.
const wchar_t kChildModeVariable[] = L"VITRELLE_ENTRY_CHILD";

struct ClassRow {
    const wchar_t *className;
    DWORD flag;
    BOOL (*attach)(HWND);
    // Compared for equality with the record's flags masked by SR_REDRAW_PENDING, so a row holds
    // either 0 or the value of that flag itself, not a general yes or no.
    UINT32 extra;
    DWORD style;
};

// The classes the dispatch knows, with the flag that enables each and the
// extra record flag its attach adds.
const ClassRow kRows[] = {
    {L"ComboBox", GLASS_COMBOBOX, AttachComboBoxSubclass, 1, CBS_DROPDOWN},
    {L"ComboBoxEx32", GLASS_COMBOBOX, AttachComboBoxExSubclass, 0, CBS_DROPDOWN},
    {L"SysAnimate32", GLASS_ANIMATE, AttachAnimateSubclass, 0, 0},
    {L"Edit", GLASS_EDIT, AttachEditSubclass, 1, WS_BORDER},
    {L"ListBox", GLASS_LISTBOX, AttachListBoxSubclass, 1, 0},
    {L"Static", GLASS_STATIC, AttachStaticSubclass, 1, 0},
    {L"SysListView32", GLASS_LISTVIEW, AttachListViewSubclass, 1, LVS_REPORT},
    {L"SysHeader32", GLASS_HEADER, AttachHeaderSubclass, 1, 0},
    {L"Button", GLASS_BUTTON, AttachButtonSubclass, 1, BS_PUSHBUTTON},
    {L"msctls_trackbar32", GLASS_TRACKBAR, AttachTrackbarSubclass, 0, 0},
    {L"msctls_updown32", GLASS_UPDOWN, AttachUpDownSubclass, 1, 0},
    {L"SysIPAddress32", GLASS_IPADDRESS, AttachIPAddressSubclass, 1, 0},
    {L"SysDateTimePick32", GLASS_DATETIMEPICK, AttachDateTimePickSubclass, 1, 0},
    {L"SysTreeView32", GLASS_TREEVIEW, AttachTreeViewSubclass, 0, 0},
    {L"msctls_progress32", GLASS_PROGRESS, AttachProgressSubclass, 0, 0},
    {L"SysTabControl32", GLASS_TAB, AttachTabSubclass, 0, 0},
    {L"RichEdit20W", GLASS_RICHEDIT, AttachRichEditSubclass, 0, 0},
    {L"ScrollBar", GLASS_SCROLLBAR, AttachScrollBarSubclass, 0, 0},
    {L"ToolbarWindow32", GLASS_TOOLBAR, AttachToolbarSubclass, 0, CCS_NOPARENTALIGN | CCS_NORESIZE},
    {L"SysLink", GLASS_LINK, AttachLinkSubclass, 0, 0},
};
// A row's index is also its control's id offset, and the grandchildren test picks rows by number
// (0, 1, 6 and 11), so inserting or reordering rows means adjusting that test.
const size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// Row i gets the id 200 + i. The 20 rows use 200 to 219, well below the ids from 300 on that mark
// controls the library must leave alone.
const WORD kFirstId = 200;
const WORD kUnsupportedId = 300;

// Describes one control for each row of kRows, in row order, followed by two of classes the
// dispatch does not know. Tests find a control again by its id, so the order here and the id
// arithmetic belong together.
std::vector<glasstest::ControlSpec> EveryClass()
{
    // The rich edit class is registered by its library.
    static const HMODULE richEdit = LoadLibraryExW(L"riched20.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    (void)richEdit;
    std::vector<glasstest::ControlSpec> controls;
    for (size_t i = 0; i < kRowCount; i++) {
        // Ten controls to a column: row 13 lands at x = 2 + 110 * 1 = 112 and y = 2 + 14 * 3 = 44.
        // At 100 by 12 units no two overlap, and the 20 rows end left of x = 230, where the
        // unsupported controls stand.
        short y = short(2 + 14 * (i % 10)), x = short(2 + 110 * (i / 10));
        controls.push_back({kRows[i].className, L"1", kRows[i].style, 0, x, y, 100, 12, WORD(kFirstId + i)});
    }
    controls.push_back({L"msctls_hotkey32", NULL, 0, 0, 230, 2, 60, 12, kUnsupportedId});
    controls.push_back({L"SysMonthCal32", NULL, 0, 0, 230, 20, 120, 90, kUnsupportedId + 1});
    return controls;
}

// FindWindowExW sees direct children only and resumes after the window it is given, so passing the
// last hit back walks all siblings of the class. Deeper levels need another call on the child that
// was found.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t *className)
{
    std::vector<HWND> found;
    for (HWND w = FindWindowExW(parent, NULL, className, NULL); w; w = FindWindowExW(parent, w, className, NULL))
        found.push_back(w);
    return found;
}

// Starts this test program again (or its copy named program), running one
// test, with extra environment settings; returns its process handle.
HANDLE SpawnSelf(const char *test, const std::vector<std::wstring> &settings, const wchar_t *program = NULL)
{
    // CreateProcessW takes an environment as strings that each end in a null, with one more null
    // after the last. The current entries are copied first and the new settings appended.
    std::vector<wchar_t> block;
    LPWCH current = GetEnvironmentStringsW();
    for (LPWCH p = current; *p; p += wcslen(p) + 1) {
        std::wstring entry(p);
        bool replaced = false;
        // Compares the name up to and including the equals sign, ignoring case, so a longer
        // variable name with the same beginning is kept. Each setting must contain an equals sign:
        // without one, find returns npos, the length becomes 0 and every inherited entry counts as
        // replaced.
        for (const std::wstring &s : settings)
            replaced |= _wcsnicmp(entry.c_str(), s.c_str(), s.find(L'=') + 1) == 0;
        if (!replaced)
            block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    FreeEnvironmentStringsW(current);
    for (const std::wstring &s : settings)
        block.insert(block.end(), s.c_str(), s.c_str() + s.size() + 1);
    // Ends the whole block; the strings before it already carry their own terminators.
    block.push_back(0);

    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    // The copy goes into this program's own folder, so files beside the program are still beside
    // the copy. FALSE lets CopyFileW overwrite a copy left from an earlier run.
    if (program) {
        std::wstring copy(exe);
        copy = copy.substr(0, copy.find_last_of(L"\\/") + 1) + program;
        if (!CopyFileW(exe, copy.c_str(), FALSE))
            return NULL;
        wcscpy(exe, copy.c_str());
    }
    // The path is quoted because it may contain spaces. The test name is widened character by
    // character, which is right for ASCII names only.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" +
                           std::wstring(test, test + strlen(test));
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The Unicode flag must match the wide block, which would otherwise be read as ANSI
    // text.
    if (!CreateProcessW(exe, &command[0], NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(), NULL,
                        &si, &pi))
        return NULL;
    // Only the process handle is passed on. The caller owns it and hands it to WaitForExit, which
    // closes it.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Waits up to a minute and closes the handle in either case, so it can be called once per process.
// After a timeout the code stays 0xFFFFFFFF, which a caller expecting 0 sees as a failure.
DWORD WaitForExit(HANDLE process)
{
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// Gives an empty string when the variable is unset, because the zeroed buffer is then left as it
// was. Empty therefore means the process that was started normally.
std::wstring ChildMode()
{
    WCHAR value[64] = {};
    GetEnvironmentVariableW(kChildModeVariable, value, 64);
    return value;
}

// Wine reads a program's DLL overrides from the registry under the
// program's file name; a copy of this program gets a module disabled.
class DisabledModuleProgram {
public:
    // The override has to be in the registry before the copy starts, so this object is built
    // before SpawnSelf. Name() is what SpawnSelf should be given, because the registry key and the
    // file name must agree.
    DisabledModuleProgram(const wchar_t *program, const wchar_t *module) : m_program(program)
    {
        std::wstring key = L"Software\\Wine\\AppDefaults\\" + m_program + L"\\DllOverrides";
        // RegSetKeyValueW creates the missing keys on the path itself. The result is kept for
        // Ok(), since a constructor cannot return it.
        m_ok = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), module, REG_SZ, L"", sizeof(WCHAR)) == ERROR_SUCCESS;
    }
    // Removes the program's whole registry key, not just the override below it, and then the
    // copied executable. A running executable cannot be deleted, so the object must outlive the
    // wait for the child.
    ~DisabledModuleProgram()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Wine\\AppDefaults\\" + m_program).c_str());
        WCHAR exe[MAX_PATH];
        GetModuleFileNameW(NULL, exe, MAX_PATH);
        std::wstring copy(exe);
        DeleteFileW((copy.substr(0, copy.find_last_of(L"\\/") + 1) + m_program).c_str());
    }
    bool Ok() const { return m_ok; }
    const wchar_t *Name() const { return m_program.c_str(); }

private:
    std::wstring m_program;
    bool m_ok;
};

// Each test starts and ends with a reset testbed. Windows made through Dialog() are cleaned up
// even when an ASSERT leaves the test early.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override { glasstest::ResetTestbed(); }
    // Many tests destroy their dialogs themselves, hence the IsWindow check. Messages still queued
    // after the destruction are handled before the testbed is reset, so they do not reach into the
    // next test.
    void TearDown() override
    {
        for (HWND w : dialogs)
            if (IsWindow(w))
                DestroyWindow(w);
        glasstest::PumpUntilIdle();
        glasstest::ResetTestbed();
    }
    HWND Dialog(const std::vector<glasstest::ControlSpec> &controls)
    {
        HWND w = glasstest::CreateTestDialog(controls);
        dialogs.push_back(w);
        return w;
    }
    std::vector<HWND> dialogs;
};

// The valid dialog is the witness in every row, including those that pass another window: after
// each refusal it must still have no record and its first procedure.
TEST_F(EntryTest, BadArgumentsChangeNothing)
{
    HWND dialog = Dialog({});
    HWND dead = Dialog({});
    DestroyWindow(dead);
    LONG_PTR proc = GetWindowLongPtrW(dialog, GWLP_WNDPROC);
    // The two reserved rows use the lowest and the highest bit, so a check that looked at only
    // part of the value would fail one of them.
    struct { const char *what; HWND window; DWORD reserved; } cases[] = {
        {"NULL", NULL, 0}, {"destroyed", dead, 0}, {"reserved", dialog, 1}, {"reserved high", dialog, 0x80000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_FALSE(SubclassDialogForGlass(c.window, GLASS_ALL_CONTROLS, c.reserved));
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(nullptr, GetSubclassRecord(dialog));
        EXPECT_EQ(proc, GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    }
}

// Another thread's calls: the dialog and the control belong to this thread,
// and the library's state to whichever thread owns them.
struct OtherThreadCalls {
    HWND dialog, control;
    BOOL dialogResult, controlResult;
    DWORD dialogError, controlError;
};

// The last error is kept per thread, so it has to be read here, straight after each call. Reading
// it after the thread has ended would give the other thread's value.
DWORD WINAPI CallEntriesFromAnotherThread(void *parameter)
{
    OtherThreadCalls *calls = static_cast<OtherThreadCalls *>(parameter);
    SetLastError(0);
    calls->dialogResult = SubclassDialogForGlass(calls->dialog, GLASS_ALL_CONTROLS, 0);
    calls->dialogError = GetLastError();
    SetLastError(0);
    calls->controlResult = SubclassControlForGlass(calls->control);
    calls->controlError = GetLastError();
    return 0;
}

// Runs the calls on a thread of their own while this thread keeps pumping,
// so that nothing they send to its windows can block them.
bool RunOnAnotherThread(OtherThreadCalls *calls)
{
    HANDLE thread = CreateThread(NULL, 0, CallEntriesFromAnotherThread, calls, 0, NULL);
    if (!thread)
        return false;
    DWORD start = GetTickCount();
    DWORD wait;
    // The wait ends when the thread does, when a message arrives or after 100 ms; in the last two
    // cases messages are pumped and it waits again, for about ten seconds at most. The unsigned
    // subtraction stays right when the tick count wraps.
    while ((wait = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT)) != WAIT_OBJECT_0 &&
           GetTickCount() - start < 10000)
        glasstest::PumpUntilIdle(50);
    CloseHandle(thread);
    return wait == WAIT_OBJECT_0;
}

TEST_F(EntryTest, AnotherThreadsCallsChangeNothing)
{
    HWND dialog = Dialog({{L"Static", L"x", 0, 0, 2, 2, 40, 10, 1}, {L"Button", L"b", 0, 0, 2, 20, 40, 12, 2}});
    HWND label = GetDlgItem(dialog, 1), button = GetDlgItem(dialog, 2);
    LONG_PTR dialogProc = GetWindowLongPtrW(dialog, GWLP_WNDPROC);
    LONG_PTR labelProc = GetWindowLongPtrW(label, GWLP_WNDPROC);
    // dialogResult starts as TRUE although FALSE is expected, so a call that never ran cannot
    // pass. The second round below also starts controlResult at the opposite of its expected
    // value.
    OtherThreadCalls before = {dialog, label, TRUE, TRUE, 0, 0};
    ASSERT_TRUE(RunOnAnotherThread(&before));
    EXPECT_FALSE(before.dialogResult);
    EXPECT_EQ(DWORD(ERROR_WINDOW_OF_OTHER_THREAD), before.dialogError);
    EXPECT_EQ(nullptr, GetPropW(dialog, GLASS_RECORD_PROPERTY));
    EXPECT_EQ(nullptr, GetSubclassRecord(label));
    EXPECT_EQ(dialogProc, GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    EXPECT_TRUE(before.controlResult);
    EXPECT_EQ(DWORD(ERROR_WINDOW_OF_OTHER_THREAD), before.controlError);

    // On its own thread the dialog becomes glass; another thread still
    // cannot hand over a control of it.
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS & ~GLASS_STATIC, 0));
    ASSERT_NE(nullptr, GetSubclassRecord(button));
    OtherThreadCalls after = {button, label, TRUE, FALSE, 0, 0};
    ASSERT_TRUE(RunOnAnotherThread(&after));
    EXPECT_FALSE(after.dialogResult) << "a control is no dialog of this thread's either";
    EXPECT_EQ(DWORD(ERROR_WINDOW_OF_OTHER_THREAD), after.dialogError);
    EXPECT_TRUE(after.controlResult);
    EXPECT_EQ(DWORD(ERROR_WINDOW_OF_OTHER_THREAD), after.controlError);
    EXPECT_EQ(nullptr, GetSubclassRecord(label));
    EXPECT_EQ(labelProc, GetWindowLongPtrW(label, GWLP_WNDPROC));
    // The counterpart to the refusal: same control and same dialog, with only the thread changed,
    // and now a record appears.
    SubclassControlForGlass(label);
    EXPECT_NE(nullptr, GetSubclassRecord(label)) << "the dialog's own thread hands it over";
}

TEST_F(EntryTest, DialogRecordAndProcedure)
{
    HWND dialog = Dialog({{L"Static", L"x", 0, 0, 2, 2, 40, 10, 1}});
    // Read before the call, which replaces the window's procedure. The record must keep this one
    // as prevWndProc.
    WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, 0, 0));
    const SubclassRecord *record = GetSubclassRecord(dialog);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0u, record->flags);
    EXPECT_EQ(before, record->prevWndProc);
    ASSERT_NE(nullptr, record->dwm);
    ASSERT_NE(nullptr, record->theme);
    EXPECT_NE(HMODULE(NULL), record->dwm->Module());
    EXPECT_NE(HMODULE(NULL), record->theme->Module());
    EXPECT_EQ(RegisterWindowMessageW(GLASS_REDRAW_MESSAGE), record->redrawMessage);
    EXPECT_EQ(0, record->lastValue);
    EXPECT_EQ(0, record->lastValue2);
    EXPECT_EQ(nullptr, record->rendererState);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassDialogWndProc), GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, 1))) << "flags 0 take over no class";

    // Once per dialog.
    SetLastError(0);
    // The second call asks for every original class, unlike the first with flags 0. If the refusal
    // came after the children were visited, the static would now have a record.
    EXPECT_FALSE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
    EXPECT_EQ(record, GetSubclassRecord(dialog));
    EXPECT_EQ(before, record->prevWndProc);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassDialogWndProc), GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, 1)));
}

TEST_F(EntryTest, DialogWithoutChildrenGetsItsProcedure)
{
    HWND dialog = Dialog({});
    ASSERT_EQ(HWND(NULL), GetWindow(dialog, GW_CHILD));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassDialogWndProc), GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    // Destroying the window here sends its last messages through the glass procedure, for a dialog
    // that had no child to take over.
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(EntryTest, FrameExtensionAtTheCall)
{
    // Both the second and the third case leave the frame alone, but only the third marks the
    // record. With composition merely off the record's flags stay 0, so the glass can still come
    // later.
    struct { const char *what; BOOL composition; DWORD flags; bool extended; } cases[] = {
        {"composition on", TRUE, 0, true},
        {"composition off", FALSE, 0, false},
        {"no frame extension", TRUE, GLASS_NO_FRAME_EXTENSION, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(glasstest::SetComposition(c.composition));
        HWND dialog = Dialog({{L"Static", L"x", 0, 0, 2, 2, 40, 10, 1}});
        // Cleared after the dialog was created, so the list holds only what the entry call itself
        // brought about.
        glasstest::ResetDwmCalls();
        ASSERT_TRUE(SubclassDialogForGlass(dialog, c.flags, 0));
        std::vector<std::string> calls = glasstest::DwmCalls();
        bool extendCalled =
            std::find(calls.begin(), calls.end(), "DwmExtendFrameIntoClientArea") != calls.end();
        EXPECT_EQ(c.extended, extendCalled);
        MARGINS margins = {};
        if (c.extended) {
            ASSERT_TRUE(glasstest::GetFrameMargins(dialog, &margins));
            // Negative margins ask DWM to extend the glass over the whole client area.
            EXPECT_EQ(-1, margins.cxLeftWidth);
            EXPECT_EQ(-1, margins.cyBottomHeight);
        }
        const SubclassRecord *record = GetSubclassRecord(dialog);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ((c.flags & GLASS_NO_FRAME_EXTENSION) ? UINT32(SR_NO_FRAME_EXTENSION) : 0u, record->flags);
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassDialogWndProc), GetWindowLongPtrW(dialog, GWLP_WNDPROC));

        // Composition switched on later: the next paint makes the glass.
        if (!c.composition) {
            // Nothing calls the entry again here: the repaint alone, going through the dialog's
            // new procedure, has to extend the frame once composition is on.
            ASSERT_TRUE(glasstest::SetComposition(TRUE));
            glasstest::RepaintAndCapture(dialog);
            ASSERT_TRUE(glasstest::GetFrameMargins(dialog, &margins));
            EXPECT_EQ(-1, margins.cxLeftWidth);
        }
        // A control record copies the dialog's bits.
        HWND control = GetDlgItem(dialog, 1);
        WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
        // The dialog's flags named no class, so the static is still free to be attached by hand.
        // With 0 as the extra flags, its record should equal the dialog's bits exactly:
        // SR_NO_FRAME_EXTENSION in the third case and 0 in the others.
        ASSERT_TRUE(AttachControlSubclass(control, DefWindowProcW, 0));
        EXPECT_EQ(record->flags, GetSubclassRecord(control)->flags);
        // Detaching gets the same procedure that was attached. The line after it checks that the
        // static's own procedure is back.
        DetachSubclassRecord(control, DefWindowProcW, GetSubclassRecord(control));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(own), GetWindowLongPtrW(control, GWLP_WNDPROC));
    }
}

// A dialog already on the screen: the call changes no pixels by itself, and
// the repaint the API reference gives makes the dialog and its controls glass.
TEST_F(EntryTest, ShownDialogBecomesGlassOnceRedrawn)
{
    HWND dialog = Dialog({{L"Static", L"Shown first", 0, 0, 4, 4, 80, 10, 1}});
    glasstest::PlaceInReservedSlot(dialog);
    UpdateWindow(dialog);
    glasstest::PumpUntilIdle();
    RECT client;
    GetClientRect(dialog, &client);
    // A 20 by 20 square in the lower right corner, away from the static at the upper left, so it
    // shows background only. The sample at (10, 10) is its middle.
    RECT corner = {client.right - 20, client.bottom - 20, client.right, client.bottom};
    UINT32 plain = glasstest::CaptureClient(dialog, &corner).At(10, 10);
    // The glass is later recognised by its zero pixels. If the plain background were black too,
    // the checks below could not tell the two apart. The top byte is masked out because only the
    // colour matters here.
    ASSERT_NE(0x00000000u, plain & 0x00FFFFFF) << "the plain dialog's background";

    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    glasstest::PumpUntilIdle();
    // The messages were pumped after the call, so this also shows that the call left no repaint
    // waiting in the queue.
    EXPECT_EQ(plain, glasstest::CaptureClient(dialog, &corner).At(10, 10));

    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    glasstest::PumpUntilIdle();
    glasstest::Pixels glass = glasstest::CaptureClient(dialog, &corner);
    ASSERT_FALSE(glass.Empty());
    // Each pixel must be zero in all four bytes, alpha included: with the frame extended, DWM
    // shows glass where the window is black with zero alpha.
    for (int y = 0; y < glass.height; y++)
        for (int x = 0; x < glass.width; x++)
            ASSERT_EQ(0x00000000u, glass.At(x, y)) << x << "," << y;
    glasstest::Pixels label = glasstest::CaptureControl(GetDlgItem(dialog, 1));
    int lit = 0;
    // Counts pixels with any alpha at all. Background left as glass has none, so even one such
    // pixel shows that something was painted over it.
    for (UINT32 pixel : label.data)
        lit += (pixel >> 24) != 0;
    EXPECT_GT(lit, 0) << "the static's glowing text was not painted";
}

// Each class is taken over exactly when its flag is set; container classes
// bring their own children along, whatever the flags say.
TEST_F(EntryTest, EveryClassIsDispatchedByItsFlag)
{
    // Two halves of the original classes, all of them, the classes taken only
    // when asked for by name, and every class.
    const DWORD half = GLASS_COMBOBOX | GLASS_EDIT | GLASS_STATIC | GLASS_HEADER | GLASS_TRACKBAR |
                       GLASS_IPADDRESS | GLASS_TREEVIEW;
    // The first two sets split the original classes, so each of those is seen once taken and once
    // left alone. The fourth does the same for the classes outside GLASS_ALL_CONTROLS, and the
    // last takes everything at once.
    for (DWORD flags : {half, DWORD(GLASS_ALL_CONTROLS & ~half), DWORD(GLASS_ALL_CONTROLS),
                        DWORD(GLASS_EVERY_CLASS & ~GLASS_ALL_CONTROLS), DWORD(GLASS_EVERY_CLASS)}) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
        HWND dialog = Dialog(EveryClass());
        ASSERT_TRUE(SubclassDialogForGlass(dialog, flags, 0));
        for (size_t i = 0; i < kRowCount; i++) {
            const ClassRow &row = kRows[i];
            SCOPED_TRACE(testing::PrintToString(std::wstring(row.className)));
            const SubclassRecord *record = GetSubclassRecord(GetDlgItem(dialog, WORD(kFirstId + i)));
            if (flags & row.flag) {
                ASSERT_NE(nullptr, record);
                EXPECT_EQ(row.extra, record->flags & SR_REDRAW_PENDING);
                // A fresh control record starts at -1, whereas the dialog's own record starts at
                // 0.
                EXPECT_EQ(-1, record->lastValue);
                // The pointers are equal, so controls work with the dialog's dwm object and not
                // with one of their own.
                EXPECT_EQ(GetSubclassRecord(dialog)->dwm, record->dwm);
            } else {
                EXPECT_EQ(nullptr, record);
            }
        }
        EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, kUnsupportedId)));
        EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, kUnsupportedId + 1)));
        // Each round needs a new dialog, because a dialog can be taken over only once. TearDown
        // skips the handles destroyed here.
        DestroyWindow(dialog);
    }
}

TEST_F(EntryTest, GrandchildrenComeThroughTheirParents)
{
    // The first member is an index into kRows. Each case sets only the container's flag, so an
    // inner window can get its record only by way of its parent: the list view's header comes
    // along without GLASS_HEADER.
    struct { size_t row; const wchar_t *childClass; size_t expected; DWORD flags; } cases[] = {
        {0, L"Edit", 1, GLASS_COMBOBOX},
        {1, L"ComboBox", 1, GLASS_COMBOBOX},
        {6, L"SysHeader32", 1, GLASS_LISTVIEW},   // without GLASS_HEADER
        {11, L"Edit", 4, GLASS_IPADDRESS},
    };
    for (const auto &c : cases) {
        const ClassRow &row = kRows[c.row];
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.className)));
        HWND dialog = Dialog({{row.className, L"1", row.style, 0, 2, 2, 120, 60, 1}});
        HWND control = GetDlgItem(dialog, 1);
        std::vector<HWND> inner = ChildrenOfClass(control, c.childClass);
        // Counted before the entry call, so the loop below cannot pass by having nothing to look
        // at. The IP address control, for example, has four edit fields.
        ASSERT_EQ(c.expected, inner.size());
        ASSERT_TRUE(SubclassDialogForGlass(dialog, c.flags, 0));
        ASSERT_NE(nullptr, GetSubclassRecord(control));
        for (HWND w : inner) {
            const SubclassRecord *record = GetSubclassRecord(w);
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(GetSubclassRecord(control)->dwm, record->dwm);
        }
        if (c.row == 1) {
            // The extended combo box's combo box brings its edit along.
            std::vector<HWND> edits = ChildrenOfClass(inner[0], L"Edit");
            for (HWND w : edits)
                EXPECT_NE(nullptr, GetSubclassRecord(w));
        }
        DestroyWindow(dialog);
    }
}

TEST_F(EntryTest, SingleControlsAfterAnEntryWithoutClasses)
{
    HWND dialog = Dialog(EveryClass());
    // This flag names no class, yet it leaves a bit in the dialog's record. The loop further down
    // finds that bit in each control's record, which shows it was inherited from the dialog.
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_NO_FRAME_EXTENSION, 0));
    for (size_t i = 0; i < kRowCount; i++)
        EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, WORD(kFirstId + i))));

    for (size_t i = 0; i < kRowCount; i++) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(kRows[i].className)));
        HWND control = GetDlgItem(dialog, WORD(kFirstId + i));
        EXPECT_TRUE(SubclassControlForGlass(control));
        const SubclassRecord *record = GetSubclassRecord(control);
        ASSERT_NE(nullptr, record);
        EXPECT_NE(0u, record->flags & SR_NO_FRAME_EXTENSION);
    }
    // An unknown class still yields TRUE. Only the absent record tells it apart from a control
    // that was taken over.
    EXPECT_TRUE(SubclassControlForGlass(GetDlgItem(dialog, kUnsupportedId)));
    EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, kUnsupportedId)));

    // A control of an ordinary dialog is left alone.
    HWND plainDialog = Dialog({{L"Button", L"b", 0, 0, 2, 2, 40, 12, 1}});
    HWND button = GetDlgItem(plainDialog, 1);
    SetLastError(0);
    EXPECT_TRUE(SubclassControlForGlass(button));
    // Saved at once, because looking up the record below can itself change the last error.
    DWORD error = GetLastError();
    EXPECT_EQ(nullptr, GetSubclassRecord(button));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), error);
}

// SubclassControlForGlass is TRUE in every case; the last error is what
// tells a program each refusal, as the API reference lists them.
TEST_F(EntryTest, SingleControlRefusalsShowInTheLastError)
{
    HWND dialog = Dialog({{L"Button", L"b", 0, 0, 2, 2, 40, 12, 1}, {L"msctls_hotkey32", NULL, 0, 0, 2, 20, 40, 12, 2}});
    HWND plain = Dialog({{L"Button", L"b", 0, 0, 2, 2, 40, 12, 1}});
    HWND dead = Dialog({});
    DestroyWindow(dead);
    // Has no parent and is not made through Dialog(), so TearDown does not know it and the test
    // destroys it at its end.
    HWND topLevelButton = CreateWindowExW(0, L"Button", L"t", WS_POPUP, 0, 0, 40, 20, NULL, NULL, NULL, NULL);
    ASSERT_NE(HWND(NULL), topLevelButton);
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    // Differs from every error code in the table. Finding it again after the call proves that an
    // unknown class leaves the last error as it was.
    const DWORD kUntouched = 0x2D2D2D2D;
    struct { const char *what; HWND control; DWORD error; } cases[] = {
        {"NULL", NULL, ERROR_INVALID_WINDOW_HANDLE},
        {"destroyed", dead, ERROR_INVALID_WINDOW_HANDLE},
        {"no parent", topLevelButton, ERROR_INVALID_PARAMETER},
        {"parent not glass", GetDlgItem(plain, 1), ERROR_FILE_NOT_FOUND},
        {"taken over already", GetDlgItem(dialog, 1), ERROR_ALREADY_INITIALIZED},
        {"class unknown", GetDlgItem(dialog, 2), kUntouched},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LONG_PTR proc = c.control ? GetWindowLongPtrW(c.control, GWLP_WNDPROC) : 0;
        // Compared as a pointer after the call: the control taken over already must keep its very
        // record, while the other rows must still have none.
        const SubclassRecord *record = GetSubclassRecord(c.control);
        // Must come directly before the call, because the two queries above may change the last
        // error for a NULL or destroyed window.
        SetLastError(kUntouched);
        EXPECT_TRUE(SubclassControlForGlass(c.control));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(record, GetSubclassRecord(c.control));
        if (c.control) {
            EXPECT_EQ(proc, GetWindowLongPtrW(c.control, GWLP_WNDPROC));
        }
    }
    DestroyWindow(topLevelButton);
}

TEST_F(EntryTest, ClassNamesAreComparedWhole)
{
    // An 18-character class whose first 17 characters name the trackbar is
    // the program's own; the trackbar beside it is taken over.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"msctls_trackbar32X";
    // Registered before the dialog is made, as the dialog can create its controls only from
    // classes that exist by then.
    RegisterClassW(&wc);
    HWND dialog = Dialog({{L"msctls_trackbar32X", NULL, 0, 0, 2, 2, 40, 12, 1},
                          {L"msctls_trackbar32", NULL, 0, 0, 2, 20, 40, 12, 2}});
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_TRACKBAR, 0));
    EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, 1)));
    EXPECT_NE(nullptr, GetSubclassRecord(GetDlgItem(dialog, 2)));
    // A class cannot be unregistered while a window of it exists, so the dialog goes first and not
    // in TearDown.
    DestroyWindow(dialog);
    UnregisterClassW(wc.lpszClassName, GetModuleHandleW(NULL));
}

// The DLLs the library delay-loads are loaded from the system directory when
// first needed, before anything of the library calls into them (the
// delay-load helper, which searches by bare name from the program's folder
// on, then finds these copies): GDI+ when a control is taken over, the video
// DLLs only for a clip. A dialog without a clip never loads those.
TEST_F(EntryTest, DelayLoadedLibrariesComeFromTheSystemDirectoryWhenNeeded)
{
    // Loaded modules belong to the whole process, so this holds only if no earlier test in the
    // same run has loaded the video DLL.
    ASSERT_EQ(HMODULE(NULL), GetModuleHandleW(L"avifil32.dll")) << "nothing of the clip was used yet";
    HWND empty = Dialog({});
    ASSERT_TRUE(SubclassDialogForGlass(empty, GLASS_ALL_CONTROLS, 0));
    HWND dialog = Dialog({{L"Static", L"x", 0, 0, 2, 2, 40, 10, 1}});
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    HMODULE gdiplus = GetModuleHandleW(L"gdiplus.dll");
    ASSERT_NE(HMODULE(NULL), gdiplus);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(gdiplus, path, MAX_PATH);
    // The length excludes the terminating null, so only the directory part is compared. Case is
    // ignored because the two functions may spell the path differently.
    EXPECT_EQ(0, _wcsnicmp(path, system, length)) << testing::PrintToString(std::wstring(path));
    EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(L"avifil32.dll"));
    EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(L"msvfw32.dll"));
    DestroyWindow(dialog);
    DestroyWindow(empty);
    // Checked again after destruction, since cleaning up could also load the DLL if it called into
    // it without a clip.
    EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(L"avifil32.dll"));
}

// ---------------------------------------------------------------------------
// Child processes: a system without dwmapi.dll, and a window of another
// process as the dialog.

TEST_F(EntryTest, WithoutDwmapiTheDialogStaysOrdinary)
{
    // The same test runs in both processes. This branch has to come first and return, or the child
    // would start a child of its own.
    if (ChildMode() == L"no-dwmapi") {
        HWND dialog = Dialog({{L"Static", L"x", 0, 0, 2, 2, 40, 10, 1}});
        LONG_PTR proc = GetWindowLongPtrW(dialog, GWLP_WNDPROC);
        SetLastError(0);
        EXPECT_FALSE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
        EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
        EXPECT_EQ(nullptr, GetPropW(dialog, GLASS_RECORD_PROPERTY));
        EXPECT_EQ(proc, GetWindowLongPtrW(dialog, GWLP_WNDPROC));
        EXPECT_EQ(nullptr, GetSubclassRecord(GetDlgItem(dialog, 1)));
        return;
    }
    if (!ChildMode().empty())
        GTEST_SKIP();
    // Declared before the spawn and destroyed at the end of the test, so the override and the copy
    // exist for as long as the child is waited for.
    DisabledModuleProgram program(L"entry_test_no_dwmapi.exe", L"dwmapi");
    ASSERT_TRUE(program.Ok());
    HANDLE child = SpawnSelf("EntryTest.WithoutDwmapiTheDialogStaysOrdinary",
                             {std::wstring(kChildModeVariable) + L"=no-dwmapi"}, program.Name());
    ASSERT_NE(HANDLE(NULL), child) << GetLastError();
    // A failed check in the child makes its exit code nonzero, which is how its results reach this
    // process.
    EXPECT_EQ(0u, WaitForExit(child)) << "the child's checks failed";
}

const wchar_t kHostClass[] = L"VitrelleEntryForeignHost";

// The other process's side: a top-level window that lives until told.
void RunForeignHost()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
    WCHAR token[64] = {};
    GetEnvironmentVariableW(L"VITRELLE_ENTRY_TOKEN", token, 64);
    HWND host = CreateWindowExW(0, kHostClass, token, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, NULL,
                                NULL, NULL, NULL);
    ASSERT_NE(HWND(NULL), host);
    // The starting process has already created an event of this name, so this opens the same one.
    // It is manual-reset and stays set once signalled, even if nobody is waiting at that moment.
    HANDLE done = CreateEventW(NULL, TRUE, FALSE, (std::wstring(token) + L"-done").c_str());
    DWORD start = GetTickCount();
    // The limit of about 30 seconds ends the host even if the other process stops before it
    // signals.
    while (GetTickCount() - start < 30000) {
        if (MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG msg;
        // PeekMessageW also delivers messages sent from other processes. Without this loop, the
        // other side's calls on the host window could block.
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DestroyWindow(host);
    CloseHandle(done);
}

// Another process's window is refused before anything is done to it: its
// frame is not extended, neither it nor its child (one of this process's)
// gets a property or a procedure.
TEST_F(EntryTest, AnotherProcesssWindowIsRefusedBeforeAnythingIsDone)
{
    if (ChildMode() == L"host") {
        RunForeignHost();
        return;
    }
    if (!ChildMode().empty())
        GTEST_SKIP();
    std::wstring token = L"VitrelleHost" + std::to_wstring(GetCurrentProcessId());
    // Made before the child starts, so the event exists by the time the host opens it by name.
    HANDLE done = CreateEventW(NULL, TRUE, FALSE, (token + L"-done").c_str());
    HANDLE child = SpawnSelf("EntryTest.AnotherProcesssWindowIsRefusedBeforeAnythingIsDone",
                             {std::wstring(kChildModeVariable) + L"=host", L"VITRELLE_ENTRY_TOKEN=" + token});
    ASSERT_NE(HANDLE(NULL), child);
    HWND host = NULL;
    // The window is searched for by class and title together, and the predicate stores the handle
    // as it finds it. The host's title contains this process's id, so a window from another run
    // does not match.
    WaitForProgram(child, GetProcessId(child),
                   [&] { return (host = FindWindowW(kHostClass, token.c_str())) != NULL; }, 10000);
    ASSERT_NE(HWND(NULL), host) << "the host window never came";
    // Properties can be set on it from here: the refusal is the library's.
    ASSERT_TRUE(SetPropW(host, L"VitrelleProbe", reinterpret_cast<HANDLE>(1)));
    ASSERT_EQ(reinterpret_cast<HANDLE>(1), RemovePropW(host, L"VitrelleProbe"));
    // With composition off no frame would be extended in any case, and the check for an untouched
    // frame would prove nothing.
    ASSERT_TRUE(glasstest::SetComposition(TRUE));

    // The label belongs to this process although its parent does not, so its procedure could be
    // replaced from here. Together with GLASS_STATIC in the call below, it would show a walk over
    // the children that began before the refusal.
    HWND label = CreateWindowExW(0, L"Static", L"mine", WS_CHILD | WS_VISIBLE, 5, 5, 60, 20, host, NULL,
                                 GetModuleHandleW(NULL), NULL);
    ASSERT_NE(HWND(NULL), label);
    ASSERT_EQ(host, GetParent(label));
    LONG_PTR own = GetWindowLongPtrW(label, GWLP_WNDPROC);

    SetLastError(0);
    glasstest::ResetDwmCalls();
    EXPECT_FALSE(SubclassDialogForGlass(host, GLASS_STATIC, 0));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    MARGINS margins;
    EXPECT_FALSE(glasstest::GetFrameMargins(host, &margins)) << "its frame was extended";
    std::vector<std::string> calls = glasstest::DwmCalls();
    EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "DwmExtendFrameIntoClientArea"));
    EXPECT_EQ(nullptr, GetPropW(host, GLASS_RECORD_PROPERTY));
    EXPECT_EQ(nullptr, GetSubclassRecord(label));
    EXPECT_EQ(own, GetWindowLongPtrW(label, GWLP_WNDPROC));

    // A window can be destroyed only by the thread that created it, so the label goes here, before
    // the host is told to close the parent around it.
    DestroyWindow(label);
    SetEvent(done);
    // Lets the host finish and closes its process handle; the exit code is not checked, since the
    // assertions that matter are on this side.
    WaitForExit(child);
    CloseHandle(done);
}

}  // namespace
