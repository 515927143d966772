/*
 * Exercises FCompression's memory functions for zlib and gzip: round trips, exact bounds,
 * too-small destinations, rejected flags and sizes, and corrupt or cut input. The helpers make
 * compressible text and incompressible xorshift noise, and decode gzip output with zlib directly.
 * The compressed size is an in-out argument: callers pass the capacity and get back the bytes
 * written, so each call sets it first.
 */
#include "Misc/Compression.h"
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace CompressionTests {

std::vector<uint8> SampleData(SIZE_T Count) {
    // Compressible but not trivial: repeating words with a changing counter.
    std::string Text;
    // Text grows by whole pieces such as "texture 5 mip; " until it reaches Count bytes and is
    // then cut to exactly Count. The counter wraps at 97, so the pieces repeat; Count 0 gives an
    // empty vector.
    for (int32 Index = 0; Text.size() < Count; ++Index) Text += "texture " + std::to_string(Index % 97) + " mip; ";
    return std::vector<uint8>(Text.begin(), Text.begin() + Count);
}

std::vector<uint8> NoisyData(SIZE_T Count) {
    std::vector<uint8> Bytes(Count);
    // xorshift32 output gives bytes zlib cannot shrink, which drives the compressor to its worst
    // case.
    uint32 State = 987654321;
    for (uint8& Byte : Bytes) {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        Byte = uint8(State);
    }
    return Bytes;
}

// Inflates a gzip stream with an independent decoder, so the test does not trust the front end
// to read back what it wrote.
std::vector<uint8> InflateGzip(const uint8* Data, int32 Size, SIZE_T Expected) {
    // Sixteen bytes of slack let surplus output show up as a longer result instead of a buffer
    // error.
    std::vector<uint8> Out(Expected + 16);
    z_stream Stream{};
    Stream.next_in = const_cast<Bytef*>(Data);
    Stream.avail_in = uInt(Size);
    Stream.next_out = Out.data();
    Stream.avail_out = uInt(Out.size());
    // Window bits of 15 + 16 make zlib expect a gzip wrapper instead of a zlib one. EXPECT is used
    // instead of ASSERT because gtest ASSERT macros need a function returning void.
    EXPECT_EQ(inflateInit2(&Stream, 15 + 16), Z_OK);
    EXPECT_EQ(inflate(&Stream, Z_FINISH), Z_STREAM_END);
    Out.resize(Stream.total_out);
    inflateEnd(&Stream);
    return Out;
}

} // namespace CompressionTests

TEST(CompressionTest, ZlibRoundTripWithTheFlagsCallersUse) {
    for (SIZE_T Size : {SIZE_T(0), SIZE_T(1), SIZE_T(1000), SIZE_T(200000)}) {
        SCOPED_TRACE(Size);
        const std::vector<uint8> Source = CompressionTests::SampleData(Size);
        // CompressBiasSize goes to both the bound and the compression. Decompression below uses
        // plain CompressZlib, so the bias flag is not needed to read the data back.
        const int32 Bound = FCompression::CompressMemoryBound(CompressZlib | CompressBiasSize, int32(Size));
        std::vector<uint8> Compressed(static_cast<SIZE_T>(Bound));
        int32 CompressedSize = Bound;
        ASSERT_TRUE(FCompression::CompressMemory(CompressZlib | CompressBiasSize, Compressed.data(), CompressedSize,
                                                 Source.data(), int32(Size)));
        EXPECT_GT(CompressedSize, 0);
        EXPECT_LE(CompressedSize, Bound);

        // One extra byte holds the 0xEE sentinel, which catches a write past the Size bytes asked
        // for.
        std::vector<uint8> Restored(Size + 1, 0xEE);
        ASSERT_TRUE(FCompression::UncompressMemory(CompressZlib, Restored.data(), int32(Size), Compressed.data(),
                                                   CompressedSize));
        EXPECT_TRUE(std::equal(Source.begin(), Source.end(), Restored.begin()));
        EXPECT_EQ(Restored[Size], 0xEE);
    }
}

