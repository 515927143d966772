/*
 * Pins down the behaviour of FString: storage of empty strings, appending, case rules in comparing
 * and searching, splitting and parsing, replacing, formatting, trimming, substrings, path joining,
 * hashing and fatal indexing. Each test builds small literal strings and compares them with exact
 * expected text through ExpectSameText. That helper compares case-sensitively with
 * FCString::Strcmp, because FString's own == ignores case. Table-driven tests loop over case
 * structs and print their inputs on failure through ToUtf8ForTest.
 */
#include "Containers/String.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>


namespace {
TArray<FString> Pieces(std::initializer_list<const TCHAR*> Texts) {
    TArray<FString> Result;
    for (const TCHAR* Text : Texts) Result.Add(FString(Text));
    return Result;
}

void ExpectSameText(const FString& Actual, const TCHAR* Expected) {
    EXPECT_EQ(FCString::Strcmp(*Actual, Expected), 0) << ToUtf8ForTest(*Actual) << " vs " << ToUtf8ForTest(Expected);
}
} // namespace

TEST(String, EmptyStringOwnsNoStorageAndReadsAsEmptyText) {
    const FString Empty;
    EXPECT_EQ(Empty.GetCharArray().Num(), 0);
    EXPECT_EQ(Empty.GetAllocatedSize(), 0u);
    EXPECT_EQ(Empty.Len(), 0);
    // Even with no storage, dereferencing gives a pointer to a zero character.
    EXPECT_EQ((*Empty)[0], 0);
    EXPECT_EQ(FString(u"").GetCharArray().Num(), 0);
    EXPECT_EQ(FString(static_cast<const TCHAR*>(nullptr)).GetCharArray().Num(), 0);

    FString Text(u"abc");
    EXPECT_EQ(Text.GetCharArray().Num(), 4) << "Num counts the terminator";
    EXPECT_EQ(Text.Len(), 3);
    EXPECT_EQ(Text.GetCharArray()[3], 0);
    Text = u"";
    // Assigning empty text releases the buffer, so Max, the capacity, drops to 0.
    EXPECT_EQ(Text.GetCharArray().Max(), 0);
}

TEST(String, AppendingOverwritesTheTerminatorAndIgnoresEmptyText) {
    FString Text;
    Text.Append(u"");
    Text.AppendChars(nullptr, 3);
    // Empty text, and a null pointer with a count, append nothing, not even a terminator.
    EXPECT_EQ(Text.GetCharArray().Num(), 0);
    Text += u"ab";
    EXPECT_EQ(Text.GetCharArray().Num(), 3);
    Text += FString(u"cd");
    Text += u'e';
    // A zero character is not appended: Num stays at 6, five letters plus one terminator.
    Text.AppendChar(0);
    ExpectSameText(Text, u"abcde");
    EXPECT_EQ(Text.GetCharArray().Num(), 6);

    Text += *Text; // appending a string to itself
    ExpectSameText(Text, u"abcdeabcde");
    // The source points seven characters into Text's own buffer; the expected "cde" shows that the
    // old text is read before it is replaced.
    Text = *Text + 7;
    ExpectSameText(Text, u"cde");

    // Covers zero, both signs and both int32 limits, the minimum included, which has no positive
    // counterpart; each must match %d formatting.
    for (int32 Value : {0, 7, -15, 2147483647, int32(-2147483647 - 1)}) {
        FString Number(u"n=");
        Number.AppendInt(Value);
        EXPECT_EQ(Number, FString(u"n=") + FString::FromFormat(u"%d", Value));
    }
}

TEST(String, EqualityIgnoresCaseWhileEqualsAndCompareCanBeExact) {
    // EXPECT_EQ uses ==, which ignores case.
    EXPECT_EQ(FString(u"Hello"), FString(u"hELLO"));
    EXPECT_TRUE(FString(u"Hello") == u"HELLO");
    EXPECT_TRUE(u"hello" == FString(u"HELLO"));
    EXPECT_NE(FString(u"Hello"), FString(u"Hell"));
    EXPECT_FALSE(FString(u"Hello").Equals(FString(u"hello")));
    EXPECT_TRUE(FString(u"Hello").Equals(FString(u"hello"), ESearchCase::IgnoreCase));
    EXPECT_LT(FString(u"apple").Compare(FString(u"Banana"), ESearchCase::IgnoreCase), 0);
    // Compare is exact by default: 'a' (97) sorts after 'B' (66), so "apple" comes after "Banana";
    // with IgnoreCase, and with operator<, it comes before.
    EXPECT_GT(FString(u"apple").Compare(FString(u"Banana")), 0);
    EXPECT_TRUE(FString(u"apple") < FString(u"Banana"));
    EXPECT_TRUE(FString() == u"");
}

