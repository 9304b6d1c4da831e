// The test programs' main. ctest runs a program once for each group of its
// tests (tests/CMakeLists.txt), with the group's --gtest_filter. Two things
// are added to GoogleTest's own main:
// - VITRELLE_GTEST_FILTER, when set, narrows every run to the tests that
//   match it too, so that a developer can pick single tests within the test
//   command; a run it leaves without a test ends with kNoTestSelected,
//   which ctest reports as skipped.
// - Without it, a filter that selects no test at all is a failure: a group
//   whose pattern has gone stale would pass without running anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

// The exit code of a run left without a test by VITRELLE_GTEST_FILTER
// (every test's SKIP_RETURN_CODE).
const int kNoTestSelected = 77;

// One GoogleTest pattern: '*' any run of characters, '?' one character.
bool MatchesPattern(const char *pattern, const char *end, const char *name)
{
    if (pattern == end)
        return *name == '\0';
    if (*pattern == '*')
        return MatchesPattern(pattern + 1, end, name) || (*name != '\0' && MatchesPattern(pattern, end, name + 1));
    if (*name == '\0')
        return false;
    return (*pattern == '?' || *pattern == *name) && MatchesPattern(pattern + 1, end, name + 1);
}

// Patterns separated by ':'.
bool MatchesAny(const std::string &patterns, const std::string &name)
{
    size_t start = 0;
    for (;;) {
        size_t colon = patterns.find(':', start);
        size_t stop = colon == std::string::npos ? patterns.size() : colon;
        if (MatchesPattern(patterns.c_str() + start, patterns.c_str() + stop, name.c_str()))
            return true;
        if (colon == std::string::npos)
            return false;
        start = colon + 1;
    }
}

// A --gtest_filter: "POSITIVE-NEGATIVE", either part patterns; an empty
// positive part is "*".
bool MatchesFilter(const std::string &filter, const std::string &name)
{
    size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    if (!MatchesAny(positive, name))
        return false;
    return dash == std::string::npos || !MatchesAny(filter.substr(dash + 1), name);
}

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing (ctest's discovery of the programs run one test a process)
    // sees every test of the filter, whatever the environment says.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Child processes a test starts of its own program (with a filter of
    // their own) do not see it.
    const char *set = getenv("VITRELLE_GTEST_FILTER");
    const std::string narrowing = set ? set : "";
    SetEnvironmentVariableW(L"VITRELLE_GTEST_FILTER", NULL);
    const bool narrowed = !narrowing.empty();
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string chosen;
    int count = 0;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); i++) {
        const testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); j++) {
            const testing::TestInfo &test = *suite.GetTestInfo(j);
            const std::string name = std::string(test.test_suite_name()) + "." + test.name();
            if (!MatchesFilter(filter, name) || (narrowed && !MatchesFilter(narrowing, name)))
                continue;
            chosen += (count++ ? ":" : "") + name;
        }
    }
    if (count == 0 && narrowed) {
        printf("[  SKIPPED ] no test of --gtest_filter=%s matches VITRELLE_GTEST_FILTER=%s\n", filter.c_str(),
               narrowing.c_str());
        return kNoTestSelected;
    }
    if (count == 0) {
        printf("[  FAILED  ] no test of this program matches --gtest_filter=%s\n", filter.c_str());
        return 1;
    }
    if (narrowed)
        GTEST_FLAG_SET(filter, chosen);
    return RUN_ALL_TESTS();
}
