// The glass dialog procedure: which messages reach the dialog's previous
// procedure with composition off and on, the black client area with its
// alpha read back, the control-colour and redraw handshake, notifications,
// and the order of destruction.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <commctrl.h>

#include "aerobufp.h"
#include "aerodlg.h"
#include "aerosubc.h"
#include "glasstest.h"

namespace {

// A renderer of the test's own, so that the dialog's side of the protocol
// is checked whatever the real renderers do.
std::vector<UINT> g_rendererMessages;
// Written by ProbeTeardown as a control's subclass goes away, reset by SetUp, and read after the
// dialog is gone, when the record itself can no longer be asked.
bool g_bindingsAliveAtTeardown = false;

// Passes the message on after noting it, so the recorder beneath still sees what reached the
// control.
LRESULT ProbeMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_rendererMessages.push_back(message);
    return PassToPrevious(ctx, message, wParam, lParam);
}

// Looks at the modules behind the two bindings and not just at the pointers, then makes a real
// call through the DWM one. With several probed controls, the last one torn down decides the
// value.
void ProbeTeardown(const GlassMessageContext *ctx)
{
    g_bindingsAliveAtTeardown =
        ctx->record->dwm && ctx->record->dwm->Module() && ctx->record->theme && ctx->record->theme->Module();
    if (g_bindingsAliveAtTeardown)
        ctx->record->dwm->DwmIsCompositionEnabled();
}

// Declared ahead because the two depend on each other: g_probe holds the procedure's address, and
// the procedure hands g_probe to the skeleton.
LRESULT CALLBACK ProbeRendererProc(HWND, UINT, WPARAM, LPARAM);
const GlassRendererClass g_probe = {ProbeRendererProc, NULL, 0, ProbeMessage, ProbeTeardown};
LRESULT CALLBACK ProbeRendererProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return RunRendererSkeleton(&g_probe, w, m, wp, lp);
}

const WORD kEditId = 100, kStaticId = 101, kListViewId = 102, kPlainId = 103;

// Tests call MakeDialog, change record flags or send messages, and then ask the recorder what got
// through to the previous procedures. A message that is missing there was consumed by the library,
// which is how the tests tell "handled" from "passed on".
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glasstest::ResetTestbed();
        g_rendererMessages.clear();
        g_bindingsAliveAtTeardown = false;
        // Registering the same string again yields the same id, so this is the value the library
        // gets for that name.
        redraw = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    }

    void TearDown() override
    {
        // Tests that destroy the dialog themselves set the handle to NULL. Destruction comes
        // before the reset, and the pump between them drains what was still posted.
        if (dialog && IsWindow(dialog))
            DestroyWindow(dialog);
        glasstest::PumpUntilIdle();
        glasstest::ResetTestbed();
    }

    // A dialog with an edit, a static, a report list view and a plain
    // static without record; the recorder sits under the library on all.
    void MakeDialog(BOOL composition, DWORD flags = 0)
    {
        ASSERT_TRUE(glasstest::SetComposition(composition));
        dialog = glasstest::CreateTestDialog({
            {L"Edit", L"text", WS_BORDER, 0, 5, 5, 60, 12, kEditId},
            {L"Static", L"label", 0, 0, 5, 25, 60, 10, kStaticId},
            {WC_LISTVIEWW, NULL, LVS_REPORT, 0, 5, 40, 100, 50, kListViewId},
            {L"Static", L"plain", 0, 0, 5, 95, 60, 10, kPlainId},
        });
        ASSERT_NE(HWND(NULL), dialog);
        edit = GetDlgItem(dialog, kEditId);
        label = GetDlgItem(dialog, kStaticId);
        listView = GetDlgItem(dialog, kListViewId);
        plain = GetDlgItem(dialog, kPlainId);
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 80;
        column.pszText = const_cast<LPWSTR>(L"Name");
        SendMessageW(listView, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        header = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETHEADER, 0, 0));
        // The recorder must be attached before the library subclasses anything. That makes it the
        // previous procedure, which sees what the library lets through; attached later, it would
        // sit on top and see everything.
        for (HWND w : {dialog, edit, label, listView, plain, header})
            ASSERT_TRUE(recorder.Attach(w));
        glasstest::PumpUntilIdle();

        // Flags 0 takes over no class; the probe takes the place of a renderer.
        ASSERT_TRUE(SubclassDialogForGlass(dialog, flags, 0)) << GetLastError();
        // Three controls get a record through the probe. The plain static is left out on purpose,
        // for the cases of a control without one.
        ASSERT_TRUE(AttachControlSubclass(edit, ProbeRendererProc, SR_REDRAW_PENDING));
        ASSERT_TRUE(AttachControlSubclass(label, ProbeRendererProc, 0));
        ASSERT_TRUE(AttachControlSubclass(listView, ProbeRendererProc, 0));
        // Creation and subclassing cause paints and posts of their own; they are let through and
        // then forgotten, so that the counts in a test start at zero.
        glasstest::PumpUntilIdle();
        recorder.Clear();
        g_rendererMessages.clear();
    }

    // The library's live record, so tests set and clear its flags directly. The result is NULL for
    // a window without record, such as plain.
    SubclassRecord *Record(HWND w) { return GetSubclassRecord(w); }

    // Messages with this id and these arguments that reached window's
    // previous procedure.
    size_t Reached(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        size_t n = 0;
        for (const glasstest::RecordedMessage &m : recorder.Messages())
            n += m.window == window && m.message == message && m.wParam == wParam && m.lParam == lParam;
        return n;
    }
    // Ignores the arguments; meant for messages such as WM_PAINT, where the count alone matters.
    size_t ReachedAny(HWND window, UINT message)
    {
        size_t n = 0;
        for (const glasstest::RecordedMessage &m : recorder.Messages())
            n += m.window == window && m.message == message;
        return n;
    }

    // A member, so it outlives TearDown, where the windows it is attached to are destroyed.
    glasstest::MessageRecorder recorder;
    HWND dialog = NULL, edit = NULL, label = NULL, listView = NULL, plain = NULL, header = NULL;
    UINT redraw = 0;
};

