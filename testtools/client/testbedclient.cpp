/*
 * Builds a command line one argument at a time, quoting only where needed, and finds a program's
 * testbed window by its title, the decimal process id.
 */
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
