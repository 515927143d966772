// Engine strings to and from ICU strings, and the narrowing of engine text to 8-bit text.
#include "Containers/StringConv.h"
#include "IcuUtils.h"
#include "Internationalization/Internationalization.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(IcuStringConversionTest, RoundTripsAndEmptyStrings) {
    FInternationalization::Get();
    const FString Source(u"Gr\u00FC\u00DFe \U0001F600 \u4E16\u754C");
    icu::UnicodeString Icu(u"old contents");
    // The old contents are replaced: the length afterwards equals Source.Len(), both counting
    // UTF-16 units, so the emoji counts as two.
    IcuUtils::ConvertToIcuString(Source, Icu, true);
    EXPECT_EQ(Icu.length(), Source.Len());
    EXPECT_EQ(Icu.getTerminatedBuffer()[Icu.length()], 0);
    EXPECT_EQ(TextU16(IcuUtils::ConvertFromIcuString(Icu)), TextU16(Source));

    IcuUtils::ConvertToIcuString(FString(), Icu, true);
    EXPECT_TRUE(Icu.isEmpty());
    FString Destination(u"had storage");
    IcuUtils::ConvertFromIcuString(icu::UnicodeString(), Destination);
    // Converting an empty ICU string releases the destination's storage as well as its length, so
    // Max drops to zero.
    EXPECT_EQ(Destination.GetCharArray().Num(), 0);
    EXPECT_EQ(Destination.GetCharArray().Max(), 0);

    // A surrogate without its partner cannot cross the UTF-16 converter: it becomes U+FFFD.
    const TCHAR Broken[] = {u'a', TCHAR(0xD800), u'b', 0};
    EXPECT_EQ(TextU16(IcuUtils::ConvertFromIcuString(IcuUtils::ConvertToIcuString(FString(Broken)))), u"a\uFFFDb");
}

TEST(IcuStringConversionTest, NarrowingToAnsi) {
    // A null source gives a null pointer and length zero rather than an empty string.
    const FTCHARToANSI Null(nullptr);
    EXPECT_EQ(Null.Get(), nullptr);
    EXPECT_EQ(Null.Length(), 0);

    const FTCHARToANSI Accented(u"caf\u00E9 \u20AC!");
    // The non-ASCII é and euro sign each narrow to a single '?', so the length stays 7.
    EXPECT_STREQ(Accented.Get(), "caf? ?!");
    EXPECT_EQ(Accented.Length(), 7);

    // 127 characters fit the inline buffer with the terminator; 128 do not.
    const FString Fits = FString::ChrN(127, u'x');
    const FString Spills = FString::ChrN(128, u'y');
    const FTCHARToANSI Inline(*Fits);
    const FTCHARToANSI Heap(*Spills);
    EXPECT_EQ(std::string(Inline.Get()), std::string(127, 'x'));
    EXPECT_EQ(std::string(Heap.Get()), std::string(128, 'y'));
    // Comparing addresses shows whether the text lies inside the converter object itself or in
    // separate storage.
    const char* const InlineBegin = reinterpret_cast<const char*>(&Inline);
    EXPECT_TRUE(Inline.Get() >= InlineBegin && Inline.Get() < InlineBegin + sizeof(FTCHARToANSI));
    const char* const HeapBegin = reinterpret_cast<const char*>(&Heap);
    EXPECT_FALSE(Heap.Get() >= HeapBegin && Heap.Get() < HeapBegin + sizeof(FTCHARToANSI));
}

} // namespace
