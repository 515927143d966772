/*
 * Exercises the FCString and FCStringAnsi helpers for TCHAR and char text: length, ordered and
 * case-blind comparison, search, bounded copy and concatenation, integer and float parsing,
 * ToBool, IsNumeric and the printf-style formatter behind FormatInto, Sprintf and FString::Printf.
 * FormatWide formats wide text and returns it as UTF-8 so results compare as plain strings. The
 * localised ToBool test loads translations through FTextLoad and loads the English words back at
 * its end. A static_assert block calls the formatter's compile-time width check for literals
 * directly.
 */
#include "Misc/CString.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Formats into a 256-character buffer and returns the text, checking the reported length.
template <typename... ArgTypes>
std::string FormatWide(const TCHAR* Format, ArgTypes... Args) {
    TCHAR Buffer[256];
    const int32 Length = FCString::FormatInto(Buffer, 256, Format, Args...);
    // The count must equal the written length, so it excludes the terminator; a cut gives -1 and
    // fails here, so each format passed in must fit in 255 characters.
    EXPECT_EQ(Length, FCString::Strlen(Buffer)) << ToUtf8ForTest(Format);
    return ToUtf8ForTest(Buffer);
}
} // namespace

TEST(CString, ComparisonsReturnTheDifferenceOfTheFirstUnequalCharacters) {
    EXPECT_EQ(FCString::Strlen(u"abc"), 3);
    EXPECT_EQ(FCString::Strlen(nullptr), 0);
    EXPECT_EQ(FCString::Strcmp(u"abc", u"abc"), 0);
    // Strcmp returns the difference itself: 'c' minus 'd' is -1.
    EXPECT_EQ(FCString::Strcmp(u"abc", u"abd"), -1);
    EXPECT_GT(FCString::Strcmp(u"ab\u00e9", u"abz"), 0) << "characters compare as unsigned values";
    // The shorter string's terminator compares as 0 against 'c', so a prefix sorts first.
    EXPECT_LT(FCString::Strcmp(u"ab", u"abc"), 0);
    EXPECT_EQ(FCString::Strncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(FCharString::CompareNoCase(u"HeLLo", u"hello"), 0);
    EXPECT_EQ(FCharString::CompareNoCase(u"a", u"B"), u'a' - u'b') << "both sides folded to lower case";
    // '[' is 0x5B and 'a' 0x61, giving -6; against 'A' at 0x41 the result would be positive.
    EXPECT_EQ(FCString::Stricmp(u"[", u"a"), u'[' - u'a') << "not upper-case folding, which would order '[' after 'A'";
    EXPECT_EQ(FCString::Strnicmp(u"ABCx", u"abcy", 3), 0);
    EXPECT_NE(FCString::Strnicmp(u"ABCx", u"abcy", 4), 0);
    EXPECT_EQ(FCStringAnsi::Stricmp("HELLO", "hello"), 0);
}

TEST(CString, StrlenAtEveryAlignmentAndLength) {
    alignas(16) TCHAR Buffer[64];
    // TCHAR holds UTF-16 units here, so offsets 0 to 7 start the text at each position of a
    // 16-byte block; lengths up to 39 reach index 46, still inside the 64 slots.
    for (int32 Offset = 0; Offset < 8; ++Offset) {
        for (int32 Length = 0; Length < 40; ++Length) {
            // Refilling on every pass clears the terminator left by the previous pass.
            for (int32 Index = 0; Index < 64; ++Index) Buffer[Index] = u'x';
            Buffer[Offset + Length] = 0;
            ASSERT_EQ(FCString::Strlen(Buffer + Offset), Length) << Offset << " " << Length;
        }
    }
    // Apart from 0xFFFF, each of these units has one zero byte, which a byte-wise scan would take
    // for the end.
    Buffer[0] = 0xFFFF;
    Buffer[1] = 0x8000;
    Buffer[2] = 0x0100;
    Buffer[3] = 0x0001;
    Buffer[4] = 0;
    EXPECT_EQ(FCString::Strlen(Buffer), 4) << "characters with zero bytes are not terminators";
}

TEST(CString, SearchFunctions) {
    const TCHAR* Text = u"Hello World";
    EXPECT_EQ(FCString::Strstr(Text, u"World"), Text + 6);
    EXPECT_EQ(FCString::Strstr(Text, u"world"), nullptr);
    // As with C strstr, an empty needle matches at the start, unlike FindIgnoreCase below.
    EXPECT_EQ(FCString::Strstr(Text, u""), Text);
    EXPECT_EQ(FCString::FindIgnoreCase(Text, u"WORLD"), Text + 6);
    EXPECT_EQ(FCString::FindIgnoreCase(Text, u"o w"), Text + 4);
    EXPECT_EQ(FCString::FindIgnoreCase(Text, u""), nullptr) << "an empty text is never found";
    EXPECT_EQ(FCString::FindIgnoreCase(static_cast<const TCHAR*>(nullptr), u"a"), nullptr);
    EXPECT_EQ(FCString::FindIgnoreCase(Text, nullptr), nullptr);
    // d is the last character, so a partial match at the very end must still fail.
    EXPECT_EQ(FCString::FindIgnoreCase(Text, u"dx"), nullptr);
    EXPECT_EQ(FCString::Strchr(Text, u'o'), Text + 4);
    // The o of World at 7 is found, not the one at 4.
    EXPECT_EQ(FCString::Strrchr(Text, u'o'), Text + 7);
    EXPECT_EQ(FCString::Strchr(Text, u'z'), nullptr);
}

TEST(CString, CopyAndConcatenateStayWithinTheBuffer) {
    TCHAR Buffer[8];
    // The 8 is the buffer size: seven characters are copied and the eighth slot takes the
    // terminator.
    FCString::Strcpy(Buffer, 8, u"abcdefghijk");
    EXPECT_EQ(FCString::Strcmp(Buffer, u"abcdefg"), 0);
    FCString::Strcpy(Buffer, 8, u"ab");
    // Here 8 is again the whole buffer size, not an append count: ab plus five more characters
    // fills seven slots.
    FCString::Strncat(Buffer, u"cdefghij", 8);
    EXPECT_EQ(FCString::Strcmp(Buffer, u"abcdefg"), 0);
    FCString::Strncat(Buffer, u"xyz", 8);
    EXPECT_EQ(FCString::Strcmp(Buffer, u"abcdefg"), 0) << "a full buffer is left unchanged";
    FCString::Strcpy(Buffer, 8, u"ab");
    FCString::Strcat(Buffer, 8, u"cd");
    EXPECT_EQ(FCString::Strcmp(Buffer, u"abcd"), 0);
    // The count includes the terminator, so 2 leaves one character.
    FCString::Strncpy(Buffer, u"xyz", 2);
    EXPECT_EQ(FCString::Strcmp(Buffer, u"x"), 0);
}

TEST(CString, IntegerConversionsFollowTheCLibrary) {
    struct FCase {
        const TCHAR* Text;
        int32 Expected;
    };
    // Leading white space and one sign are skipped, and reading stops at the first non-digit. A
    // sign parted from its digits gives 0. Values out of range stop at INT_MAX or INT_MIN, so
    // 2147483648 reads as INT_MAX.
    const FCase Cases[] = {
        {u"42", 42},          {u"  -17xyz", -17},      {u"+8", 8},           {u"", 0},
        {u"abc", 0},          {u"12abc", 12},          {u"\t\n 5", 5},       {u"- 5", 0},
        {u"2147483647", INT_MAX}, {u"2147483648", INT_MAX}, {u"-2147483648", INT_MIN}, {u"-99999999999999999999", INT_MIN},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(FCString::Atoi(Case.Text), Case.Expected) << ToUtf8ForTest(Case.Text);
    EXPECT_EQ(FCString::Atoi(nullptr), 0);
    EXPECT_EQ(FCString::Atoi64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(FCString::Atoi64(u"123456789012"), 123456789012LL);
    EXPECT_EQ(FCString::Atoi64(u"99999999999999999999"), INT64_MAX);

    TCHAR* End = nullptr;
    const TCHAR* Hex = u"0x1Fz";
    // Base 0 picks the base from the prefix: 0x1F is 31, and End stops at the z, offset 4.
    EXPECT_EQ(FCString::Strtoi(Hex, &End, 0), 31);
    EXPECT_EQ(End, Hex + 4);
    const TCHAR* Octal = u"017";
    // A leading 0 means octal: 1×8+7 = 15.
    EXPECT_EQ(FCString::Strtoi(Octal, &End, 0), 15);
    const TCHAR* BareZero = u"0xg";
    EXPECT_EQ(FCString::Strtoi(BareZero, &End, 16), 0);
    EXPECT_EQ(End, BareZero + 1) << "\"0x\" without a hex digit reads only the 0";
    const TCHAR* None = u"  q";
    // With no digits, End returns to the very start, before the skipped spaces.
    EXPECT_EQ(FCString::Strtoi(None, &End, 10), 0);
    EXPECT_EQ(End, None) << "nothing read leaves End at the start";
    // In base 36, z is 35, so zz is 35×36+35 = 1295.
    EXPECT_EQ(FCString::Strtoi(u"zz", nullptr, 36), 35 * 36 + 35);
    // As with strtoull, the minus negates in unsigned arithmetic, so -1 becomes UINT64_MAX; the
    // next line shows that overflow also saturates there.
    EXPECT_EQ(FCString::Strtoui64(u"-1", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(FCString::Strtoui64(u"18446744073709551616", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(FCStringAnsi::Atoi(" 77 "), 77);
}

TEST(CString, FloatConversionsReadDecimalHexAndSpecialValues) {
    EXPECT_FLOAT_EQ(FCString::Atof(u"1.5"), 1.5f);
    EXPECT_FLOAT_EQ(FCString::Atof(u"  -2.5e3xyz"), -2500.0f);
    EXPECT_FLOAT_EQ(FCString::Atof(u".25"), 0.25f);
    EXPECT_FLOAT_EQ(FCString::Atof(u"abc"), 0.0f);
    EXPECT_FLOAT_EQ(FCString::Atof(u""), 0.0f);
    EXPECT_FLOAT_EQ(FCString::Atof(u"3,5"), 3.0f) << "the decimal point is always '.'";
    // Hexadecimal floats are read: 0x1p4 is 1×2^4 = 16.
    EXPECT_DOUBLE_EQ(FCString::Atod(u"0x1p4"), 16.0);
    EXPECT_TRUE(std::isinf(FCString::Atod(u"inf")));
    EXPECT_TRUE(std::isnan(FCString::Atod(u"nan")));
    EXPECT_DOUBLE_EQ(FCStringAnsi::Atod("0.125"), 0.125);
}

TEST(CString, ToBoolAndIsNumeric) {
    // The words match regardless of case; the other texts pass because their leading integer, read
    // past spaces, is nonzero.
    for (const TCHAR* Text : {u"yES", u"ON", u"tRue", u"2", u"-1", u"12abc", u"  3"}) {
        EXPECT_TRUE(FCString::ToBool(Text)) << ToUtf8ForTest(Text);
    }
    // Truex matches no word exactly and its integer part is 0.
    for (const TCHAR* Text : {u"OFF", u"no", u"False", u"0", u"", u"abc", u"Truex"}) {
        EXPECT_FALSE(FCString::ToBool(Text)) << ToUtf8ForTest(Text);
    }
    EXPECT_FALSE(FCString::ToBool(nullptr));

    // An optional sign, digits and at most one point are accepted even with no digits at all, so -
    // and the empty text count as numeric.
    for (const TCHAR* Text : {u"123", u"-1.5", u"+.5", u"-", u"", u"7."}) {
        EXPECT_TRUE(FCString::IsNumeric(Text)) << ToUtf8ForTest(Text);
    }
    for (const TCHAR* Text : {u"1.2.3", u"1e5", u"--1", u" 1", u"0x10", u"1-"}) {
        EXPECT_FALSE(FCString::IsNumeric(Text)) << ToUtf8ForTest(Text);
    }
}

TEST(CString, ToBoolReadsTheLocalisedWords) {
    // Translations of the four words, compared ignoring case like the English ones.
    FTextLoad(1)
        .Entry(0, u"Core", u"Yes", SourceHash(u"Yes"), u"Ja")
        .Entry(0, u"Core", u"False", SourceHash(u"False"), u"Falsch")
        .Entry(0, u"Core", u"No", SourceHash(u"No"), u"Nein")
        .Apply();
    // Lower-case ja matches the loaded Ja, and the char version reads the same table.
    EXPECT_TRUE(FCString::ToBool(u"ja"));
    EXPECT_TRUE(FCStringAnsi::ToBool("JA"));
    EXPECT_TRUE(FCString::ToBool(u"yes")); // the English words stay
    EXPECT_FALSE(FCString::ToBool(u"FALSCH"));
    EXPECT_FALSE(FCString::ToBool(u"nein"));
    // The word must match whole; a longer text is not a match.
    EXPECT_FALSE(FCString::ToBool(u"Jaa"));
    // Loading the English words back keeps these translations away from later tests.
    FTextLoad(1)
        .Entry(0, u"Core", u"Yes", SourceHash(u"Yes"), u"Yes")
        .Entry(0, u"Core", u"False", SourceHash(u"False"), u"False")
        .Entry(0, u"Core", u"No", SourceHash(u"No"), u"No")
        .Apply();
    // After the reload ja is no word and its integer value is 0.
    EXPECT_FALSE(FCString::ToBool(u"ja"));
}

TEST(CStringFormat, ConversionsFlagsWidthsAndPrecision) {
    // %u reads -1 as unsigned: 2^32 - 1 = 4294967295.
    EXPECT_EQ(FormatWide(u"%d|%i|%u", -5, 42, -1), "-5|42|4294967295");
    // With the 0 flag the sign counts toward the width, so -42 in five places is -0042.
    EXPECT_EQ(FormatWide(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 7, 7), "[   42][42   ][-0042][+7][ 7]");
    EXPECT_EQ(FormatWide(u"%x %X %#x %o %#o %#x", 255u, 255u, 255u, 8u, 8u, 0u), "ff FF 0xff 10 010 0");
    // A precision pads digits with zeros, so 7 becomes 007. Zero with precision 0 prints nothing.
    // Width 8 then pads -007 with four spaces.
    EXPECT_EQ(FormatWide(u"%.3d|%.0d|%8.3d", 7, 0, -7), "007||    -007");
    EXPECT_EQ(FormatWide(u"%lld %llu %I64d %I64u", INT64_MIN, UINT64_MAX, int64(-3), uint64(1) << 40),
              "-9223372036854775808 18446744073709551615 -3 1099511627776");
    EXPECT_EQ(FormatWide(u"%zu %I32d %ld", SIZE_T(123), -8, 65536), "123 -8 65536");
    // The h modifiers truncate: 70000 - 65536 = 4464 and 300 - 256 = 44.
    EXPECT_EQ(FormatWide(u"%hd %hu %hhd", 70000, 70000, 300), "4464 4464 44");
    // Each * takes an int ahead of its value: width 4 for 1, width 3 left-justified for 2, and
    // precision 2 for 3.14159.
    EXPECT_EQ(FormatWide(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159), "   1|2  |3.14");
    EXPECT_EQ(FormatWide(u"%*d|", -4, 1), "1   |") << "a negative width left-justifies";
    EXPECT_EQ(FormatWide(u"%f %.2f %e %g %g %G", 1.5, 2.345, 12345.678, 0.0001, 1e20, 1e-10),
              "1.500000 2.35 1.234568e+04 0.0001 1e+20 1E-10");
    EXPECT_EQ(FormatWide(u"%7.2f|%-8.3f|%+f", 3.14159, 2.5f, 1.0), "   3.14|2.500   |+1.000000");
    // %p prints 16 upper-case hex digits padded with zeros, null included.
    EXPECT_EQ(FormatWide(u"%p %p", static_cast<void*>(nullptr), reinterpret_cast<void*>(UPTRINT(0xABCDEF))),
              "0000000000000000 0000000000ABCDEF");
    EXPECT_EQ(FormatWide(u"100%% %c%c", u'o', TCHAR(0x00e9)), "100% o\xc3\xa9");
    EXPECT_EQ(FormatWide(u"%y %5", 1), "%y %5") << "an unknown conversion is kept and reads no argument";
}

TEST(CStringFormat, TextConversionsFollowWindowsWideMeanings) {
    // %s and %ls take wide text here, %hs and %S narrow text.
    EXPECT_EQ(FormatWide(u"%s|%ls|%hs|%S", u"wide", u"wide2", "narrow", "upper"), "wide|wide2|narrow|upper");
    // The precision cuts first and the width pads afterwards: xyz is cut to xy and then padded to
    // six.
    EXPECT_EQ(FormatWide(u"[%6s][%-6s][%.2s][%6.2hs]", u"ab", u"ab", u"abcdef", "xyz"), "[    ab][ab    ][ab][    xy]");
    EXPECT_EQ(FormatWide(u"%s %hs", static_cast<const TCHAR*>(nullptr), static_cast<const char*>(nullptr)), "(null) (null)");
    EXPECT_EQ(FormatWide(u"%hs", "caf\xc3\xa9 \xff!"), "caf\xc3\xa9 \xc3\xbf!") << "UTF-8 decoded, stray bytes kept as Latin-1";
    EXPECT_EQ(FormatWide(u"%hc%C", 'a', 'b'), "ab");
    EXPECT_EQ(FormatWide(u"%s", u"\U0001F600"), "\xf0\x9f\x98\x80"); // a surrogate pair passes through

    char Narrow[64];
    // The char formatter swaps the sizes (%s narrow, %ls and %S wide) and writes UTF-8. The 13
    // counts bytes: 2 for a-, 2 for each é, 5 for -w-x- and 2 for -5.
    EXPECT_EQ(FCStringAnsi::FormatInto(Narrow, 64, "%s-%ls-%S-%c-%lc-%d", "a", u"\u00e9", u"w", 'x', u'\u00e9', 5), 13);
    EXPECT_STREQ(Narrow, "a-\xc3\xa9-w-x-\xc3\xa9-5");
}

TEST(CStringFormat, ResultIsMinusOneWhenCutAndTheBufferStaysTerminated) {
    TCHAR Small[6];
    // Size 6 holds five characters and the terminator.
    EXPECT_EQ(FCString::FormatInto(Small, 6, u"%s", u"12345"), 5);
    // One character too many gives -1, and the first five stay in the buffer, terminated.
    EXPECT_EQ(FCString::FormatInto(Small, 6, u"%s", u"123456"), -1);
    EXPECT_EQ(FCString::Strcmp(Small, u"12345"), 0);
    EXPECT_EQ(FCString::FormatInto(Small, 6, u"%d%d", 1234, 5678), -1);
    EXPECT_EQ(FCString::Strcmp(Small, u"12345"), 0);
    // Size 1 has room only for the terminator, so even one character is a cut.
    EXPECT_EQ(FCString::FormatInto(Small, 1, u"x"), -1);
    EXPECT_EQ(Small[0], 0);
    EXPECT_EQ(FCString::FormatInto(Small, 0, u""), -1);
    EXPECT_EQ(FCString::FormatInto(nullptr, 10, u"x"), -1);

    TCHAR Fixed[1024];
    TCHAR Text[1025];
    for (int32 Index = 0; Index < 1024; ++Index) Text[Index] = u'x';
    Text[1023] = 0;
    // Sprintf takes its capacity from the 1024-element array, so 1023 characters fit, and 1024
    // give -1 below with 1023 kept.
    EXPECT_EQ(FCString::Sprintf(Fixed, u"%s", Text), 1023);
    EXPECT_EQ(FCString::Strlen(Fixed), 1023);
    Text[1023] = u'y';
    Text[1024] = 0;
    EXPECT_EQ(FCString::Sprintf(Fixed, u"%s", Text), -1);
    EXPECT_EQ(FCString::Strlen(Fixed), 1023);

    char Ansi[4];
    EXPECT_EQ(FCStringAnsi::FormatInto(Ansi, 4, "%s", "abcd"), -1);
    EXPECT_STREQ(Ansi, "abc");
    char Cut[5];
    // a takes one byte and each é two, so the text needs six bytes with its terminator. After a
    // and the first é, three bytes are used, and the second é would need two more plus the
    // terminator, so it is dropped whole.
    EXPECT_EQ(FCStringAnsi::FormatInto(Cut, 5, "%ls", u"a\u00e9\u00e9"), -1);
    EXPECT_STREQ(Cut, "a\xc3\xa9") << "a character is never cut in half";
}

TEST(CStringFormat, CountConversionWritesNothing) {
    int Count = 1234;
    // %n consumes its pointer argument, stores nothing through it and prints nothing.
    EXPECT_EQ(FormatWide(u"ab%ncd", &Count), "abcd");
    EXPECT_EQ(Count, 1234);
}

// The width check of format literals, asked of its constexpr function (a failing literal is a
// compile error at the call, so it cannot be a runtime case).
namespace CStringTestsFormatCheck {
using CStringDetail::IntegerWidthsFit;
// Each integer conversion's length modifier must fit its argument: a plain d takes int32, and ll
// takes the 64-bit values.
static_assert(IntegerWidthsFit<TCHAR, int32, int64, uint64>(u"%d %lld %llu"));
static_assert(!IntegerWidthsFit<TCHAR, int64>(u"%d"));
static_assert(!IntegerWidthsFit<TCHAR, int32>(u"%lld"));
// SIZE_T is rejected with %u and needs z or I, as on the next line.
static_assert(!IntegerWidthsFit<TCHAR, SIZE_T>(u"%u"));
static_assert(IntegerWidthsFit<TCHAR, SIZE_T, PTRINT>(u"%zu %Id"));
static_assert(!IntegerWidthsFit<TCHAR, int64>(u"%ld")); // 'l' is 32-bit here
static_assert(IntegerWidthsFit<TCHAR, uint64, int64>(u"%I64x %jd"));
static_assert(!IntegerWidthsFit<TCHAR, int32>(u"%I64d"));
static_assert(IntegerWidthsFit<TCHAR, int32>(u"%I32d"));
// Small integers, characters, bools and enums are promoted to int.
enum class ESmall : uint8 { A };
enum class EWide : int64 { A };
// After promotion to int, each of these fits a plain or h conversion.
static_assert(IntegerWidthsFit<TCHAR, uint8, int16, TCHAR, bool, ESmall>(u"%d %hd %c %u %x"));
// The int64 underlying type does not fit %d.
static_assert(!IntegerWidthsFit<TCHAR, EWide>(u"%d"));
// '*' reads an int; '%%' and text read nothing; other conversions take their argument unjudged.
static_assert(IntegerWidthsFit<TCHAR, int32, const TCHAR*, int64>(u"%*s%% %lld"));
// The * reads an int, so a 64-bit value in its place fails.
static_assert(!IntegerWidthsFit<TCHAR, int64, const TCHAR*>(u"%*s"));
// The * and d take the two int32 values and %f's double is passed over; the last %d meets an int64
// and fails.
static_assert(!IntegerWidthsFit<TCHAR, int32, int32, double, int64>(u"%-5.*d %f %d"));
static_assert(IntegerWidthsFit<TCHAR, double, void*, const ANSICHAR*, int64>(u"%.2f %p %hs %lli"));
static_assert(IntegerWidthsFit<ANSICHAR, int64>("%lld"));
// The char version applies the same rules.
static_assert(!IntegerWidthsFit<ANSICHAR, int64>("%i"));
// Arguments beyond the conversions are not this check's business.
static_assert(IntegerWidthsFit<TCHAR, int64>(u"none"));
} // namespace CStringTestsFormatCheck

// Only literals are checked; a format held in a pointer reaches Printf unjudged, and %lld must
// still print the 64-bit value.
TEST(CStringTest, FormatsMadeAtRunTimePassTheCheckUnjudged) {
    const TCHAR* RuntimeFormat = u"%lld|%d";
    EXPECT_EQ(FString::Printf(RuntimeFormat, int64(1) << 40, 7), FString(u"1099511627776|7"));
    TCHAR Buffer[32];
    FCString::Sprintf(Buffer, u"%zu", SIZE_T(12));
    EXPECT_EQ(FString(Buffer), FString(u"12"));
}