// The list view sends notifications of its own; the test's is told apart
// by its address.
NMLISTVIEW g_change;
const LPARAM kChangeArg = reinterpret_cast<LPARAM>(&g_change);

// Refills the same global structure, so kChangeArg stays the right address to look for in the
// recorder.
LRESULT SendItemChanged(HWND dialog, HWND listView)
{
    g_change = NMLISTVIEW();
    g_change.hdr.hwndFrom = listView;
    g_change.hdr.idFrom = kListViewId;
    g_change.hdr.code = LVN_ITEMCHANGED;
    return SendMessageW(dialog, WM_NOTIFY, kListViewId, kChangeArg);
}

// Sends the messages the dialog would act on under composition and expects each one to reach the
// previous procedure exactly once, with its arguments intact.
TEST_F(DialogTest, CompositionOffPassesTheTableOnUnchanged)
{
    MakeDialog(FALSE);
    HDC dc = GetDC(dialog);
    WPARAM dcArg = reinterpret_cast<WPARAM>(dc);
    // The flags are set so that any wrong action would show: a black label would get a brush
    // instead of being passed on, the edit's cleared bit would come back, and the list view's set
    // bit would vanish.
    Record(label)->flags |= SR_BLACK_BACKGROUND;
    Record(edit)->flags &= ~SR_REDRAW_PENDING;
    Record(listView)->flags |= SR_REDRAW_PENDING;

    SendMessageW(dialog, WM_CTLCOLOREDIT, dcArg, reinterpret_cast<LPARAM>(edit));
    SendMessageW(dialog, WM_CTLCOLORSTATIC, dcArg, reinterpret_cast<LPARAM>(label));
    SendMessageW(dialog, redraw, 0, reinterpret_cast<LPARAM>(listView));
    SendItemChanged(dialog, listView);
    // Has to be checked before the InvalidateRect below, since a general repaint may reach the
    // header too.
    EXPECT_EQ(0u, ReachedAny(header, WM_PAINT)) << "no header repaint while composition is off";
    InvalidateRect(dialog, NULL, TRUE);
    UpdateWindow(dialog);
    glasstest::PumpUntilIdle();

    EXPECT_EQ(1u, Reached(dialog, WM_CTLCOLOREDIT, dcArg, reinterpret_cast<LPARAM>(edit)));
    EXPECT_EQ(1u, Reached(dialog, WM_CTLCOLORSTATIC, dcArg, reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(1u, Reached(dialog, redraw, 0, reinterpret_cast<LPARAM>(listView)));
    EXPECT_EQ(1u, Reached(dialog, WM_NOTIFY, kListViewId, kChangeArg));
    EXPECT_EQ(1u, ReachedAny(dialog, WM_PAINT));
    EXPECT_EQ(0u, ReachedAny(edit, redraw)) << "no redraw request while composition is off";
    EXPECT_EQ(0u, Record(edit)->flags & SR_REDRAW_PENDING);
    EXPECT_NE(0u, Record(listView)->flags & SR_REDRAW_PENDING) << "no repaint, the bit stays";
    ReleaseDC(dialog, dc);

    // WM_COMMAND still keeps the playing bit, but repaints nothing.
    recorder.Clear();
    // The high word carries the notification code: 1 is ACN_START and 2 is ACN_STOP. The label is
    // a plain static, so the dialog goes by the code and the window handle, not by the control's
    // class.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStaticId, 1), reinterpret_cast<LPARAM>(label));
    EXPECT_NE(0u, Record(label)->flags & SR_PLAYING);
    EXPECT_EQ(0u, ReachedAny(label, WM_PAINT));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStaticId, 2), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(0u, Record(label)->flags & SR_PLAYING);
    EXPECT_EQ(2u, ReachedAny(dialog, WM_COMMAND));
}

TEST_F(DialogTest, CompositionOnPaintsTheClientAreaClearGlass)
{
    MakeDialog(TRUE);
    MARGINS margins = {};
    ASSERT_TRUE(glasstest::GetFrameMargins(dialog, &margins));
    // Margins of -1 ask DWM to extend the frame over the whole client area.
    EXPECT_EQ(-1, margins.cxLeftWidth);
    EXPECT_EQ(-1, margins.cxRightWidth);
    EXPECT_EQ(-1, margins.cyTopHeight);
    EXPECT_EQ(-1, margins.cyBottomHeight);

    // The dialog's own background away from every control.
    RECT client;
    GetClientRect(dialog, &client);
    RECT corner = {client.right - 20, client.bottom - 20, client.right, client.bottom};
    recorder.Clear();
    // The captured value includes the alpha byte, so zero means black and fully transparent at
    // once. An opaque black pixel would fail.
    glasstest::Pixels pixels = glasstest::RepaintAndCapture(dialog, &corner);
    ASSERT_FALSE(pixels.Empty());
    for (int y = 0; y < pixels.height; y++)
        for (int x = 0; x < pixels.width; x++)
            ASSERT_EQ(0x00000000u, pixels.At(x, y)) << x << "," << y;
    EXPECT_EQ(0u, ReachedAny(dialog, WM_PAINT)) << "WM_PAINT is consumed";

    // The frame goes back on at every paint.
    glasstest::ResetDwmCalls();
    // The log was emptied just before, so a frame call found in it comes from this repaint and not
    // from attaching the subclass.
    glasstest::RepaintAndCapture(dialog, &corner);
    std::vector<std::string> calls = glasstest::DwmCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "DwmExtendFrameIntoClientArea"));
}

