/*
 * Tests the GUID natives, which print, parse, invalidate and generate GUIDs, and the node helper
 * natives, which mark, clear, query and search bits in an int32 and look up enumerator names and
 * indices in a UEnum, with or without one.
 */
#include "ScriptLibraries/DeroreGuidLibrary.h"
#include "ScriptLibraries/DeroreNodeHelperLibrary.h"

#include "EngineObjectSystemForTests.h"
#include "Registrations/EngineEnums.h"
#include "UObject/Enum.h"

#include <gtest/gtest.h>

using GuidLib = UDeroreGuidLibrary;
using NodeLib = UDeroreNodeHelperLibrary;

TEST(GuidNatives, PrintAndParseByLength) {
    const FGuid Guid(1, 2, 3, 4);
    // The default string is 32 hex digits: each of the four parts as 8 digits.
    EXPECT_EQ(GuidLib::Conv_GuidToString(Guid), FString(u"00000001000000020000000300000004"));
    FGuid Parsed;
    bool bSuccess = false;
    // Both the braces form and the parentheses form parse back to the same GUID.
    GuidLib::Parse_StringToGuid(Guid.ToString(EGuidFormats::DigitsWithHyphensInBraces), Parsed, bSuccess);
    EXPECT_TRUE(bSuccess);
    EXPECT_TRUE(GuidLib::EqualEqual_GuidGuid(Parsed, Guid));
    GuidLib::Parse_StringToGuid(Guid.ToString(EGuidFormats::DigitsWithHyphensInParentheses), Parsed, bSuccess);
    EXPECT_TRUE(bSuccess);
    GuidLib::Parse_StringToGuid(FString(u"0000000100000002000000030000000400000"), Parsed, bSuccess);  // 37 characters
    EXPECT_FALSE(bSuccess);
    GuidLib::Invalidate_Guid(Parsed);
    EXPECT_FALSE(GuidLib::IsValid_Guid(Parsed));
    EXPECT_TRUE(GuidLib::IsValid_Guid(GuidLib::NewGuid()));
}

TEST(BitFieldNatives, MarkingQueriesAndSearches) {
    int32 Data = 0;
    // Bit 31 is the sign bit. Indices 32 and -1 are outside the int32, so those calls change
    // nothing and only bit 31 stays set.
    NodeLib::MarkBit(Data, 31);
    EXPECT_TRUE(NodeLib::BitIsMarked(Data, 31));
    NodeLib::MarkBit(Data, 32);
    NodeLib::MarkBit(Data, -1);
    EXPECT_EQ(uint32(Data), 0x80000000u);
    NodeLib::ClearBit(Data, 31);
    EXPECT_EQ(Data, 0);
    // Index 40 is outside the 32 bits, so it reads as unmarked even though every bit of -1 is set.
    EXPECT_FALSE(NodeLib::BitIsMarked(-1, 40));
    EXPECT_FALSE(NodeLib::HasMarkedBit(-1, 32));
    // With 0b0111, the three low bits are all set, but bit 3 is clear, so counting 4 bits finds an
    // unmarked one.
    EXPECT_FALSE(NodeLib::HasUnmarkedBit(0b0111, 3));
    EXPECT_TRUE(NodeLib::HasUnmarkedBit(0b0111, 4));

    // The search starts at the start index within the given bit count. From 1 in 0b1011 it finds
    // bit 2. A start index equal to the count, such as 3 of 3, gives -1.
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0b1011, 1, 4), 2);
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0b1111, 0, 4), -1);
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0b0111, 3, 3), -1);
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0b0011, 3, 4), 3);
    // Bit 3 is set, so the search wraps to bits 0 and 1, which are both set, and then finds bit 2.
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0b1011, 3, 4), 2);  // wraps around
    EXPECT_EQ(NodeLib::GetFirstUnmarkedBit(0, 0, 32), -1);
    EXPECT_EQ(NodeLib::GetRandomUnmarkedBit(0b0101, 1, 4), 1);
    // In 0b1101 only bit 1 is clear within 4 bits, so every random draw must return 1. Fifty draws
    // make a wrong pick show up.
    for (int32 Draw = 0; Draw < 50; ++Draw) EXPECT_EQ(NodeLib::GetUnmarkedBit(0b1101, -1, 4, true), 1);
}

TEST(BitFieldNatives, EnumeratorNamesAndValidIndices) {
    StartObjectSystemForEngineTests();
    UEnum* Easing = FindEngineEnum(u"EEasingFunc");
    ASSERT_NE(Easing, nullptr);
    // The name includes the enum's prefix. An index past the end, or a null enum, gives NAME_None.
    EXPECT_EQ(NodeLib::GetEnumeratorName(Easing, 0), FName(u"EEasingFunc::Linear"));
    EXPECT_EQ(NodeLib::GetEnumeratorName(Easing, 200), NAME_None);
    EXPECT_EQ(NodeLib::GetEnumeratorName(nullptr, 0), NAME_None);
    // GetValidIndex clamps 200 to the last name index. A null enum gives 0.
    EXPECT_EQ(NodeLib::GetValidIndex(Easing, 200), uint8(Easing->NumNames() - 1));
    EXPECT_EQ(NodeLib::GetValidIndex(nullptr, 3), 0);
    EXPECT_EQ(NodeLib::GetEnumeratorUserFriendlyName(nullptr, 0), FString());
}