TEST(CompressionTest, BoundIsZlibsForZlibAndTheInputSizeOtherwise) {
    // The zlib bound is zlib's compressBound, n + (n >> 12) + (n >> 14) + (n >> 25) + 13. So 0
    // gives 13 and 100000 gives 100000 + 24 + 6 + 0 + 13 = 100043, while gzip gets no slack at
    // all.
    EXPECT_EQ(FCompression::CompressMemoryBound(CompressZlib, 0), 13);
    EXPECT_EQ(FCompression::CompressMemoryBound(CompressGzip, 0), 0);
    EXPECT_EQ(FCompression::CompressMemoryBound(CompressZlib, 100000), 100000 + 24 + 6 + 0 + 13);
    EXPECT_EQ(FCompression::CompressMemoryBound(CompressGzip, 100000), 100000);

    // Data that does not compress still fits in the zlib bound.
    const std::vector<uint8> Noise = CompressionTests::NoisyData(50000);
    const int32 Bound = FCompression::CompressMemoryBound(CompressZlib, 50000);
    std::vector<uint8> Compressed(static_cast<SIZE_T>(Bound));
    int32 CompressedSize = Bound;
    EXPECT_TRUE(FCompression::CompressMemory(CompressZlib, Compressed.data(), CompressedSize, Noise.data(), 50000));
}

TEST(CompressionTest, GzipWritesAStreamAnyGzipReaderTakesButCannotBeDecompressedHere) {
    const std::vector<uint8> Source = CompressionTests::SampleData(5000);
    std::vector<uint8> Compressed(6000);
    int32 CompressedSize = int32(Compressed.size());
    ASSERT_TRUE(FCompression::CompressMemory(CompressGzip, Compressed.data(), CompressedSize, Source.data(), 5000));
    // A gzip stream has a 10-byte header and an 8-byte trailer, so any valid one is longer than 18
    // bytes and opens with the magic bytes 0x1F 0x8B.
    ASSERT_GT(CompressedSize, 18);
    EXPECT_EQ(Compressed[0], 0x1F);
    EXPECT_EQ(Compressed[1], 0x8B);
    EXPECT_EQ(CompressionTests::InflateGzip(Compressed.data(), CompressedSize, Source.size()), Source);

    std::vector<uint8> Restored(5000);
    // Decompression refuses gzip even for a stream this module wrote.
    EXPECT_FALSE(FCompression::UncompressMemory(CompressGzip, Restored.data(), 5000, Compressed.data(), CompressedSize));
}

TEST(CompressionTest, TooSmallDestinationFailsWithoutWritingPastIt) {
    const std::vector<uint8> Noise = CompressionTests::NoisyData(4000);
    for (ECompressionFlags Codec : {CompressZlib, CompressGzip}) {
        SCOPED_TRACE(uint32(Codec));
        // The 64 bytes past the 1000 usable ones hold 0xAB; any change there means the compressor
        // wrote beyond CompressedSize.
        std::vector<uint8> Compressed(1000 + 64, 0xAB);
        int32 CompressedSize = 1000;
        EXPECT_FALSE(FCompression::CompressMemory(Codec, Compressed.data(), CompressedSize, Noise.data(), 4000));
        for (SIZE_T Index = 1000; Index < Compressed.size(); ++Index) ASSERT_EQ(Compressed[Index], 0xAB) << Index;
        if (Codec == CompressGzip) {
            // gzip reports what it wrote before the room ran out.
            EXPECT_GT(CompressedSize, 0);
            EXPECT_LE(CompressedSize, 1000);
        } else {
            // zlib leaves the size at the capacity passed in.
            EXPECT_EQ(CompressedSize, 1000);
        }
    }
}

