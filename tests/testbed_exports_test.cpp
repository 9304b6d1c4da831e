// The stand-ins' export tables against the platform's own modules: every
// export at the platform's ordinal, by name or without one, so that a
// look-up by ordinal finds the function the platform has there.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// One module's exports, copied out so that two modules can be compared. Ordinals here are the
// public ones, with the base already added, the same numbers GetProcAddress takes.
struct ExportTable {
    DWORD base = 0;
    std::vector<DWORD> functions;         // RVAs by ordinal - base; 0 for a gap
    std::map<std::string, DWORD> byName;  // ordinal of each name
    bool Has(DWORD ordinal) const
    {
        // The test against base comes first because the unsigned subtraction would wrap for a
        // smaller ordinal. With base 1 and 5 slots, ordinal 5 reads slot 4, and ordinal 6 gives
        // index 5 and is refused.
        return ordinal >= base && ordinal - base < functions.size() && functions[ordinal - base] != 0;
    }
};

// The export directory of a loaded module.
bool ReadExports(HMODULE module, ExportTable *table)
{
    // A module handle is the address at which the image is mapped, so every RVA below is turned
    // into a pointer by adding it to this one.
    const BYTE *image = reinterpret_cast<const BYTE *>(module);
    const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image);
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return false;
    const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A module that exports nothing has no directory, and SetUp treats that as a failure.
    if (!dir.VirtualAddress)
        return false;
    const IMAGE_EXPORT_DIRECTORY *exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(image + dir.VirtualAddress);
    const DWORD *functions = reinterpret_cast<const DWORD *>(image + exports->AddressOfFunctions);
    const DWORD *names = reinterpret_cast<const DWORD *>(image + exports->AddressOfNames);
    const WORD *ordinals = reinterpret_cast<const WORD *>(image + exports->AddressOfNameOrdinals);
    table->base = exports->Base;
    table->functions.assign(functions, functions + exports->NumberOfFunctions);
    // The two arrays run in parallel: entry i of ordinals belongs to name i. It holds an index
    // into functions rather than an ordinal, so the base is added: with base 1, index 6 is ordinal
    // 7.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        table->byName[reinterpret_cast<const char *>(image + names[i])] = exports->Base + ordinals[i];
    return true;
}

struct ModulePair {
    const wchar_t *standin;
    const wchar_t *platform;  // the platform's own copy, as the testbed installs it
};

// googletest finds this by argument type and prints the module's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ModulePair &pair, std::ostream *os)
{
    char name[64];
    WideCharToMultiByte(CP_UTF8, 0, pair.standin, -1, name, sizeof(name), NULL, NULL);
    *os << name;
}

