/*
 * Checks the string library's conversions, slicing, searching, replacing and splitting. The focus
 * is on edge inputs: out-of-range positions and counts, empty needles and delimiters, case modes,
 * and failed splits that must leave their outputs alone. The two constants stand for the case-mode
 * argument that several natives take.
 */
#include "ScriptLibraries/DeroreStringLibrary.h"

#include <gtest/gtest.h>

using StringLib = UDeroreStringLibrary;

namespace {
// Passed as the search-case argument; 0 keeps case sensitivity and 1 ignores case, as the
// uppercase wildcard match below shows.
constexpr uint8 StringLibCaseSensitive = 0;
constexpr uint8 StringLibIgnoreCase = 1;
} // namespace

TEST(StringLibrary, ValueTextsAndBuilders) {
    // Floats always print at least one decimal, and values too small to show, as well as negative
    // zero, print as 0.0.
    EXPECT_EQ(StringLib::Conv_FloatToString(3.0f), FString(u"3.0"));
    EXPECT_EQ(StringLib::Conv_FloatToString(0.1f), FString(u"0.1"));
    EXPECT_EQ(StringLib::Conv_FloatToString(1e-7f), FString(u"0.0"));
    EXPECT_EQ(StringLib::Conv_FloatToString(-0.0f), FString(u"0.0"));
    EXPECT_EQ(StringLib::BuildString_Float(u"x=", u"", 2.5f, u"!"), FString(u"x=2.5!"));
    // Vectors print each component with three decimals.
    EXPECT_EQ(StringLib::Conv_VectorToString(FVector(1, 2, 3)), FString(u"X=1.000 Y=2.000 Z=3.000"));
    EXPECT_EQ(StringLib::Conv_ObjectToString(nullptr), FString(u"None"));
    // Parsing skips leading spaces, takes a sign and stops at the first non-digit; input with no
    // digits gives 0, and the float parser also reads an exponent.
    EXPECT_EQ(StringLib::Conv_StringToInt(u"  -42abc"), -42);
    EXPECT_EQ(StringLib::Conv_StringToInt(u"abc"), 0);
    EXPECT_EQ(StringLib::Conv_StringToFloat(u" 2.5e1x"), 25.0f);
}

TEST(StringLibrary, SlicingClampsAndMidWrapsUnsigned) {
    // Negative or too-large counts clamp instead of failing, giving empty or whole strings.
    EXPECT_TRUE(StringLib::Left(u"abc", -1).IsEmpty());
    EXPECT_EQ(StringLib::Left(u"abc", 5), FString(u"abc"));
    EXPECT_EQ(StringLib::RightChop(u"abc", 1), FString(u"bc"));
    EXPECT_TRUE(StringLib::LeftChop(u"abc", 5).IsEmpty());
    EXPECT_EQ(StringLib::Mid(u"abcdef", 2, 3), FString(u"cde"));
    // A negative start gives an empty result, and a count past the end stops at the end.
    EXPECT_TRUE(StringLib::Mid(u"abcdef", -1, 3).IsEmpty());
    EXPECT_EQ(StringLib::Mid(u"abcdef", 4, 100), FString(u"ef"));
    EXPECT_TRUE(StringLib::Mid(u"abcdef", 2, -1).IsEmpty());
    EXPECT_EQ(StringLib::Mid(u"abcdef", 2, -3), FString(u"cdef"));
    EXPECT_EQ(StringLib::GetCharacterAsNumber(u"A", 0), 65);
    // Reading past the end gives 0.
    EXPECT_EQ(StringLib::GetCharacterAsNumber(u"A", 1), 0);
    // Trim removes only leading spaces and TrimTrailing only trailing ones; LeftPad pads on the
    // left to the given width.
    EXPECT_EQ(StringLib::Trim(u"  a  "), FString(u"a  "));
    EXPECT_EQ(StringLib::TrimTrailing(u"  a  "), FString(u"  a"));
    EXPECT_EQ(StringLib::LeftPad(u"ab", 4), FString(u"  ab"));
    EXPECT_EQ(StringLib::Reverse(u"abc"), FString(u"cba"));
}

