/*
 * Round-trips pictures through the JPEG test helpers to check subsampling modes, component
 * conversion on decode, two-pass tables, quality scaling of the quantisation table, refusal of bad
 * arguments and short buffers, and grey or tiny inputs. Pictures come from MakeSmoothRgb or
 * MakeTestPixels and are encoded with FJpegEncodeSettings. They are then decoded to a requested
 * component count. The 4-component output is B, G, R, A, which BgraToRgb reorders for comparison.
 */
#include <gtest/gtest.h>

#include "ImageWrapperTestHelpers.h"
#include "JpegTestHelpers.h"

namespace JpegRoundTripTests {

// A smooth colour picture, R, G, B per pixel: what JPEG is made for.
TArray<uint8> MakeSmoothRgb(int32 Width, int32 Height) {
    TArray<uint8> Pixels;
    for (int32 Y = 0; Y < Height; ++Y) {
        for (int32 X = 0; X < Width; ++X) {
            // With Width 37, red runs from 40 at X = 0 to 40 + 160 * 36 / 37 = 195 in the last
            // column; green falls from 200 as Y grows, and blue repeats a 32-pixel diagonal ramp
            // from 90 to 148.
            Pixels.Add(uint8(40 + 160 * X / Width));
            Pixels.Add(uint8(200 - 150 * Y / Height));
            Pixels.Add(uint8(90 + 60 * ((X + Y) % 32) / 32));
        }
    }
    return Pixels;
}

// The decoder's B, G, R, A pixels back in R, G, B order.
TArray<uint8> BgraToRgb(const TArray<uint8>& Bgra) {
    TArray<uint8> Out;
    // The I + 3 < Num test skips a trailing partial pixel; alpha is dropped.
    for (int32 I = 0; I + 3 < Bgra.Num(); I += 4) {
        Out.Add(Bgra[I + 2]);
        Out.Add(Bgra[I + 1]);
        Out.Add(Bgra[I]);
    }
    return Out;
}

} // namespace JpegRoundTripTests

using namespace JpegRoundTripTests;

TEST(JpegCodecRoundTrip, EverySubsamplingDecodesCloseToTheSource) {
    // Odd sizes make partial MCUs at the right and bottom edges.
    const int32 Width = 37;
    const int32 Height = 29;
    const TArray<uint8> Rgb = MakeSmoothRgb(Width, Height);
    // Subsampling values 1 to 3 keep three components; 0 is the one-component case tested below.
    for (int32 Subsampling = 1; Subsampling <= 3; ++Subsampling) {
        FJpegEncodeSettings Settings;
        Settings.Quality = 95;
        Settings.Subsampling = Subsampling;
        const TArray<uint8> File = EncodeJpegForTest(Rgb, Width, Height, 3, Settings);
        ASSERT_GT(File.Num(), 0) << Subsampling;
        const FDecodedJpegForTest Decoded = DecodeJpegForTest(File, 4);
        ASSERT_TRUE(Decoded.bOk) << Subsampling;
        EXPECT_EQ(Decoded.Width, Width);
        EXPECT_EQ(Decoded.Height, Height);
        EXPECT_EQ(Decoded.Components, 3);
        const TArray<uint8> Back = BgraToRgb(Decoded.Pixels);
        EXPECT_LT(MeanDifferenceForTest(Back, Rgb), 2.5) << Subsampling;
        EXPECT_LE(MaxDifferenceForTest(Back, Rgb), 40) << Subsampling;
        // The decoder sets alpha to 255 in every pixel.
        for (int32 I = 3; I < Decoded.Pixels.Num(); I += 4) ASSERT_EQ(Decoded.Pixels[I], 255);
    }
    // One component: the decoded grey is the source's luma.
    FJpegEncodeSettings Grey;
    Grey.Quality = 95;
    Grey.Subsampling = 0;
    const FDecodedJpegForTest Decoded = DecodeJpegForTest(EncodeJpegForTest(Rgb, Width, Height, 3, Grey), 1);
    ASSERT_TRUE(Decoded.bOk);
    EXPECT_EQ(Decoded.Components, 1);
    TArray<uint8> Luma;
    for (int32 I = 0; I < Rgb.Num(); I += 3) {
        // The fixed-point weights sum to 65536, and 32768 is added to round before the 16-bit
        // shift; for 255, 255, 255 this gives (65536 * 255 + 32768) >> 16 = 255.
        Luma.Add(uint8((19595 * Rgb[I] + 38470 * Rgb[I + 1] + 7471 * Rgb[I + 2] + 32768) >> 16));
    }
    EXPECT_LT(MeanDifferenceForTest(Decoded.Pixels, Luma), 1.5);
}

