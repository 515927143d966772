/*
 * Checks FValueText's text helpers on character ranges given as a start and an end pointer. One
 * test sorts sample strings into those IsValidFloat accepts and those it refuses. Another shows
 * that SkipWhitespace never reads past the end. A third shows that RemoveWhitespace drops every
 * whitespace character, including Unicode line separators, and keeps the rest in order.
 */
#include "Misc/ValueText.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <string>

namespace ValueTextTests {
// Passes the string's start and its end pointer, so the check is bounded by size() and not by a
// terminating zero.
bool IsValidFloat(const std::u16string& Text) {
    return FValueText::IsValidFloat(Text.c_str(), Text.c_str() + Text.size());
}
} // namespace ValueTextTests

TEST(ValueTextTest, IsValidFloatAcceptsTheFloatShapeOnly) {
    for (const char16_t* Text : {u"1.5", u" \t-2e+10f \r\n", u"- 3", u".", u"e5", u"f", u"0", u"+7", u"1.", u"1E-3F",
                                 u"\u2028 42 \u0085"}) {
        EXPECT_TRUE(ValueTextTests::IsValidFloat(Text)) << std::string(Text, Text + std::char_traits<char16_t>::length(Text));
    }
    for (const char16_t* Text : {u"+", u"", u"   ", u"- ", u"1.2.3", u"0x10", u"1e5e", u"1f5", u"abc", u"1 2", u"--1",
                                 u"1ff"}) {
        EXPECT_FALSE(ValueTextTests::IsValidFloat(Text)) << std::string(Text, Text + std::char_traits<char16_t>::length(Text));
    }
}

// With the full range it returns true and leaves Pos on the 'x'. With the range ending at the
// fourth character it finds only whitespace, returns false and leaves Pos at the end of the range.
TEST(ValueTextTest, SkipWhitespaceStopsAtTheEndOfTheRange) {
    const std::u16string Text = u"  \n x";
    const TCHAR* Pos = Text.c_str();
    EXPECT_TRUE(FValueText::SkipWhitespace(Pos, Text.c_str() + Text.size()));
    EXPECT_EQ(*Pos, u'x');
    Pos = Text.c_str();
    // The range ends before the 'x'.
    EXPECT_FALSE(FValueText::SkipWhitespace(Pos, Text.c_str() + 4));
    EXPECT_EQ(Pos, Text.c_str() + 4);
}

TEST(ValueTextTest, RemoveWhitespaceKeepsEverythingElseInOrder) {
    EXPECT_EQ(std::u16string(*FValueText::RemoveWhitespace(FString(u" stat \t unit\r\n\u2028x\u0085 "))), u"statunitx");
    EXPECT_TRUE(FValueText::RemoveWhitespace(FString(u" \t ")).IsEmpty());
    EXPECT_TRUE(FValueText::RemoveWhitespace(FString()).IsEmpty());
    EXPECT_EQ(std::u16string(*FValueText::RemoveWhitespace(FString(u"a"))), u"a");
}
