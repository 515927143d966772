/*
 * Checks GetPrintableKeyMap, which fills parallel arrays of key codes and names up to a limit and
 * returns how many it wrote. The letter-case switches decide whether capitals and small letters
 * are included. FKeyMap calls it once at construction into 128-entry arrays, which are large
 * enough for the biggest limit used.
 */
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformInput.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace {

struct FKeyMap {
    uint16 Codes[128] = {};
    FString Names[128];
    uint32 Num = 0;

    FKeyMap(uint32 Max, bool bUpper, bool bLower) {
        Num = FGenericPlatformInput::GetPrintableKeyMap(Codes, Names, Max, bUpper, bLower);
    }
};

} // namespace

TEST(PrintableKeyMap, CountsFollowTheLetterCasesAndTheLimit) {
    struct FCase {
        uint32 Max;
        bool bUpper;
        bool bLower;
        uint32 Expected;
    };
    // Without letters there are 36 keys, each letter case adds 26, and both cases give 88. A
    // smaller Max cuts the list, so 12 gives 12 and 0 gives 0.
    const FCase Cases[] = {
        {128, false, false, 36}, {128, true, false, 62}, {128, false, true, 62}, {128, true, true, 88},
        {12, true, false, 12},   {12, false, false, 12}, {0, true, true, 0},     {88, true, true, 88},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FKeyMap(Case.Max, Case.bUpper, Case.bLower).Num, Case.Expected)
            << Case.Max << " " << Case.bUpper << " " << Case.bLower;
    }
}

TEST(PrintableKeyMap, DigitsComeFirstThenLettersThenPunctuation) {
    const FKeyMap Upper(12, true, false);
    EXPECT_EQ(Upper.Codes[0], u'0');
    EXPECT_EQ(Upper.Names[0], FString(u"Zero"));
    EXPECT_EQ(Upper.Names[9], FString(u"Nine"));
    EXPECT_EQ(Upper.Codes[10], u'A');
    EXPECT_EQ(Upper.Codes[11], u'B');
    EXPECT_EQ(Upper.Names[11], FString(u"B"));

    // With letters left out, punctuation follows the ten digits directly, so index 10 is ';'.
    const FKeyMap NoLetters(12, false, false);
    EXPECT_EQ(NoLetters.Codes[10], u';');
    EXPECT_EQ(NoLetters.Names[10], FString(u"Semicolon"));
    EXPECT_EQ(NoLetters.Codes[11], u'=');
    EXPECT_EQ(NoLetters.Names[11], FString(u"Equals"));

    // Lower-case letters are named by their capital; the accented letters close the map.
    const FKeyMap Both(128, true, true);
    EXPECT_EQ(Both.Codes[36], u'a');
    EXPECT_EQ(Both.Names[36], FString(u"A"));
    EXPECT_EQ(Both.Codes[61], u'z');
    EXPECT_EQ(Both.Names[61], FString(u"Z"));
    // With both cases, punctuation starts at 62 (10 digits, 26 capitals, 26 small letters), and
    // backslash is its ninth entry.
    EXPECT_EQ(Both.Codes[62 + 8], u'\\');
    EXPECT_EQ(Both.Names[62 + 8], FString(u"Backslash"));
    EXPECT_EQ(Both.Codes[62 + 10], u'\'');
    EXPECT_EQ(Both.Codes[62 + 20], u'"');
    EXPECT_EQ(Both.Codes[87], 232);
    EXPECT_EQ(Both.Names[87], FString(u"E_AccentGrave"));
}
