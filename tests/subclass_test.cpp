// Subclass records: attach and detach with their failures, the renderer
// skeleton's gate and destruction order, and the lifetime of the bindings
// that records share.
#include <gtest/gtest.h>

#include <vector>

#include "aerosubc.h"

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

namespace {

const wchar_t kTestClass[] = L"VitrelleSubclassTestWindow";
// Listed in g_alwaysTaken, so the skeleton hands it to TestHandler even with composition off. It
// has to stay distinct from WM_USER + 1 and WM_USER + 9, which the tests send as ordinary
// messages.
const UINT WM_TEST_ALWAYS = WM_USER + 5;

// A snapshot taken while the message is being handled. The two flags can't be worked out
// afterwards, because destruction removes the property and swaps the procedure back between one
// message and the next.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool hadRecord;        // the property was still there
    bool procRestored;     // the window's procedure was the class's own
};

std::vector<Seen> g_classSeen;     // what reached the class procedure
std::vector<Seen> g_handlerSeen;   // what the test renderer took over
std::vector<HWND> g_teardowns;

// Stands for the procedure a subclass is put on top of. It compares GWLP_WNDPROC with itself, so
// procRestored is true only when no subclass is installed on the window at that moment.
LRESULT CALLBACK TestClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen seen = {window, message, wParam, lParam, GetPropW(window, GLASS_RECORD_PROPERTY) != NULL,
                 GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(TestClassProc)};
    g_classSeen.push_back(seen);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns 0xBEEF without calling any default procedure, so a sender can tell from the result alone
// that the renderer took the message over. procRestored isn't sampled here and stays false.
LRESULT TestHandler(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen seen = {ctx->window, message, wParam, lParam, ctx->record != NULL, false};
    g_handlerSeen.push_back(seen);
    return 0xBEEF;
}

void TestTeardown(const GlassMessageContext *ctx)
{
    g_teardowns.push_back(ctx->window);
}

// Declared ahead of its body because the two refer to each other: g_testRenderer holds the
// procedure's address, and the procedure passes g_testRenderer to the skeleton.
LRESULT CALLBACK TestRendererProc(HWND, UINT, WPARAM, LPARAM);
const UINT g_alwaysTaken[] = {WM_TEST_ALWAYS};
// The 1 is the number of entries in g_alwaysTaken and has to grow with that array.
const GlassRendererClass g_testRenderer = {TestRendererProc, g_alwaysTaken, 1, TestHandler, TestTeardown};

LRESULT CALLBACK TestRendererProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_testRenderer, window, message, wParam, lParam);
}

// A subclass that some other code installs on top of the library's.
WNDPROC g_underOther = NULL;
// Forwards everything, so messages run from here to g_underOther and on down the chain. A test
// must store the replaced procedure in g_underOther before it sends the window anything.
LRESULT CALLBACK OtherSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_underOther, window, message, wParam, lParam);
}

// Filters by window as well as message, since parent and child share one class and both write to
// g_classSeen.
size_t CountOf(const std::vector<Seen> &seen, HWND window, UINT message)
{
    size_t n = 0;
    for (const Seen &s : seen)
        n += s.window == window && s.message == message;
    return n;
}

class SubclassTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = TestClassProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kTestClass;
        RegisterClassW(&wc);
    }

    // The lists are emptied before the windows are created, so creation messages are already in
    // g_classSeen when a test body starts. Tests that expect an exact number of entries clear it
    // again first.
    void SetUp() override
    {
        g_classSeen.clear();
        g_handlerSeen.clear();
        g_teardowns.clear();
        parent = CreateWindowExW(0, kTestClass, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, NULL, NULL,
                                 GetModuleHandleW(NULL), NULL);
        child = CreateWindowExW(0, kTestClass, L"child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, NULL,
                                GetModuleHandleW(NULL), NULL);
        ASSERT_TRUE(parent && child);
        source.flags = SR_NO_FRAME_EXTENSION;
        source.redrawMessage = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
        source.lastValue = 0;
        source.lastValue2 = 0;
    }

    // The window goes before the record. Destroying the parent also destroys the child, whose
    // subclass may still be in place and behaves according to the parent's record, so that memory
    // has to outlive both windows.
    void TearDown() override
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
        if (parentRecord)
            LocalFree(parentRecord);
    }

    // Gives the parent a record with no bindings: composition reads as off.
    void GiveParentRecord()
    {
        // Allocated with LocalAlloc to match the LocalFree in TearDown. The fixture owns this
        // record; the window property is only a pointer to it, and the parent's own procedure
        // isn't replaced.
        parentRecord = static_cast<SubclassRecord *>(LocalAlloc(LMEM_ZEROINIT, sizeof(SubclassRecord)));
        *parentRecord = source;
        ASSERT_TRUE(SetPropW(parent, GLASS_RECORD_PROPERTY, parentRecord));
    }

    HWND parent = NULL;
    HWND child = NULL;
    SubclassRecord source = {};
    SubclassRecord *parentRecord = NULL;
};

TEST_F(SubclassTest, AttachRecordRejectsBadArguments)
{
    struct { const char *what; HWND window; WNDPROC proc; const SubclassRecord *source; } cases[] = {
        {"no window", NULL, TestRendererProc, &source},
        {"no procedure", child, NULL, &source},
        {"no source", child, TestRendererProc, NULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in each round, so an error code left by the round before can't satisfy the check
        // on GetLastError.
        SetLastError(0);
        EXPECT_FALSE(AttachSubclassRecord(c.window, c.proc, 0, c.source));
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        // The child is checked in every round, including the one that passes no window: a rejected
        // call must leave neither a property nor a changed procedure behind.
        EXPECT_EQ(nullptr, GetSubclassRecord(child));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestClassProc), GetWindowLongPtrW(child, GWLP_WNDPROC));
    }
}

TEST_F(SubclassTest, FreshRecordCopiesTheSourceAndAddsTheExtraFlags)
{
    // Two flags come from the source and the third from the attach call; the record must hold all
    // three combined, which shows that the extra flags are added and don't replace the copied
    // ones.
    source.flags = SR_NO_FRAME_EXTENSION | SR_PLAYING;
    source.dwm = reinterpret_cast<DwmBinding *>(0x1230);   // never dereferenced here
    source.theme = reinterpret_cast<ThemeBinding *>(0x4560);
    // 5 and 6 are there to be told apart from the -1 a new record starts with. In the same way
    // DefWindowProcW as prevWndProc must give way to the procedure really found on the window.
    source.lastValue = 5;
    source.lastValue2 = 6;
    source.rendererState = reinterpret_cast<void *>(0x789);
    source.prevWndProc = DefWindowProcW;

    ASSERT_TRUE(AttachSubclassRecord(child, TestRendererProc, SR_REDRAW_PENDING, &source));
    SubclassRecord *record = GetSubclassRecord(child);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(UINT32(SR_NO_FRAME_EXTENSION | SR_PLAYING | SR_REDRAW_PENDING), record->flags);
    EXPECT_EQ(TestClassProc, record->prevWndProc);
    EXPECT_EQ(source.dwm, record->dwm);
    EXPECT_EQ(source.theme, record->theme);
    EXPECT_EQ(source.redrawMessage, record->redrawMessage);
    EXPECT_EQ(-1, record->lastValue);
    EXPECT_EQ(-1, record->lastValue2);
    EXPECT_EQ(source.rendererState, record->rendererState);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestRendererProc), GetWindowLongPtrW(child, GWLP_WNDPROC));

    // A second attach changes nothing.
    SetLastError(0);
    // A different procedure is offered this time, so a wrongly accepted second attach would show
    // up in GWLP_WNDPROC as well as in the return value.
    EXPECT_FALSE(AttachSubclassRecord(child, OtherSubclassProc, 0, &source));
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
    EXPECT_EQ(record, GetSubclassRecord(child));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestRendererProc), GetWindowLongPtrW(child, GWLP_WNDPROC));

    // 0x789 points to no real state, so it is cleared before the record goes into detach.
    record->rendererState = NULL;
    EXPECT_TRUE(DetachSubclassRecord(child, TestRendererProc, record));
    EXPECT_EQ(nullptr, GetSubclassRecord(child));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestClassProc), GetWindowLongPtrW(child, GWLP_WNDPROC));
}

