// The shipped programs and the library load on 64-bit Windows XP and
// Server 2003 (version 5.2): nothing they import from the system's core
// DLLs may be a function that came with version 6.0 or later. Wine exports
// all of them, so a program run under Wine cannot show this; the import
// tables can.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo_support.h"
#include "pe_imports.h"

namespace {

// Functions of kernel32, user32, gdi32 and advapi32 that version 5.2 lacks.
const char *const kKernel32Since6[] = {
    // Slim reader/writer locks, condition variables, one-time initialisation.
    "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared", "ReleaseSRWLockExclusive",
    "ReleaseSRWLockShared", "TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",
    "InitializeConditionVariable", "SleepConditionVariableCS", "SleepConditionVariableSRW",
    "WakeConditionVariable", "WakeAllConditionVariable", "InitOnceInitialize", "InitOnceExecuteOnce",
    "InitOnceBeginInitialize", "InitOnceComplete",
    // Time.
    "GetTickCount64", "QueryUnbiasedInterruptTime", "GetSystemTimePreciseAsFileTime", "QueryThreadCycleTime",
    "QueryProcessCycleTime",
    // The Ex creation functions and critical sections.
    "CreateEventExA", "CreateEventExW", "CreateMutexExA", "CreateMutexExW", "CreateSemaphoreExA",
    "CreateSemaphoreExW", "CreateWaitableTimerExW", "InitializeCriticalSectionEx",
    // Locale names.
    "GetUserDefaultLocaleName", "GetSystemDefaultLocaleName", "LocaleNameToLCID", "LCIDToLocaleName",
    "GetLocaleInfoEx", "LCMapStringEx", "CompareStringEx", "CompareStringOrdinal", "GetDateFormatEx",
    "GetTimeFormatEx", "GetNumberFormatEx", "GetCurrencyFormatEx", "EnumSystemLocalesEx", "IsValidLocaleName",
    "ResolveLocaleName", "GetCalendarInfoEx", "GetUserPreferredUILanguages", "GetThreadPreferredUILanguages",
    "SetThreadPreferredUILanguages", "GetSystemPreferredUILanguages", "FindNLSString", "NormalizeString",
    "IsNormalizedString", "IdnToAscii", "IdnToUnicode",
    // Files, I/O and processes.
    "GetFinalPathNameByHandleA", "GetFinalPathNameByHandleW", "CancelIoEx", "CancelSynchronousIo",
    "QueryFullProcessImageNameA", "QueryFullProcessImageNameW", "GetFileInformationByHandleEx",
    "SetFileInformationByHandle", "CreateSymbolicLinkA", "CreateSymbolicLinkW", "CreateSymbolicLinkTransactedW",
    "CreateFileTransactedW", "DeleteFileTransactedW", "GetVolumeInformationByHandleW",
    "GetQueuedCompletionStatusEx", "SetFileCompletionNotificationModes", "GetNamedPipeClientProcessId",
    "InitializeProcThreadAttributeList", "UpdateProcThreadAttribute", "DeleteProcThreadAttributeList",
    "CreateRemoteThreadEx", "GetErrorMode", "GetThreadErrorMode", "SetThreadErrorMode", "GetProductInfo",
    "RegisterApplicationRestart", "RaiseFailFastException", "GetLogicalProcessorInformationEx",
    "Wow64GetThreadContext", "K32EnumProcessModules", "K32GetModuleFileNameExW", "K32GetProcessMemoryInfo",
    // Thread pools.
    "CreateThreadpoolWork", "SubmitThreadpoolWork", "WaitForThreadpoolWorkCallbacks", "CloseThreadpoolWork",
    "CreateThreadpoolTimer", "SetThreadpoolTimer", "CloseThreadpoolTimer", "CreateThreadpoolWait",
    "SetThreadpoolWait", "CloseThreadpoolWait", "TrySubmitThreadpoolCallback",
    // DLL directories (version 6.2, or an update of 6.0 and 6.1).
    "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory",
};

// Names are compared whole and case-sensitively with what a binary asks for, so the A and W forms
// of a function each need their own entry. The order within a list does not matter.
const char *const kUser32Since6[] = {
    "SetProcessDPIAware", "IsProcessDPIAware", "ChangeWindowMessageFilter", "ChangeWindowMessageFilterEx",
    "AddClipboardFormatListener", "RemoveClipboardFormatListener", "GetUpdatedClipboardFormats",
    "RegisterPowerSettingNotification", "UnregisterPowerSettingNotification", "ShutdownBlockReasonCreate",
    "ShutdownBlockReasonDestroy", "ShutdownBlockReasonQuery", "LogicalToPhysicalPoint", "PhysicalToLogicalPoint",
    "WindowFromPhysicalPoint", "UpdateLayeredWindowIndirect", "GetWindowDisplayAffinity",
    "SetWindowDisplayAffinity", "RegisterTouchWindow", "UnregisterTouchWindow", "IsTouchWindow",
    "GetTouchInputInfo", "CloseTouchInputHandle", "GetGestureInfo", "SetGestureConfig",
    "CalculatePopupWindowPosition", "GetDisplayConfigBufferSizes", "QueryDisplayConfig", "SetDisplayConfig",
    "DisplayConfigGetDeviceInfo", "SetProcessDpiAwarenessContext", "GetDpiForWindow", "GetDpiForSystem",
    "AdjustWindowRectExForDpi", "SystemParametersInfoForDpi", "GetSystemMetricsForDpi", "EnableNonClientDpiScaling",
    "EnableMouseInPointer", "GetPointerInfo",
};

const char *const kGdi32Since6[] = {
    "D3DKMTOpenAdapterFromHdc", "D3DKMTOpenAdapterFromGdiDisplayName", "D3DKMTCloseAdapter",
    "D3DKMTQueryAdapterInfo", "D3DKMTCreateDCFromMemory", "D3DKMTDestroyDCFromMemory",
    "D3DKMTWaitForVerticalBlankEvent",
};

const char *const kAdvapi32Since6[] = {
    "RegGetValueA", "RegGetValueW", "RegDeleteTreeA", "RegDeleteTreeW", "RegCopyTreeW", "RegSetKeyValueA",
    "RegSetKeyValueW", "RegDeleteKeyValueA", "RegDeleteKeyValueW", "RegLoadMUIStringW", "RegOpenKeyTransactedW",
    "RegCreateKeyTransactedW", "EventRegister", "EventUnregister", "EventWrite", "AddMandatoryAce",
};

// Ties a DLL to its list of newer functions. The lists differ in length and have no terminating
// null, so the length has to travel with the pointer. Nothing is owned here: the pointers refer to
// constant arrays and string literals that live as long as the program.
struct CoreDll {
    const char *name;
    const char *const *since6;
    // Number of entries, not bytes. The seven names for gdi32 take 56 bytes with 8-byte pointers,
    // and 56 / 8 gives 7.
    size_t count;
};

// The sizes are taken here because the lists are still arrays at this point; through the since6
// pointer, sizeof would give the size of one pointer. A further list has no effect on either test
// until it has a row here.
const CoreDll kCoreDlls[] = {
    {"kernel32.dll", kKernel32Since6, sizeof(kKernel32Since6) / sizeof(kKernel32Since6[0])},
    {"user32.dll", kUser32Since6, sizeof(kUser32Since6) / sizeof(kUser32Since6[0])},
    {"gdi32.dll", kGdi32Since6, sizeof(kGdi32Since6) / sizeof(kGdi32Since6[0])},
    {"advapi32.dll", kAdvapi32Since6, sizeof(kAdvapi32Since6) / sizeof(kAdvapi32Since6[0])},
};

// Each function of the lists as "dll!function".
std::map<std::string, std::string> NewerFunctions()
{
    // The key is the bare function name, since the library test has only symbol names to look up.
    // The value serves the failure message: "GetTickCount64" maps to
    // "kernel32.dll!GetTickCount64". A name on two lists would keep the DLL of the later row.
    std::map<std::string, std::string> all;
    for (const CoreDll &dll : kCoreDlls)
        for (size_t i = 0; i < dll.count; i++)
            all[dll.since6[i]] = std::string(dll.name) + "!" + dll.since6[i];
    return all;
}

// DLL names are not case-sensitive on Windows and an import table may spell them either way, so
// "KERNEL32.dll" has to match "kernel32.dll".
bool SameDll(const std::string &a, const char *b) { return _stricmp(a.c_str(), b) == 0; }

// The two parts are joined with no separator between them, so the folder has to end in a backslash
// for the leading ".." to be a path component of its own.
std::wstring BuiltFile(const wchar_t *relative) { return demotest::TestProgramFolder() + relative; }

}  // namespace

