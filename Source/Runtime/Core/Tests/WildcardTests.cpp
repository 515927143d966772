/*
 * Checks FString::MatchesWildcard against a table of target and pattern pairs, running each pair
 * once case-sensitively and once ignoring case. Each FWildcardCase row carries both expected
 * answers. The parameterised fixture WildcardMatch receives one row per instantiation, and the
 * stream operator names the row in failure output. The rows cover '*' as any run of characters,
 * '?' as one or no character, empty targets and patterns, and patterns with several stars that
 * need backtracking.
 */
#include "Containers/String.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace WildcardTests {

// One table row: the string tested, the pattern, and the expected result under each case rule. The
// two flags differ only when the target and pattern differ in letter case alone.
struct FWildcardCase {
    const TCHAR* Target;
    const TCHAR* Pattern;
    bool bCaseSensitiveMatch;
    bool bIgnoreCaseMatch;
};

// Lets gtest print a failing row as "Target ~ Pattern" in UTF-8 rather than as pointer values.
std::ostream& operator<<(std::ostream& Out, const FWildcardCase& Case) {
    return Out << ToUtf8ForTest(Case.Target) << " ~ " << ToUtf8ForTest(Case.Pattern);
}

class WildcardMatch : public testing::TestWithParam<FWildcardCase> {};

TEST_P(WildcardMatch, MatchesUnderBothCaseRules) {
    const FWildcardCase& Case = GetParam();
    EXPECT_EQ(FString(Case.Target).MatchesWildcard(Case.Pattern, ESearchCase::CaseSensitive), Case.bCaseSensitiveMatch);
    EXPECT_EQ(FString(Case.Target).MatchesWildcard(Case.Pattern, ESearchCase::IgnoreCase), Case.bIgnoreCaseMatch);
}

// Traced from the rows: "a?" matches "a" and "ab" but not "abc", so '?' consumes at most one
// character. "ab*b" fails on "ab" because the last 'b' cannot reuse the one the prefix matched.
INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardMatch,
    testing::Values(
        // Case only matters where the pattern has letters.
        FWildcardCase{u"ReadMe.TXT", u"*.txt", false, true}, FWildcardCase{u"ReadMe.TXT", u"readme.*", false, true},
        FWildcardCase{u"ReadMe.TXT", u"readme.txt", false, true}, FWildcardCase{u"ReadMe.TXT", u"ReadMe.TXT", true, true},
        FWildcardCase{u"abc", u"a*c", true, true}, FWildcardCase{u"abc", u"a?c", true, true},
        FWildcardCase{u"abc", u"*", true, true}, FWildcardCase{u"abc", u"???", true, true},
        FWildcardCase{u"abc", u"a*", true, true}, FWildcardCase{u"abc", u"*c", true, true},
        FWildcardCase{u"abc", u"a?", false, false}, FWildcardCase{u"abc", u"b*", false, false},
        // '?' also stands for an empty position.
        FWildcardCase{u"a", u"a?", true, true}, FWildcardCase{u"ab", u"a?", true, true},
        FWildcardCase{u"ac", u"a?c", true, true}, FWildcardCase{u"abbc", u"a?c", false, false},
        FWildcardCase{u"", u"*", true, true}, FWildcardCase{u"", u"?", true, true}, FWildcardCase{u"", u"", true, true},
        FWildcardCase{u"a", u"", false, false},
        // Several wildcards: the middle part must be found by backtracking.
        FWildcardCase{u"Engine/Content/Maps/House.umap", u"*/Maps/*.umap", true, true},
        FWildcardCase{u"Engine/Content/Maps/House.umap", u"*/maps/*.UMAP", false, true},
        FWildcardCase{u"abcabd", u"*ab?", true, true}, FWildcardCase{u"aXbYc", u"a*b*c", true, true},
        FWildcardCase{u"aXbY", u"a*b*c", false, false}, FWildcardCase{u"log_2015_x.txt", u"log_*_?.txt", true, true},
        // A suffix may not overlap the prefix.
        FWildcardCase{u"ab", u"ab*b", false, false}));

} // namespace WildcardTests