// Another process's window refuses a new procedure: the unwinding removes the
// property and the caller reads SetWindowLongPtrW's error.
TEST_F(SubclassTest, FailedProcedureSwapLeavesNoPropertyAndKeepsItsError)
{
    // Normally owned by another process, which makes SetWindowLongPtrW fail after the earlier
    // steps of the attach have succeeded. If this process owns it, the swap could succeed and the
    // test proves nothing, hence the skip.
    HWND foreign = GetDesktopWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(foreign, &pid);
    if (pid == GetCurrentProcessId())
        GTEST_SKIP() << "the desktop window belongs to this process";

    SetLastError(0);
    EXPECT_FALSE(AttachSubclassRecord(foreign, TestRendererProc, 0, &source));
    // Saved at once, because the GetPropW call below and the test framework may change the
    // thread's last error.
    DWORD error = GetLastError();
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), error);
    EXPECT_EQ(nullptr, GetPropW(foreign, GLASS_RECORD_PROPERTY));
}

TEST_F(SubclassTest, AttachControlNeedsALiveChildOfARecordedParent)
{
    // Destroyed straight away to get a handle that isn't NULL but no longer names a window, a case
    // that a plain NULL check would let through.
    HWND dead = CreateWindowExW(0, kTestClass, L"dead", WS_CHILD, 0, 0, 5, 5, parent, NULL, NULL, NULL);
    DestroyWindow(dead);
    // The last two rows fix which check comes first: a window that is no child is an invalid
    // parameter, while a proper child whose parent has no record gets ERROR_FILE_NOT_FOUND.
    struct { const char *what; HWND control; WNDPROC proc; DWORD error; bool parentHasRecord; } cases[] = {
        {"no control", NULL, TestRendererProc, ERROR_INVALID_PARAMETER, true},
        {"destroyed control", dead, TestRendererProc, ERROR_INVALID_PARAMETER, true},
        {"no procedure", child, NULL, ERROR_INVALID_PARAMETER, true},
        {"top-level window", parent, TestRendererProc, ERROR_INVALID_PARAMETER, false},
        {"parent without record", child, TestRendererProc, ERROR_FILE_NOT_FOUND, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.parentHasRecord && !parentRecord)
            GiveParentRecord();
        if (!c.parentHasRecord && parentRecord) {
            // The property is removed before the memory is freed, so the window never holds a
            // dangling pointer. Setting parentRecord to NULL keeps TearDown from freeing it a
            // second time.
            RemovePropW(parent, GLASS_RECORD_PROPERTY);
            LocalFree(parentRecord);
            parentRecord = NULL;
        }
        SetLastError(0);
        EXPECT_FALSE(AttachControlSubclass(c.control, c.proc, 0));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(nullptr, GetSubclassRecord(child));
    }
}

TEST_F(SubclassTest, ControlRecordIsCopiedFromItsParent)
{
    GiveParentRecord();
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, SR_REDRAW_PENDING));
    const SubclassRecord *record = GetSubclassRecord(child);
    ASSERT_NE(nullptr, record);
    EXPECT_NE(parentRecord, record);
    EXPECT_EQ(UINT32(SR_NO_FRAME_EXTENSION | SR_REDRAW_PENDING), record->flags);
    EXPECT_EQ(parentRecord->redrawMessage, record->redrawMessage);
    EXPECT_EQ(0u, parentRecord->flags & SR_REDRAW_PENDING) << "the parent's record must not change";
}

