/*
 * Checks the chunked stream that FArchive::SerializeCompressed writes and reads. The stream starts
 * with a 32-byte header: tag, chunk size, total compressed size and total uncompressed size. Then
 * comes one 16-byte entry per chunk with its compressed and uncompressed size, then the compressed
 * chunks. The helpers build deterministic payloads, compress them through a saving archive, and
 * read or patch 64-bit fields at fixed offsets. From that the tests check the layout, both byte
 * orders, an older header form, and that damaged or cut streams end in an archive error.
 */
#include "Serialization/CompressedChunkInfo.h"

#include "ArchiveTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace CompressedChunkTests {

using namespace ArchiveTestHelpers;

// A xorshift32 sequence from a fixed seed makes every run produce the same bytes. The state
// advances on every index, text blocks included.
std::vector<uint8> Payload(int32 Count) {
    std::vector<uint8> Data(static_cast<size_t>(Count));
    uint32 State = 2463534242u;
    for (int32 Index = 0; Index < Count; ++Index) {
        // Half text-like, half noise: compresses, but not to nothing.
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // Bytes alternate in blocks of 64. Index 0 to 63 cycles through 'a' to 'g', 64 to 127
        // takes the low byte of the state, and so on.
        Data[size_t(Index)] = (Index / 64) % 2 ? uint8(State) : uint8('a' + Index % 7);
    }
    return Data;
}

TArray<uint8> Compress(std::vector<uint8>& Data, bool bSwap = false) {
    // SaveWith runs the lambda against a saving archive and returns the written bytes. bSwap
    // writes with forced byte swapping, as OtherByteOrders relies on.
    return SaveWith([&](FArchive& Ar) { Ar.SerializeCompressed(Data.data(), int64(Data.size()), CompressZlib); }, bSwap);
}

int64 ReadInt64(const TArray<uint8>& Bytes, int32 Offset) {
    int64 Value = 0;
    // memcpy reads the 8 bytes in native order at any offset, with no alignment demand.
    std::memcpy(&Value, Bytes.GetData() + Offset, 8);
    return Value;
}

void WriteInt64(TArray<uint8>& Bytes, int32 Offset, int64 Value) { std::memcpy(Bytes.GetData() + Offset, &Value, 8); }

// Loads Length bytes; returns whether the archive stayed free of errors.
bool Load(const TArray<uint8>& Stream, std::vector<uint8>& Out, int64 Length, bool bSwap = false) {
    // Out is resized to exactly Length and refilled, so bytes left from an earlier call never take
    // part in a later comparison.
    Out.assign(size_t(Length), 0xCD);
    FMemoryReader Reader(Stream);
    Reader.bForceByteSwapping = bSwap;
    Reader.SerializeCompressed(Out.data(), Length, CompressZlib);
    return !Reader.IsError();
}

TEST(CompressedChunkTest, TableLayoutAndRoundTrip) {
    struct FCase {
        int32 Length;
        std::vector<int64> ChunkSizes;
    };
    // Chunk sizes follow from the 131072-byte chunk: 131073 gives 131072 + 1, and 300000 gives
    // 131072 + 131072 + 37856. A zero length writes no table entries, so the stream is the 32-byte
    // header alone.
    const FCase Cases[] = {{0, {}}, {1000, {1000}}, {131072, {131072}}, {131073, {131072, 1}}, {300000, {131072, 131072, 37856}}};
    for (const FCase& Case : Cases) {
        std::vector<uint8> Data = Payload(Case.Length);
        const TArray<uint8> Stream = Compress(Data);
        EXPECT_EQ(ReadInt64(Stream, 0), PackageFileTag);
        EXPECT_EQ(ReadInt64(Stream, 8), 131072);
        EXPECT_EQ(ReadInt64(Stream, 24), Case.Length);
        int64 CompressedSum = 0;
        for (size_t Chunk = 0; Chunk < Case.ChunkSizes.size(); ++Chunk) {
            // Entry i starts at 32 + 16 * i, with its compressed size first and its uncompressed
            // size eight bytes later.
            CompressedSum += ReadInt64(Stream, int32(32 + 16 * Chunk));
            EXPECT_EQ(ReadInt64(Stream, int32(40 + 16 * Chunk)), Case.ChunkSizes[Chunk]);
        }
        EXPECT_EQ(ReadInt64(Stream, 16), CompressedSum);
        // The stream holds nothing beyond the header, the table and the compressed bytes.
        EXPECT_EQ(Stream.Num(), 32 + 16 * int64(Case.ChunkSizes.size()) + CompressedSum) << Case.Length;

        std::vector<uint8> Loaded;
        EXPECT_TRUE(Load(Stream, Loaded, Case.Length)) << Case.Length;
        EXPECT_EQ(Loaded, Data);
    }
}

TEST(CompressedChunkTest, SourceArchiveGivesTheSameStream) {
    std::vector<uint8> Data = Payload(200000);
    const TArray<uint8> FromMemory = Compress(Data);
    TArray<uint8> Source;
    Source.Append(Data.data(), int32(Data.size()));
    FMemoryReader SourceReader(Source);
    const TArray<uint8> FromArchive = SaveWith([&](FArchive& Ar) {
        // Compressing from a reader over the same bytes must give a byte-identical stream.
        Ar.SerializeCompressed(&SourceReader, int64(Data.size()), CompressZlib, true);
    });
    EXPECT_EQ(ToVector(FromArchive), ToVector(FromMemory));
}