TEST(JpegCodecRoundTrip, RequestedComponentsConvertTheDecodedPixels) {
    const TArray<uint8> Rgb = MakeSmoothRgb(16, 16);
    FJpegEncodeSettings Settings;
    Settings.Subsampling = 1;
    const TArray<uint8> File = EncodeJpegForTest(Rgb, 16, 16, 3, Settings);
    const FDecodedJpegForTest Four = DecodeJpegForTest(File, 4);
    const FDecodedJpegForTest Three = DecodeJpegForTest(File, 3);
    const FDecodedJpegForTest One = DecodeJpegForTest(File, 1);
    ASSERT_TRUE(Four.bOk && Three.bOk && One.bOk);
    for (int32 P = 0; P < 256; ++P) {
        const uint8* Bgra = &Four.Pixels[P * 4];
        // Three components come out in B, G, R order, so bytes 0 and 2 match the 4-component B and
        // R.
        EXPECT_EQ(Three.Pixels[P * 3], Bgra[0]);
        EXPECT_EQ(Three.Pixels[P * 3 + 2], Bgra[2]);
        // One component is the luma of the decoded colour, with the same weights as above applied
        // to R, G and B.
        EXPECT_EQ(One.Pixels[P], uint8((19595 * Bgra[2] + 38470 * Bgra[1] + 7471 * Bgra[0] + 32768) >> 16));
    }
    // A request for two components fails.
    EXPECT_FALSE(DecodeJpegForTest(File, 2).bOk);
    // A grey image asked as colour repeats the grey.
    Settings.Subsampling = 0;
    const FDecodedJpegForTest GreyAsColour = DecodeJpegForTest(EncodeJpegForTest(Rgb, 16, 16, 3, Settings), 4);
    ASSERT_TRUE(GreyAsColour.bOk);
    // Equal blue and red with alpha 255 show the single grey value copied into every colour
    // channel.
    EXPECT_EQ(GreyAsColour.Pixels[0], GreyAsColour.Pixels[2]);
    EXPECT_EQ(GreyAsColour.Pixels[3], 255);
}

TEST(JpegCodecRoundTrip, TwoPassTablesCodeTheSameCoefficientsSmaller) {
    const TArray<uint8> Rgba = MakeTestPixels(45, 31, 4);
    for (int32 Subsampling = 0; Subsampling <= 3; ++Subsampling) {
        FJpegEncodeSettings Settings;
        Settings.Quality = 80;
        Settings.Subsampling = Subsampling;
        const TArray<uint8> OnePass = EncodeJpegForTest(Rgba, 45, 31, 4, Settings);
        Settings.bTwoPass = true;
        // Only bTwoPass differs between the two encodes, so a smaller file with identical decoded
        // pixels means the same quantised data coded with better-fitting tables.
        const TArray<uint8> TwoPass = EncodeJpegForTest(Rgba, 45, 31, 4, Settings);
        ASSERT_GT(OnePass.Num(), 0);
        ASSERT_GT(TwoPass.Num(), 0);
        EXPECT_LT(TwoPass.Num(), OnePass.Num()) << Subsampling;
        const FDecodedJpegForTest A = DecodeJpegForTest(OnePass, 4);
        const FDecodedJpegForTest B = DecodeJpegForTest(TwoPass, 4);
        ASSERT_TRUE(A.bOk && B.bOk);
        EXPECT_EQ(A.Pixels, B.Pixels) << Subsampling;
    }
}

TEST(JpegCodecRoundTrip, QualityScalesTheQuantisationTables) {
    const TArray<uint8> Grey = MakeTestPixels(8, 8, 1);
    FJpegEncodeSettings Settings;
    Settings.Subsampling = 0;
    struct FCase {
        int32 Quality;
        uint8 First;
        uint8 Last;
    };
    // Quality 100 gives all ones, 1 clamps everything to 255, 50 keeps the base table.
    for (const FCase& Case : {FCase{100, 1, 1}, FCase{1, 255, 255}, FCase{50, 16, 99}}) {
        Settings.Quality = Case.Quality;
        const TArray<uint8> File = EncodeJpegForTest(Grey, 8, 8, 1, Settings);
        ASSERT_GT(File.Num(), 0);
        // SOI (2), APP0 (18), then DQT: FF DB, length, table byte, 64 entries.
        ASSERT_EQ(File[20], 0xFF);
        ASSERT_EQ(File[21], 0xDB);
        EXPECT_EQ(File[25], Case.First) << Case.Quality;
        EXPECT_EQ(File[25 + 63], Case.Last) << Case.Quality;
    }
}