TEST(StringFind, FollowsTheSearchRules) {
    const FString Text(u"yellow lollipop");
    struct FCase {
        const TCHAR* SubStr;
        ESearchCase::Type Case;
        ESearchDir::Type Dir;
        int32 Start;
        int32 Expected;
    };
    // "yellow lollipop" is 15 characters long, with "lo" at 3 and 7. From the start, matching may
    // begin at Start clamped into 0..14, so -7 finds "y" at 0 and 1000 finds the "p" at 14. From
    // the end, with "lo", the match must end by Start: Start 5 finds the one at 3, which covers 3
    // and 4, while Start 4 finds none, and 1000 or INDEX_NONE search the whole text. A null
    // substring never matches.
    const FCase Cases[] = {
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromStart, INDEX_NONE, 3},
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromStart, 4, 7},
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromEnd, INDEX_NONE, 7},
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromEnd, 5, 3},
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromEnd, 4, INDEX_NONE},
        {u"lo", ESearchCase::CaseSensitive, ESearchDir::FromEnd, 1000, 7},
        {u"LO", ESearchCase::CaseSensitive, ESearchDir::FromStart, INDEX_NONE, INDEX_NONE},
        {u"LO", ESearchCase::IgnoreCase, ESearchDir::FromStart, 4, 7},
        {u"LO", ESearchCase::IgnoreCase, ESearchDir::FromEnd, 5, 3},
        {u"p", ESearchCase::CaseSensitive, ESearchDir::FromStart, 1000, 14},
        {u"y", ESearchCase::CaseSensitive, ESearchDir::FromStart, -7, 0},
        {nullptr, ESearchCase::CaseSensitive, ESearchDir::FromStart, INDEX_NONE, INDEX_NONE},
        {nullptr, ESearchCase::IgnoreCase, ESearchDir::FromEnd, INDEX_NONE, INDEX_NONE},
        {u"", ESearchCase::CaseSensitive, ESearchDir::FromStart, 4, 4},
        {u"", ESearchCase::IgnoreCase, ESearchDir::FromStart, 4, INDEX_NONE},
        {u"", ESearchCase::CaseSensitive, ESearchDir::FromEnd, 5, 4},
        {u"", ESearchCase::CaseSensitive, ESearchDir::FromEnd, INDEX_NONE, 14},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Text.Find(Case.SubStr, Case.Case, Case.Dir, Case.Start), Case.Expected)
            << (Case.SubStr ? ToUtf8ForTest(Case.SubStr) : "null") << " case " << Case.Case << " dir " << Case.Dir
            << " start " << Case.Start;
    }
    EXPECT_EQ(FString(u"yellow").Find(u"L", ESearchCase::IgnoreCase, ESearchDir::FromEnd), 3);
    // Even an empty substring is not found in an empty string.
    EXPECT_EQ(FString().Find(u"", ESearchCase::CaseSensitive, ESearchDir::FromEnd), INDEX_NONE);
    EXPECT_EQ(FString().Find(u"a"), INDEX_NONE);
    EXPECT_TRUE(Text.Contains(u"LOLLI"));
    EXPECT_FALSE(Text.Contains(u"LOLLI", ESearchCase::CaseSensitive));

    int32 Index = 0;
    // FindChar gives the first 'l', at 2, and FindLastChar the last, at 10; a miss sets Index to
    // INDEX_NONE.
    EXPECT_TRUE(Text.FindChar(u'l', Index));
    EXPECT_EQ(Index, 2);
    EXPECT_TRUE(Text.FindLastChar(u'l', Index));
    EXPECT_EQ(Index, 10);
    EXPECT_FALSE(Text.FindChar(u'z', Index));
    EXPECT_EQ(Index, INDEX_NONE);
}

