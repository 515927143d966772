/*
 * Exercises FGuid as four 32-bit words A to D: validity, indexed access, ordering compared word by
 * word from A, and generation of distinct values. Text is checked in both directions. Each
 * EGuidFormats value writes a fixed layout, ParseExact reads back one named form, and Parse picks
 * a form from the text's length. Malformed input fails and leaves the output untouched.
 * ExportTextItem and ImportTextItem use the plain 32-digit form, and the input cursor moves only
 * on success.
 */
#include "Misc/Guid.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

TEST(GuidTest, EmptyValueIsInvalidAndWordsAreIndexedInOrder) {
    FGuid Guid;
    EXPECT_FALSE(Guid.IsValid());
    Guid = FGuid(0x1A2B3C4D, 0x5E6F7A8B, 0x0C1D2E3F, 0x4A5B6C7D);
    EXPECT_TRUE(Guid.IsValid());
    EXPECT_EQ(Guid[0], 0x1A2B3C4Du);
    EXPECT_EQ(Guid[3], 0x4A5B6C7Du);
    // Writing through index 2 changes C, so operator[] yields a reference into the words in A-to-D
    // order.
    Guid[2] = 7;
    EXPECT_EQ(Guid.C, 7u);
    Guid.Invalidate();
    EXPECT_FALSE(Guid.IsValid());
    // A single nonzero word, even in D alone, is enough for IsValid.
    EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());
    // Ordering is lexicographic from A: a smaller A wins even when every later word is larger, and
    // D decides only when A to C tie.
    EXPECT_LT(FGuid(1, 9, 9, 9), FGuid(2, 0, 0, 0));
    EXPECT_LT(FGuid(1, 1, 1, 1), FGuid(1, 1, 1, 2));
}

TEST(GuidTest, NewGuidsAreValidAndDistinct) {
    // Tuples of the four words are the set key, and emplace's second member is false on a repeat,
    // which stops the test at the first duplicate among the 1000.
    std::set<std::tuple<uint32, uint32, uint32, uint32>> Seen;
    for (int32 Index = 0; Index < 1000; ++Index) {
        const FGuid Guid = FGuid::NewGuid();
        ASSERT_TRUE(Guid.IsValid());
        ASSERT_TRUE(Seen.emplace(Guid.A, Guid.B, Guid.C, Guid.D).second);
    }
}

namespace GuidTests {
const FGuid Sample(0x1A2B3C4D, 0x5E6F7A8B, 0x0C1D2E3F, 0x4A5B6C7D);

// Copies the FString's characters into a std::u16string so gtest can compare and print them.
std::u16string Text(const FString& String) { return std::u16string(*String); }
} // namespace GuidTests

TEST(GuidTest, EveryFormPrintsWordsMostSignificantDigitFirst) {
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString()), u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7D");
    // The hyphenated layout groups A, the high and low halves of B, the high half of C, then the
    // low half of C followed by all of D.
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats::DigitsWithHyphens)), u"1A2B3C4D-5E6F-7A8B-0C1D-2E3F4A5B6C7D");
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats::DigitsWithHyphensInBraces)),
              u"{1A2B3C4D-5E6F-7A8B-0C1D-2E3F4A5B6C7D}");
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats::DigitsWithHyphensInParentheses)),
              u"(1A2B3C4D-5E6F-7A8B-0C1D-2E3F4A5B6C7D)");
    // This form splits B into two 16-bit values and prints C and D as eight two-digit bytes, high
    // byte first: C=0x0C1D2E3F becomes 0x0C,0x1D,0x2E,0x3F.
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats::HexValuesInBraces)),
              u"{0x1A2B3C4D,0x5E6F,0x7A8B,{0x0C,0x1D,0x2E,0x3F,0x4A,0x5B,0x6C,0x7D}}");
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats::UniqueObjectGuid)), u"1A2B3C4D-5E6F7A8B-0C1D2E3F-4A5B6C7D");
    // An unknown format value such as 42 falls back to the plain 32-digit layout.
    EXPECT_EQ(GuidTests::Text(GuidTests::Sample.ToString(EGuidFormats(42))), u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7D");
    // Each word is zero-padded to eight digits, so FGuid(1, 2, 3, 4) still prints 32 characters.
    EXPECT_EQ(GuidTests::Text(FGuid(1, 2, 3, 4).ToString()), u"00000001000000020000000300000004");
}

