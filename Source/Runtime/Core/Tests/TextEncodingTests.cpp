/*
 * Checks FString escaping and unescaping, quote escaping, percent-encoding of text as UTF-8,
 * measuring and writing UTF-16 text as UTF-8, and decoding one UTF-8 code point at a time. Each
 * check compares against an exact expected string or number. The decoding checks form a
 * parameterised suite: each case gives the input bytes, the code point expected back and how far
 * the cursor must move. Rejected input comes back as '?' and usually moves the cursor by one byte,
 * so decoding can resume at the next byte.
 */
#include "Containers/String.h"
#include "Misc/TextEncoding.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace TextEncodingTests {

// ---- Escapes ----

TEST(Escapes, EveryCharacterRoundTrips) {
    // The original holds every character that gets escaped, plus text that already contains a
    // backslash followed by n and a pair of backslashes, so escaping must double those existing
    // backslashes too.
    const FString Original(u"path\\name\nline\rret\ttab 'single' \"double\" \\n \\\\");
    const FString Escaped = Original.EscapeCharacters();
    // Every backslash is doubled, line feed, carriage return and tab become a backslash and a
    // letter, and both kinds of quote gain a backslash; the two backslashes at the end become
    // four.
    EXPECT_EQ(Escaped, FString(u"path\\\\name\\nline\\rret\\ttab \\'single\\' \\\"double\\\" \\\\n \\\\\\\\"));
    EXPECT_FALSE(Escaped.Contains(u"\n", ESearchCase::CaseSensitive));
    // Unescaping must give back the original exactly, which only works because the existing
    // backslashes were doubled.
    EXPECT_EQ(Escaped.UnescapeCharacters().Compare(Original, ESearchCase::CaseSensitive), 0);
}

TEST(Escapes, BackslashBeforeLetterRoundTrips) {
    // The escaped form of a backslash followed by n must not unescape into a line feed.
    const FString Original(u"\\n");
    const FString Escaped = Original.EscapeCharacters();
    EXPECT_EQ(Escaped.Compare(u"\\\\n", ESearchCase::CaseSensitive), 0);
    EXPECT_EQ(Escaped.UnescapeCharacters().Compare(Original, ESearchCase::CaseSensitive), 0);
    // The doubled backslash is read first as one unit and becomes a single backslash, so the t
    // after it stays a letter; only the second backslash-t becomes a tab.
    EXPECT_EQ(FString(u"\\\\t\\t").UnescapeCharacters().Compare(u"\\t\t", ESearchCase::CaseSensitive), 0);
}

TEST(Escapes, CharacterListLimitsTheRows) {
    TArray<TCHAR> QuoteOnly;
    QuoteOnly.Add(u'"');
    const FString Original(u"a\tb\\c\"d");
    // With a list holding only the quote, just the quote gains a backslash; the tab stays raw and
    // the backslash before c is not doubled.
    EXPECT_EQ(Original.EscapeCharacters(&QuoteOnly).Compare(u"a\tb\\c\\\"d", ESearchCase::CaseSensitive), 0);
    // Only the quote form is undone; "\t" written as text stays.
    EXPECT_EQ(FString(u"x\\t\\\"").UnescapeCharacters(&QuoteOnly).Compare(u"x\\t\"", ESearchCase::CaseSensitive), 0);

    // An empty list escapes nothing and unescapes nothing, so both directions return their input
    // unchanged.
    const TArray<TCHAR> None;
    EXPECT_EQ(Original.EscapeCharacters(&None).Compare(Original, ESearchCase::CaseSensitive), 0);
    EXPECT_EQ(FString(u"\\n").UnescapeCharacters(&None).Compare(u"\\n", ESearchCase::CaseSensitive), 0);
    EXPECT_TRUE(FString().EscapeCharacters().IsEmpty());
}

TEST(Escapes, UnknownAndTrailingBackslashesStay) {
    // A backslash before x is not a known escape, so both characters stay; a backslash at the very
    // end has nothing after it and is kept as well.
    EXPECT_EQ(FString(u"a\\xb\\").UnescapeCharacters().Compare(u"a\\xb\\", ESearchCase::CaseSensitive), 0);
}