class TestbedExports : public ::testing::TestWithParam<ModulePair> {
protected:
    void SetUp() override
    {
        standin = LoadLibraryExW(GetParam().standin, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        platform = LoadLibraryExW(GetParam().platform, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // each handle before freeing it.
        ASSERT_TRUE(standin && platform) << GetLastError();
        // With one handle for both, the module would be compared with itself and every test would
        // pass.
        ASSERT_NE(standin, platform);
        ASSERT_TRUE(ReadExports(standin, &ours));
        ASSERT_TRUE(ReadExports(platform, &theirs));
    }
    void TearDown() override
    {
        if (platform)
            FreeLibrary(platform);
        if (standin)
            FreeLibrary(standin);
    }
    HMODULE standin = NULL, platform = NULL;
    ExportTable ours, theirs;
};

TEST_P(TestbedExports, EveryNameHasThePlatformsOrdinal)
{
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(theirs.byName.empty());
    for (const auto &name : theirs.byName) {
        auto it = ours.byName.find(name.first);
        ASSERT_TRUE(it != ours.byName.end()) << name.first << " is missing";
        EXPECT_EQ(name.second, it->second) << name.first;
        FARPROC byOrdinal = GetProcAddress(standin, MAKEINTRESOURCEA(WORD(name.second)));
        EXPECT_TRUE(byOrdinal && byOrdinal == GetProcAddress(standin, name.first.c_str()))
            << name.first << ": its ordinal finds another function";
    }
}

TEST_P(TestbedExports, EveryOrdinalWithoutANameIsThereWithoutOne)
{
    std::map<DWORD, std::string> ourNames;
    // Turns the map round, from ordinal to name. If two names share an ordinal the last one stays,
    // which is enough to tell that the ordinal is named.
    for (const auto &name : ours.byName)
        ourNames[name.second] = name.first;
    std::map<DWORD, bool> theirNamed;
    for (const auto &name : theirs.byName)
        theirNamed[name.second] = true;
    int unnamed = 0;
    for (DWORD i = 0; i < theirs.functions.size(); ++i) {
        DWORD ordinal = theirs.base + i;
        // Gaps and named ordinals are passed over; the test above deals with the names.
        if (!theirs.Has(ordinal) || theirNamed.count(ordinal))
            continue;
        ++unnamed;
        EXPECT_TRUE(ours.Has(ordinal)) << "ordinal " << ordinal << " is missing";
        EXPECT_EQ(0u, ourNames.count(ordinal)) << "ordinal " << ordinal << " is " << ourNames[ordinal];
    }
    // Guards against a platform module with no nameless exports, for which the loop would have
    // proved nothing.
    EXPECT_GT(unnamed, 0);
    // What the stand-in adds comes after the platform's ordinals.
    for (const auto &name : ours.byName) {
        // The bound is the first ordinal past the platform's table. With base 1 and 100 slots, an
        // added name must have ordinal 101 or more, so it can't take a number the platform uses or
        // leaves as a gap.
        if (!theirs.byName.count(name.first)) {
            EXPECT_GE(name.second, theirs.base + theirs.functions.size()) << name.first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, TestbedExports,
                         ::testing::Values(ModulePair{ L"uxtheme.dll", L"uxtheme_wine.dll" },
                                           ModulePair{ L"dwmapi.dll", L"dwmapi_wine.dll" }),
                         [](const ::testing::TestParamInfo<ModulePair> &info) {
                             // Test names must be unique and can't contain a dot, so the file name
                             // won't do. Each index after the first gives the same name, so a
                             // further pair needs its own case here.
                             return info.index == 0 ? std::string("uxtheme") : std::string("dwmapi");
                         });

// An ordinal without a name reaches the platform's function: the theme
// services query (ordinal 1 of the theme module, no arguments) and a
// function of ordinal 7 that refuses NULL arguments answer as the platform's.
TEST(TestbedExportThunks, ForwardToThePlatformsFunction)
{
    HMODULE standin = LoadLibraryExW(L"uxtheme.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE platform = LoadLibraryExW(L"uxtheme_wine.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_TRUE(standin && platform);
    typedef INT_PTR(WINAPI * Proc)(INT_PTR, INT_PTR, INT_PTR, INT_PTR);
    for (WORD ordinal : { WORD(1), WORD(7) }) {
        SCOPED_TRACE(ordinal);
        Proc ours = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(standin, MAKEINTRESOURCEA(ordinal))));
        Proc theirs =
            reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(platform, MAKEINTRESOURCEA(ordinal))));
        ASSERT_TRUE(ours && theirs);
        // Equal addresses would mean that both look-ups ended in one function, and the comparison
        // of answers below would say nothing.
        EXPECT_NE(reinterpret_cast<void *>(ours), reinterpret_cast<void *>(theirs));
        // Both calls start from the same marker, so a function that leaves the last error alone is
        // told apart from one that sets it.
        SetLastError(0xDEAD);
        INT_PTR expected = theirs(0, 0, 0, 0);
        DWORD expectedError = GetLastError();
        SetLastError(0xDEAD);
        EXPECT_EQ(expected, ours(0, 0, 0, 0));
        EXPECT_EQ(expectedError, GetLastError());
    }
    FreeLibrary(platform);
    FreeLibrary(standin);
}

}  // namespace