TEST(GuidTest, EveryWrittenFormReadsBack) {
    const EGuidFormats Forms[] = {EGuidFormats::Digits, EGuidFormats::DigitsWithHyphens,
                                  EGuidFormats::DigitsWithHyphensInBraces,
                                  EGuidFormats::DigitsWithHyphensInParentheses, EGuidFormats::HexValuesInBraces,
                                  EGuidFormats::UniqueObjectGuid};
    // The third value mixes all-ones words with a zero word and D=1, covering both the full width
    // of a word and its zero padding in every form.
    for (const FGuid& Guid : {GuidTests::Sample, FGuid::NewGuid(), FGuid(0xFFFFFFFF, 0, 0xFFFFFFFF, 1)}) {
        for (EGuidFormats Form : Forms) {
            const FString Written = Guid.ToString(Form);
            FGuid Read;
            EXPECT_TRUE(FGuid::ParseExact(Written, Form, Read)) << int32(Form);
            EXPECT_EQ(Read, Guid) << int32(Form);
            // Parse picks the form by length; the hex-values form is only read exactly.
            Read = FGuid();
            EXPECT_EQ(FGuid::Parse(Written, Read), Form != EGuidFormats::HexValuesInBraces) << int32(Form);
            if (Form != EGuidFormats::HexValuesInBraces) {
                EXPECT_EQ(Read, Guid) << int32(Form);
            }
            // Lower-case digits read too.
            Read = FGuid();
            // ToLower also lowers the 'x' of the hex-values form, which that form needs in lower
            // case in any case.
            EXPECT_TRUE(FGuid::ParseExact(Written.ToLower(), Form, Read)) << int32(Form);
            EXPECT_EQ(Read, Guid) << int32(Form);
        }
    }
    FGuid Read;
    EXPECT_TRUE(FGuid::Parse(FString(u"1a2b3c4d-5e6f-7a8b-0c1d-2e3f4a5b6c7d"), Read));
    EXPECT_EQ(Read, GuidTests::Sample);
}

TEST(GuidTest, MalformedTextsFailAndLeaveTheOutputUnchanged) {
    const FGuid Untouched(9, 9, 9, 9);
    const char16_t* Bad[] = {
        u"{1A2B3C4D-5E6F-7A8B-0C1D-2E3F4A5B6C7D)",  // braces closed with a parenthesis
        u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7",         // 31 characters
        u"1A2B3C4D-5E6F-7A8B-0C1D-2E3F4A5B6C7D0",   // 37 characters
        u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7G",        // a non-hexadecimal digit
        u"1A2B3C4D_5E6F-7A8B-0C1D-2E3F4A5B6C7D",    // wrong punctuation
        u"1A2B3C4D-5E6F7A8B-0C1D2E3F+4A5B6C7D",
        u"",
    };
    for (const char16_t* BadText : Bad) {
        // Out starts as a valid nonzero value, so a failed parse that zeroed or partly filled it
        // would be caught.
        FGuid Out = Untouched;
        EXPECT_FALSE(FGuid::Parse(FString(BadText), Out));
        EXPECT_EQ(Out, Untouched);
    }
    FGuid Out = Untouched;
    // The hex-values form requires a lower-case x.
    EXPECT_FALSE(FGuid::ParseExact(FString(u"{0X1A2B3C4D,0x5E6F,0x7A8B,{0x0C,0x1D,0x2E,0x3F,0x4A,0x5B,0x6C,0x7D}}"),
                                   EGuidFormats::HexValuesInBraces, Out));
    EXPECT_TRUE(FGuid::ParseExact(FString(u"{0x1a2b3c4d,0x5e6f,0x7a8b,{0x0c,0x1d,0x2e,0x3f,0x4a,0x5b,0x6c,0x7d}}"),
                                  EGuidFormats::HexValuesInBraces, Out));
    EXPECT_EQ(Out, GuidTests::Sample);
    // The right length for another form is not enough.
    Out = Untouched;
    // The hyphenated text is 36 characters against the 32 that the Digits form takes, so
    // ParseExact holds to the named form instead of switching to the one the text fits.
    EXPECT_FALSE(FGuid::ParseExact(GuidTests::Sample.ToString(EGuidFormats::DigitsWithHyphens), EGuidFormats::Digits, Out));
    EXPECT_EQ(Out, Untouched);
}

TEST(GuidTest, TextItemsUseTheDigitsForm) {
    FString Exported(u"Guid=");
    // Passing a default FGuid as the comparison value still exports the text, which is appended
    // after the existing 'Guid=' prefix.
    EXPECT_TRUE(GuidTests::Sample.ExportTextItem(Exported, FGuid(), nullptr, 0, nullptr));
    EXPECT_EQ(GuidTests::Text(Exported), u"Guid=1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7D");

    const TCHAR* Input = u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7D,Next";
    const TCHAR* Cursor = Input;
    FGuid Imported;
    EXPECT_TRUE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    EXPECT_EQ(Imported, GuidTests::Sample);
    // The cursor stops right after the 32 digits, at the comma, leaving ',Next' for the caller.
    EXPECT_EQ(Cursor, Input + 32);

    const TCHAR* Short = u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7";
    Cursor = Short;
    Imported = FGuid();
    EXPECT_FALSE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    // A 31-digit input fails without moving the cursor and leaves Imported at its invalid default.
    EXPECT_EQ(Cursor, Short);
    EXPECT_FALSE(Imported.IsValid());

    const TCHAR* NotHex = u"1A2B3C4D5E6F7A8B0C1D2E3F4A5B6C7Z";
    Cursor = NotHex;
    EXPECT_FALSE(Imported.ImportTextItem(Cursor, 0, nullptr, nullptr));
    // A non-hex last character also fails with the cursor unmoved, so all 32 characters are
    // checked before any is consumed.
    EXPECT_EQ(Cursor, NotHex);
}
