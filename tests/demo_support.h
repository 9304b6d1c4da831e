// Shared by the demo's tests: where the built program is, its resources
// for in-process dialogs, running a modal dialog while a test looks at it,
// and the program run as a child process.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "glasstest.h"
#include "testbedclient.h"

#include "framework/appframe.h"

namespace demotest {

// The folder of the running test program, with a trailing backslash.
inline std::wstring TestProgramFolder()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// The built demo program: build/demo/vitrelle.exe beside build/tests.
inline std::wstring DemoProgramPath()
{
    return TestProgramFolder() + L"..\\demo\\vitrelle.exe";
}

// The demo program's resources, for dialogs created in the test process.
// Mapped once as an image without running or binding it (icons do not load
// from a data-file mapping); NULL when the program is not built.
inline HMODULE DemoResources()
{
    static HMODULE module = LoadLibraryExW(DemoProgramPath().c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
    return module;
}

// ---- Acting while a modal loop runs ---------------------------------------
// A thread timer fires inside every modal loop of this thread (dialog boxes,
// message boxes). Each watch waits for a window that matches and then runs
// its action once.
class ModalWatcher {
public:
    typedef std::function<bool(HWND)> Match;
    typedef std::function<void(HWND)> Action;

    // Watchers nest: the newest one watches until it goes.
    ModalWatcher() : m_outer(Current())
    {
        Current() = this;
        m_timer = SetTimer(NULL, 0, 20, &ModalWatcher::Tick);
    }
    ~ModalWatcher()
    {
        KillTimer(NULL, m_timer);
        Current() = m_outer;
    }
    ModalWatcher(const ModalWatcher &) = delete;
    ModalWatcher &operator=(const ModalWatcher &) = delete;

    void When(Match match, Action action) { m_watches.push_back({match, action, false}); }
    bool AllDone() const
    {
        for (const Watch &w : m_watches)
            if (!w.done)
                return false;
        return true;
    }

private:
    struct Watch {
        Match match;
        Action action;
        bool done;
    };
    static ModalWatcher *&Current()
    {
        static ModalWatcher *current;
        return current;
    }
    static BOOL CALLBACK Visit(HWND window, LPARAM param)
    {
        Watch *watch = reinterpret_cast<Watch *>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(window) && watch->match(window)) {
            watch->done = true;
            watch->action(window);
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalWatcher *self = Current();
        if (self == NULL || self->m_busy)
            return;
        self->m_busy = true;
        for (size_t i = 0; i < self->m_watches.size(); i++) {
            if (!self->m_watches[i].done)
                EnumWindows(&ModalWatcher::Visit, reinterpret_cast<LPARAM>(&self->m_watches[i]));
        }
        self->m_busy = false;
    }

    ModalWatcher *m_outer;
    UINT_PTR m_timer;
    bool m_busy = false;
    std::vector<Watch> m_watches;
};

inline std::wstring WindowText(HWND window)
{
    wchar_t text[512];
    int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, size_t(length > 0 ? length : 0));
}

inline std::wstring ClassOf(HWND window)
{
    wchar_t name[128];
    int length = GetClassNameW(window, name, 128);
    return std::wstring(name, size_t(length > 0 ? length : 0));
}

// A visible top-level dialog window with this caption.
inline ModalWatcher::Match DialogCaptioned(const wchar_t *caption)
{
    std::wstring wanted(caption);
    return [wanted](HWND window) { return ClassOf(window) == L"#32770" && WindowText(window) == wanted; };
}

// Runs dialog modally; inspect runs once the dialog is up (inside its modal
// loop) and the dialog is ended with IDCANCEL afterwards unless inspect
// ended it. Returns DoModal's result.
inline INT_PTR RunModal(CDialog &dialog, std::function<void(HWND)> inspect)
{
    ModalWatcher watcher;
    watcher.When([&dialog](HWND window) { return window == dialog.m_hWnd; },
                 [&inspect](HWND window) {
                     inspect(window);
                     // EndDialog hides the dialog; it goes when the loop ends.
                     if (IsWindow(window) && IsWindowVisible(window))
                         EndDialog(window, IDCANCEL);
                 });
    return dialog.DoModal();
}

// Dispatches what is queued, for at least ms milliseconds.
inline void PumpMessages(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (GetTickCount() - start >= ms)
            break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    } while (true);
}