// Clear black is right only where glass lies behind it. The three cases take the glass away in
// different ways, each with a new dialog, and check that the client area is not left black and
// transparent or that WM_PAINT is passed on.
TEST_F(DialogTest, NoBlackWithoutTheFrame)
{
    struct { const char *what; DWORD flags; bool minimise; const char *fault; } cases[] = {
        {"GLASS_NO_FRAME_EXTENSION", GLASS_NO_FRAME_EXTENSION, false, NULL},
        {"minimised", 0, true, NULL},
        {"frame extension fails", 0, false, "DwmExtendFrameIntoClientArea"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MakeDialog(TRUE, c.flags);
        // Injected after MakeDialog, so that attaching succeeds and the failure strikes at paint
        // time.
        if (c.fault) {
            ASSERT_TRUE(glasstest::InjectDwmFault(c.fault, E_FAIL));
        }
        if (c.minimise)
            ShowWindow(dialog, SW_MINIMIZE);
        RECT client;
        GetClientRect(dialog, &client);
        RECT corner = {client.right - 10, client.bottom - 10, client.right, client.bottom};
        // A minimised dialog has no useful corner to capture, so NULL is passed in place of a
        // rectangle. Its WM_PAINT is then sent by hand, to have one to count.
        glasstest::Pixels pixels = glasstest::RepaintAndCapture(dialog, c.minimise ? NULL : &corner);
        if (c.minimise) {
            SendMessageW(dialog, WM_PAINT, 0, 0);
            EXPECT_GE(ReachedAny(dialog, WM_PAINT), 1u) << "a minimised dialog's WM_PAINT is passed on";
        } else if (c.fault) {
            EXPECT_EQ(0u, ReachedAny(dialog, WM_PAINT)) << "consumed even when the frame fails";
            ASSERT_FALSE(pixels.Empty());
            // The corner is 10 by 10 pixels, so (5, 5) lies in its middle. Here the dialog must
            // show something other than clear glass.
            EXPECT_NE(0x00000000u, pixels.At(5, 5));
        } else {
            EXPECT_GE(ReachedAny(dialog, WM_PAINT), 1u);
            ASSERT_FALSE(pixels.Empty());
            EXPECT_NE(0x00000000u, pixels.At(5, 5)) << "the dialog paints itself";
            // The handshake still runs without the frame.
            SendMessageW(dialog, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(label));
            EXPECT_NE(0u, Record(label)->flags & SR_REDRAW_PENDING);
        }
        // The cases share one fixture, so the fault, the window and the recorded messages must all
        // be gone before the next MakeDialog. The NULL also keeps TearDown away from a destroyed
        // window.
        glasstest::ClearDwmFaults();
        DestroyWindow(dialog);
        dialog = NULL;
        recorder.Clear();
    }
}

// In each case "passed" says whether the message reaches the previous procedure, and "posted"
// whether a redraw request is posted to the control. An edit is posted to even without a record,
// while a static needs one. A black or white background is answered with a stock brush, and then
// neither happens.
TEST_F(DialogTest, ControlColourHandshake)
{
    MakeDialog(TRUE);
    HDC dc = GetDC(dialog);
    WPARAM dcArg = reinterpret_cast<WPARAM>(dc);
    // A brush of -1 means that the result is not checked, because the answer then comes from the
    // previous procedure.
    struct { const char *what; UINT message; HWND control; UINT32 flags; LRESULT brush; bool passed; bool posted; }
    cases[] = {
        {"edit", WM_CTLCOLOREDIT, edit, 0, -1, true, true},
        {"edit without record", WM_CTLCOLOREDIT, plain, 0, -1, true, true},
        {"static", WM_CTLCOLORSTATIC, label, 0, -1, true, true},
        {"static without record", WM_CTLCOLORSTATIC, plain, 0, -1, true, false},
        {"black", WM_CTLCOLORSTATIC, label, SR_BLACK_BACKGROUND,
         reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)), false, false},
        {"white", WM_CTLCOLORSTATIC, label, SR_WHITE_BACKGROUND,
         reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)), false, false},
        {"black wins over white", WM_CTLCOLORSTATIC, label, SR_BLACK_BACKGROUND | SR_WHITE_BACKGROUND,
         reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SubclassRecord *record = Record(c.control);
        // The label serves four of the cases, so the bits left by the one before are cleared
        // first.
        if (record)
            record->flags = (record->flags & ~(SR_REDRAW_PENDING | SR_BLACK_BACKGROUND | SR_WHITE_BACKGROUND)) | c.flags;
        recorder.Clear();
        g_rendererMessages.clear();
        LRESULT result = SendMessageW(dialog, c.message, dcArg, reinterpret_cast<LPARAM>(c.control));
        if (c.brush != -1) {
            EXPECT_EQ(c.brush, result);
        }
        // Counted before the pump runs. SendMessageW has already delivered this one, and handling
        // the posted request could bring further colour messages.
        EXPECT_EQ(c.passed ? 1u : 0u, Reached(dialog, c.message, dcArg, reinterpret_cast<LPARAM>(c.control)));
        if (record) {
            EXPECT_EQ(c.posted, (record->flags & SR_REDRAW_PENDING) != 0);
        }
        // The redraw request is posted, not sent, so it reaches the control only once the queue is
        // pumped.
        glasstest::PumpUntilIdle();
        if (c.posted) {
            EXPECT_GE(Reached(c.control, redraw, 0, 0), 1u) << "the posted redraw request";
        } else {
            EXPECT_EQ(0u, Reached(c.control, redraw, 0, 0)) << "nothing posted";
        }
    }
    // A colour request naming no window posts nothing to the thread.
    recorder.Clear();
    // PostMessage with a NULL window puts the message in the thread's own queue, which is what a
    // request without a control must not lead to.
    SendMessageW(dialog, WM_CTLCOLOREDIT, dcArg, 0);
    EXPECT_EQ(1u, Reached(dialog, WM_CTLCOLOREDIT, dcArg, 0));
    MSG msg;
    // The window value -1 limits the search to thread messages, those posted without a window.
    EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), redraw, redraw, PM_REMOVE));
    ReleaseDC(dialog, dc);
}

