// What the out-of-process testbed tools share: building a command line and
// finding a program's testbed server window.
#pragma once

#include <windows.h>

#include <string>

// Appends one argument to a command line, quoted the way the C runtime of
// the started program splits it again.
void AppendArgument(std::wstring &command, const std::wstring &argument);

// The message-only window that the dwmapi stand-in keeps in a program
// started with VITRELLE_TESTBED_SERVER=1, or NULL.
HWND FindTestbedServer(DWORD pid);