TEST(JpegCodecRoundTrip, EncoderRefusesBadArgumentsAndShortBuffers) {
    const TArray<uint8> Pixels = MakeTestPixels(16, 16, 4);
    uint8 Buffer[8192];
    struct FCase {
        int32 Quality;
        int32 Subsampling;
        int32 Channels;
        int32 Width;
    };
    // Each case breaks one argument: quality 0 or 101, subsampling 4 or -1, two channels, or zero
    // width.
    for (const FCase& Case : {FCase{0, 1, 4, 16}, FCase{101, 1, 4, 16}, FCase{50, 4, 4, 16}, FCase{50, -1, 4, 16},
                              FCase{50, 1, 2, 16}, FCase{50, 1, 4, 0}}) {
        FJpegEncodeSettings Settings;
        Settings.Quality = Case.Quality;
        Settings.Subsampling = Case.Subsampling;
        // Size goes in as the buffer capacity and comes back as the number of bytes written, or 0
        // on any refusal.
        int32 Size = sizeof(Buffer);
        EXPECT_FALSE(EncodeJpegImage(Buffer, Size, Case.Width, 16, Case.Channels, Pixels.GetData(), Settings));
        EXPECT_EQ(Size, 0);
    }
    FJpegEncodeSettings Settings;
    int32 Size = sizeof(Buffer);
    ASSERT_TRUE(EncodeJpegImage(Buffer, Size, 16, 16, 4, Pixels.GetData(), Settings));
    const int32 Needed = Size;
    // One byte less than the encoded size must fail, and exactly that size must succeed with the
    // same length.
    Size = Needed - 1;
    EXPECT_FALSE(EncodeJpegImage(Buffer, Size, 16, 16, 4, Pixels.GetData(), Settings));
    EXPECT_EQ(Size, 0);
    Size = Needed;
    EXPECT_TRUE(EncodeJpegImage(Buffer, Size, 16, 16, 4, Pixels.GetData(), Settings));
    EXPECT_EQ(Size, Needed);
    Size = 0;
    EXPECT_FALSE(EncodeJpegImage(Buffer, Size, 16, 16, 4, Pixels.GetData(), Settings));
}

TEST(JpegCodecRoundTrip, GreyInputWithSubsamplingGivesNeutralColour) {
    TArray<uint8> Grey;
    for (int32 I = 0; I < 24 * 24; ++I) Grey.Add(uint8(I % 24 * 10));
    FJpegEncodeSettings Settings;
    Settings.Quality = 100;
    // Subsampling 3 on one-channel input still writes three components, as the decoded Components
    // value shows.
    Settings.Subsampling = 3;
    const FDecodedJpegForTest Decoded = DecodeJpegForTest(EncodeJpegForTest(Grey, 24, 24, 1, Settings), 4);
    ASSERT_TRUE(Decoded.bOk);
    EXPECT_EQ(Decoded.Components, 3);
    for (int32 P = 0; P < 24 * 24; ++P) {
        EXPECT_NEAR(Decoded.Pixels[P * 4], Grey[P], 3);
        EXPECT_NEAR(Decoded.Pixels[P * 4 + 1], Grey[P], 3);
        EXPECT_NEAR(Decoded.Pixels[P * 4 + 2], Grey[P], 3);
    }
    // A 1 x 1 image pads to one whole MCU.
    const uint8 OnePixel[3] = {200, 30, 60};
    uint8 Buffer[2048];
    int32 Size = sizeof(Buffer);
    // Settings still holds quality 100 and subsampling 3 from the grey case.
    ASSERT_TRUE(EncodeJpegImage(Buffer, Size, 1, 1, 3, OnePixel, Settings));
    const FDecodedJpegForTest Tiny = DecodeJpegForTest(TArray<uint8>(Buffer, Size), 3);
    ASSERT_TRUE(Tiny.bOk);
    // The three decoded components are B, G, R, so index 2 is the source's red 200 and index 0 its
    // blue 60.
    EXPECT_NEAR(Tiny.Pixels[2], 200, 4);
    EXPECT_NEAR(Tiny.Pixels[1], 30, 4);
    EXPECT_NEAR(Tiny.Pixels[0], 60, 4);
}
