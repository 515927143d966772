// Key names: the printable characters' map and the virtual-key map of this platform.
#include "Containers/String.h"
#include "Windows/WindowsPlatformInput.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Output of one call: the code and name arrays it filled and the entry count it reported.
struct FMap {
    std::vector<uint16> Codes;
    std::vector<FString> Names;
    uint32 Count = 0;
};

// Sizes both arrays to Max + 1, so the call can write up to Max entries with a slot to spare. It
// keeps the count the call returns; entries past Count stay value-initialised.
FMap Printable(uint32 Max, bool bUpper, bool bLower) {
    FMap Map;
    Map.Codes.resize(Max + 1);
    Map.Names.resize(Max + 1);
    Map.Count = FGenericPlatformInput::GetPrintableKeyMap(Map.Codes.data(), Map.Names.data(), Max, bUpper, bLower);
    return Map;
}
} // namespace

// With Max 12 the map stops after twelve entries. Digits sit at 0 to 9, then 'A' and 'B' when
// capitals are on. With letters off, the same slots hold ';' and the key named Equals. Max 0 and
// null arrays both yield 0.
TEST(PrintableKeyMapTest, StopsAtTheMaximumInItsOrder) {
    const FMap Upper = Printable(12, true, false);
    ASSERT_EQ(Upper.Count, 12u);
    EXPECT_EQ(Upper.Codes[0], '0');
    EXPECT_EQ(Upper.Names[0], FString(TEXT("Zero")));
    EXPECT_EQ(Upper.Codes[10], 'A');
    EXPECT_EQ(Upper.Codes[11], 'B');
    const FMap NoLetters = Printable(12, false, false);
    EXPECT_EQ(NoLetters.Codes[10], ';');
    EXPECT_EQ(NoLetters.Names[11], FString(TEXT("Equals")));
    EXPECT_EQ(Printable(0, true, true).Count, 0u);
    EXPECT_EQ(FGenericPlatformInput::GetPrintableKeyMap(nullptr, nullptr, 10, true, true), 0u);
}

TEST(PrintableKeyMapTest, LetterCasesAddTwentySixEach) {
    // Without letters there are 36 entries, and each letter case adds 26, giving 62 and then 88.
    // Lower-case 'a' lands at 36, right after the capitals, and code 232 is the last entry at 87.
    EXPECT_EQ(Printable(256, false, false).Count, 36u);
    EXPECT_EQ(Printable(256, true, false).Count, 62u);
    const FMap Both = Printable(256, true, true);
    ASSERT_EQ(Both.Count, 88u);
    // Lower-case letters are named by their capital.
    EXPECT_EQ(Both.Codes[36], 'a');
    EXPECT_EQ(Both.Names[36], FString(TEXT("A")));
    EXPECT_EQ(Both.Codes[87], 232);
    EXPECT_EQ(Both.Names[87], FString(TEXT("E_AccentGrave")));
}

TEST(KeyMapTest, FixedKeysFirstThenNothingThePrintableMapNames) {
    uint16 Codes[256];
    FString Names[256];
    // A maximum of 3 stops after the three mouse buttons, which are the first fixed entries.
    ASSERT_EQ(FWindowsPlatformInput::GetKeyMap(Codes, Names, 3), 3u);
    EXPECT_EQ(Names[0], FString(TEXT("LeftMouseButton")));
    EXPECT_EQ(Names[1], FString(TEXT("RightMouseButton")));
    EXPECT_EQ(Names[2], FString(TEXT("MiddleMouseButton")));
    EXPECT_EQ(Codes[2], 4);

    const uint32 Count = FWindowsPlatformInput::GetKeyMap(Codes, Names, 256);
    // The fixed part runs to index 58, RightCommand, so a full map has at least 59 entries.
    ASSERT_GE(Count, 59u);
    EXPECT_EQ(Names[58], FString(TEXT("RightCommand")));
    EXPECT_EQ(Codes[58], 92);
    EXPECT_EQ(Names[41], FString(TEXT("F5")));
    EXPECT_EQ(Codes[41], 116);
    // On a layout whose punctuation keys all type characters the printable map names (the
    // default layout here), no character entries follow; any that do are one character long.
    for (uint32 Index = 59; Index < Count; ++Index) EXPECT_EQ(Names[Index].Len(), 1);
    // A null code array, or Max 0, yields no entries.
    EXPECT_EQ(FWindowsPlatformInput::GetKeyMap(nullptr, Names, 10), 0u);
    EXPECT_EQ(FWindowsPlatformInput::GetKeyMap(Codes, Names, 0), 0u);

    uint16 CharCodes[256];
    FString CharNames[256];
    // The character-key map reports 62 entries, the same count as the printable map with capitals
    // only.
    EXPECT_EQ(FWindowsPlatformInput::GetCharKeyMap(CharCodes, CharNames, 256), 62u);
}