TEST(CompressionTest, UnsupportedCodecsAndNegativeSizesFail) {
    const std::vector<uint8> Source = CompressionTests::SampleData(100);
    std::vector<uint8> Buffer(200);
    int32 Size = 200;
    // Each of these flag values fails in both directions. Size is reset every round because a
    // failed call may overwrite it.
    for (ECompressionFlags Flags : {CompressNone, ECompressionFlags(3), ECompressionFlags(0x0F), CompressBiasSpeed}) {
        Size = 200;
        EXPECT_FALSE(FCompression::CompressMemory(Flags, Buffer.data(), Size, Source.data(), 100));
        EXPECT_FALSE(FCompression::UncompressMemory(Flags, Buffer.data(), 200, Source.data(), 100));
    }
    Size = 200;
    // A negative source size, a negative capacity and a negative uncompressed size each make the
    // call fail.
    EXPECT_FALSE(FCompression::CompressMemory(CompressZlib, Buffer.data(), Size, Source.data(), -1));
    Size = -5;
    EXPECT_FALSE(FCompression::CompressMemory(CompressZlib, Buffer.data(), Size, Source.data(), 100));
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Buffer.data(), -1, Source.data(), 100));
}

TEST(CompressionTest, CorruptTruncatedOrOversizedZlibInput) {
    const std::vector<uint8> Source = CompressionTests::SampleData(3000);
    std::vector<uint8> Compressed(4000);
    int32 CompressedSize = 4000;
    ASSERT_TRUE(FCompression::CompressMemory(CompressZlib, Compressed.data(), CompressedSize, Source.data(), 3000));
    std::vector<uint8> Restored(4000, 0x11);

    // A flipped byte in the deflate data or the trailer is a data error.
    std::vector<uint8> Corrupt(Compressed.begin(), Compressed.begin() + CompressedSize);
    // The middle byte of the compressed stream lies inside the deflate data.
    Corrupt[CompressedSize / 2] ^= 0xFF;
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 3000, Corrupt.data(), CompressedSize));
    // A cut stream and a destination too small are buffer errors.
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 3000, Compressed.data(), CompressedSize - 10));
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 2999, Compressed.data(), CompressedSize));

    // A destination larger than the data succeeds and the rest stays as it was.
    std::fill(Restored.begin(), Restored.end(), 0x11);
    EXPECT_TRUE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 4000, Compressed.data(), CompressedSize));
    EXPECT_TRUE(std::equal(Source.begin(), Source.end(), Restored.begin()));
    // Bytes 3000 to 3999 keep 0x11, so decompression writes only the real data length.
    EXPECT_EQ(Restored[3000], 0x11);
    EXPECT_EQ(Restored[3999], 0x11);
}

TEST(CompressionTest, CorruptInputFailsEvenWhenTheEngineIniAsksToCarryOn) {
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    // The test swaps in an in-memory config whose engine ini sets FailOnUncompressErrors to False.
    // It puts the previous GConfig and engine ini name back at the end for later tests.
    FConfigCacheIni* const PreviousConfig = GConfig;
    const FString PreviousEngineIni = GEngineIniFile;
    GConfig = &Cache;
    GEngineIniFile = FString(u"CompressionTestEngine.ini");
    Cache.SetString(u"Core.System", u"FailOnUncompressErrors", u"False", GEngineIniFile);

    const std::vector<uint8> Source = CompressionTests::SampleData(3000);
    std::vector<uint8> Compressed(4000);
    int32 CompressedSize = 4000;
    ASSERT_TRUE(FCompression::CompressMemory(CompressZlib, Compressed.data(), CompressedSize, Source.data(), 3000));
    Compressed[CompressedSize / 2] ^= 0xFF;
    std::vector<uint8> Restored(3000);
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 3000, Compressed.data(), CompressedSize));
    // A cut stream fails under this setting too, not just a corrupt one.
    EXPECT_FALSE(FCompression::UncompressMemory(CompressZlib, Restored.data(), 3000, Compressed.data(), CompressedSize - 10));

    GConfig = PreviousConfig;
    GEngineIniFile = PreviousEngineIni;
}