TEST(String, StartsWithEndsWithAndRemoveFromStart) {
    const FString Text(u"Engine/Config");
    EXPECT_TRUE(Text.StartsWith(u"engine"));
    EXPECT_FALSE(Text.StartsWith(u"engine", ESearchCase::CaseSensitive));
    // An empty prefix or suffix never matches, not even on an empty string.
    EXPECT_FALSE(Text.StartsWith(u""));
    EXPECT_FALSE(FString().StartsWith(u""));
    EXPECT_FALSE(FString(u"Eng").StartsWith(u"Engine"));
    EXPECT_TRUE(Text.EndsWith(FString(u"CONFIG")));
    EXPECT_FALSE(Text.EndsWith(u"CONFIG", ESearchCase::CaseSensitive));
    EXPECT_FALSE(Text.EndsWith(u""));
    EXPECT_FALSE(FString().EndsWith(u""));
    EXPECT_FALSE(Text.EndsWith(u"XEngine/Config"));

    FString Path(u"Engine/Config");
    EXPECT_FALSE(Path.RemoveFromStart(u""));
    // RemoveFromStart ignores case by default; it returns false and leaves the text as it is when
    // the prefix is empty or absent.
    EXPECT_FALSE(Path.RemoveFromStart(u"Config"));
    EXPECT_TRUE(Path.RemoveFromStart(u"ENGINE/"));
    ExpectSameText(Path, u"Config");
    EXPECT_TRUE(Path.RemoveFromEnd(u"fig"));
    ExpectSameText(Path, u"Con");
}

TEST(String, SplitAtTheFirstOrLastSeparator) {
    const FString Text(u"a=b=c");
    FString Left(u"old"), Right(u"old");
    // By default the split is at the first separator and ignores case; FromEnd splits at the last
    // one.
    EXPECT_TRUE(Text.Split(u"=", &Left, &Right));
    ExpectSameText(Left, u"a");
    ExpectSameText(Right, u"b=c");
    EXPECT_TRUE(Text.Split(u"=", &Left, &Right, ESearchCase::CaseSensitive, ESearchDir::FromEnd));
    ExpectSameText(Left, u"a=b");
    ExpectSameText(Right, u"c");
    Left = u"kept";
    // On failure the outputs keep their old values.
    EXPECT_FALSE(FString(u"abc").Split(u"=", &Left, nullptr));
    ExpectSameText(Left, u"kept");
    FString Mode(u"1920 X 1080");
    // Right is the very string being split, and " x " matches " X " because case is ignored.
    EXPECT_TRUE(Mode.Split(u" x ", &Left, &Mode));
    ExpectSameText(Left, u"1920");
    ExpectSameText(Mode, u"1080");
}

TEST(String, ParseIntoArraySplitsAtEveryDelimiter) {
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Delimiter;
        bool bCull;
        TArray<FString> Expected;
    };
    // "a::b:::c" shows matching left to right without overlap: after "b" the first two colons are
    // the delimiter and ":c" is left. Culling drops empty pieces. An empty delimiter or empty text
    // gives no pieces, and a lone "," gives two empty ones.
    const FCase Cases[] = {
        {u"a,,b", u",", false, Pieces({u"a", u"", u"b"})},
        {u"a,", u",", false, Pieces({u"a", u""})},
        {u",a,,b,", u",", true, Pieces({u"a", u"b"})},
        {u"a::b:::c", u"::", false, Pieces({u"a", u"b", u":c"})},
        {u"abc", u",", true, Pieces({u"abc"})},
        {u"abc", u"", false, {}},
        {u"", u",", false, {}},
        {u",", u",", false, Pieces({u"", u""})},
    };
    for (const FCase& Case : Cases) {
        // Out starts with a stale entry that every call must clear.
        TArray<FString> Out = Pieces({u"previous"});
        EXPECT_EQ(FString(Case.Text).ParseIntoArray(Out, Case.Delimiter, Case.bCull), Case.Expected.Num());
        EXPECT_EQ(Out, Case.Expected) << ToUtf8ForTest(Case.Text);
        for (int32 Index = 0; Index < Out.Num() && Index < Case.Expected.Num(); ++Index) {
            EXPECT_EQ(Out[Index].Len(), Case.Expected[Index].Len());
        }
    }
    TArray<FString> Out = Pieces({u"x"});
    EXPECT_EQ(FString().ParseIntoArray(Out, u",", false), 0);
    EXPECT_EQ(Out.Max(), 0) << "previous contents and storage are released";
}