// ---- The program as a child process ---------------------------------------
// A copy of the program under another name, to which Wine reports the
// given Windows version and for which it refuses to load disabledDll.
// Wine's per-program settings live under AppDefaults\<name>.
inline std::wstring ProgramCopyFor(const wchar_t *name, const wchar_t *version, const wchar_t *disabledDll)
{
    std::wstring copy = TestProgramFolder() + name;
    if (!CopyFileW(DemoProgramPath().c_str(), copy.c_str(), FALSE))
        return std::wstring();
    std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + name;
    if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Version", REG_SZ, version,
                        DWORD((wcslen(version) + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        return std::wstring();
    // An empty load order disables the DLL.
    std::wstring overrides = key + L"\\DllOverrides";
    if (RegSetKeyValueW(HKEY_CURRENT_USER, overrides.c_str(), disabledDll, REG_SZ, L"", sizeof(wchar_t)) !=
        ERROR_SUCCESS)
        return std::wstring();
    return copy;
}

class ChildProgram {
public:
    ChildProgram() : m_process(), m_started(false) {}
    ~ChildProgram()
    {
        if (m_started) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process.hProcess, 99);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // arguments, if any, follow the quoted program on the command line.
    bool Start(const std::wstring &program, const std::wstring &arguments = std::wstring())
    {
        std::wstring commandLine = L"\"" + program + L"\"";
        if (!arguments.empty())
            commandLine += L" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        m_started = CreateProcessW(program.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                                   &m_process) != FALSE;
        return m_started;
    }

    // The child's visible top-level dialog with this caption, waiting up to ms.
    HWND WaitForDialog(const wchar_t *caption, DWORD ms = 15000) const
    {
        HWND found = NULL;
        WaitFor([&] { return (found = FindDialog(caption)) != NULL; }, ms);
        return found;
    }

    // Waits until done() holds (see WaitForProgram), up to ms; false when
    // the child ends or the time runs out first.
    bool WaitFor(const std::function<bool()> &done, DWORD ms = 15000) const
    {
        return WaitForProgram(m_process.hProcess, m_process.dwProcessId, done, ms);
    }

    // Waits until the child's window is gone, up to ms.
    bool WaitForClosed(HWND window, DWORD ms = 5000) const
    {
        return WaitForProgram(m_process.hProcess, m_process.dwProcessId, [window] { return !IsWindow(window); },
                              ms) ||
               !IsWindow(window);
    }

    HWND FindDialog(const wchar_t *caption) const
    {
        struct Search {
            DWORD pid;
            const wchar_t *caption;
            HWND found;
        } search = {m_process.dwProcessId, caption, NULL};
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                Search *s = reinterpret_cast<Search *>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid == s->pid && IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
                    (s->caption == NULL || WindowText(window) == s->caption)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Every top-level window of the child, visible or not.
    std::vector<HWND> Windows() const { return glasstest::TopLevelWindowsOf(m_process.dwProcessId, false); }

    // Whether a module of this file name is loaded in the child.
    bool HasModule(const wchar_t *fileName) const
    {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_process.dwProcessId);
        if (snapshot == INVALID_HANDLE_VALUE)
            return false;
        MODULEENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        bool found = false;
        for (BOOL more = Module32FirstW(snapshot, &entry); more && !found; more = Module32NextW(snapshot, &entry))
            found = lstrcmpiW(entry.szModule, fileName) == 0;
        CloseHandle(snapshot);
        return found;
    }

    // Waits for the child's end; its exit code, or -1 on time-out.
    long WaitForExit(DWORD ms = 15000) const
    {
        if (WaitForSingleObject(m_process.hProcess, ms) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return long(code);
    }

    DWORD Pid() const { return m_process.dwProcessId; }

private:
    PROCESS_INFORMATION m_process;
    bool m_started;
};

}  // namespace demotest
