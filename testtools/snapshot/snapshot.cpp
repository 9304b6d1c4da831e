// vitrelle-snapshot: starts a program under the testbed (or finds a running
// one), waits for its window and asks the program's own composition stand-in
// for a glass snapshot of it, as the desktop would compose it.
//
//   vitrelle-snapshot [options] -- PROGRAM [ARGUMENTS...]
//   vitrelle-snapshot [options] --pid ID
//
// Options:
//   --out FILE        PNG to write
//   --raw FILE        raw top-down BGRA to write (width x height x 4 bytes)
//   --title TEXT      the window whose title is TEXT (default: the first
//                     visible top-level window of the program)
//   --press TEXT      first click the button captioned TEXT in that window,
//                     then snapshot the new window it opens (with --title
//                     naming the new window, if given)
//   --wait MS         time given after the window has nothing left to paint
//                     (default 0)
//   --timeout MS      how long to wait for the window (default 20000)
//   --composition on|off  the composition state to start the program with
//   --keep            leave the program running
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "testbed.h"
#include "testbedclient.h"

namespace {

struct Options {
    const wchar_t *png = NULL;
    const wchar_t *raw = NULL;
    const wchar_t *title = NULL;
    const wchar_t *press = NULL;
    DWORD wait = 0;
    DWORD timeout = 20000;
    const wchar_t *composition = NULL;
    bool keep = false;
    DWORD pid = 0;
    std::wstring command;
};

void Usage()
{
    fwprintf(stderr, L"usage: vitrelle-snapshot [--out FILE.png] [--raw FILE] [--title TEXT] [--press TEXT] [--wait MS]\n"
                     L"                         [--timeout MS] [--composition on|off] [--keep]\n"
                     L"                         (-- PROGRAM [ARGUMENTS...] | --pid ID)\n");
}

bool ParseOptions(int argc, wchar_t **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const wchar_t *a = argv[i];
        // An option that needs a value but stands last fails every branch with hasValue and ends
        // in the final else, so "--out" alone is a usage error and not a read past argv.
        bool hasValue = i + 1 < argc;
        if (wcscmp(a, L"--") == 0) {
            for (++i; i < argc; ++i)
                AppendArgument(options->command, argv[i]);
            break;
        } else if (wcscmp(a, L"--keep") == 0) {
            options->keep = true;
        } else if (hasValue && wcscmp(a, L"--out") == 0) {
            options->png = argv[++i];
        } else if (hasValue && wcscmp(a, L"--raw") == 0) {
            options->raw = argv[++i];
        } else if (hasValue && wcscmp(a, L"--press") == 0) {
            options->press = argv[++i];
        } else if (hasValue && wcscmp(a, L"--title") == 0) {
            options->title = argv[++i];
        } else if (hasValue && wcscmp(a, L"--wait") == 0) {
            options->wait = wcstoul(argv[++i], NULL, 10);
        } else if (hasValue && wcscmp(a, L"--timeout") == 0) {
            options->timeout = wcstoul(argv[++i], NULL, 10);
        } else if (hasValue && wcscmp(a, L"--pid") == 0) {
            options->pid = wcstoul(argv[++i], NULL, 10);
        } else if (hasValue && wcscmp(a, L"--composition") == 0) {
            options->composition = argv[++i];
            if (wcscmp(options->composition, L"on") != 0 && wcscmp(options->composition, L"off") != 0)
                return false;
        } else {
            return false;
        }
    }
    // At least one output must be named, and exactly one of --pid and a command: the two booleans
    // must differ. "--pid 12 -- app.exe" gives true != true and is refused, as is giving neither,
    // with false != false.
    return (options->png || options->raw) && (options->pid != 0) != !options->command.empty();
}

// Carries the criteria into FindProgramWindow and the result out of it. A NULL title accepts any
// title, and a NULL except rules out no window.
struct WindowSearch {
    DWORD pid;
    const wchar_t *title;
    HWND except;
    HWND found;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM param)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window) || window == search->except)
        return TRUE;
    if (search->title) {
        WCHAR text[512];
        GetWindowTextW(window, text, 512);
        if (wcscmp(text, search->title) != 0)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}


struct ButtonSearch {
    const wchar_t *caption;
    HWND found;
};