TEST(String, ParseIntoArrayWithSeveralDelimiters) {
    TArray<FString> Out;
    // "\r\n" counts as one line break, so with culling off only "\n\n" leaves an empty line; the
    // default call culls empty lines.
    EXPECT_EQ(FString(u"a\r\nb\rc\n\nd").ParseIntoArrayLines(Out, false), 5);
    EXPECT_EQ(Out, Pieces({u"a", u"b", u"c", u"", u"d"}));
    EXPECT_EQ(FString(u"a\r\n\r\nb\n").ParseIntoArrayLines(Out), 2);
    EXPECT_EQ(Out, Pieces({u"a", u"b"}));
    // Whitespace always separates and ";" is added to it; an empty extra delimiter adds nothing,
    // so "one;two" stays whole.
    EXPECT_EQ(FString(u" one\ttwo  three;four ").ParseIntoArrayWS(Out, u";"), 4);
    EXPECT_EQ(Out, Pieces({u"one", u"two", u"three", u"four"}));
    EXPECT_EQ(FString(u"one;two").ParseIntoArrayWS(Out, u""), 1);
    const TCHAR* Delimiters[] = {u"", u"ab", u"a"};
    // The empty delimiter is skipped and "ab" is taken whole at index 1, so no "b" is left in the
    // second piece.
    EXPECT_EQ(FString(u"xabyaz").ParseIntoArrayMulti(Out, Delimiters, 3, false), 3);
    EXPECT_EQ(Out, Pieces({u"x", u"y", u"z"}));

    TArray<FString> Names = Pieces({u"", u"a", u"", u"b"});
    // CullArray removes the empty entries and returns how many remain.
    EXPECT_EQ(FString::CullArray(&Names), 2);
    ExpectSameText(FString::Join(Names, u", "), u"a, b");
}

TEST(String, ReplaceAndReplaceInline) {
    const FString Text(u"One two ONE three one");
    ExpectSameText(Text.Replace(u"one", u"1"), u"1 two 1 three 1");
    ExpectSameText(Text.Replace(u"one", u"1", ESearchCase::CaseSensitive), u"One two ONE three 1");
    // An empty or null search text, or a null replacement, returns the text unchanged.
    ExpectSameText(Text.Replace(u"", u"x"), *Text);
    ExpectSameText(Text.Replace(nullptr, u"x"), *Text);
    ExpectSameText(Text.Replace(u"one", nullptr), *Text);
    // Matches are replaced left to right without overlap: "aaa" holds one "aa" at 0, and then a
    // lone "a" remains.
    ExpectSameText(FString(u"aaa").Replace(u"aa", u"b"), u"ba");

    FString Same(u"abcabc");
    // Replacing text with identical text counts no replacement, yet the same pair in different
    // case counts both matches.
    EXPECT_EQ(Same.ReplaceInline(u"abc", u"abc", ESearchCase::CaseSensitive), 0);
    EXPECT_EQ(Same.ReplaceInline(u"ABC", u"abc", ESearchCase::IgnoreCase), 2);
    EXPECT_EQ(Same.ReplaceInline(u"b", u"X", ESearchCase::CaseSensitive), 2);
    ExpectSameText(Same, u"aXcaXc");
    EXPECT_EQ(Same.ReplaceInline(u"X", u"--"), 2);
    ExpectSameText(Same, u"a--ca--c");
    // An empty replacement deletes the matches.
    EXPECT_EQ(Same.ReplaceInline(u"--", u""), 2);
    ExpectSameText(Same, u"acac");
    EXPECT_EQ(Same.ReplaceInline(u"q", u"zz"), 0);
    EXPECT_EQ(Same.ReplaceInline(u"a", nullptr), 0);
    FString Empty;
    EXPECT_EQ(Empty.ReplaceInline(u"a", u"b"), 0);
}

