// The dialog framework: message maps and the default processing, command
// routing, control binding, dialog ownership and the message box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "demo_support.h"
#include "framework/appctrls.h"
#include "glasstest.h"
#include "resource.h"

using namespace demotest;

// ---- A window whose class procedure records what reaches it ---------------
namespace {

// One message as the class procedure got it. The tests compare all three fields with what they
// sent, so a change made on the way through the framework shows up.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by all recording windows, because a window procedure has no object to keep it in. Tests
// clear it before each step whose arrivals they count or examine.
std::vector<Seen> g_classSaw;

// Answers every message of the range below with a value of its own.
const UINT kProbeFirst = WM_APP + 1;
const UINT kProbeLast = WM_APP + 20;
// Nonzero, so a result of 0 from a handler that consumed the message can't be mistaken for the
// class's answer.
const LRESULT kClassAnswer = 0x1234;

LRESULT CALLBACK RecordingClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages stop here instead of reaching DefWindowProcW, which for SC_KEYMENU would
    // start menu handling. Everything else must go on to it, since window creation depends on its
    // answers.
    if (message == WM_TIMER || message == WM_SYSCOMMAND || message == WM_QUERYDRAGICON || message == WM_COMMAND ||
        (message >= kProbeFirst && message <= kProbeLast)) {
        g_classSaw.push_back({message, wParam, lParam});
        return kClassAnswer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateRecordingWindow()
{
    // The class is registered once per process; registering the same name again would fail. If
    // registration fails, atom stays 0, the creation below returns NULL and the next call tries
    // again.
    static ATOM atom;
    if (!atom) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingClassProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"DemoFrameworkProbe";
        atom = RegisterClassW(&wc);
    }
    // Created without WS_VISIBLE and never shown, so nothing appears on the screen.
    return CreateWindowExW(0, L"DemoFrameworkProbe", L"", WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL,
                           GetModuleHandleW(NULL), NULL);
}

// Base: timers go to the default processing, system commands are eaten.
class ProbeBase : public CWnd {
public:
    int baseTimers = 0;
    int baseSysCommands = 0;

    // Static, so that a derived class can name it as the parent of its own map. The virtual
    // GetMessageMap below returns the map of the object's real class, where a lookup has to start.
    static const MessageMap *GetThisMessageMap()
    {
        static const MessageMapEntry entries[] = {
            MapMessage<WM_TIMER, &ProbeBase::OnTimer>(),
            MapMessage<WM_SYSCOMMAND, &ProbeBase::OnSysCommand>(),
        };
        static const MessageMap map = MakeMessageMap(&CWnd::GetThisMessageMap, entries);
        return &map;
    }
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    // Takes only the id, yet the test expects the timer's lParam to reach the class too: the
    // default processing resends the message being handled, not one rebuilt from the arguments.
    void OnTimer(UINT_PTR id)
    {
        baseTimers++;
        CWnd::OnTimer(id);
    }
    // Doesn't call the base, so a system command that got here would end here. ProbeWindow maps
    // the same message, so its count has to stay 0 there.
    void OnSysCommand(UINT, LPARAM) { baseSysCommands++; }
};

// Derived: its own system-command handler comes first; a command from one
// control; the drag icon answered without the default processing.
class ProbeWindow : public ProbeBase {
public:
    int sysCommands = 0;
    int clicks = 0;
    bool passSysCommand = false;
    // Not a real cursor; it is only compared as a number with the result of the message.
    HCURSOR dragIcon = reinterpret_cast<HCURSOR>(LONG_PTR(0x4321));