// EnumChildWindows also visits children of children, so the button may sit on a nested page. The
// class is compared without regard to case but the caption exactly, so a mnemonic counts: "&Apply"
// is not "Apply".
BOOL CALLBACK FindButton(HWND window, LPARAM param)
{
    ButtonSearch *search = reinterpret_cast<ButtonSearch *>(param);
    WCHAR text[256], className[64];
    GetClassNameW(window, className, 64);
    GetWindowTextW(window, text, 256);
    if (_wcsicmp(className, L"Button") == 0 && wcscmp(text, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for a visible top-level window of the program (other than except).
HWND WaitForWindow(HANDLE process, DWORD pid, const wchar_t *title, HWND except, DWORD timeout, HWND *server)
{
    WindowSearch search = { pid, title, except, NULL };
    WaitForProgram(process, pid,
                   [&] {
                       search.found = NULL;
                       EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&search));
                       *server = FindTestbedServer(pid);
                       return search.found && *server;
                   },
                   timeout);
    return *server ? search.found : NULL;
}

// Lets the window's thread finish what it is doing and paint, then waits
// the extra time asked for.
void Settle(HWND window, const Options &options)
{
    if (!SettleProgramWindow(window, options.timeout))
        fwprintf(stderr, L"vitrelle-snapshot: the window was still busy; taken as it is\n");
    if (options.wait)
        Sleep(options.wait);
}


// Absolute paths: the program may run in another directory.
bool FullPath(const wchar_t *path, WCHAR *out)
{
    if (!path) {
        out[0] = 0;
        return true;
    }
    DWORD length = GetFullPathNameW(path, MAX_PATH, out, NULL);
    // GetFullPathNameW returns the length without the terminator on success, but the needed size
    // when the buffer is too small, so 260 or more means that no path was stored. The out buffer
    // must hold MAX_PATH characters.
    return length > 0 && length < MAX_PATH;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        Usage();
        return 2;
    }
    TestbedRequest request = {};
    if (!FullPath(options.png, request.pngPath) || !FullPath(options.raw, request.rawPath)) {
        fwprintf(stderr, L"vitrelle-snapshot: output path too long\n");
        return 2;
    }

    HANDLE process = NULL;
    DWORD pid = options.pid;
    if (!pid) {
        SetEnvironmentVariableW(L"VITRELLE_TESTBED_SERVER", L"1");
        if (options.composition)
            SetEnvironmentVariableW(L"VITRELLE_TESTBED_COMPOSITION", options.composition);
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        std::wstring command = options.command;
        if (!CreateProcessW(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
            fwprintf(stderr, L"vitrelle-snapshot: cannot start %ls (error %lu)\n", options.command.c_str(),
                     GetLastError());
            return 1;
        }
        CloseHandle(pi.hThread);
        process = pi.hProcess;
        pid = pi.dwProcessId;
        WaitForInputIdle(process, options.timeout);
    } else {
        process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        options.keep = true;
    }

    HWND server = NULL;
    HWND main = WaitForWindow(process, pid, options.press ? NULL : options.title, NULL, options.timeout, &server);
    HWND target = main;
    const wchar_t *problem = NULL;
    if (!main) {
        problem = server ? L"no window of the program appeared"
                         : L"the program has no testbed server (is the testbed's dwmapi.dll installed, "
                           L"and does the program use it?)";
    } else if (options.press) {
        Settle(main, options);
        ButtonSearch button = { options.press, NULL };
        EnumChildWindows(main, FindButton, reinterpret_cast<LPARAM>(&button));
        if (!button.found) {
            problem = L"no such button";
            target = NULL;
        } else {
            PostMessageW(button.found, BM_CLICK, 0, 0);
            target = WaitForWindow(process, pid, options.title, main, options.timeout, &server);
            if (!target)
                problem = L"pressing the button opened no window";
        }
    }
    int status = 0;
    if (problem) {
        fwprintf(stderr, L"vitrelle-snapshot: %ls\n", problem);
        status = 1;
    } else {
        Settle(target, options);
        request.window = static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(target));
        COPYDATASTRUCT data = { TESTBED_COPYDATA_CAPTURE, sizeof(request), &request };
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000,
                                 &result) ||
            !result) {
            fwprintf(stderr, L"vitrelle-snapshot: the capture failed\n");
            status = 1;
        } else {
            if (request.pngPath[0])
                wprintf(L"%ls\n", request.pngPath);
            if (request.rawPath[0]) {
                RECT client;
                GetClientRect(target, &client);
                wprintf(L"%ls (%ld x %ld BGRA)\n", request.rawPath, client.right, client.bottom);
            }
        }
    }

    if (process && !options.keep) {
        if (target && target != main) {
            PostMessageW(target, WM_CLOSE, 0, 0);
            WaitForProgram(process, pid, [target] { return !IsWindow(target); }, 5000);
        }
        if (main)
            PostMessageW(main, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process, 0);
    }
    if (process)
        CloseHandle(process);
    return status;
}
