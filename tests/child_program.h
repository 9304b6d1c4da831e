// A program of the project run as a child process while a test looks at its
// windows: its output streams in a pipe, its exit code, and whether it
// showed a window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "glasstest.h"
#include "testbedclient.h"

namespace childtest {

const DWORD CHILD_TIMEOUT_MS = 20000;

class ChildProgram {
public:
    ChildProgram(const std::wstring &program, const std::vector<std::wstring> &arguments) : m_process(), m_read(NULL)
    {
        std::wstring command = L"\"" + program + L"\"";
        for (const std::wstring &a : arguments)
            command += L" \"" + a + L"\"";
        SECURITY_ATTRIBUTES inherit = { sizeof(inherit), NULL, TRUE };
        HANDLE write = NULL;
        CreatePipe(&m_read, &write, &inherit, 0);
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = NULL;
        startup.hStdOutput = write;
        startup.hStdError = write;
        m_started = CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &m_process) != FALSE;
        CloseHandle(write);
    }
    ~ChildProgram()
    {
        if (m_started) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process.hProcess, 99);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
        if (m_read)
            CloseHandle(m_read);
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    bool Started() const { return m_started; }

    // The program's visible top-level window; NULL when it ends first.
    HWND WaitForWindow()
    {
        HWND found = NULL;
        WaitForProgram(m_process.hProcess, m_process.dwProcessId,
                       [&] {
                           std::vector<HWND> shown = VisibleWindows();
                           found = shown.empty() ? NULL : shown.front();
                           return found != NULL;
                       },
                       CHILD_TIMEOUT_MS);
        return found;
    }

    // Waits for the end, noting any window shown meanwhile; the exit code,
    // or -1 on time-out.
    long WaitForExit()
    {
        bool ended = WaitForProgram(m_process.hProcess, m_process.dwProcessId,
                                    [&] {
                                        if (!VisibleWindows().empty())
                                            m_sawWindow = true;
                                        return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0;
                                    },
                                    CHILD_TIMEOUT_MS);
        DWORD code = 0;
        if (!ended || !GetExitCodeProcess(m_process.hProcess, &code))
            return -1;
        return long(code);
    }

    // Waits until done() holds (see WaitForProgram); false when the program
    // ends or the time runs out first.
    bool WaitFor(const std::function<bool()> &done)
    {
        return WaitForProgram(m_process.hProcess, m_process.dwProcessId, done, CHILD_TIMEOUT_MS);
    }

    bool SawWindow() const { return m_sawWindow; }

    // What the program wrote; read once it has ended.
    std::wstring Messages()
    {
        std::string bytes;
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(m_read, buffer, sizeof(buffer), &got, NULL) && got)
            bytes.append(buffer, got);
        int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), NULL, 0);
        std::wstring text(size_t(length > 0 ? length : 0), L'\0');
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &text[0], length);
        return text;
    }

private:
    std::vector<HWND> VisibleWindows() const { return glasstest::TopLevelWindowsOf(m_process.dwProcessId, true); }

    PROCESS_INFORMATION m_process;
    HANDLE m_read;
    bool m_started = false;
    bool m_sawWindow = false;
};

}  // namespace childtest
