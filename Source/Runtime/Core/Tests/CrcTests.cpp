/*
 * Checks the FCrc block CRCs against bit-at-a-time references over every start alignment, around
 * lengths of 4 and 8, and over chaining at every split point. It also checks how StringCrc32 and
 * StringCrcNoCase hash characters. ReferenceReflected and ReferenceMsbFirst invert the value on
 * entry and on exit, so passing an earlier result back as the seed continues the same CRC.
 * ReferenceMsbFirstTableEntry gives one MSB-first table entry, and PseudoRandomBytes gives the
 * same test data on every run.
 */
#include "Misc/Crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace CrcTests {

// Bit-at-a-time references, written straight from the polynomials.
uint32 ReferenceReflected(const uint8* Data, SIZE_T Length, uint32 Crc) {
    Crc = ~Crc;
    for (SIZE_T Index = 0; Index < Length; ++Index) {
        Crc ^= Data[Index];
        // For each bit: shift right, and when the bit shifted out is 1, xor in the reflected
        // polynomial.
        for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 1) ? (Crc >> 1) ^ 0xEDB88320u : Crc >> 1;
    }
    return ~Crc;
}

uint32 ReferenceMsbFirst(const uint8* Data, SIZE_T Length, uint32 Crc) {
    Crc = ~Crc;
    for (SIZE_T Index = 0; Index < Length; ++Index) {
        // The byte goes into the top 8 bits, because this form shifts left and tests the high bit.
        Crc ^= uint32(Data[Index]) << 24;
        for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : Crc << 1;
    }
    return ~Crc;
}

uint32 ReferenceMsbFirstTableEntry(uint32 Index) {
    // A table entry is the byte in the top 8 bits, pushed through 8 shifts with no inversion.
    uint32 Entry = Index << 24;
    for (int32 Bit = 0; Bit < 8; ++Bit) Entry = (Entry & 0x80000000u) ? (Entry << 1) ^ 0x04C11DB7u : Entry << 1;
    return Entry;
}

std::vector<uint8> PseudoRandomBytes(SIZE_T Count) {
    std::vector<uint8> Bytes(Count);
    uint32 State = 12345;
    for (uint8& Byte : Bytes) {
        // A linear congruential step from a fixed seed, so every run sees the same 300 bytes; bits
        // 16 to 23 of the state become each byte.
        State = State * 1103515245u + 12345u;
        Byte = uint8(State >> 16);
    }
    return Bytes;
}

} // namespace CrcTests

TEST(CrcTest, CheckValuesOfBothBlockVariants) {
    const char* Check = "123456789";
    // "123456789" is the usual check input; each variant has its own check value.
    EXPECT_EQ(FCrc::MemoryCrc32Reflected(Check, 9), 0xCBF43926u);
    EXPECT_EQ(FCrc::MemoryCrc32(Check, 9), 0xFC891918u);
    // With zero length the two inversions cancel, so the seed comes back unchanged.
    EXPECT_EQ(FCrc::MemoryCrc32Reflected(Check, 0, 0x1234u), 0x1234u);
    EXPECT_EQ(FCrc::MemoryCrc32(Check, 0, 0x1234u), 0x1234u);
}

