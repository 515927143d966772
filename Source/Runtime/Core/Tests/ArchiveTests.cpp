/*
 * Tests FArchive serialisation byte by byte through memory readers and writers. It covers string
 * layouts and their loading, refusal of counts beyond MaxSerializeSize or the remaining data,
 * packed integers, bools, byte swapping, bit fields, arrays, names and name entries, and the base
 * archive's state and copy rules. Most cases save with SaveWith, compare the exact bytes, then
 * load them back with an FMemoryReader set up the same way. FUnsizedReader shows which checks
 * depend on a known total size: without one, only the reads themselves can fail.
 */
#include "Serialization/Archive.h"

#include "ArchiveTestHelpers.h"
#include "Containers/Map.h"
#include "StringTestPrinters.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace ArchiveTests {

using namespace ArchiveTestHelpers;

// A saved string is an int32 count that includes the terminator. A positive count means one byte
// per character; a negative count means UTF-16 units. For example, "abc" gives 4 and four bytes,
// while forced Unicode gives -4 (0xFC,0xFF,0xFF,0xFF) and eight bytes. An empty string is a bare
// count of 0.
TEST(ArchiveStringTest, SavedLayouts) {
    struct FCase {
        FString Text;
        bool bForceUnicode;
        bool bSwap;
        std::vector<int> Expected;
    };
    // FString(3, EmbeddedZero) takes 'a', 0 and 0xE9, so the width is decided on "a" alone.
    const TCHAR EmbeddedZero[] = {u'a', 0, 0xE9, 0};
    const FCase Cases[] = {
        {FString(), false, false, {0, 0, 0, 0}},
        {FString(u"abc"), false, false, {4, 0, 0, 0, 0x61, 0x62, 0x63, 0}},
        {FString(u"abc"), true, false, {0xFC, 0xFF, 0xFF, 0xFF, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
        {FString(u"\u00e9"), false, false, {0xFE, 0xFF, 0xFF, 0xFF, 0xE9, 0, 0, 0}},
        // Only characters before the first zero decide the width; the rest become '?'.
        {FString(3, EmbeddedZero), false, false, {4, 0, 0, 0, 0x61, 0, 0x3F, 0}},
        // Swapping reverses the count, never the characters.
        {FString(u"abc"), false, true, {0, 0, 0, 4, 0x61, 0x62, 0x63, 0}},
        {FString(u"ab"), true, true, {0xFF, 0xFF, 0xFF, 0xFD, 0x61, 0, 0x62, 0, 0, 0}},
    };
    for (const FCase& Case : Cases) {
        FString Text = Case.Text;
        const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) {
            Ar.bForceUnicode = Case.bForceUnicode;
            Ar << Text;
        }, Case.bSwap);
        EXPECT_EQ(ToVector(Saved), Case.Expected) << ToUtf8ForTest(*Case.Text);

        // Starts non-empty to show that loading replaces the old text.
        FString Loaded(u"old");
        FMemoryReader Reader(Saved);
        Reader.bForceByteSwapping = Case.bSwap;
        Reader << Loaded;
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(Reader.Tell(), Saved.Num());
        // The embedded-zero case cannot round-trip, so its four loaded characters are checked
        // instead, with '?' where 0xE9 was.
        if (Case.Text.Len() == 3 && Case.Text[1] == 0) {
            EXPECT_EQ(Loaded.GetCharArray().Num(), 4);
            EXPECT_EQ(Loaded.GetCharArray()[2], u'?');
        } else {
            EXPECT_EQ(Loaded, Case.Text);
        }
    }
}