    static const MessageMap *GetThisMessageMap()
    {
        static const MessageMapEntry entries[] = {
            MapMessage<WM_SYSCOMMAND, &ProbeWindow::OnSysCommand>(),
            MapMessage<WM_QUERYDRAGICON, &ProbeWindow::OnQueryDragIcon>(),
            MapCommand<BN_CLICKED, 1500, &ProbeWindow::OnClicked1500>(),
        };
        // Chains to ProbeBase's map, which is how WM_TIMER, absent from the entries above, still
        // finds ProbeBase::OnTimer.
        static const MessageMap map = MakeMessageMap(&ProbeBase::GetThisMessageMap, entries);
        return &map;
    }
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void OnSysCommand(UINT id, LPARAM lParam)
    {
        sysCommands++;
        // Calls CWnd directly and skips ProbeBase, so baseSysCommands stays 0 even when the
        // command is passed on.
        if (passSysCommand)
            CWnd::OnSysCommand(id, lParam);
    }
    HCURSOR OnQueryDragIcon() { return dragIcon; }
    void OnClicked1500() { clicks++; }
};

// An application with a command of its own.
class ProbeApp : public CWinApp {
public:
    // With a null name the application goes by the executable's file name without its extension.
    explicit ProbeApp(LPCWSTR name = nullptr) : CWinApp(name) {}
    int helpCommands = 0;

    static const MessageMap *GetThisMessageMap()
    {
        static const MessageMapEntry entries[] = {
            MapCommand<0, ID_HELP, &ProbeApp::OnHelpCommand>(),
        };
        static const MessageMap map = MakeMessageMap(&CWinApp::GetThisMessageMap, entries);
        return &map;
    }
    // Needed for the command to be found: routing holds the application through a base type and
    // reaches this map by the virtual call.
    const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnHelpCommand() { helpCommands++; }
};

}  // namespace

