/*
 * Tests the JPEG image wrapper from both ends. Compressed output is compared byte for byte with
 * the shared test encoder, channel order is checked going in and coming out, and the grey variant
 * and tiny or short raw buffers are covered. Foreign, cut, damaged and oversized input must be
 * refused. Each test takes a wrapper from MakeImageWrapperForTest, feeds it with SetRawData or
 * SetCompressedData, and reads back with GetCompressedData or GetRawData. Two tests reuse one
 * wrapper for several inputs, so each SetCompressedData call must replace what the wrapper held.
 */
#include <gtest/gtest.h>

#include "ImageWrapperTestHelpers.h"
#include "JpegTestHelpers.h"
#include "Misc/FileHelper.h"
#include "TestPaths.h"

namespace JpegWrapperTests {

// A fresh wrapper per call; a failed SetRawData is reported, but the compression is still
// attempted and its result returned.
TArray<uint8> CompressWithWrapper(EImageFileFormat Kind, const TArray<uint8>& Raw, int32 Width, int32 Height,
                                  ERawPixelFormat Format, int32 Quality) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(Kind);
    EXPECT_TRUE(Wrapper->SetRawData(Raw.GetData(), Raw.Num(), Width, Height, Format, 8));
    return Wrapper->GetCompressedData(Quality);
}

} // namespace JpegWrapperTests

using namespace JpegWrapperTests;

TEST(JpegImageWrapper, QualityIsDefaultedAndClamped) {
    const TArray<uint8> Rgba = MakeTestPixels(32, 32, 4);
    struct FCase {
        int32 Asked;
        int32 Used;
    };
    // Asked 0 means the default 85, 150 clamps to 100, -5 clamps to 1, and 60 passes through. The
    // reference also uses subsampling value 3, so the wrapper must match that.
    for (const FCase& Case : {FCase{0, 85}, FCase{150, 100}, FCase{-5, 1}, FCase{60, 60}}) {
        FJpegEncodeSettings Settings;
        Settings.Quality = Case.Used;
        Settings.Subsampling = 3;
        EXPECT_EQ(CompressWithWrapper(EImageFileFormat::Jpeg, Rgba, 32, 32, ERawPixelFormat::RGBA, Case.Asked),
                  EncodeJpegForTest(Rgba, 32, 32, 4, Settings))
            << Case.Asked;
    }
}

TEST(JpegImageWrapper, BgraPixelsAreEncodedAsColoursAndLeftUnchanged) {
    const TArray<uint8> Rgba = MakeTestPixels(24, 16, 4);
    TArray<uint8> Bgra = Rgba;
    // Swaps bytes 0 and 2 of each pixel, so Bgra holds the same colours as Rgba.
    for (int32 I = 0; I < Bgra.Num(); I += 4) {
        Bgra[I] = Rgba[I + 2];
        Bgra[I + 2] = Rgba[I];
    }
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    ASSERT_TRUE(Wrapper->SetRawData(Bgra.GetData(), Bgra.Num(), 24, 16, ERawPixelFormat::BGRA, 8));
    const TArray<uint8> First = Wrapper->GetCompressedData(90);
    // Identical bytes mean the channel order is converted before encoding.
    EXPECT_EQ(First, CompressWithWrapper(EImageFileFormat::Jpeg, Rgba, 24, 16, ERawPixelFormat::RGBA, 90));
    // Compressing a second time must give the same file, and the stored raw data must still be
    // BGRA afterwards.
    EXPECT_EQ(Wrapper->GetCompressedData(90), First);
    // The raw pixels keep the layout their format names.
    const TArray<uint8>* Raw = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::BGRA, 8, Raw));
    EXPECT_EQ(*Raw, Bgra);
}