// Loads raw layouts. Counts 0, 1 and -1 with only a terminator all give an empty string. A
// byte-per-character string replaces non-ASCII bytes with '?', and its last stored byte is always
// dropped as the terminator, so {0x41,0x42,0x43} loads as "AB".
TEST(ArchiveStringTest, LoadedForms) {
    struct FCase {
        std::vector<int> Stored;
        FString Expected;
    };
    const FCase Cases[] = {
        {{0, 0, 0, 0}, FString()},
        {{1, 0, 0, 0, 0}, FString()},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, FString()},
        // A UTF-16 terminator that is not zero is forced to zero.
        {{0xFD, 0xFF, 0xFF, 0xFF, 0x61, 0, 0x62, 0, 0x63, 0}, FString(u"ab")},
        // 0xFFFF ends the text.
        {{0xFC, 0xFF, 0xFF, 0xFF, 0x61, 0, 0xFF, 0xFF, 0x63, 0, 0, 0}, FString(u"a")},
        {{0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x63, 0, 0, 0}, FString()},
        {{3, 0, 0, 0, 0xE9, 0x41, 0}, FString(u"?A")},
        {{3, 0, 0, 0, 0x41, 0x42, 0x43}, FString(u"AB")},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Stored;
        for (int Byte : Case.Stored) Stored.Add(uint8(Byte));
        FMemoryReader Reader(Stored);
        FString Loaded(u"previous");
        Reader << Loaded;
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(Loaded, Case.Expected);
        if (Case.Expected.IsEmpty()) {
            // An empty result keeps no buffer at all, not an allocated zero-length one.
            EXPECT_EQ(Loaded.GetCharArray().Max(), 0);
        }
    }
}

// MaxSerializeSize limits the character count, whatever the width: 11 and -11 are refused with a
// limit of 10, while 10 and -10 are accepted. In the cases with a limit of 0, refusals come only
// from counts the remaining data cannot hold, such as 6 characters with 5 bytes.
TEST(ArchiveStringTest, RefusedCountsKeepTheString) {
    struct FCase {
        int32 Count;
        int32 DataBytes;
        int64 MaxSerializeSize;
        bool bRefused;
    };
    const FCase Cases[] = {
        {11, 11, 10, true},
        {-11, 22, 10, true},
        {10, 10, 10, false},
        {-10, 20, 10, false},
        {INT32_MIN, 8, 0, true},
        // Counts the remaining data cannot hold are refused before anything is allocated.
        {0x7FFFFFFF, 3, 0, true},
        {-0x40000000, 6, 0, true},
        {6, 5, 0, true},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Stored;
        AppendInt32(Stored, Case.Count);
        // The data is 'x' bytes ending in one zero byte. For negative counts DataBytes is twice
        // the count, so the bytes fill whole UTF-16 units.
        for (int32 Index = 0; Index < Case.DataBytes; ++Index) Stored.Add(Index + 1 == Case.DataBytes ? 0 : 'x');
        FMemoryReader Reader(Stored);
        Reader.MaxSerializeSize = Case.MaxSerializeSize;
        FString Loaded(u"kept");
        Reader << Loaded;
        EXPECT_EQ(Reader.IsError(), Case.bRefused) << Case.Count;
        EXPECT_EQ(Reader.IsCriticalError(), Case.bRefused) << Case.Count;
        if (Case.bRefused) {
            EXPECT_EQ(Loaded, FString(u"kept"));
            // A refused string stops the reader right after the four count bytes.
            EXPECT_EQ(Reader.Tell(), 4);
        } else {
            // Ten stored characters minus the terminator leave 9.
            EXPECT_EQ(Loaded.Len(), 9);
        }
    }
}

// The count of 100 cannot be checked against a size, so the failure comes from the read itself and
// the string is left empty, not "previous".
TEST(ArchiveStringTest, TruncatedStreamOfUnknownSizeGivesEmptyString) {
    TArray<uint8> Stored = Bytes({100, 0, 0, 0, 0x61, 0x62});
    FUnsizedReader Reader(Stored);
    FString Loaded(u"previous");
    Reader << Loaded;
    EXPECT_TRUE(Reader.IsError());
    EXPECT_TRUE(Loaded.IsEmpty());
}