TEST(String, FromFormatUsesTheStackUpTo511CharactersAndTheHeapBeyond) {
    // The lengths sit on both sides of 511 and 1023 and go well beyond them, so each side of a
    // buffer-size change is checked.
    for (int32 Length : {0, 1, 510, 511, 512, 513, 1023, 1024, 5000}) {
        FString Expected;
        // The letters a to z repeat, so a character lost or doubled at a boundary changes the
        // text.
        for (int32 Index = 0; Index < Length; ++Index) Expected.AppendChar(TCHAR(u'a' + Index % 26));
        const FString Formatted = FString::FromFormat(u"%s", *Expected);
        EXPECT_EQ(Formatted.Len(), Length);
        EXPECT_TRUE(Formatted.Equals(Expected)) << Length;
    }
    ExpectSameText(FString::Printf(u"%s=%d (%hs)", u"Port", 7777, "tcp"), u"Port=7777 (tcp)");
    // 2.25 is expected as 2.2 in a width of 5, "%-4d" pads 3 on the right, and "%c" takes a TCHAR.
    ExpectSameText(FString::FromFormat(u"%5.1f|%-4d|%c", 2.25, 3, u'z'), u"  2.2|3   |z");
}

TEST(String, FromFloatDropsTrailingZerosButKeepsOneDecimal) {
    struct FCase {
        double Value;
        const TCHAR* Expected;
    };
    // Negative zero, tiny values that round away, and NaN are all expected as "0.0"; 1e20 is
    // written out in full rather than with an exponent.
    const FCase Cases[] = {{-0.0, u"0.0"},       {0.0, u"0.0"},    {0.1, u"0.1"},        {100.0, u"100.0"},
                           {1.5, u"1.5"},        {2.0, u"2.0"},    {-3.25, u"-3.25"},    {0.0000001, u"0.0"},
                           {123456.789, u"123456.789"}, {0.0 / 0.0, u"0.0"}, {1e20, u"100000000000000000000.0"}};
    for (const FCase& Case : Cases) ExpectSameText(FString::FromFloat(Case.Value), Case.Expected);
}

TEST(String, CaseConversionTrimmingAndPadding) {
    ExpectSameText(FString(u"MiXeD 1").ToUpper(), u"MIXED 1");
    ExpectSameText(FString(u"MiXeD 1").ToLower(), u"mixed 1");

    FString Text(u" \t\r\n padded \n ");
    // TrimLeading changes the string in place and also returns it, as the next check shows.
    ExpectSameText(Text.TrimLeading(), u"padded \n ");
    ExpectSameText(Text, u"padded \n ");
    ExpectSameText(Text.TrimTrailing(), u"padded");
    FString Blank(u"   ");
    // A string of blanks trims to nothing at all.
    ExpectSameText(Blank.TrimTrailing(), u"");
    EXPECT_EQ(Blank.Len(), 0);

    bool bRemoved = false;
    ExpectSameText(FString(u"\"quoted\"").TrimQuotes(&bRemoved), u"quoted");
    EXPECT_TRUE(bRemoved);
    ExpectSameText(FString(u"plain").TrimQuotes(&bRemoved), u"plain");
    EXPECT_FALSE(bRemoved);
    // A lone quote counts as removed and leaves empty text, and a single quote at the end is
    // removed on its own.
    ExpectSameText(FString(u"\"").TrimQuotes(&bRemoved), u"");
    EXPECT_TRUE(bRemoved);
    ExpectSameText(FString(u"half\"").TrimQuotes(), u"half");

    FString WithZero(u"abcdef");
    WithZero[3] = 0;
    // TrimToNullTerminator cuts at the first zero: that gives length 3 here, and no storage at all
    // when the first character is zero.
    WithZero.TrimToNullTerminator();
    EXPECT_EQ(WithZero.Len(), 3);
    WithZero[0] = 0;
    WithZero.TrimToNullTerminator();
    EXPECT_EQ(WithZero.GetCharArray().Num(), 0);

    ExpectSameText(FString(u"ab").LeftPad(5), u"   ab");
    ExpectSameText(FString(u"ab").RightPad(5), u"ab   ");
    // Padding never shortens: "ab" stays as it is when the width is below its length.
    ExpectSameText(FString(u"ab").RightPad(1), u"ab");
    FString Reversed(u"abcde");
    ExpectSameText(Reversed.Reverse(), u"edcba");
}

TEST(String, SubstringsClampTheirArguments) {
    const FString Text(u"abcdef");
    ExpectSameText(Text.Left(2), u"ab");
    ExpectSameText(Text.Left(-1), u"");
    ExpectSameText(Text.Left(100), u"abcdef");
    ExpectSameText(Text.Right(2), u"ef");
    ExpectSameText(Text.Right(100), u"abcdef");
    ExpectSameText(Text.Mid(2, 3), u"cde");
    // A negative start moves to 0 while the count stays 2, which gives "ab"; a start past the end
    // gives empty text.
    ExpectSameText(Text.Mid(-3, 2), u"ab");
    ExpectSameText(Text.Mid(4), u"ef");
    ExpectSameText(Text.Mid(9, 2), u"");
    ExpectSameText(Text.LeftChop(2), u"abcd");
    ExpectSameText(Text.RightChop(2), u"cdef");
    EXPECT_EQ(Text.Mid(6).GetCharArray().Num(), 0) << "an empty result owns no storage";
}