struct ProgramCase {
    const char *name;
    const wchar_t *path;   // relative to the test programs' folder
};

// An unreadable program ends the test at once, leaving later ones unchecked, while a forbidden
// import is only recorded, so one run lists them all for the programs it reads.
TEST(ShippedImports, ProgramsImportNothingThatVersionFivePointTwoLacks)
{
    const ProgramCase cases[] = {
        {"vitrelle.exe", L"..\\demo\\vitrelle.exe"},
        {"vitrelle-preview.exe", L"..\\preview\\vitrelle-preview.exe"},
    };
    const std::map<std::string, std::string> newer = NewerFunctions();
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        peimports::ImportTable table;
        ASSERT_TRUE(peimports::ReadImportTable(BuiltFile(c.path), &table)) << "not built, or not a 64-bit image";

        // Guards against an empty pass: a table read as empty would contain no forbidden name
        // either. Finding one import that the programs are expected to have shows that the reader
        // delivered real names.
        bool sawKernel32 = false;
        for (const auto &dll : table.functions) {
            if (SameDll(dll.first, "kernel32.dll"))
                sawKernel32 = std::find(dll.second.begin(), dll.second.end(), "LoadLibraryExW") != dll.second.end();
            // Imports from other DLLs match no row and are not judged, even if a function there
            // shares a listed name.
            for (const CoreDll &core : kCoreDlls) {
                if (!SameDll(dll.first, core.name))
                    continue;
                // The lookup covers the lists of all four DLLs together, not just the one
                // belonging to this DLL.
                for (const std::string &function : dll.second)
                    EXPECT_EQ(newer.count(function), 0u) << dll.first << "!" << function << " is not on version 5.2";
            }
        }
        EXPECT_TRUE(sawKernel32) << "the import table was read (kernel32!LoadLibraryExW)";
    }
}

