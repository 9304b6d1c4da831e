#include "testbedclient.h"

#include <stdio.h>

#include "testbed.h"

void AppendArgument(std::wstring &command, const std::wstring &argument)
{
    if (!command.empty())
        command += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        command += argument;
        return;
    }
    command += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // One backslash before a quote becomes three: the run is doubled, plus one for the
            // quote.
            if (c == L'"')
                command.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        command += c;
    }
    command.append(backslashes, L'\\');
    command += L'"';
}

HWND FindTestbedServer(DWORD pid)
{
    WCHAR title[32];
    swprintf(title, 32, L"%lu", static_cast<unsigned long>(pid));
    return FindWindowExW(HWND_MESSAGE, NULL, TESTBED_SERVER_CLASS, title);
}

static void CALLBACK NoteProgramEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD)
{
}

bool WaitForProgram(HANDLE process, DWORD pid, const std::function<bool()> &done, DWORD timeoutMs)
{
    // Out of context: the events come to this thread as sent messages,
    // taken in below without dispatching anything posted to its windows.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_FOCUS, NULL, NoteProgramEvent, pid, 0,
                                         WINEVENT_OUTOFCONTEXT);
    DWORD start = GetTickCount();
    bool met = done();
    bool ended = false;
    while (!met && !ended) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            break;
        DWORD wait = timeoutMs - elapsed < RECHECK_MS ? timeoutMs - elapsed : RECHECK_MS;
        DWORD handles = process ? 1 : 0;
        DWORD woken = MsgWaitForMultipleObjects(handles, &process, FALSE, wait, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0 + handles) {
            MSG msg;
            PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        ended = process && woken == WAIT_OBJECT_0;
        met = done();
    }
    if (hook)
        UnhookWinEvent(hook);
    return met;
}

bool SettleProgramWindow(HWND window, DWORD timeoutMs)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HWND server = pid ? FindTestbedServer(pid) : NULL;
    if (!server)
        return false;
    TestbedRequest request = {};
    request.window = static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(window));
    request.value = timeoutMs;
    COPYDATASTRUCT data = { TESTBED_COPYDATA_SETTLE, sizeof(request), &request };
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                               timeoutMs + 5000, &result) &&
           result;
}