TEST_F(SubclassTest, CompositionOffPassesEverythingButDestructionUnchanged)
{
    GiveParentRecord();
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, 0));
    const UINT messages[] = {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_SETFOCUS, WM_KEYDOWN, WM_LBUTTONDOWN,
                             WM_PRINTCLIENT, WM_DWMCOMPOSITIONCHANGED, source.redrawMessage, WM_USER + 1};
    for (UINT message : messages) {
        // Emptied for each message, so a size of exactly 1 means the message arrived once and that
        // nothing else was sent to the class along with it.
        g_classSeen.clear();
        SendMessageW(child, message, 0x1234, 0x5678);
        ASSERT_EQ(1u, g_classSeen.size()) << std::hex << message;
        EXPECT_EQ(message, g_classSeen[0].message);
        EXPECT_EQ(WPARAM(0x1234), g_classSeen[0].wParam);
        EXPECT_EQ(LPARAM(0x5678), g_classSeen[0].lParam);
    }
    EXPECT_TRUE(g_handlerSeen.empty());

    // The class's named extras are taken over whatever composition says.
    g_classSeen.clear();
    EXPECT_EQ(0xBEEF, SendMessageW(child, WM_TEST_ALWAYS, 1, 2));
    EXPECT_EQ(1u, g_handlerSeen.size());
    EXPECT_TRUE(g_classSeen.empty());
}

TEST_F(SubclassTest, ParentWithoutRecordMakesTheControlTakeEverythingOver)
{
    GiveParentRecord();
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, 0));
    // Taken away only after the attach, which needs it. The child keeps its own record, so what
    // changes is the answer found at the parent: WM_USER + 1, passed through in the
    // composition-off test, now goes to the handler.
    RemovePropW(parent, GLASS_RECORD_PROPERTY);

    g_classSeen.clear();
    EXPECT_EQ(0xBEEF, SendMessageW(child, WM_PAINT, 0, 0));
    EXPECT_EQ(0xBEEF, SendMessageW(child, WM_USER + 1, 0, 0));
    EXPECT_EQ(2u, g_handlerSeen.size());
    EXPECT_TRUE(g_classSeen.empty());
}

TEST_F(SubclassTest, DestructionDetachesBeforeThePreviousProcedureSeesIt)
{
    GiveParentRecord();
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, 0));
    g_classSeen.clear();
    DestroyWindow(child);

    EXPECT_EQ(std::vector<HWND>{child}, g_teardowns) << "teardown once, on WM_DESTROY";
    ASSERT_EQ(1u, CountOf(g_classSeen, child, WM_DESTROY));
    ASSERT_EQ(1u, CountOf(g_classSeen, child, WM_NCDESTROY));
    // Destruction brings other messages too, and these are skipped. For the two that count, record
    // and subclass must be gone already at WM_DESTROY, so WM_NCDESTROY reaches the class procedure
    // directly and teardown runs once.
    for (const Seen &s : g_classSeen) {
        if (s.window != child || (s.message != WM_DESTROY && s.message != WM_NCDESTROY))
            continue;
        EXPECT_FALSE(s.hadRecord) << std::hex << s.message;
        EXPECT_TRUE(s.procRestored) << std::hex << s.message;
    }
    EXPECT_TRUE(g_handlerSeen.empty());
}