// The request is sent to the dialog with the control in lParam. The pending bit decides: if it is
// set, the dialog clears it, prints the control and consumes the message.
TEST_F(DialogTest, RedrawRequestToTheDialogRepaintsThePendingControl)
{
    MakeDialog(TRUE);
    Record(listView)->flags |= SR_REDRAW_PENDING;
    EXPECT_EQ(0, SendMessageW(dialog, redraw, 0, reinterpret_cast<LPARAM>(listView)));
    EXPECT_EQ(0u, Record(listView)->flags & SR_REDRAW_PENDING);
    EXPECT_EQ(0u, ReachedAny(dialog, redraw)) << "consumed";
    EXPECT_EQ(1u, ReachedAny(listView, WM_PRINTCLIENT)) << "printed through PaintControlWithAlpha";

    // Without the pending bit, or for a window without record, it passes on.
    recorder.Clear();
    // The first request has cleared the bit, so repeating it for the same list view now passes on.
    // Together with the one for plain this makes the two messages expected below.
    SendMessageW(dialog, redraw, 0, reinterpret_cast<LPARAM>(listView));
    SendMessageW(dialog, redraw, 0, reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(2u, ReachedAny(dialog, redraw));
    EXPECT_EQ(0u, ReachedAny(listView, WM_PRINTCLIENT));
}

TEST_F(DialogTest, ItemChangeRepaintsTheListViewHeader)
{
    MakeDialog(TRUE);
    SendItemChanged(dialog, listView);
    // No pump has run since the notification, so the paint must have happened inside SendMessageW.
    EXPECT_EQ(1u, ReachedAny(header, WM_PAINT)) << "repainted at once";
    EXPECT_EQ(1u, Reached(dialog, WM_NOTIFY, kListViewId, kChangeArg));

    // Another notification code, or a NULL NMHDR, repaints nothing.
    recorder.Clear();
    // The NM_ codes are negative while the field is unsigned, hence the cast.
    NMHDR other = {listView, kListViewId, UINT(NM_CLICK)};
    SendMessageW(dialog, WM_NOTIFY, kListViewId, reinterpret_cast<LPARAM>(&other));
    SendMessageW(dialog, WM_NOTIFY, 0, 0);
    EXPECT_EQ(0u, ReachedAny(header, WM_PAINT));
    EXPECT_EQ(2u, ReachedAny(dialog, WM_NOTIFY));
}

TEST_F(DialogTest, AnimationStartAndStopNotifications)
{
    MakeDialog(TRUE);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStaticId, 1), reinterpret_cast<LPARAM>(label));
    EXPECT_NE(0u, Record(label)->flags & SR_PLAYING);
    // Counted without pumping, so a repaint that was merely queued would not pass.
    EXPECT_EQ(1u, ReachedAny(label, WM_PAINT)) << "ACN_START repaints at once";
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStaticId, 2), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(0u, Record(label)->flags & SR_PLAYING);
    EXPECT_EQ(2u, ReachedAny(dialog, WM_COMMAND));

    // A menu command names no control and changes nothing.
    recorder.Clear();
    UINT32 before = Record(label)->flags;
    // A zero lParam marks a menu or accelerator command. Its id and code equal those of the start
    // notification above, so the missing handle is the one thing that tells them apart.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStaticId, 1), 0);
    EXPECT_EQ(before, Record(label)->flags);
    EXPECT_EQ(0u, ReachedAny(label, WM_PAINT));
    // A control without record is repainted but has no bit to set.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPlainId, 1), reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(1u, ReachedAny(plain, WM_PAINT));
}