TEST(JpegImageWrapper, DecodesInTheAskedChannelOrder) {
    // A flat colour survives compression almost exactly.
    TArray<uint8> Rgba;
    // 256 pixels of one colour.
    for (int32 I = 0; I < 16 * 16; ++I) Rgba += {200, 100, 30, 255};
    const TArray<uint8> File = CompressWithWrapper(EImageFileFormat::Jpeg, Rgba, 16, 16, ERawPixelFormat::RGBA, 100);
    for (ERawPixelFormat Format : {ERawPixelFormat::RGBA, ERawPixelFormat::BGRA}) {
        TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
        ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
        // The reported format is RGBA even before any layout is asked for.
        EXPECT_EQ(Wrapper->GetFormat(), ERawPixelFormat::RGBA);
        EXPECT_EQ(Wrapper->GetBitDepth(), 8);
        EXPECT_EQ(Wrapper->GetWidth(), 16);
        const TArray<uint8>* Raw = nullptr;
        ASSERT_TRUE(Wrapper->GetRawData(Format, 8, Raw));
        ASSERT_EQ(Raw->Num(), 16 * 16 * 4);
        // Red sits at index 0 for RGBA and index 2 for BGRA, and green stays at 1; a tolerance of
        // 2 allows for the lossy round trip.
        const int32 Red = Format == ERawPixelFormat::RGBA ? 0 : 2;
        EXPECT_NEAR((*Raw)[Red], 200, 2);
        EXPECT_NEAR((*Raw)[1], 100, 2);
        EXPECT_NEAR((*Raw)[2 - Red], 30, 2);
        EXPECT_EQ((*Raw)[3], 255);
    }
    // Grey at 16 bits is no layout the codec gives: true, and no pixels.
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
    const TArray<uint8>* Raw = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::Gray, 16, Raw));
    EXPECT_EQ(Raw->Num(), 0);
}

TEST(JpegImageWrapper, GreyWrapperWritesOneBytePixels) {
    TArray<uint8> Grey;
    // Values 0..199 in order, so uint8(I) never wraps.
    for (int32 I = 0; I < 20 * 10; ++I) Grey.Add(uint8(I));
    const TArray<uint8> File = CompressWithWrapper(EImageFileFormat::JpegGray, Grey, 20, 10, ERawPixelFormat::Gray, 100);
    ASSERT_GT(File.Num(), 0);
    const FDecodedJpegForTest Decoded = DecodeJpegForTest(File, 1);
    ASSERT_TRUE(Decoded.bOk);
    // Written through the colour path with neutral chroma.
    EXPECT_EQ(Decoded.Components, 3);
    // Compares against the one-byte-per-pixel input; the mean stays below 3 at quality 100.
    EXPECT_LT(MeanDifferenceForTest(Decoded.Pixels, Grey), 3.0);
}

TEST(JpegImageWrapper, SmallImagesAreEncodedEvenWhenLargerThanTheirPixels) {
    const uint8 Pixel[4] = {10, 200, 90, 255};
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    ASSERT_TRUE(Wrapper->SetRawData(Pixel, 4, 1, 1, ERawPixelFormat::RGBA, 8));
    const TArray<uint8> File = Wrapper->GetCompressedData(100);
    // One pixel still yields a whole file, longer than its 4 raw bytes.
    ASSERT_GT(File.Num(), 4);
    const FDecodedJpegForTest Decoded = DecodeJpegForTest(File, 4);
    ASSERT_TRUE(Decoded.bOk);
    // Index 2 is compared with red 10, so the helper's four-channel output puts red third.
    EXPECT_NEAR(Decoded.Pixels[2], 10, 4);
    // Raw data shorter than its image is not read past its end.
    TSharedPtr<IImageWrapper> Short = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    // A 2 x 2 RGBA image needs 16 bytes but gets 4; SetRawData accepts it, and compression returns
    // an empty array.
    ASSERT_TRUE(Short->SetRawData(Pixel, 4, 2, 2, ERawPixelFormat::RGBA, 8));
    EXPECT_EQ(Short->GetCompressedData().Num(), 0);
}