class FrameworkWindowTest : public ::testing::Test {
protected:
    // The ASSERT lines end the setup at the first failure, so the probe is never bound to a null
    // window.
    void SetUp() override
    {
        g_classSaw.clear();
        m_window = CreateRecordingWindow();
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(m_probe.SubclassWindow(m_window));
    }
    void TearDown() override
    {
        // One test destroys the window itself, hence the check. Destruction belongs here rather
        // than in a destructor: m_probe is still alive, so the last messages of the window reach a
        // valid object.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }

    HWND m_window = NULL;
    ProbeWindow m_probe;
};

TEST_F(FrameworkWindowTest, DefaultPassesTheSameMessageOnAndReturnsItsResult)
{
    // Mapped in the base, given to the default processing.
    EXPECT_EQ(SendMessageW(m_window, WM_TIMER, 77, 0x5151), kClassAnswer);
    // The derived map has no timer entry, so the base's handler ran, once.
    EXPECT_EQ(m_probe.baseTimers, 1);
    ASSERT_EQ(g_classSaw.size(), 1u);
    EXPECT_EQ(g_classSaw[0].message, UINT(WM_TIMER));
    EXPECT_EQ(g_classSaw[0].wParam, 77u);
    EXPECT_EQ(g_classSaw[0].lParam, 0x5151);

    // Mapped in the derived class over the base's entry: the derived handler
    // alone runs; when it passes the message on, exactly that reaches the
    // class.
    g_classSaw.clear();
    // The handler returns void and passes nothing on, so the sender gets 0 rather than 0x1234.
    EXPECT_EQ(SendMessageW(m_window, WM_SYSCOMMAND, SC_KEYMENU, 0x61), 0);
    EXPECT_EQ(m_probe.sysCommands, 1);
    EXPECT_EQ(m_probe.baseSysCommands, 0);
    EXPECT_TRUE(g_classSaw.empty()) << "a handler that does not call Default consumes the message";

    m_probe.passSysCommand = true;
    EXPECT_EQ(SendMessageW(m_window, WM_SYSCOMMAND, SC_KEYMENU, 0x61), kClassAnswer);
    ASSERT_EQ(g_classSaw.size(), 1u);
    EXPECT_EQ(g_classSaw[0].message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(g_classSaw[0].wParam, WPARAM(SC_KEYMENU));
    EXPECT_EQ(g_classSaw[0].lParam, 0x61);
}

TEST_F(FrameworkWindowTest, UnmappedMessagesAndHandlerResults)
{
    // Not in any map: straight to the replaced procedure.
    EXPECT_EQ(SendMessageW(m_window, kProbeFirst, 3, 4), kClassAnswer);
    // The message is recorded once, which also shows that it isn't delivered a second time after
    // the map lookup fails.
    ASSERT_EQ(g_classSaw.size(), 1u);
    EXPECT_EQ(g_classSaw[0].wParam, 3u);
    EXPECT_EQ(g_classSaw[0].lParam, 4);

    // A handler's own result.
    g_classSaw.clear();
    EXPECT_EQ(SendMessageW(m_window, WM_QUERYDRAGICON, 0, 0), LRESULT(m_probe.dragIcon));
    EXPECT_TRUE(g_classSaw.empty());
}

TEST_F(FrameworkWindowTest, CommandsMatchCodeAndIdThenGoToTheApplication)
{
    // Constructing it makes it the current application, which is what the command routing looks
    // for; it must live until the last message is sent.
    ProbeApp app;
    struct CommandCase {
        const char *name;
        WPARAM wParam;
        int clicks;
        int help;
        bool reachesClass;
    };
    // The low word of wParam is the control id and the high word the code. MAKEWPARAM(1500,
    // BN_SETFOCUS) matches the id but not the code, so no handler runs and the class gets the
    // command. ID_HELP has no entry in the window's map, but the application's map takes it, so
    // the class sees nothing.
    const CommandCase cases[] = {
        {"BN_CLICKED from 1500", MAKEWPARAM(1500, BN_CLICKED), 1, 0, false},
        {"another code from 1500", MAKEWPARAM(1500, BN_SETFOCUS), 0, 0, true},
        {"BN_CLICKED from 1501", MAKEWPARAM(1501, BN_CLICKED), 0, 0, true},
        {"ID_HELP, handled by the application", MAKEWPARAM(ID_HELP, 0), 0, 1, false},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters are reset for each row, so the expected numbers are for one message and not
        // running totals.
        m_probe.clicks = 0;
        app.helpCommands = 0;
        g_classSaw.clear();
        SendMessageW(m_window, WM_COMMAND, c.wParam, 0);
        EXPECT_EQ(m_probe.clicks, c.clicks);
        EXPECT_EQ(app.helpCommands, c.help);
        EXPECT_EQ(!g_classSaw.empty(), c.reachesClass);
    }
}

TEST_F(FrameworkWindowTest, BindingRulesAndUnbindingOnDestruction)
{
    ProbeWindow second;
    // The window already belongs to m_probe. A second object is refused, and below so is the same
    // object a second time.
    EXPECT_FALSE(second.SubclassWindow(m_window));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_INITIALIZED)) << "a window has one object";
    EXPECT_FALSE(m_probe.SubclassWindow(m_window));
    EXPECT_FALSE(second.SubclassWindow(NULL));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));

    EXPECT_EQ(CWnd::FromHandlePermanent(m_window), &m_probe);
    // Binding swaps the window's procedure for the framework's and keeps the replaced one, to
    // which unhandled messages go.
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(FrameworkWndProc));
    EXPECT_EQ(m_probe.GetSuperWndProc(), RecordingClassProc);

    ProbeApp app;
    // Set before the destruction, so that the test can see the pointer being cleared.
    app.m_pMainWnd = &m_probe;
    DestroyWindow(m_window);
    EXPECT_EQ(m_probe.m_hWnd, nullptr);
    // The handle is stale by now and serves only as a lookup key; the entry must be gone, as
    // Windows can reuse handle values.
    EXPECT_EQ(CWnd::FromHandlePermanent(m_window), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr) << "the main window is forgotten with its window";
}

