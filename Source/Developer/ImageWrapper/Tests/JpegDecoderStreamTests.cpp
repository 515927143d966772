#include <gtest/gtest.h>

#include "JpegTestHelpers.h"

namespace JpegDecoderStreamTests {

// Blocks of zig-zag coefficients for a grey image one block high: dense and sparse blocks in turn,
// so a decoder that left a previous block's coefficients behind would show it.
TArray<TArray<int32>> MakeTestBlocks(int32 Count, uint32 Seed) {
    TArray<TArray<int32>> Blocks;
    for (int32 Index = 0; Index < Count; ++Index) {
        TArray<int32> Block;
        Block.SetNumZeroed(64);
        const int32 Filled = Index % 3 == 0 ? 64 : (Index % 3 == 1 ? 1 : 9);
        for (int32 K = 0; K < Filled; ++K) {
            Seed = Seed * 1103515245u + 12345u;
            const int32 Range = K == 0 ? 600 : (K < 10 ? 120 : 20);
            Block[K] = int32((Seed >> 8) % uint32(2 * Range + 1)) - Range;
        }
        Blocks.Add(Block);
    }
    return Blocks;
}

TArray<uint8> MakeBaselineGrey(const TArray<TArray<int32>>& Blocks) {
    const FFlatJpegTablesForTest Tables;
    FJpegStreamWriterForTest Writer;
    Writer.GreyHeader(8 * Blocks.Num(), 8, 1, Tables.DcDht(), Tables.AcDht());
    int32 LastDc = 0;
    for (const TArray<int32>& Block : Blocks) {
        Tables.PutDcDifference(Writer, Block[0] - LastDc);
        LastDc = Block[0];
        Tables.PutAcBand(Writer, Block.GetData(), 1, 63, true);
    }
    Writer.Marker(0xD9);
    return Writer.Bytes;
}

// The same coefficients as a progressive stream: DC first at half precision, two AC bands (the
// second with end-of-band runs across blocks), then the DC refinement.
TArray<uint8> MakeProgressiveGrey(const TArray<TArray<int32>>& Blocks) {
    const FFlatJpegTablesForTest Tables;
    FJpegStreamWriterForTest Writer;
    const int32 Width = 8 * Blocks.Num();
    Writer.Marker(0xD8);
    TArray<uint8> Dqt = {0x00};
    for (int32 I = 0; I < 64; ++I) Dqt.Add(1);
    Writer.Segment(0xDB, Dqt);
    Writer.Segment(0xC2, {8, 0, 8, uint8(Width >> 8), uint8(Width), 1, 1, 0x11, 0});
    TArray<uint8> Dht = {0x00};
    Dht.Append(Tables.DcDht());
    Dht.Add(0x10);
    Dht.Append(Tables.AcDht());
    Writer.Segment(0xC4, Dht);

    // DC first, successive approximation low bit 1.
    Writer.Segment(0xDA, {1, 1, 0x00, 0, 0, 0x01});
    int32 LastDc = 0;
    for (const TArray<int32>& Block : Blocks) {
        const int32 Shifted = Block[0] >> 1;
        Tables.PutDcDifference(Writer, Shifted - LastDc);
        LastDc = Shifted;
    }
    // AC band 1..5, one EOB per block.
    Writer.Segment(0xDA, {1, 1, 0x00, 1, 5, 0x00});
    for (const TArray<int32>& Block : Blocks) Tables.PutAcBand(Writer, Block.GetData(), 1, 5, true);
    // AC band 6..63 with runs of empty bands coded as one end-of-band run.
    Writer.Segment(0xDA, {1, 1, 0x00, 6, 63, 0x00});
    int32 EobRun = 0;
    auto FlushRun = [&]() {
        if (!EobRun) return;
        const int32 Bits = FFlatJpegTablesForTest::BitCount(EobRun) - 1;
        Tables.PutSymbol(Writer, Tables.AcSymbols, Bits << 4);
        if (Bits) Writer.Bits(uint32(EobRun - (1 << Bits)), Bits);
        EobRun = 0;
    };
    for (const TArray<int32>& Block : Blocks) {
        bool bEmpty = true;
        for (int32 K = 6; K < 64; ++K) bEmpty &= Block[K] == 0;
        if (!bEmpty) {
            FlushRun();
            if (Tables.PutAcBand(Writer, Block.GetData(), 6, 63, false)) ++EobRun;
        } else {
            ++EobRun;
        }
    }
    FlushRun();
    // DC refinement: the low bit of every DC value.
    Writer.Segment(0xDA, {1, 1, 0x00, 0, 0, 0x10});
    for (const TArray<int32>& Block : Blocks) Writer.Bits(uint32(Block[0]) & 1, 1);
    Writer.Marker(0xD9);
    return Writer.Bytes;
}

// The same coefficients with every AC coefficient sent in two steps: its magnitude without the
// lowest bit first, then a refinement scan with that bit (T.81 G.1.2.3: new coefficients of
// magnitude 1 with their sign, correction bits for the others, end-of-band runs across blocks).
TArray<uint8> MakeRefinedProgressiveGrey(const TArray<TArray<int32>>& Blocks) {
    const FFlatJpegTablesForTest Tables;
    FJpegStreamWriterForTest Writer;
    const int32 Width = 8 * Blocks.Num();
    Writer.Marker(0xD8);
    TArray<uint8> Dqt = {0x00};
    for (int32 I = 0; I < 64; ++I) Dqt.Add(1);
    Writer.Segment(0xDB, Dqt);
    Writer.Segment(0xC2, {8, 0, 8, uint8(Width >> 8), uint8(Width), 1, 1, 0x11, 0});
    TArray<uint8> Dht = {0x00};
    Dht.Append(Tables.DcDht());
    Dht.Add(0x10);
    Dht.Append(Tables.AcDht());
    Writer.Segment(0xC4, Dht);

    Writer.Segment(0xDA, {1, 1, 0x00, 0, 0, 0x00});
    int32 LastDc = 0;
    for (const TArray<int32>& Block : Blocks) {
        Tables.PutDcDifference(Writer, Block[0] - LastDc);
        LastDc = Block[0];
    }
    // First AC step: magnitudes shifted right by one, the sign kept.
    Writer.Segment(0xDA, {1, 1, 0x00, 1, 63, 0x01});
    for (const TArray<int32>& Block : Blocks) {
        int32 Shifted[64];
        for (int32 K = 0; K < 64; ++K) Shifted[K] = Block[K] < 0 ? -(-Block[K] >> 1) : Block[K] >> 1;
        Tables.PutAcBand(Writer, Shifted, 1, 63, true);
    }
    // Refinement step.
    Writer.Segment(0xDA, {1, 1, 0x00, 1, 63, 0x10});
    int32 EobRun = 0;
    TArray<uint8> RunCorrections;
    auto FlushRun = [&]() {
        if (!EobRun) return;
        const int32 Bits = FFlatJpegTablesForTest::BitCount(EobRun) - 1;
        Tables.PutSymbol(Writer, Tables.AcSymbols, Bits << 4);
        if (Bits) Writer.Bits(uint32(EobRun - (1 << Bits)), Bits);
        for (uint8 Bit : RunCorrections) Writer.Bits(Bit, 1);
        RunCorrections.Empty();
        EobRun = 0;
    };
    for (const TArray<int32>& Block : Blocks) {
        int32 LastNew = 0;
        for (int32 K = 1; K < 64; ++K) {
            if ((Block[K] < 0 ? -Block[K] : Block[K]) == 1) LastNew = K;
        }
        TArray<uint8> Corrections;
        int32 Run = 0;
        for (int32 K = 1; K < 64; ++K) {
            const int32 Magnitude = Block[K] < 0 ? -Block[K] : Block[K];
            if (Magnitude == 0) {
                ++Run;
                continue;
            }
            while (Run > 15 && K <= LastNew) {
                FlushRun();
                Tables.PutSymbol(Writer, Tables.AcSymbols, 0xF0);
                Run -= 16;
                for (uint8 Bit : Corrections) Writer.Bits(Bit, 1);
                Corrections.Empty();
            }
            if (Magnitude > 1) {
                Corrections.Add(uint8(Magnitude & 1));
                continue;
            }
            FlushRun();
            Tables.PutSymbol(Writer, Tables.AcSymbols, (Run << 4) | 1);
            Writer.Bits(Block[K] > 0 ? 1 : 0, 1);
            for (uint8 Bit : Corrections) Writer.Bits(Bit, 1);
            Corrections.Empty();
            Run = 0;
        }
        if (Run > 0 || Corrections.Num() > 0) {
            ++EobRun;
            RunCorrections.Append(Corrections);
        }
    }
    FlushRun();
    Writer.Marker(0xD9);
    return Writer.Bytes;
}

TArray<uint8> ReferencePixels(const TArray<TArray<int32>>& Blocks) {
    const int32 Width = 8 * Blocks.Num();
    TArray<uint8> Pixels;
    Pixels.SetNumZeroed(Width * 8);
    for (int32 Index = 0; Index < Blocks.Num(); ++Index) {
        uint8 Samples[64];
        ReferenceInverseDctForTest(Blocks[Index].GetData(), Samples);
        for (int32 Y = 0; Y < 8; ++Y) {
            for (int32 X = 0; X < 8; ++X) Pixels[Y * Width + Index * 8 + X] = Samples[Y * 8 + X];
        }
    }
    return Pixels;
}

} // namespace JpegDecoderStreamTests