// Under another subclass the record stays while the window lives, and the
// last message, WM_NCDESTROY, frees it whoever is above.
TEST_F(SubclassTest, AnotherSubclassOnTopKeepsTheChainAndTheRecordUntilTheLastMessage)
{
    GiveParentRecord();
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, 0));
    SubclassRecord *record = GetSubclassRecord(child);
    g_underOther = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OtherSubclassProc)));
    ASSERT_EQ(TestRendererProc, g_underOther);

    EXPECT_FALSE(DetachSubclassRecord(child, TestRendererProc, record));
    EXPECT_EQ(record, GetSubclassRecord(child));

    g_classSeen.clear();
    DestroyWindow(child);
    // The library's procedure still ran (through the other subclass), did not
    // cut the other one out, and the previous procedure still saw both; the
    // record was there until WM_NCDESTROY, which freed it.
    EXPECT_EQ(2u, g_teardowns.size());
    EXPECT_EQ(1u, CountOf(g_classSeen, child, WM_DESTROY));
    EXPECT_EQ(1u, CountOf(g_classSeen, child, WM_NCDESTROY));
    for (const Seen &s : g_classSeen) {
        if (s.window == child) {
            EXPECT_EQ(s.message != WM_NCDESTROY, s.hadRecord) << "message 0x" << std::hex << s.message;
        }
    }
}

// The binding list's lock blocks: a thread that waits for it while another
// holds it uses next to no processor time.
TEST(BindingLockTest, AWaiterBlocksInsteadOfSpinning)
{
    struct Waiter {
        static DWORD WINAPI Run(void *)
        {
            SubclassRecord record = {};
            record.dwm = reinterpret_cast<DwmBinding *>(&record);   // names no pair
            RetainRecordBindings(&record);
            return 0;
        }
    };
    LockBindingList();
    HANDLE thread = CreateThread(NULL, 0, Waiter::Run, NULL, 0, NULL);
    ASSERT_NE(HANDLE(NULL), thread);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(thread, 500)) << "the waiter did not wait";
    UnlockBindingList();
    ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(thread, 5000));
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetThreadTimes(thread, &created, &exited, &kernel, &user));
    ULONGLONG busy = (ULONGLONG(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
                     (ULONGLONG(user.dwHighDateTime) << 32 | user.dwLowDateTime);
    EXPECT_LT(busy / 10000, 100u) << "milliseconds of processor time while waiting 500";
    CloseHandle(thread);
}

TEST_F(SubclassTest, LibraryProcedureWithoutRecordFallsBackToTheClass)
{
    g_classSeen.clear();
    // Called directly on a window that was never attached. With no record to name a previous
    // procedure, the skeleton has to find the class's procedure, which passes the message to
    // DefWindowProcW and returns 0.
    EXPECT_EQ(0, CallWindowProcW(TestRendererProc, child, WM_USER + 9, 3, 4));
    ASSERT_EQ(1u, g_classSeen.size());
    EXPECT_EQ(UINT(WM_USER + 9), g_classSeen[0].message);
    EXPECT_TRUE(g_handlerSeen.empty());

    // A window whose class procedure is the library's own ends in
    // DefWindowProcW instead of recursing.
    WNDCLASSW wc = {};
    // Here the class lookup would yield TestRendererProc itself, and calling that would come
    // straight back to the same place without end.
    wc.lpfnWndProc = TestRendererProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"VitrelleRendererClassProc";
    ASSERT_NE(0, RegisterClassW(&wc));
    HWND own = CreateWindowExW(0, wc.lpszClassName, L"text", WS_POPUP, 0, 0, 5, 5, NULL, NULL, NULL, NULL);
    ASSERT_NE(HWND(NULL), own);
    WCHAR text[8] = {};
    // WM_GETTEXT returns the characters copied without the terminator, so "text" gives 4. The
    // right answer shows that DefWindowProcW handled the message.
    EXPECT_EQ(4, SendMessageW(own, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text)));
    EXPECT_STREQ(L"text", text);
    DestroyWindow(own);
    UnregisterClassW(wc.lpszClassName, GetModuleHandleW(NULL));
}

// ---------------------------------------------------------------------------
// Binding lifetime