// Works on the symbols that the library's objects leave undefined. These come without a DLL name,
// so a match rests on the function name alone.
TEST(ShippedImports, LibraryNeedsNothingThatVersionFivePointTwoLacks)
{
    std::vector<std::string> needed;
    const std::string name = VITRELLE_GLASS_LIBRARY;
    // Each char is widened by itself without a code page conversion, which is right only while the
    // library's file name is plain ASCII.
    std::wstring library = BuiltFile(L"..\\glass\\") + std::wstring(name.begin(), name.end());
    ASSERT_TRUE(peimports::ReadUndefinedSymbols(library, &needed)) << "the library is not built";
    // This also shows that the names arrive in the form the lists use. A prefix left on them, as
    // in "__imp_GetTickCount64", would make the lookup below miss, and this search would fail too.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "LoadLibraryExW"), needed.end())
        << "the objects' symbols were read";

    const std::map<std::string, std::string> newer = NewerFunctions();
    // Several objects can need the same function, so a symbol may occur more than once in the
    // list; the set keeps it to one failure.
    std::set<std::string> reported;
    for (const std::string &symbol : needed) {
        auto found = newer.find(symbol);
        // The order of the two conditions matters: only listed functions enter the set, and insert
        // yields true in second just the first time a name is added.
        if (found != newer.end() && reported.insert(symbol).second)
            ADD_FAILURE() << found->second << " is not on version 5.2";
    }
}