using namespace JpegDecoderStreamTests;

TEST(JpegDecoderStream, BaselineBlocksMatchTheExactTransform) {
    const TArray<TArray<int32>> Blocks = MakeTestBlocks(24, 7);
    TArray<uint8> Pixels;
    ASSERT_EQ(DecodeAllLinesForTest(MakeBaselineGrey(Blocks), &Pixels), 0);
    // The integer transform is within one step of the exact one.
    EXPECT_LE(MaxDifferenceForTest(Pixels, ReferencePixels(Blocks)), 1);
}

TEST(JpegDecoderStream, DcOnlyBlocksSaturate) {
    TArray<TArray<int32>> Blocks;
    for (int32 Dc : {-1028, -1027, 0, 1011, 1012}) {
        TArray<int32> Block;
        Block.SetNumZeroed(64);
        Block[0] = Dc;
        Blocks.Add(Block);
    }
    TArray<uint8> Pixels;
    ASSERT_EQ(DecodeAllLinesForTest(MakeBaselineGrey(Blocks), &Pixels), 0);
    EXPECT_EQ(Pixels[0], 0);
    EXPECT_EQ(Pixels[8], 0);  // (-1027 + 4) >> 3 is -128 as well
    EXPECT_EQ(Pixels[16], 128);
    EXPECT_EQ(Pixels[24], 254);
    EXPECT_EQ(Pixels[32], 255);
}

