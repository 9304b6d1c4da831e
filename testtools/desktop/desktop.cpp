// vitrelle-desktop: keeps the Wine prefix's desktop up while a script runs
// programs in it. Wine starts the desktop process (explorer.exe /desktop) for
// the first program that connects to the desktop, and ends it about a second
// after the last one has gone. That process keeps the standard error of the
// program that started it, so whoever reads that program's output (ctest, a
// command substitution) also waits for the desktop to end: a second for every
// test program run while no other one was. A program holding a window stays
// connected to the desktop and keeps it from ending.
//
//   vitrelle-desktop hold NAME     holds the desktop until released (or until
//                                  the wineserver ends); prints "ready" once
//                                  the desktop is up, "held" when a holder of
//                                  that name already runs
//   vitrelle-desktop release NAME  ends the holder of that name
//
// NAME tells apart the holders of runs that share a wineserver but not a
// display (the scripts give the display's name). The window is message-only:
// it is never shown, enumerated, activated or sent broadcasts, so that no
// test sees it.
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#include <string>

namespace {

std::wstring ObjectName(const wchar_t *what, const wchar_t *name)
{
    return std::wstring(L"Local\\VitrelleDesktop") + what + L"-" + name;
}

int Hold(const wchar_t *name)
{
    // Both live in the prefix's wineserver.
    HANDLE single = CreateMutexW(NULL, FALSE, ObjectName(L"Holder", name).c_str());
    if (!single)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        printf("held\n");
        return 0;
    }
    HANDLE release = CreateEventW(NULL, TRUE, FALSE, ObjectName(L"Release", name).c_str());
    HWND holder = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!release || !holder)
        return 1;
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DestroyWindow(holder);
    return 0;
}

int Release(const wchar_t *name)
{
    HANDLE release = OpenEventW(EVENT_MODIFY_STATE, FALSE, ObjectName(L"Release", name).c_str());
    if (!release)
        return 0;  // nothing holds it
    SetEvent(release);
    CloseHandle(release);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 3 && wcscmp(argv[1], L"hold") == 0)
        return Hold(argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"release") == 0)
        return Release(argv[2]);
    fprintf(stderr, "usage: vitrelle-desktop hold|release NAME\n");
    return 2;
}