TEST(CompressedChunkTest, OtherByteOrders) {
    std::vector<uint8> Data = Payload(140000);
    std::vector<uint8> Loaded;
    // Written with forced swapping (the other byte order): read back with or without it.
    const TArray<uint8> Swapped = Compress(Data, true);
    // Read in native order, the tag field equals the swapped tag moved into the upper 32 bits, so
    // the whole 64-bit field was written byte-reversed.
    EXPECT_EQ(ReadInt64(Swapped, 0), PackageFileTagSwapped << 32);
    EXPECT_TRUE(Load(Swapped, Loaded, int64(Data.size())));
    EXPECT_EQ(Loaded, Data);
    EXPECT_TRUE(Load(Swapped, Loaded, int64(Data.size()), true));
    EXPECT_EQ(Loaded, Data);

    // A tag that reads as 0xC1832A9E: every size in the header and table is reversed.
    const TArray<uint8> Native = Compress(Data);
    TArray<uint8> Rewritten;
    AppendInt64(Rewritten, PackageFileTagSwapped);
    // 140000 bytes make two chunks (131072 + 8928). Offsets 8 to 56 therefore cover the rest of
    // the header and both table entries, and the compressed data starts at 64.
    for (int32 Offset = 8; Offset < 32 + 2 * 16; Offset += 8) AppendInt64Reversed(Rewritten, ReadInt64(Native, Offset));
    Rewritten.Append(Native.GetData() + 64, Native.Num() - 64);
    EXPECT_TRUE(Load(Rewritten, Loaded, int64(Data.size())));
    EXPECT_EQ(Loaded, Data);

    // The older form kept the tag in the chunk-size field and meant 131072.
    TArray<uint8> Older = Native;
    WriteInt64(Older, 8, PackageFileTag);
    EXPECT_TRUE(Load(Older, Loaded, int64(Data.size())));
    EXPECT_EQ(Loaded, Data);
}

TEST(CompressedChunkTest, DamagedStreamsFailCleanly) {
    std::vector<uint8> Data = Payload(200000);
    const TArray<uint8> Good = Compress(Data);
    const int64 Length = int64(Data.size());
    struct FCase {
        const char* What;
        int32 Offset;
        int64 Value;
    };
    // For 200000 bytes the chunks are 131072 and 68928. Offset 56 is the second entry's
    // uncompressed size, so writing 1000 there makes the sizes add up to 132072 instead of 200000.
    const FCase Cases[] = {
        {"tag", 0, 0x12345678},
        {"zero chunk size", 8, 0},
        {"negative chunk size", 8, -5},
        {"chunk size one (table far beyond the data)", 8, 1},
        {"summary size", 24, Length + 1},
        {"summary compressed size", 16, 7},
        {"chunk compressed size beyond the data", 32, 0x7FFFFFFF},
        {"negative chunk compressed size", 32, -1},
        {"chunk larger than the chunk size", 40, 131073},
        {"chunk sizes not adding up", 56, 1000},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Bad = Good;
        WriteInt64(Bad, Case.Offset, Case.Value);
        std::vector<uint8> Loaded;
        EXPECT_FALSE(Load(Bad, Loaded, Length)) << Case.What;
    }
    // A caller expecting another size is not written past.
    std::vector<uint8> Loaded;
    EXPECT_FALSE(Load(Good, Loaded, Length - 1));

    // Truncated anywhere: header, table or data.
    for (const int32 Cut : {4, 20, 40, 80, Good.Num() / 2, Good.Num() - 1}) {
        TArray<uint8> Truncated(Good.GetData(), Cut);
        EXPECT_FALSE(Load(Truncated, Loaded, Length)) << Cut;
        // The same cut stream read through FUnsizedReader must end in error as well.
        FUnsizedReader Unsized(Truncated);
        Loaded.assign(size_t(Length), 0);
        Unsized.SerializeCompressed(Loaded.data(), Length, CompressZlib);
        EXPECT_TRUE(Unsized.IsError()) << Cut;
    }

    // Damaged compressed bytes: the codec's own check catches them.
    TArray<uint8> Scrambled = Good;
    // Offsets 64 to 95 are the first bytes of the first chunk's compressed data.
    for (int32 Offset = 64; Offset < 96; ++Offset) Scrambled[Offset] ^= 0x5A;
    EXPECT_FALSE(Load(Scrambled, Loaded, Length));
}

TEST(CompressedChunkTest, FailedCompressionIsReported) {
    std::vector<uint8> Data = Payload(1000);
    TArray<uint8> Out;
    FMemoryWriter Writer(Out);
    // CompressNone cannot compress, so the write fails after the header and its single table entry
    // (32 + 16 = 48 bytes) are out, with that entry's compressed size left at 0.
    Writer.SerializeCompressed(Data.data(), int64(Data.size()), CompressNone);
    EXPECT_TRUE(Writer.IsError());
    EXPECT_EQ(Out.Num(), 48);
    EXPECT_EQ(ReadInt64(Out, 32), 0);
}

} // namespace CompressedChunkTests