TEST(JpegDecoderStream, ProgressiveScansDecodeLikeBaseline) {
    const TArray<TArray<int32>> Blocks = MakeTestBlocks(21, 99);
    TArray<uint8> Baseline;
    TArray<uint8> Progressive;
    ASSERT_EQ(DecodeAllLinesForTest(MakeBaselineGrey(Blocks), &Baseline), 0);
    ASSERT_EQ(DecodeAllLinesForTest(MakeProgressiveGrey(Blocks), &Progressive), 0);
    EXPECT_EQ(Progressive, Baseline);
}

TEST(JpegDecoderStream, RefinementScansDecodeLikeBaseline) {
    TArray<TArray<int32>> Blocks = MakeTestBlocks(17, 41);
    // Blocks whose only coefficients are small (1 and -1) are coded wholly in the refinement scan
    // and make end-of-band runs there; some long zero runs need ZRL symbols.
    for (int32 Index = 0; Index < Blocks.Num(); Index += 4) {
        for (int32 K = 1; K < 64; ++K) Blocks[Index][K] = 0;
        Blocks[Index][3] = 1;
        Blocks[Index][40] = -1;
        Blocks[Index][45] = 6;
    }
    TArray<uint8> Baseline;
    TArray<uint8> Refined;
    ASSERT_EQ(DecodeAllLinesForTest(MakeBaselineGrey(Blocks), &Baseline), 0);
    ASSERT_EQ(DecodeAllLinesForTest(MakeRefinedProgressiveGrey(Blocks), &Refined), 0);
    EXPECT_EQ(Refined, Baseline);
}