TEST(String, PathJoinAddsOneSeparator) {
    ExpectSameText(FString(u"Engine") / u"Config", u"Engine/Config");
    ExpectSameText(FString(u"Engine/") / FString(u"Config"), u"Engine/Config");
    // A trailing backslash also counts as a separator, so none is added; an empty left side adds
    // none either.
    ExpectSameText(FString(u"Engine\\") / u"Config", u"Engine\\Config");
    ExpectSameText(FString() / u"Config", u"Config");
    FString Self(u"a");
    const FString& SameString = Self;
    // The right side is the same object, and the expected "a/a" shows its old text is what gets
    // joined.
    Self /= SameString;
    ExpectSameText(Self, u"a/a");
}

TEST(String, CharactersNumbersAndBooleans) {
    ExpectSameText(FString::Chr(u'x'), u"x");
    // Chr(0) gives empty text that has no storage.
    EXPECT_EQ(FString::Chr(0).GetCharArray().Num(), 0);
    ExpectSameText(FString::ChrN(3, u'-'), u"---");
    EXPECT_FALSE(FString().IsNumeric());
    EXPECT_TRUE(FString(u"-12.5").IsNumeric());
    // A value with an exponent is not numeric.
    EXPECT_FALSE(FString(u"1e5").IsNumeric());
    EXPECT_TRUE(FString(u"yes").ToBool());
    EXPECT_FALSE(FString().ToBool());
    // The expected text has one character for the valid two-byte sequence and keeps the stray high
    // byte as a character of the same value.
    ExpectSameText(FString(static_cast<const ANSICHAR*>("caf\xc3\xa9 \xff")), u"caf\u00e9 \u00ff");

    FString Inserted(u"ac");
    Inserted.InsertAt(1, u'b');
    // Inserting at index 3, the length, appends.
    Inserted.InsertAt(3, FString(u"de"));
    ExpectSameText(Inserted, u"abcde");
    Inserted.RemoveAt(1, 2);
    ExpectSameText(Inserted, u"ade");
}

TEST(String, HashIgnoresCaseAndIsTheNoCaseCrc) {
    EXPECT_EQ(GetTypeHash(FString(u"Key")), GetTypeHash(FString(u"KEY")));
    EXPECT_NE(GetTypeHash(FString(u"Key")), GetTypeHash(FString(u"Kex")));
    // The empty string hashes to 0.
    EXPECT_EQ(GetTypeHash(FString()), 0u);

    // Independent bit-by-bit form: T[i] is i << 24 shifted left 8 times under 0x04C11DB7.
    auto Table = [](uint32 Index) {
        uint32 Crc = Index << 24;
        for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : Crc << 1;
        return Crc;
    };
    // Two known entries check the table itself.
    EXPECT_EQ(Table(1), 0x04C11DB7u);
    EXPECT_EQ(Table(2), 0x09823B6Eu);
    uint32 Expected = 0;
    // The expected CRC is fed "A" and "B" while the string holds "ab", so the hash folds letters
    // to upper case. Each character goes in as its low byte and then its high byte, so 0x0141 adds
    // 0x41 and then 0x01.
    for (TCHAR Char : {u'A', u'B', TCHAR(0x0141)}) {
        Expected = (Expected >> 8) ^ Table((Expected ^ (Char & 0xFF)) & 0xFF);
        Expected = (Expected >> 8) ^ Table((Expected ^ (Char >> 8)) & 0xFF);
    }
    EXPECT_EQ(GetTypeHash(FString(u"ab\u0141")), Expected);
}

TEST(StringDeathTest, IndexOutsideTheTextIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FString Text(u"abc");
    // "abc" has length 3, so index 3, where the terminator sits, lies outside the text; the
    // assertion ends the child with code 3.
    EXPECT_EXIT(Text[3] = u'x', ::testing::ExitedWithCode(3), "Assertion failed");
}