// Each byte holds 7 value bits shifted left by one; its low bit set means another byte follows.
// For 300: 300 & 127 = 44 gives 44·2+1 = 0x59, then 300 >> 7 = 2 gives 2·2 = 0x04.
TEST(ArchivePrimitiveTest, PackedIntegers) {
    struct FCase {
        uint32 Value;
        std::vector<int> Expected;
    };
    const FCase Cases[] = {
        {0, {0x00}},
        {127, {0xFE}},
        {128, {0x01, 0x02}},
        {300, {0x59, 0x04}},
        {16383, {0xFF, 0xFE}},
        {16384, {0x01, 0x01, 0x02}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x1E}},
    };
    for (const FCase& Case : Cases) {
        uint32 Value = Case.Value;
        const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) { Ar.SerializeIntPacked(Value); });
        EXPECT_EQ(ToVector(Saved), Case.Expected) << Case.Value;
        FMemoryReader Reader(Saved);
        uint32 Loaded = 12345;
        Reader.SerializeIntPacked(Loaded);
        EXPECT_EQ(Loaded, Case.Value);
        EXPECT_FALSE(Reader.IsError());
    }
    // A value cut short ends at the missing byte instead of reading on.
    const TArray<uint8> Truncated = Bytes({0x01});
    FMemoryReader Reader(Truncated);
    uint32 Loaded = 0;
    Reader.SerializeIntPacked(Loaded);
    EXPECT_TRUE(Reader.IsError());
}

TEST(ArchivePrimitiveTest, Bools) {
    bool True = true;
    bool False = false;
    // A bool is stored as a 4-byte integer, and when loading, any nonzero value counts as true.
    EXPECT_EQ(ToVector(SaveWith([&](FArchive& Ar) { Ar << True; })), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(ToVector(SaveWith([&](FArchive& Ar) { Ar << False; })), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ToVector(SaveWith([&](FArchive& Ar) { Ar << True; }, true)), (std::vector<int>{0, 0, 0, 1}));
    const TArray<uint8> Two = Bytes({2, 0, 0, 0});
    FMemoryReader Reader(Two);
    bool Loaded = false;
    Reader << Loaded;
    EXPECT_TRUE(Loaded);
    EXPECT_FALSE(Reader.IsError());
}

TEST(ArchivePrimitiveTest, ByteSwappingLeavesTheCallersValue) {
    FGuid Guid(0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u);
    const FGuid Original = Guid;
    int64 Wide = 0x0102030405060708;
    // With swapping forced, each GUID word and the int64 are written most significant byte first,
    // while the caller's variables stay as they were.
    const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) { Ar << Guid << Wide; }, true);
    EXPECT_EQ(Guid, Original);
    EXPECT_EQ(Wide, 0x0102030405060708);
    EXPECT_EQ(ToVector(Saved), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                 1, 2, 3, 4, 5, 6, 7, 8}));
    FMemoryReader Reader(Saved);
    Reader.bForceByteSwapping = true;
    FGuid LoadedGuid;
    int64 LoadedWide = 0;
    Reader << LoadedGuid << LoadedWide;
    EXPECT_EQ(LoadedGuid, Original);
    EXPECT_EQ(LoadedWide, 0x0102030405060708);
}

TEST(ArchivePrimitiveTest, BitsClearBeyondTheCountOnLoading) {
    const TArray<uint8> Stored = Bytes({0xFF, 0xFF, 0xFF});
    uint8 Loaded[3] = {0, 0, 0xAA};
    FMemoryReader Reader(Stored);
    // Twelve bits read two bytes, and bits beyond the count are cleared, so the second byte
    // becomes 0x0F. The third byte is never touched.
    Reader.SerializeBits(Loaded, 12);
    EXPECT_EQ(Loaded[0], 0xFF);
    EXPECT_EQ(Loaded[1], 0x0F);
    EXPECT_EQ(Loaded[2], 0xAA);
    Reader.Seek(0);
    Loaded[1] = 0;
    // Sixteen bits fill whole bytes, so nothing is cleared.
    Reader.SerializeBits(Loaded, 16);
    EXPECT_EQ(Loaded[1], 0xFF);
    EXPECT_EQ(Loaded[2], 0xAA);
}