TEST(JpegImageWrapper, RefusesForeignDamagedAndShortData) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    const TArray<uint8> File =
        CompressWithWrapper(EImageFileFormat::Jpeg, MakeTestPixels(40, 24, 4), 40, 24, ERawPixelFormat::RGBA, 75);
    // The PNG signature followed by a chunk length.
    const uint8 Png[12] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
    EXPECT_FALSE(Wrapper->SetCompressedData(Png, sizeof(Png)));
    EXPECT_FALSE(Wrapper->SetCompressedData(File.GetData(), 0));
    // A CMYK frame is refused when the header is read.
    TArray<uint8> Cmyk = File;
    int32 Sof = 2;
    while (!(Cmyk[Sof] == 0xFF && Cmyk[Sof + 1] == 0xC0)) Sof += 2 + (Cmyk[Sof + 2] << 8) + Cmyk[Sof + 3];
    // 19 bytes is the encoder's three-component SOF0: the marker plus a length of 17.
    Cmyk.RemoveAt(Sof, 19);
    // Length 20 = 8 + 3 * 4 for four components, keeping height 24 and width 40.
    Cmyk.Insert({0xFF, 0xC0, 0, 20, 8, 0, 24, 0, 40, 4, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 4, 0x11, 1}, Sof);
    EXPECT_FALSE(Wrapper->SetCompressedData(Cmyk.GetData(), Cmyk.Num()));
    // Cut or damaged data: refused, or decoded to a whole image, never read outside the data.
    for (int32 Length = 1; Length < File.Num(); Length += 3) {
        TSharedPtr<IImageWrapper> Cut = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
        if (!Cut->SetCompressedData(File.GetData(), Length)) continue;
        const TArray<uint8>* Raw = nullptr;
        ASSERT_TRUE(Cut->GetRawData(ERawPixelFormat::BGRA, 8, Raw));
        EXPECT_TRUE(Raw->Num() == 0 || Raw->Num() == 40 * 24 * 4);
    }
}

// The decoder works through whatever the frame header declares: a 214-byte file (kept from the
// fault) claiming 4105 x 2560 pixels is refused before decoding, as an EXR file would be, for
// every layout asked for. A flat image that really compresses that well still decodes.
TEST(JpegImageWrapper, AFrameFarLargerThanTheFileCanHoldIsRefusedBeforeDecoding) {
    TArray<uint8> File;
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(
        File, *(FString(FwTestPaths::SourceRoot) + u"/Fuzz/Regressions/Jpeg/jpeg-huge-frame.jpg")));
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Jpeg);
    ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
    // The header is read and its size reported even though no pixels are decoded.
    EXPECT_EQ(Wrapper->GetWidth(), 4105);
    EXPECT_EQ(Wrapper->GetHeight(), 2560);
    for (ERawPixelFormat Layout : {ERawPixelFormat::RGBA, ERawPixelFormat::BGRA, ERawPixelFormat::Gray}) {
        const TArray<uint8>* Raw = nullptr;
        EXPECT_FALSE(Wrapper->GetRawData(Layout, 8, Raw));
        // For each layout the call fails and Raw is left null.
        EXPECT_EQ(Raw, nullptr);
    }

    TArray<uint8> Flat;
    Flat.Init(uint8(90), 1024 * 1024 * 4);
    // A flat 1024 x 1024 image compresses to a small file, yet it still decodes, so the size check
    // does not refuse every file that is small for its frame.
    const TArray<uint8> FlatFile = CompressWithWrapper(EImageFileFormat::Jpeg, Flat, 1024, 1024, ERawPixelFormat::RGBA, 50);
    ASSERT_TRUE(Wrapper->SetCompressedData(FlatFile.GetData(), FlatFile.Num()));
    const TArray<uint8>* Raw = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw));
    EXPECT_EQ(Raw->Num(), 1024 * 1024 * 4);
}