TEST(JpegDecoderStream, RestartMarkersResetPredictionAndMustBeInSequence) {
    // DC table: "0" = size 0, "1" = size 4; AC table: "0" = end of block. Every MCU is "1 1111 0",
    // a DC difference of 15, padded with 1-bits to the byte 0xFB.
    const TArray<uint8> DcTable = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    const TArray<uint8> AcTable = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto Make = [&](int32 Interval, std::initializer_list<uint8> Data) {
        FJpegStreamWriterForTest Writer;
        Writer.GreyHeader(24, 8, 1, DcTable, AcTable, Interval);
        Writer.Raw(Data);
        Writer.Marker(0xD9);
        return Writer.Bytes;
    };
    TArray<uint8> Pixels;
    // Without restarts the MCUs follow each other bit by bit and the differences add up: DC 15,
    // 30, 45.
    ASSERT_EQ(DecodeAllLinesForTest(Make(0, {0xFB, 0xEF, 0xBF}), &Pixels), 0);
    EXPECT_EQ(Pixels[0], 130);
    EXPECT_EQ(Pixels[8], 132);
    EXPECT_EQ(Pixels[16], 134);
    // With a restart after every MCU each starts from 0 again; fill bytes before a marker are fine.
    Pixels.Empty();
    ASSERT_EQ(DecodeAllLinesForTest(Make(1, {0xFB, 0xFF, 0xD0, 0xFB, 0xFF, 0xFF, 0xFF, 0xD1, 0xFB}), &Pixels), 0);
    EXPECT_EQ(Pixels[0], 130);
    EXPECT_EQ(Pixels[8], 130);
    EXPECT_EQ(Pixels[16], 130);
    EXPECT_EQ(DecodeAllLinesForTest(Make(1, {0xFB, 0xFF, 0xD1, 0xFB, 0xFF, 0xD2, 0xFB})), int32(EJpegError::BadRestartMarker));
    EXPECT_EQ(DecodeAllLinesForTest(Make(1, {0xFB, 0xFB, 0xFB})), int32(EJpegError::BadRestartMarker));
}

TEST(JpegDecoderStream, CoefficientPositionsPastTheBlockAreErrors) {
    const FFlatJpegTablesForTest Tables;
    auto MakeWithAc = [&](std::initializer_list<int32> Symbols) {
        FJpegStreamWriterForTest Writer;
        Writer.GreyHeader(8, 8, 1, Tables.DcDht(), Tables.AcDht());
        Tables.PutDcDifference(Writer, 0);
        for (int32 Symbol : Symbols) {
            Tables.PutSymbol(Writer, Tables.AcSymbols, Symbol);
            if (Symbol & 15) Writer.Bits(1, Symbol & 15);
        }
        Writer.Marker(0xD9);
        return Writer.Bytes;
    };
    // Three runs of 16 zeros and one of 15 reach position 63 exactly: allowed.
    EXPECT_EQ(DecodeAllLinesForTest(MakeWithAc({0xF0, 0xF0, 0xF0, 0xE1})), 0);
    // A fourth run of 16 zeros would pass it.
    EXPECT_EQ(DecodeAllLinesForTest(MakeWithAc({0xF0, 0xF0, 0xF0, 0xF0, 0x01})), int32(EJpegError::DecodeError));
    EXPECT_EQ(DecodeAllLinesForTest(MakeWithAc({0xF0, 0xF0, 0xF0, 0xF1})), int32(EJpegError::DecodeError));
}

TEST(JpegDecoderStream, DamagedAndShortStreamsNeverReadOutsideTheData) {
    const TArray<TArray<int32>> Blocks = MakeTestBlocks(12, 3);
    for (const TArray<uint8>& File : {MakeBaselineGrey(Blocks), MakeProgressiveGrey(Blocks)}) {
        // Every prefix: the header is refused, or the image decodes to its end (missing data reads
        // as end-of-image markers), or a scan fails cleanly.
        for (int32 Length = 1; Length < File.Num(); ++Length) {
            TArray<uint8> Prefix(File.GetData(), Length);
            DecodeAllLinesForTest(Prefix);
        }
        // A stream cut inside the first scan still gives a whole image.
        TArray<uint8> Pixels;
        EXPECT_EQ(DecodeAllLinesForTest(TArray<uint8>(File.GetData(), File.Num() - 40), &Pixels), 0);
        EXPECT_EQ(Pixels.Num(), 8 * 8 * 12);
        uint32 Seed = 5;
        for (int32 Round = 0; Round < 200; ++Round) {
            TArray<uint8> Damaged = File;
            for (int32 Flip = 0; Flip < 3; ++Flip) {
                Seed = Seed * 1103515245u + 12345u;
                Damaged[int32((Seed >> 8) % uint32(Damaged.Num()))] ^= uint8(1 + (Seed >> 24) % 255);
            }
            DecodeAllLinesForTest(Damaged);
        }
    }
}