TEST(ArchiveArrayTest, LayoutsRoundTrip) {
    TArray<uint8> ByteArray = Bytes({7, 8, 9});
    TArray<int32> Ints = {1, -2, 70000};
    TArray<FString> Strings = {FString(u"a"), FString(), FString(u"\u00e9")};
    TArray<TPair<int32, int32>> Pairs = {{7, 3}, {-1, 9}};
    const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) { Ar << ByteArray << Ints << Strings << Pairs; });
    const std::vector<int> Start(Saved.begin(), Saved.begin() + 19);
    // Nineteen bytes cover the byte array (its count, then raw bytes), the int32 count, and the
    // first two elements, 1 and -2.
    EXPECT_EQ(Start, (std::vector<int>{3, 0, 0, 0, 7, 8, 9, 3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    FMemoryReader Reader(Saved);
    TArray<uint8> LoadedBytes;
    TArray<int32> LoadedInts;
    TArray<FString> LoadedStrings;
    TArray<TPair<int32, int32>> LoadedPairs;
    Reader << LoadedBytes << LoadedInts << LoadedStrings << LoadedPairs;
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(LoadedBytes, ByteArray);
    // Loading allocates exactly the stored count, so Max() equals Num().
    EXPECT_EQ(LoadedBytes.Max(), 3);
    EXPECT_EQ(LoadedInts, Ints);
    EXPECT_EQ(LoadedInts.Max(), 3);
    EXPECT_EQ(LoadedStrings, Strings);
    EXPECT_EQ(LoadedPairs, Pairs);
}

TEST(ArchiveArrayTest, ImpossibleCountsAreRefusedBeforeAllocating) {
    struct FCase {
        int32 Count;
        int32 DataBytes;
    };
    // A negative count, INT32_MIN, a count far beyond the data, and a count of 5 with only 4 bytes
    // are each refused before anything is allocated.
    const FCase Cases[] = {{-1, 16}, {INT32_MIN, 16}, {0x7FFFFFFF, 16}, {5, 4}};
    for (const FCase& Case : Cases) {
        TArray<uint8> Stored;
        AppendInt32(Stored, Case.Count);
        for (int32 Index = 0; Index < Case.DataBytes; ++Index) Stored.Add(0);
        {
            FMemoryReader Reader(Stored);
            // Starts with two elements to show that a refused load also empties the array and
            // releases its buffer.
            TArray<uint8> Loaded = Bytes({1, 2});
            Reader << Loaded;
            EXPECT_TRUE(Reader.IsError()) << Case.Count;
            EXPECT_EQ(Loaded.Max(), 0);
        }
        {
            FMemoryReader Reader(Stored);
            TArray<int32> Loaded;
            Reader << Loaded;
            EXPECT_TRUE(Reader.IsError()) << Case.Count;
            EXPECT_EQ(Loaded.Max(), 0);
        }
        {
            FMemoryReader Reader(Stored);
            TArray<FString> Loaded;
            Reader << Loaded;
            // Every string needs at least a 4-byte count, so 5 strings need 20 bytes. With 16
            // bytes every case here is refused.
            EXPECT_EQ(Reader.IsError(), Case.Count != 5 || Case.DataBytes < 20) << Case.Count;
            EXPECT_EQ(Loaded.Max(), 0);
        }
    }
    // Without a known size only the reads can fail: the element loop stops at the first one.
    TArray<uint8> Stored;
    AppendInt32(Stored, 1000000);
    AppendInt32(Stored, 42);
    FUnsizedReader Reader(Stored);
    TArray<int32> Loaded;
    Reader << Loaded;
    EXPECT_TRUE(Reader.IsError());
    // Only one element's bytes follow the count of 1000000, so the loop stops at the first failed
    // read.
    EXPECT_LE(Loaded.Num(), 2);
}

TEST(MemoryArchiveTest, ReaderStopsAtTheEnd) {
    const TArray<uint8> Stored = Bytes({1, 2, 3, 4, 5});
    FMemoryReader Reader(Stored);
    uint8 Buffer[8] = {};
    // Four of the five bytes are read. The second read asks for 2 with only 1 left, so it copies
    // nothing and Tell stays at 4.
    Reader.Serialize(Buffer, 4);
    Reader.Serialize(Buffer + 4, 2);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Buffer[4], 0);
    EXPECT_EQ(Reader.Tell(), 4);
    // Every read after an error is ignored, even one that would fit.
    Reader.Serialize(Buffer + 4, 1);
    EXPECT_EQ(Buffer[4], 0);
    // Close reports false once the archive has an error.
    EXPECT_FALSE(Reader.Close());

    FMemoryReader Negative(Stored);
    // A negative position makes the next read fail.
    Negative.Seek(-2);
    Negative.Serialize(Buffer, 1);
    EXPECT_TRUE(Negative.IsError());
}

TEST(MemoryArchiveTest, WriterSeeksAndGrows) {
    TArray<uint8> Out;
    FMemoryWriter Writer(Out, true);
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_TRUE(Writer.IsPersistent());
    int32 Value = 0x04030201;
    Writer << Value;
    Writer.Seek(1);
    uint8 Patch = 0xAA;
    Writer << Patch;
    // Seeking past the end and writing grows the array, filling the gap (bytes 4 and 5) with
    // zeros.
    Writer.Seek(6);
    Writer << Patch;
    EXPECT_EQ(ToVector(Out), (std::vector<int>{1, 0xAA, 3, 4, 0, 0, 0xAA}));
    EXPECT_EQ(Writer.TotalSize(), 7);
    // A write at a negative position sets the error and leaves the array at 7 bytes.
    Writer.Seek(-1);
    Writer << Patch;
    EXPECT_TRUE(Writer.IsError());
    EXPECT_EQ(Out.Num(), 7);
}

TEST(MemoryArchiveTest, NamesTravelAsText) {
    FName Light(u"Light_5");
    FName None;
    const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) { Ar << Light << None; });
    // Names are saved as strings: "Light_5" keeps its number suffix in the text, and an unset name
    // saves as "None".
    EXPECT_EQ(ToVector(Saved), (std::vector<int>{8, 0, 0, 0, 'L', 'i', 'g', 'h', 't', '_', '5', 0, 5, 0, 0, 0, 'N', 'o', 'n', 'e', 0}));
    FMemoryReader Reader(Saved);
    FName LoadedLight;
    FName LoadedNone(u"Something");
    Reader << LoadedLight << LoadedNone;
    EXPECT_EQ(LoadedLight, Light);
    // GetNumber gives the suffix plus one, so _5 becomes 6.
    EXPECT_EQ(LoadedLight.GetNumber(), 6);
    EXPECT_TRUE(LoadedNone.IsNone());
}

