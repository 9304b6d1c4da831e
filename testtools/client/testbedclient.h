// What the out-of-process testbed tools share: building a command line and
// finding a program's testbed server window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Appends one argument to a command line, quoted the way the C runtime of
// the started program splits it again.
void AppendArgument(std::wstring &command, const std::wstring &argument);

// The message-only window that the dwmapi stand-in keeps in a program
// started with VITRELLE_TESTBED_SERVER=1, or NULL.
HWND FindTestbedServer(DWORD pid);

// Waits until done() holds, the process ends or timeoutMs pass; whether
// done() held. The wait wakes when the process creates a window or gives
// one the focus (the events the system raises for the windows of another
// process) and when it ends; since neither showing nor destroying a window
// raises one here, done() is also asked again every RECHECK_MS.
const DWORD RECHECK_MS = 100;
bool WaitForProgram(HANDLE process, DWORD pid, const std::function<bool()> &done, DWORD timeoutMs);

// Asks the testbed server of the window's program to answer once the
// window's thread has nothing left to do or to paint: no message sent or
// posted to it, no window of it waiting for a paint. FALSE without a server
// or when the thread stays busy for timeoutMs.
bool SettleProgramWindow(HWND window, DWORD timeoutMs);