// ---- Dialogs ----------------------------------------------------------------
namespace {

// The About template's OK button bound to a wrapper; records the window
// procedures around the base initialisation.
class BindingDialog : public CDialog {
public:
    BindingDialog() : CDialog(IDD_ABOUTBOX) {}
    class CountingButton : public CWnd {
    public:
        int timers = 0;
        static const MessageMap *GetThisMessageMap()
        {
            static const MessageMapEntry entries[] = {MapMessage<WM_TIMER, &CountingButton::OnTimer>()};
            static const MessageMap map = MakeMessageMap(&CWnd::GetThisMessageMap, entries);
            return &map;
        }
        const MessageMap *GetMessageMap() const override { return GetThisMessageMap(); }
        void OnTimer(UINT_PTR id)
        {
            timers++;
            CWnd::OnTimer(id);
        }
    } m_ok;
    // The OK button's window procedure before and after the base initialisation; a difference
    // shows that the binding happened in between.
    LONG_PTR procBefore = 0, procAfter = 0;

protected:
    // Reached from CDialog::OnInitDialog, when the template's controls already exist. DDX_Control
    // finds the button by its id and subclasses it into m_ok.
    void DoDataExchange(CDataExchange *pDX) override { DDX_Control(pDX, IDOK, m_ok); }
    BOOL OnInitDialog() override
    {
        procBefore = GetWindowLongPtrW(GetDlgItem(IDOK), GWLP_WNDPROC);
        CDialog::OnInitDialog();
        procAfter = GetWindowLongPtrW(GetDlgItem(IDOK), GWLP_WNDPROC);
        // TRUE lets the dialog manager set the initial focus itself.
        return TRUE;
    }
};

}  // namespace

class FrameworkDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(DemoResources(), nullptr) << "vitrelle.exe not built";
        // Dialog templates are loaded from this module from now on. TearDown resets it, so the
        // setting doesn't leak into later tests.
        AfxSetResourceHandle(DemoResources());
    }
    void TearDown() override { AfxSetResourceHandle(NULL); }
};