TEST(NameEntryArchiveTest, EntriesLoadIntoTheBuffer) {
    // Saved entries use the string form.
    FNameEntry Saved;
    FName Wide(u"Entr\u00e9e");
    const TArray<uint8> Bytes = SaveWith([&](FArchive& Ar) {
        FNameEntry::Serialize(Ar, const_cast<FNameEntry&>(*FName::GetEntry(Wide)));
    });
    // "Entrée" is six characters plus a terminator, so a negative count of 7 UTF-16 units, or 4 +
    // 14 bytes.
    EXPECT_EQ(Bytes.Num(), 4 + 7 * 2);

    FMemoryReader Reader(Bytes);
    FNameEntry Loaded;
    Reader << Loaded;
    EXPECT_FALSE(Reader.IsError());
    ASSERT_TRUE(Loaded.IsWide());
    EXPECT_EQ(FName::FromPlainWide(Loaded.GetWideName()), Wide);

    TArray<uint8> Ansi;
    AppendInt32(Ansi, 4);
    // With a count of 4 the fourth byte is replaced by the terminator, leaving "abc".
    Ansi.Append(ArchiveTestHelpers::Bytes({'a', 'b', 'c', 'd'}).GetData(), 4); // terminator forced
    FMemoryReader AnsiReader(Ansi);
    AnsiReader << Loaded;
    EXPECT_FALSE(Loaded.IsWide());
    EXPECT_EQ(FName::FromPlainAnsi(Loaded.GetAnsiName()).ToString(), FString(u"abc"));
}