TEST(RecordBindingsTest, PairLivesUntilTheLastRecordIsReleased)
{
    // If something else in the process already holds dwmapi.dll, the last release can't unload it,
    // so the checks on the module handle apply only when it wasn't loaded at the start.
    bool dwmapiWasLoaded = GetModuleHandleW(L"dwmapi.dll") != NULL;
    SubclassRecord dialog = {};
    ASSERT_TRUE(CreateRecordBindings(&dialog));
    ASSERT_NE(nullptr, dialog.dwm);
    ASSERT_NE(nullptr, dialog.theme);
    ASSERT_TRUE(dialog.dwm->Load());

    // A plain struct copy takes the pointers but no reference, so each copy needs its own retain.
    // After both retains three records share the pair.
    SubclassRecord control = dialog;
    RetainRecordBindings(&control);
    SubclassRecord grandchild = control;
    RetainRecordBindings(&grandchild);

    ReleaseRecordBindings(&dialog);
    EXPECT_EQ(nullptr, dialog.dwm);
    EXPECT_EQ(nullptr, dialog.theme);
    // Were this second release counted, the shared count would go from 2 to 1 here and to 0 with
    // control's release, leaving grandchild with freed bindings.
    ReleaseRecordBindings(&dialog);   // a released record counts for nothing

    ASSERT_NE(nullptr, control.dwm);
    EXPECT_NE(HMODULE(NULL), control.dwm->Module());
    EXPECT_TRUE(control.theme->Load()) << "the pair must still be usable";

    ReleaseRecordBindings(&control);
    EXPECT_NE(HMODULE(NULL), grandchild.dwm->Module());
    if (!dwmapiWasLoaded) {
        EXPECT_NE(HMODULE(NULL), GetModuleHandleW(L"dwmapi.dll"));
    }
    ReleaseRecordBindings(&grandchild);
    EXPECT_EQ(nullptr, grandchild.dwm);
    if (!dwmapiWasLoaded) {
        EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(L"dwmapi.dll")) << "the last release frees the pair";
    }
}

TEST(RecordBindingsTest, RecordsNamingOtherBindingsAreLeftAlone)
{
    // These live on the stack and weren't made by CreateRecordBindings. Release clears the
    // record's pointers but must not delete what they pointed to.
    DwmBinding dwm;
    ThemeBinding theme;
    SubclassRecord record = {};
    record.dwm = &dwm;
    record.theme = &theme;
    RetainRecordBindings(&record);
    ReleaseRecordBindings(&record);   // must not delete the locals
    EXPECT_EQ(nullptr, record.dwm);
    SetLastError(0);
    EXPECT_FALSE(CreateRecordBindings(NULL));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(SubclassTest, AttachAndDetachHoldAReferenceEach)
{
    bool dwmapiWasLoaded = GetModuleHandleW(L"dwmapi.dll") != NULL;
    GiveParentRecord();
    // The count runs 1 for the parent, 2 once the control is attached, 1 after the parent's
    // release, and 0 when destroying the child detaches it.
    ASSERT_TRUE(CreateRecordBindings(parentRecord));
    ASSERT_TRUE(parentRecord->dwm->Load());
    ASSERT_TRUE(AttachControlSubclass(child, TestRendererProc, 0));
    // Valid only until the child is destroyed, since detaching ends the record's life; nothing may
    // read it after DestroyWindow.
    const SubclassRecord *record = GetSubclassRecord(child);

    // The dialog lets its bindings go first, as on its WM_DESTROY.
    ReleaseRecordBindings(parentRecord);
    RemovePropW(parent, GLASS_RECORD_PROPERTY);
    ASSERT_NE(nullptr, record->dwm);
    EXPECT_NE(HMODULE(NULL), record->dwm->Module());
    record->dwm->DwmIsCompositionEnabled();   // usable, not released

    DestroyWindow(child);
    if (!dwmapiWasLoaded) {
        EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(L"dwmapi.dll")) << "the control's detach frees the pair";
    }
}

}  // namespace