TEST(Escapes, QuotesGetOneBackslash) {
    EXPECT_EQ(FString(u"say \"hi\"").EscapeQuotes().Compare(u"say \\\"hi\\\"", ESearchCase::CaseSensitive), 0);
    // Already escaped quotes, and characters after a backslash, are left alone.
    EXPECT_EQ(FString(u"a\\\"b\"").EscapeQuotes().Compare(u"a\\\"b\\\"", ESearchCase::CaseSensitive), 0);
    // The two backslashes pair with each other, so the quote after them is bare and gets one
    // backslash of its own.
    EXPECT_EQ(FString(u"c:\\\\\"").EscapeQuotes().Compare(u"c:\\\\\\\"", ESearchCase::CaseSensitive), 0);
    // With no quote in the text, a trailing backslash leaves the string unchanged.
    EXPECT_EQ(FString(u"no quotes\\").EscapeQuotes().Compare(u"no quotes\\", ESearchCase::CaseSensitive), 0);
}

// ---- URL encoding ----

TEST(UrlEncoding, ReservedBytesArePercentEncoded) {
    // A space and an ampersand become %20 and %26.
    EXPECT_EQ(UrlEncode(u"a b&c").Compare(u"a%20b%26c", ESearchCase::CaseSensitive), 0);
    // U+00E9 is written as its two UTF-8 bytes, C3 and A9, each percent-encoded.
    EXPECT_EQ(UrlEncode(u"\u00E9").Compare(u"%C3%A9", ESearchCase::CaseSensitive), 0);
    // Letters, digits, tilde, underscore and period pass through unchanged.
    EXPECT_EQ(UrlEncode(u"~user_1.2").Compare(u"~user_1.2", ESearchCase::CaseSensitive), 0);
    // A code point above U+FFFF is stored as a surrogate pair and comes out as its four UTF-8
    // bytes; the slash is encoded too.
    EXPECT_EQ(UrlEncode(u"\U0001F600/").Compare(u"%F0%9F%98%80%2F", ESearchCase::CaseSensitive), 0);
    EXPECT_TRUE(UrlEncode(FString()).IsEmpty());
}

TEST(UrlEncoding, LongTextsLeaveTheStackBuffer) {
    // 100 characters of two UTF-8 bytes each: past the 128-byte stack buffer.
    FString Text;
    FString Expected;
    // Each U+00FC takes two UTF-8 bytes, so the loop builds 200 bytes before the three of "end",
    // and the expected string gains "%C3%BC" per character.
    for (int32 Index = 0; Index < 100; ++Index) {
        Text.AppendChar(u'\u00FC');
        Expected += u"%C3%BC";
    }
    Text += u"end";
    Expected += u"end";
    EXPECT_EQ(UrlEncode(Text).Compare(Expected, ESearchCase::CaseSensitive), 0);
}

// ---- UTF-8 ----

TEST(Utf8, WideToUtf8KnowsItsLengthFirst) {
    // Four code points needing 1, 2, 3 and 4 UTF-8 bytes; the last one is a surrogate pair, so the
    // text is 5 UTF-16 units long.
    const TCHAR* Text = u"A\u00E9\u20AC\U0001F600";
    // A count of -1 on this null-terminated text still measures all of it: 1 + 2 + 3 + 4 = 10
    // bytes.
    const int64 Length = WideToUtf8Length(Text, -1);
    ASSERT_EQ(Length, 1 + 2 + 3 + 4);
    // The buffer is one byte longer than needed and filled with 0x55, so any write past the
    // reported length would show in the last byte.
    std::vector<ANSICHAR> Bytes(SIZE_T(Length) + 1, ANSICHAR(0x55));
    // The count 5 is in UTF-16 units, not code points, and the return value is the number of bytes
    // written.
    EXPECT_EQ(WideToUtf8(Text, 5, Bytes.data()), Length);
    EXPECT_EQ(std::string(Bytes.data(), SIZE_T(Length)), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Bytes[SIZE_T(Length)], ANSICHAR(0x55)); // nothing written past the length
    // A lone surrogate has no UTF-8 form.
    const TCHAR Lone[] = {u'x', TCHAR(0xD800), u'y', 0};
    // Three units give 3 bytes: one each for x and y and one for the unpaired surrogate.
    EXPECT_EQ(WideToUtf8Length(Lone, 3), 3);
}