// What the dialog's previous procedure finds when WM_DESTROY reaches it.
struct DestroySeen {
    // The defaults are the failing values: if WM_DESTROY never arrives, all three checks fail.
    bool seen = false;
    bool hadRecord = true;
    bool procRestored = false;
};
DestroySeen g_destroySeen;
WNDPROC g_beneath = NULL;
// Installed before the library, so it is the dialog's previous procedure. On WM_DESTROY it notes
// whether the record property is gone and whether the window procedure is already this one again,
// then forwards to the original.
LRESULT CALLBACK BeneathProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        g_destroySeen.seen = true;
        g_destroySeen.hadRecord = GetPropW(window, GLASS_RECORD_PROPERTY) != NULL;
        g_destroySeen.procRestored =
            GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(BeneathProc);
    }
    return CallWindowProcW(g_beneath, window, message, wParam, lParam);
}

TEST_F(DialogTest, DestructionRemovesTheSubclassBeforeThePreviousProcedureSeesIt)
{
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    dialog = glasstest::CreateTestDialog({{L"Static", L"label", 0, 0, 5, 5, 60, 10, kStaticId}});
    label = GetDlgItem(dialog, kStaticId);
    // Must happen before SubclassDialogForGlass, which takes whatever procedure it finds as the
    // previous one.
    g_beneath = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BeneathProc)));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, 0, 0));
    ASSERT_TRUE(AttachControlSubclass(label, ProbeRendererProc, 0));
    g_destroySeen = DestroySeen();
    DestroyWindow(dialog);
    dialog = NULL;
    EXPECT_TRUE(g_destroySeen.seen);
    EXPECT_FALSE(g_destroySeen.hadRecord);
    EXPECT_TRUE(g_destroySeen.procRestored);
    // The control outlived the dialog's release of the bindings.
    EXPECT_TRUE(g_bindingsAliveAtTeardown);
}