TEST(CrcTest, BlockCrcsMatchTheBitwiseReferenceAtEveryAlignmentAndSplit) {
    const std::vector<uint8> Bytes = CrcTests::PseudoRandomBytes(300);
    // Every start alignment and lengths around the 4-byte prefix and 8-byte groups.
    for (SIZE_T Offset = 0; Offset < 8; ++Offset) {
        // The largest offset plus the longest length is 7 + 291 = 298, which stays inside the 300
        // bytes.
        for (SIZE_T Length : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 11u, 12u, 16u, 17u, 64u, 255u, 291u}) {
            const uint8* Data = Bytes.data() + Offset;
            ASSERT_EQ(FCrc::MemoryCrc32Reflected(Data, int32(Length)), CrcTests::ReferenceReflected(Data, Length, 0))
                << Offset << "/" << Length;
            ASSERT_EQ(FCrc::MemoryCrc32(Data, int32(Length), 0x5555u), CrcTests::ReferenceMsbFirst(Data, Length, 0x5555u))
                << Offset << "/" << Length;
        }
    }
    // Chaining over any split point equals one pass over the whole block.
    const uint8* Data = Bytes.data() + 1;
    const int32 Length = 100;
    const uint32 WholeReflected = FCrc::MemoryCrc32Reflected(Data, Length);
    const uint32 WholeMsbFirst = FCrc::MemoryCrc32(Data, Length);
    // Split runs from 0 to Length inclusive, so empty first and empty second parts are both
    // covered. The CRC of the first part is passed as the seed of the second.
    for (int32 Split = 0; Split <= Length; ++Split) {
        EXPECT_EQ(FCrc::MemoryCrc32Reflected(Data + Split, Length - Split, FCrc::MemoryCrc32Reflected(Data, Split)),
                  WholeReflected);
        EXPECT_EQ(FCrc::MemoryCrc32(Data + Split, Length - Split, FCrc::MemoryCrc32(Data, Split)), WholeMsbFirst);
    }
}

TEST(CrcTest, StringCrc32HashesCharactersAsFourLittleEndianBytes) {
    const TCHAR* Text = u"Hello, W\u00f6rld \u20ac";
    std::vector<uint8> Wide;
    for (const TCHAR* Char = Text; *Char; ++Char) {
        const uint32 Value = *Char;
        // Each character becomes four little-endian bytes: 'H' (0x48) gives 48 00 00 00.
        for (int32 Byte = 0; Byte < 4; ++Byte) Wide.push_back(uint8(Value >> (8 * Byte)));
    }
    EXPECT_EQ(FCrc::StringCrc32(Text), FCrc::MemoryCrc32Reflected(Wide.data(), int32(Wide.size())));
    EXPECT_EQ(FCrc::StringCrc32(Text, 77u), FCrc::MemoryCrc32Reflected(Wide.data(), int32(Wide.size()), 77u));
    // An empty string leaves the seed unchanged: 0 by default, or the value passed.
    EXPECT_EQ(FCrc::StringCrc32(u""), 0u);
    EXPECT_EQ(FCrc::StringCrc32(u"", 0xABCDu), 0xABCDu);
}

TEST(CrcTest, StringCrcNoCaseIgnoresLetterCase) {
    // Letter case must not change the hash, yet a different letter must change it.
    EXPECT_EQ(FCrc::StringCrcNoCase(u""), 0u);
    EXPECT_EQ(FCrc::StringCrcNoCase(u"Core.System"), FCrc::StringCrcNoCase(u"CORE.system"));
    EXPECT_EQ(FCrc::StringCrcNoCase(u"abc"), FCrc::StringCrcNoCase(u"ABC"));
    EXPECT_NE(FCrc::StringCrcNoCase(u"abc"), FCrc::StringCrcNoCase(u"abd"));
    // The MSB-first table driven with the reflected update, no inversion: for "A" (0x41, 0x00)
    // the first step gives T[0x41], the second T[T[0x41] & 0xFF] ^ (T[0x41] >> 8).
    const uint32 TableA = CrcTests::ReferenceMsbFirstTableEntry(0x41);
    const uint32 Expected = CrcTests::ReferenceMsbFirstTableEntry(TableA & 0xFF) ^ (TableA >> 8);
    EXPECT_EQ(FCrc::StringCrcNoCase(u"a"), Expected);

    // Every character hashes as its towupper form, low byte then high byte.
    for (uint32 Char = 1; Char < 0x800; ++Char) {
        // The character's towupper form is hashed as two bytes, low then high, with the MSB-first
        // table under the reflected update and no inversion.
        const uint32 Upper = uint32(std::towupper(wint_t(Char)));
        uint32 Hash = CrcTests::ReferenceMsbFirstTableEntry(Upper & 0xFF);
        Hash = CrcTests::ReferenceMsbFirstTableEntry((Hash ^ (Upper >> 8)) & 0xFF) ^ (Hash >> 8);
        const TCHAR Text[2] = {TCHAR(Char), 0};
        ASSERT_EQ(FCrc::StringCrcNoCase(Text), Hash) << Char;
    }
}