namespace JpegDecoderStreamTests {

// A colour image of flat blocks: each luma block of an MCU has its own level, chroma one level per
// MCU, so every output pixel shows which blocks it was taken from.
TArray<uint8> MakeFlatColourImage(int32 Width, int32 Height, int32 LumaH, int32 LumaV, const TArray<int32>& LumaLevels,
                                  int32 CbLevel, int32 CrLevel) {
    const FFlatJpegTablesForTest Tables;
    FJpegStreamWriterForTest Writer;
    Writer.Marker(0xD8);
    TArray<uint8> Dqt = {0x00};
    for (int32 I = 0; I < 64; ++I) Dqt.Add(1);
    Writer.Segment(0xDB, Dqt);
    Writer.Segment(0xC0, {8, uint8(Height >> 8), uint8(Height), uint8(Width >> 8), uint8(Width), 3, 1,
                          uint8((LumaH << 4) | LumaV), 0, 2, 0x11, 0, 3, 0x11, 0});
    TArray<uint8> Dht = {0x00};
    Dht.Append(Tables.DcDht());
    Dht.Add(0x10);
    Dht.Append(Tables.AcDht());
    Writer.Segment(0xC4, Dht);
    Writer.Segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
    const int32 Mcus = ((Width + 8 * LumaH - 1) / (8 * LumaH)) * ((Height + 8 * LumaV - 1) / (8 * LumaV));
    int32 Last[3] = {0, 0, 0};
    auto PutFlat = [&](int32 Component, int32 Level) {
        const int32 Dc = (Level - 128) * 8;
        Tables.PutDcDifference(Writer, Dc - Last[Component]);
        Last[Component] = Dc;
        Tables.PutSymbol(Writer, Tables.AcSymbols, 0x00);
    };
    for (int32 Mcu = 0; Mcu < Mcus; ++Mcu) {
        for (int32 Block = 0; Block < LumaH * LumaV; ++Block) PutFlat(0, LumaLevels[Block]);
        PutFlat(1, CbLevel);
        PutFlat(2, CrLevel);
    }
    Writer.Marker(0xD9);
    return Writer.Bytes;
}

// The B, G, R, A pixel of a flat colour, by the decoder's fixed-point conversion.
TArray<uint8> FlatPixel(int32 Y, int32 Cb, int32 Cr) {
    auto Clamp = [](int32 V) { return uint8(V < 0 ? 0 : (V > 255 ? 255 : V)); };
    const int32 B = Y + ((116130 * (Cb - 128) + 32768) >> 16);
    const int32 G = Y + ((-46802 * (Cr - 128) + -22554 * (Cb - 128) + 32768) >> 16);
    const int32 R = Y + ((91881 * (Cr - 128) + 32768) >> 16);
    return {Clamp(B), Clamp(G), Clamp(R), 255};
}

} // namespace JpegDecoderStreamTests

TEST(JpegDecoderStream, EachSamplingPlacesBlocksWhereTheyBelong) {
    struct FCase {
        int32 H;
        int32 V;
        int32 Width;
        int32 Height;
    };
    const TArray<int32> Levels = {60, 100, 140, 180};
    // Width 17 makes a second, mostly empty MCU column.
    for (const FCase& Case : {FCase{1, 1, 9, 8}, FCase{2, 1, 17, 8}, FCase{1, 2, 8, 16}, FCase{2, 2, 16, 16}}) {
        const TArray<uint8> File = MakeFlatColourImage(Case.Width, Case.Height, Case.H, Case.V, Levels, 90, 170);
        FJpegMemoryInput Input(File.GetData(), File.Num());
        FJpegDecoder Decoder(&Input);
        ASSERT_EQ(Decoder.PrepareDecode(), 0) << Case.H << Case.V;
        for (int32 Y = 0; Y < Case.Height; ++Y) {
            const uint8* Line = nullptr;
            int32 Length = 0;
            ASSERT_EQ(Decoder.ReadScanLine(Line, Length), 0);
            ASSERT_EQ(Length, Case.Width * 4);
            for (int32 X = 0; X < Case.Width; ++X) {
                // Within the first MCU the luma block follows the position; the chroma is shared.
                const int32 InMcuX = X % (8 * Case.H);
                const int32 Block = (Y / 8) * Case.H + InMcuX / 8;
                EXPECT_EQ(TArray<uint8>(Line + X * 4, 4), FlatPixel(Levels[Block], 90, 170))
                    << Case.H << "x" << Case.V << " at " << X << "," << Y;
            }
        }
        const uint8* Line = nullptr;
        int32 Length = 0;
        EXPECT_EQ(Decoder.ReadScanLine(Line, Length), 1);
    }
}