// Another subclass on top of the dialog keeps GlassDialogWndProc in the
// chain past WM_DESTROY; what it sends afterwards must simply pass on.
WNDPROC g_underTop = NULL;
// Globals, because the window procedure below has no access to the fixture.
UINT g_topRedraw = 0;
HWND g_topLabel = NULL;
// Calls down first, so that GlassDialogWndProc has finished its WM_DESTROY work when the five
// further messages follow. They go straight to g_underTop and not through the window, so this
// procedure does not re-enter itself.
LRESULT CALLBACK TopSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcW(g_underTop, window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        CallWindowProcW(g_underTop, window, WM_PAINT, 0, 0);
        CallWindowProcW(g_underTop, window, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(g_topLabel));
        CallWindowProcW(g_underTop, window, g_topRedraw, 0, reinterpret_cast<LPARAM>(g_topLabel));
        CallWindowProcW(g_underTop, window, WM_COMMAND, MAKEWPARAM(1, 1), reinterpret_cast<LPARAM>(g_topLabel));
        CallWindowProcW(g_underTop, window, WM_DESTROY, 0, 0);
    }
    return result;
}

// With TopSubclassProc on top, the library's procedure stays in the chain after the release. It
// must then pass on the messages it would otherwise handle, without touching the bindings it gave
// up.
TEST_F(DialogTest, ReleasedBindingsAreNeverUsedUnderAnotherSubclass)
{
    MakeDialog(TRUE);
    // Fetched now because it is read after the window is gone.
    SubclassRecord *record = Record(dialog);
    g_underTop = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TopSubclassProc)));
    // Confirms that the procedure underneath is the library's; otherwise the late messages would
    // bypass the code under test.
    ASSERT_EQ(GlassDialogWndProc, g_underTop);
    g_topRedraw = redraw;
    g_topLabel = label;
    Record(label)->flags |= SR_REDRAW_PENDING;
    // The label goes first so that the messages name a window without record.
    DestroyWindow(label);
    // Cleared after the label is gone, so that nothing its destruction caused is counted below.
    recorder.Clear();
    DestroyWindow(dialog);
    // Everything after the release reached the previous procedure as sent.
    EXPECT_EQ(2u, ReachedAny(dialog, WM_DESTROY));
    // One WM_PAINT with zero arguments is the late one from TopSubclassProc. In the same way, the
    // second WM_DESTROY counted above is its last message.
    EXPECT_EQ(1u, Reached(dialog, WM_PAINT, 0, 0));
    EXPECT_EQ(1u, Reached(dialog, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(1u, Reached(dialog, redraw, 0, reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(1u, Reached(dialog, WM_COMMAND, MAKEWPARAM(1, 1), reinterpret_cast<LPARAM>(label)));
    // Released pointers are set to NULL and the record stays readable, which is how a late message
    // can tell that the bindings are gone.
    EXPECT_EQ(nullptr, record->dwm);
    EXPECT_EQ(nullptr, record->theme);
    dialog = NULL;
    LocalFree(record);   // left in place under the other subclass
}

}  // namespace
