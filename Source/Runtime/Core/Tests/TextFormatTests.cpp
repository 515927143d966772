#include "Internationalization/Text.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

FText Plain(const TCHAR* String) { return FText::FromString(FString(String)); }

TEST(TextFormatTest, OrderedPatterns) {
    struct FCase {
        const TCHAR* Pattern;
        const TCHAR* Expected;
    };
    // Arguments: {0} = "A", {1} = "B".
    const FCase Cases[] = {
        {u"{0} {1}", u"A B"},
        {u"{1}{0}{1}", u"BAB"},
        {u"`{0`} x", u"{0} x"},        // escaped run: braces literal, the closing backtick dropped
        {u"{5}", u"{5}"},              // out of range: stays as written
        {u"{-2}", u"{-2}"},            // negative: finds nothing
        {u"{}", u"A"},                 // empty name is numeric 0
        {u"{+1}", u"B"},
        {u"{1.9}", u"B"},              // integer part before the point
        {u"{A}{B}{C}", u"AB{C}"},      // non-numeric names take the argument at their position
        {u"{x}{1}{y}", u"AB{y}"},      // positions count every closed placeholder
        {u"x {0", u"x "},              // unterminated: dropped with its name
        {u"``", u"`"},
        {u"`x", u"`x"},
        {u"x`", u"x"},                 // a trailing backtick disappears
        {u"`{a``b`}", u"{a`b}"},       // two backticks inside a run give one
        {u"{0{1}", u"A"},              // "{" inside a block is part of the name
        {u"}", u"}"},
        {u"", u""},
    };
    const FText Arg0 = Plain(u"A");
    const FText Arg1 = Plain(u"B");
    for (const FCase& Case : Cases) {
        const FText Result = FText::Format(Plain(Case.Pattern), Arg0, Arg1);
        EXPECT_EQ(TextU16(Result), Case.Expected) << ToUtf8ForTest(Case.Pattern);
        EXPECT_TRUE(Result.IsTransient());
    }
}

TEST(TextFormatTest, EscapedRunReachesTheEndOfThePattern) {
    // "`}" opens an escaped run; without a later single backtick the rest is literal.
    EXPECT_EQ(TextU16(FText::Format(Plain(u"`}{0}"), Plain(u"A"))), u"}{0}");
}

TEST(TextFormatTest, ArgumentTextsAreNotScannedAgain) {
    const FText Result = FText::Format(Plain(u"<{0}>"), Plain(u"{0} `{ {1}"));
    EXPECT_EQ(TextU16(Result), u"<{0} `{ {1}>");
}

TEST(TextFormatTest, OneToFourOrderedTexts) {
    const FText P = Plain(u"{0}{1}{2}{3}");
    EXPECT_EQ(TextU16(FText::Format(P, Plain(u"a"))), u"a{1}{2}{3}");
    EXPECT_EQ(TextU16(FText::Format(P, Plain(u"a"), Plain(u"b"))), u"ab{2}{3}");
    EXPECT_EQ(TextU16(FText::Format(P, Plain(u"a"), Plain(u"b"), Plain(u"c"))), u"abc{3}");
    EXPECT_EQ(TextU16(FText::Format(P, Plain(u"a"), Plain(u"b"), Plain(u"c"), Plain(u"d"))), u"abcd");
}

TEST(TextFormatTest, NamedArgumentsIgnoreCase) {
    FTextNamedArgs Args;
    Args.Add(FString(u"Name"), FTextArgValue(Plain(u"Warden")));
    Args.Add(FString(u"count"), FTextArgValue(int32(-3)));
    Args.Add(FString(u"COUNT"), FTextArgValue(int32(3))); // replaces "count", name and value
    EXPECT_EQ(Args.Num(), 2);
    const FText Result = FText::Format(Plain(u"{name} has {Count} keys, {Missing} {0}"), Args);
    EXPECT_EQ(TextU16(Result), u"Warden has 3 keys, {Missing} {0}");
    EXPECT_TRUE(Result.IsTransient());
}

TEST(TextFormatTest, NumberArguments) {
    const FScopedTestCulture Culture(u"en");
    struct FCase {
        FTextArgValue Value;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {FTextArgValue(int32(0)), u"0"},
        {FTextArgValue(int64(-9223372036854775807LL - 1)), u"-9,223,372,036,854,775,808"},
        // Handed to the formatter with the same bits as an int64.
        {FTextArgValue(uint64(18446744073709551615ULL)), u"-1"},
        {FTextArgValue(2.5f), u"2.5"},
        {FTextArgValue(1234567.8916), u"1,234,567.892"},
        {FTextArgValue(-0.0001), u"-0"},
        {FTextArgValue(0.0625), u"0.062"}, // half to even at the third digit
    };
    for (const FCase& Case : Cases) {
        FTextOrderedArgs Args;
        Args.Add(Case.Value);
        EXPECT_EQ(TextU16(FText::FormatOrdered(Plain(u"{0}"), Args, false, false)), Case.Expected);
    }
}

TEST(TextFormatTest, PairedFormatLaterPairWins) {
    TArray<FFormatTextArgument> Pairs;
    Pairs.Add(FFormatTextArgument{Plain(u"Item"), Plain(u"first")});
    Pairs.Add(FFormatTextArgument{Plain(u"ITEM"), Plain(u"second")});
    const FText Result = FText::Format(Plain(u"{item} {Item} {other}"), Pairs);
    EXPECT_EQ(TextU16(Result), u"second second {other}");
    EXPECT_TRUE(Result.IsTransient());
}

TEST(TextFormatTest, ArgumentValuesOwnTheirTexts) {
    FTextArgValue Value(Plain(u"owned"));
    FTextArgValue Copy = Value;
    ASSERT_NE(Copy.GetTextValue(), nullptr);
    EXPECT_NE(Copy.GetTextValue(), Value.GetTextValue());
    EXPECT_EQ(&Copy.GetTextValue()->ToString(), &Value.GetTextValue()->ToString()); // texts share strings
    Copy = FTextArgValue(2.0);
    EXPECT_EQ(Copy.GetType(), ETextArgType::Double);
    EXPECT_EQ(Copy.GetTextValue(), nullptr);
    FTextArgValue Moved = std::move(Value);
    EXPECT_EQ(TextU16(*Moved.GetTextValue()), u"owned");
    EXPECT_EQ(Value.GetType(), ETextArgType::Int);
    EXPECT_EQ(FTextArgValue().GetIntValue(), 0);
}

} // namespace