// One decoding case: input bytes without a terminator, the code point expected back, and how many
// bytes the cursor must advance.
struct FDecodeCase {
    std::vector<uint8> Bytes;
    uint32 CodePoint;
    // Consumed is compared with the distance the cursor moved.
    int32 Consumed;
};

class DecodeUtf8 : public testing::TestWithParam<FDecodeCase> {};

// DecodeUtf8CodePoint takes the cursor by reference and moves it past what it read.
TEST_P(DecodeUtf8, GivesCodePointAndAdvance) {
    // A zero byte is appended so that cut-off sequences meet a terminator rather than the end of
    // the vector.
    std::vector<ANSICHAR> Text(GetParam().Bytes.begin(), GetParam().Bytes.end());
    Text.push_back(0);
    const ANSICHAR* Cursor = Text.data();
    EXPECT_EQ(DecodeUtf8CodePoint(Cursor), GetParam().CodePoint);
    EXPECT_EQ(Cursor - Text.data(), GetParam().Consumed);
}

// Valid cases trace as expected: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and E2 82 AC gives (0x2 <<
// 12) | (0x02 << 6) | 0x2C = 0x20AC; F4 8F BF BF is the highest accepted value, U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeUtf8,
    testing::Values(FDecodeCase{{0x41}, 0x41, 1}, FDecodeCase{{0xC3, 0xA9}, 0xE9, 2},
                    FDecodeCase{{0xE2, 0x82, 0xAC}, 0x20AC, 3}, FDecodeCase{{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
                    FDecodeCase{{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},
                    // Surrogates, overlong forms, non-characters and values past U+10FFFF.
                    FDecodeCase{{0xED, 0xA0, 0x80}, '?', 1}, FDecodeCase{{0xC0, 0x80}, '?', 1},
                    FDecodeCase{{0xE0, 0x80, 0xAF}, '?', 1}, FDecodeCase{{0xF0, 0x80, 0x80, 0xAF}, '?', 1},
                    FDecodeCase{{0xEF, 0xBF, 0xBE}, '?', 1}, FDecodeCase{{0xF4, 0x90, 0x80, 0x80}, '?', 1},
                    // Stray continuations and cut sequences: the terminator is not read past.
                    FDecodeCase{{0x80, 0x41}, '?', 1}, FDecodeCase{{0xE2, 0x82}, '?', 1},
                    FDecodeCase{{0xE2, 0x41, 0x41}, '?', 1},
                    // The obsolete long forms are skipped whole when complete.
                    FDecodeCase{{0xF8, 0x88, 0x80, 0x80, 0x80}, '?', 5},
                    FDecodeCase{{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, '?', 6},
                    FDecodeCase{{0xFC, 0x84, 0x80, 0x80, 0x80, 0x41}, '?', 1},
                    FDecodeCase{{0xF8, 0x88, 0x80}, '?', 1}));

TEST(Utf8, DecodingResumesAfterABadByte) {
    // The literal is split in two so the A is not read as another hex digit of the \x80 escape.
    const ANSICHAR* Text = "\xED\xA0\x80" "A";
    const ANSICHAR* Cursor = Text;
    std::vector<uint32> CodePoints;
    while (*Cursor) CodePoints.push_back(DecodeUtf8CodePoint(Cursor));
    // The two continuation bytes of the rejected surrogate are each rejected on their own.
    EXPECT_EQ(CodePoints, (std::vector<uint32>{'?', '?', '?', 'A'}));
}

} // namespace TextEncodingTests
