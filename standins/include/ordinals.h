// Exports that the platform's module has by ordinal only. A module
// definition can forward an export by name only, so each such ordinal is a
// thunk that calls the platform's function of the same ordinal with the
// arguments it was given: the first twelve pointer-sized ones, which is
// more than any of these functions takes (an argument not passed is read
// from the caller's frame and ignored by the callee).
#pragma once

#include <windows.h>

typedef INT_PTR(WINAPI *TestbedOrdinalProc)(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR,
                                            INT_PTR, INT_PTR, INT_PTR, INT_PTR);

inline TestbedOrdinalProc TestbedPlatformOrdinal(HMODULE module, WORD ordinal)
{
    return module ? reinterpret_cast<TestbedOrdinalProc>(reinterpret_cast<void (*)()>(
                        GetProcAddress(module, MAKEINTRESOURCEA(ordinal))))
                  : NULL;
}

// Defines StandinOrdinalN, forwarding to ordinal n of the module that
// loader() returns. The caller's last error reaches the platform's function
// as the caller left it.
#define TESTBED_ORDINAL_THUNK(loader, n)                                                                      \
    extern "C" INT_PTR WINAPI StandinOrdinal##n(INT_PTR a, INT_PTR b, INT_PTR c, INT_PTR d, INT_PTR e,           \
                                                 INT_PTR f, INT_PTR g, INT_PTR h, INT_PTR i, INT_PTR j,          \
                                                 INT_PTR k, INT_PTR l)                                           \
    {                                                                                                         \
        DWORD error = GetLastError();                                                                         \
        static const TestbedOrdinalProc proc = TestbedPlatformOrdinal(loader(), n);                           \
        SetLastError(error);                                                                                  \
        return proc ? proc(a, b, c, d, e, f, g, h, i, j, k, l) : 0;                                           \
    }