TEST_F(FrameworkDialogTest, DataExchangeBindsDuringBaseInitialisationBehindLaterSubclasses)
{
    BindingDialog dialog;
    // The callback runs while the dialog is up and RunModal returns after it has closed, so
    // capturing locals by reference is sound.
    RunModal(dialog, [&](HWND window) {
        HWND ok = GetDlgItem(window, IDOK);
        EXPECT_NE(dialog.procBefore, reinterpret_cast<LONG_PTR>(FrameworkWndProc));
        EXPECT_EQ(dialog.procAfter, reinterpret_cast<LONG_PTR>(FrameworkWndProc));
        EXPECT_EQ(dialog.m_ok.m_hWnd, ok);

        // A subclass installed later sits in front of the framework's.
        glasstest::MessageRecorder recorder;
        ASSERT_TRUE(recorder.Attach(ok));
        EXPECT_EQ(recorder.Original(ok), FrameworkWndProc);
        SendMessageW(ok, WM_TIMER, 5, 0);
        // Both counts are 1: the timer passes the recorder first, then the framework's procedure,
        // which hands it to m_ok.
        EXPECT_EQ(recorder.Count(WM_TIMER), 1u);
        EXPECT_EQ(dialog.m_ok.timers, 1);
    });
    EXPECT_EQ(dialog.m_ok.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(FrameworkDialogTest, OwnerIsTheParentOrElseTheMainWindow)
{
    CWinApp app;
    CDialog mainDialog(IDD_ABOUTBOX);
    // Set before the dialog has a window. It must not become its own owner, hence the null owner
    // expected below.
    app.m_pMainWnd = &mainDialog;
    RunModal(mainDialog, [&](HWND mainWindow) {
        EXPECT_EQ(GetWindow(mainWindow, GW_OWNER), nullptr) << "the main window itself has no owner";

        // No parent is given, so the main window becomes the owner and is disabled while this
        // dialog runs.
        CDialog nested(IDD_ABOUTBOX);
        RunModal(nested, [&](HWND nestedWindow) {
            EXPECT_EQ(GetWindow(nestedWindow, GW_OWNER), mainWindow);
            EXPECT_FALSE(IsWindowEnabled(mainWindow));

            // An explicit parent wins over the main window, which is still set here.
            CDialog withParent(IDD_ABOUTBOX, &nested);
            RunModal(withParent, [&](HWND third) { EXPECT_EQ(GetWindow(third, GW_OWNER), nestedWindow); });
        });
        EXPECT_TRUE(IsWindowEnabled(mainWindow));
    });
}

TEST_F(FrameworkDialogTest, OkAndCancelEndTheDialogWithTheirIds)
{
    for (int id : {IDOK, IDCANCEL}) {
        CDialog dialog(IDD_ABOUTBOX);
        INT_PTR result = RunModal(dialog, [&](HWND window) {
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        });
        EXPECT_EQ(result, id);
    }
    // Without a template no window appears, so DoModal is called directly rather than through
    // RunModal, whose callback needs a window. The result -1 can't be confused with IDOK or
    // IDCANCEL.
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1) << "no such template";
}

TEST_F(FrameworkDialogTest, HelpRequestBecomesTheApplicationsHelpCommand)
{
    ProbeApp app;
    CDialog dialog(IDD_ABOUTBOX);
    app.m_pMainWnd = &dialog;
    RunModal(dialog, [&](HWND window) {
        // May live on the stack, because SendMessageW returns only after the message has been
        // handled.
        HELPINFO info = {};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = GetDlgItem(window, IDOK);
        EXPECT_EQ(SendMessageW(window, WM_HELP, 0, LPARAM(&info)), TRUE);
        EXPECT_EQ(app.helpCommands, 1);
    });
}

// ---- Application name and message box --------------------------------------
TEST(FrameworkApplication, NameIsTheExecutablesUnlessGiven)
{
    std::wstring path(MAX_PATH, L'\0');
    // Cuts the buffer to the length actually written; otherwise the trailing null characters would
    // become part of the name.
    path.resize(GetModuleFileNameW(NULL, &path[0], MAX_PATH));
    // For C:\bin\probe.exe this gives probe.exe, and the next line probe. Without a separator
    // find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole string.
    std::wstring file = path.substr(path.find_last_of(L"\\/") + 1);
    std::wstring stem = file.substr(0, file.rfind(L'.'));

    EXPECT_EQ(std::wstring(AfxGetAppName()), stem) << "without an application object";
    {
        ProbeApp app;
        EXPECT_EQ(std::wstring(AfxGetAppName()), stem);
        EXPECT_EQ(AfxGetApp(), &app);
    }
    {
        ProbeApp named(L"Given name");
        EXPECT_EQ(std::wstring(AfxGetAppName()), L"Given name");
    }
    // The blocks above end each application's life before the next check, so only one exists at a
    // time.
    EXPECT_EQ(AfxGetApp(), nullptr) << "the application is forgotten with its object";
}

TEST(FrameworkApplication, MessageBoxIsCaptionedWithTheNameAndOwnedByTheMainWindow)
{
    ProbeApp app(L"Probe application");
    HWND mainWindow = CreateRecordingWindow();
    ProbeWindow main;
    ASSERT_TRUE(main.SubclassWindow(mainWindow));
    app.m_pMainWnd = &main;

    bool seen = false;
    ModalWatcher watcher;
    // Registered before AfxMessageBox, which doesn't return until the box is closed; the callback
    // inspects the box and then closes it.
    watcher.When(DialogCaptioned(L"Probe application"), [&](HWND box) {
        seen = true;
        EXPECT_EQ(GetWindow(box, GW_OWNER), mainWindow);
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), L"Some text");
        // Posted rather than sent, so the callback finishes before the box handles the click and
        // goes away.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(AfxMessageBox(L"Some text", MB_OK, 0), IDOK);
    // The checks on owner and text sit in the callback; without this line they could be skipped
    // unnoticed.
    EXPECT_TRUE(seen);
    // Done while main and app still exist, so the unbinding works on live objects.
    DestroyWindow(mainWindow);
}