TEST(StringLibrary, SearchingAndWildcards) {
    EXPECT_FALSE(StringLib::EqualEqual_StrStr(u"Abc", u"abc"));
    EXPECT_TRUE(StringLib::EqualEqual_StriStri(u"Abc", u"abc"));
    // With the fourth argument true the search runs backward: from the end it finds 4, and
    // starting from 3 it finds 1. Ignoring case and starting at 2, BC is found at 4.
    EXPECT_EQ(StringLib::FindSubstring(u"abcabc", u"bc", true, false, -1), 1);
    EXPECT_EQ(StringLib::FindSubstring(u"abcabc", u"bc", true, true, -1), 4);
    EXPECT_EQ(StringLib::FindSubstring(u"abcabc", u"bc", true, true, 3), 1);
    EXPECT_EQ(StringLib::FindSubstring(u"aBcabc", u"BC", false, false, 2), 4);
    // An empty needle is found at 0 when case is used, and not found when case is ignored.
    EXPECT_EQ(StringLib::FindSubstring(u"abc", u"", true, false, -1), 0);
    EXPECT_EQ(StringLib::FindSubstring(u"abc", u"", false, false, -1), -1);
    EXPECT_TRUE(StringLib::MatchesWildcard(u"mango", u"m*o", StringLibCaseSensitive));
    // ? matches exactly one character, except that a trailing ? may also match nothing, as ab
    // against ab? shows.
    EXPECT_TRUE(StringLib::MatchesWildcard(u"mango", u"m?ngo", StringLibCaseSensitive));
    EXPECT_FALSE(StringLib::MatchesWildcard(u"mango", u"m?go", StringLibCaseSensitive));
    EXPECT_TRUE(StringLib::MatchesWildcard(u"ab", u"ab?", StringLibCaseSensitive));
    EXPECT_TRUE(StringLib::MatchesWildcard(u"MANGO", u"m*o", StringLibIgnoreCase));
    // An empty prefix does not count as a start.
    EXPECT_FALSE(StringLib::StartsWith(u"abc", u"", StringLibCaseSensitive));
    EXPECT_TRUE(StringLib::EndsWith(u"abC", u"bc", StringLibIgnoreCase));
    EXPECT_FALSE(StringLib::EndsWith(u"c", u"bc", StringLibIgnoreCase));
    EXPECT_FALSE(StringLib::IsNumeric(u"1.2.3"));
    EXPECT_TRUE(StringLib::IsNumeric(u"-12.5"));
    // A lone minus sign is accepted as numeric, but the empty string and a second decimal point
    // are not.
    EXPECT_TRUE(StringLib::IsNumeric(u"-"));
    EXPECT_FALSE(StringLib::IsNumeric(u""));
}

TEST(StringLibrary, ReplacingSplittingAndJoining) {
    FString Text(u"aaa");
    EXPECT_EQ(StringLib::ReplaceInline(Text, u"a", u"a", StringLibCaseSensitive), 0);
    EXPECT_EQ(StringLib::ReplaceInline(Text, u"a", u"a", StringLibIgnoreCase), 3);
    FString Door(u"Door door DOOR");
    // All three spellings are replaced when case is ignored; inserted text is not searched again,
    // which is also why X to XX stops after the two originals.
    EXPECT_EQ(StringLib::ReplaceInline(Door, u"door", u"gate!", StringLibIgnoreCase), 3);
    EXPECT_EQ(Door, FString(u"gate! gate! gate!"));
    EXPECT_EQ(StringLib::Replace(u"aXbXc", u"X", u"XX", StringLibCaseSensitive), FString(u"aXXbXXc"));

    // Without culling, empty pieces are kept, including the one after a trailing delimiter; with
    // culling they are dropped.
    EXPECT_EQ(StringLib::ParseIntoArray(u"a,,b", u",", false), (TArray<FString>{u"a", u"", u"b"}));
    EXPECT_EQ(StringLib::ParseIntoArray(u"a,,b", u",", true), (TArray<FString>{u"a", u"b"}));
    EXPECT_EQ(StringLib::ParseIntoArray(u"a,b,", u",", false), (TArray<FString>{u"a", u"b", u""}));
    // Empty elements still get their separators.
    EXPECT_EQ(StringLib::JoinStringArray({u"a", u"", u"b"}, u"-"), FString(u"a--b"));

    FString Left(u"kept"), Right(u"kept");
    // A failed split returns false and leaves both outputs untouched.
    EXPECT_FALSE(StringLib::Split(u"a=b=c", u":", Left, Right, StringLibCaseSensitive, 0));
    EXPECT_EQ(Left, FString(u"kept"));
    // With the last argument 1 the split uses the final =, giving a=b and c.
    EXPECT_TRUE(StringLib::Split(u"a=b=c", u"=", Left, Right, StringLibCaseSensitive, 1));
    EXPECT_EQ(Left, FString(u"a=b"));
    EXPECT_EQ(Right, FString(u"c"));
    TArray<FString> Words = {u"", u"x", u""};
    // Culling removes the empty strings and returns how many remain.
    EXPECT_EQ(StringLib::CullArray(u"", Words), 1);
}