TEST(NameEntryArchiveTest, CountsBeyondTheBufferAreRefused) {
    // NAME_SIZE+1 and its negative go beyond the entry's buffer, INT32_MIN is refused, and 50 is
    // cut to the 16 data bytes left by SetNum(20).
    for (const int32 Count : {NAME_SIZE + 1, -(NAME_SIZE + 1), INT32_MIN, 50}) {
        TArray<uint8> Stored;
        AppendInt32(Stored, Count);
        for (int32 Index = 0; Index < 2100; ++Index) Stored.Add('x');
        if (Count == 50) Stored.SetNum(20);
        FMemoryReader Reader(Stored);
        FNameEntry Loaded;
        Reader << Loaded;
        EXPECT_TRUE(Reader.IsError()) << Count;
        // After a refusal the entry's name is still empty.
        EXPECT_EQ(Loaded.GetAnsiName()[0], 0);
    }
}

TEST(ArchiveStateTest, BaseArchiveAndCopies) {
    // A plain FArchive has no position (Tell is -1) and is never at its end.
    FArchive Base;
    EXPECT_FALSE(Base.AtEnd());
    EXPECT_EQ(Base.Tell(), -1);
    EXPECT_EQ(Base.GetArchiveName(), FString(u"FArchive"));
    EXPECT_EQ(Base.PackageFileVersion, 451);
    EXPECT_EQ(Base.NetVersion, 3077);
    EXPECT_TRUE(Base.Close());
    bool bReserved = true;
    // ReservedOperation4 clears its argument and reports true.
    EXPECT_TRUE(Base.ReservedOperation4(bReserved));
    EXPECT_FALSE(bReserved);

    int Context = 0;
    Base.bLoading = true;
    Base.bForceByteSwapping = true;
    Base.SetFilterEditorOnly(true);
    Base.PortFlags = 0x55;
    Base.ContextPointer1 = &Context;
    Base.SetSerializedProperty(reinterpret_cast<const UProperty*>(&Context));
    Base.SetCriticalError();
    // A copy keeps the direction, byte swapping, error, port flags and context pointer. It does
    // not keep the editor-only filter or the serialised property.
    FArchive Copy(Base);
    EXPECT_TRUE(Copy.IsLoading());
    EXPECT_TRUE(Copy.IsByteSwapping());
    EXPECT_TRUE(Copy.IsError());
    EXPECT_FALSE(Copy.IsFilteringEditorOnly());
    EXPECT_EQ(Copy.PortFlags, 0x55u);
    EXPECT_EQ(Copy.ContextPointer1, &Context);
    EXPECT_EQ(Copy.GetSerializedProperty(), nullptr);
    EXPECT_FALSE(Copy.Close());

    // Reset clears the loading flag, both error flags and the serialised property.
    Base.Reset();
    EXPECT_FALSE(Base.IsLoading());
    EXPECT_FALSE(Base.IsError());
    EXPECT_FALSE(Base.IsCriticalError());
    EXPECT_EQ(Base.GetSerializedProperty(), nullptr);
}

TEST(ArchiveDeathTest, ObjectSystemReferencesAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FArchive Ar;
    alignas(16) unsigned char Storage[64] = {};
    // Serialising an object-system pointer through a plain FArchive ends the process with code 3.
    // The pointee is never read.
    EXPECT_EXIT(Ar.SerializeLazyObjectPtr(*reinterpret_cast<FLazyObjectPtr*>(Storage)), testing::ExitedWithCode(3),
                "FArchive does not support FLazyObjectPtr serialization");
    EXPECT_EXIT(Ar.SerializeAssetPtr(*reinterpret_cast<FAssetPtr*>(Storage)), testing::ExitedWithCode(3),
                "FArchive does not support FAssetPtr serialization");
}

} // namespace ArchiveTests
