/*
 * Checks the module's factory and the state a wrapper keeps between calls. It covers which format
 * values yield a wrapper, that the reserved format accepts nothing, that refused compressed input
 * leaves an earlier BMP image intact, and that raw input sets only the dimensions.
 */
#include <gtest/gtest.h>

#include "ImageWrapperTestHelpers.h"

TEST(ImageWrapperFactory, MakesOneWrapperPerKnownFormatAndNullOtherwise) {
    // Values 0 through 6 must each yield a wrapper; the values just outside that range, 7 and -1,
    // must yield null.
    for (int32 Value = 0; Value <= 6; ++Value) {
        EXPECT_TRUE(MakeImageWrapperForTest(EImageFileFormat(Value)).IsValid()) << Value;
    }
    EXPECT_FALSE(MakeImageWrapperForTest(EImageFileFormat(7)).IsValid());
    EXPECT_FALSE(MakeImageWrapperForTest(EImageFileFormat(-1)).IsValid());
}

TEST(ImageWrapperFactory, ReservedFormatRefusesBothSides) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Reserved);
    const uint8 Bytes[16] = {1, 2, 3, 4};
    EXPECT_FALSE(Wrapper->SetCompressedData(Bytes, sizeof(Bytes)));
    EXPECT_FALSE(Wrapper->SetRawData(Bytes, sizeof(Bytes), 2, 2, ERawPixelFormat::BGRA, 8));
    EXPECT_EQ(Wrapper->GetWidth(), 0);
    EXPECT_EQ(Wrapper->GetFormat(), ERawPixelFormat::Invalid);
}

TEST(ImageWrapperBaseState, CompressedSizeIsReadAsSigned32Bits) {
    // A stored BMP wrapper image must survive refused calls untouched.
    TArray<uint8> Bmp;
    // A 1 x 1, 32-bit BMP: a 14-byte file header and a 40-byte info header put the pixel at offset
    // 54, and one 4-byte pixel makes 58 bytes in all.
    Bmp.Add('B');
    Bmp.Add('M');
    PutLe32(Bmp, 58);
    PutLe32(Bmp, 0);
    PutLe32(Bmp, 54);
    PutLe32(Bmp, 40);
    PutLe32(Bmp, 1);
    PutLe32(Bmp, 1);
    PutLe16(Bmp, 1);
    PutLe16(Bmp, 32);
    for (int32 I = 0; I < 6; ++I) PutLe32(Bmp, 0);
    PutLe32(Bmp, 0x11223344);
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Bmp);
    ASSERT_TRUE(Wrapper->SetCompressedData(Bmp.GetData(), Bmp.Num()));
    // Zero length, a length of 2^32, a negative length and a null pointer are each refused; the
    // width and byte count checked afterwards show the first image is still stored.
    EXPECT_FALSE(Wrapper->SetCompressedData(Bmp.GetData(), 0));
    EXPECT_FALSE(Wrapper->SetCompressedData(Bmp.GetData(), int64(1) << 32));
    EXPECT_FALSE(Wrapper->SetCompressedData(Bmp.GetData(), -5));
    EXPECT_FALSE(Wrapper->SetCompressedData(nullptr, 10));
    EXPECT_EQ(Wrapper->GetWidth(), 1);
    EXPECT_EQ(Wrapper->GetCompressedData().Num(), Bmp.Num());
    const TArray<uint8>* Raw = nullptr;
    // The little-endian pixel 0x11223344 comes back as the bytes 44 33 22 11 in BGRA order.
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::BGRA, 8, Raw));
    EXPECT_EQ(*Raw, (TArray<uint8>{0x44, 0x33, 0x22, 0x11}));
}

TEST(ImageWrapperBaseState, RawDataDescribesNoCompressedHeader) {
    const uint8 Pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (EImageFileFormat Kind : {EImageFileFormat::Bmp, EImageFileFormat::Ico}) {
        TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(Kind);
        ASSERT_TRUE(Wrapper->SetRawData(Pixels, sizeof(Pixels), 2, 1, ERawPixelFormat::RGBA, 8));
        // After raw input only width and height are set; format and bit depth stay Invalid and 0.
        EXPECT_EQ(Wrapper->GetFormat(), ERawPixelFormat::Invalid);
        EXPECT_EQ(Wrapper->GetBitDepth(), 0);
        EXPECT_EQ(Wrapper->GetWidth(), 2);
        EXPECT_EQ(Wrapper->GetHeight(), 1);
        // Neither format can be written.
        EXPECT_EQ(Wrapper->GetCompressedData(75).Num(), 0);
    }
    // The BMP wrapper has nothing to decode and answers the raw pixels as given, in any layout.
    TSharedPtr<IImageWrapper> Bmp = MakeImageWrapperForTest(EImageFileFormat::Bmp);
    ASSERT_TRUE(Bmp->SetRawData(Pixels, sizeof(Pixels), 2, 1, ERawPixelFormat::RGBA, 8));
    const TArray<uint8>* Raw = nullptr;
    ASSERT_TRUE(Bmp->GetRawData(ERawPixelFormat::Gray, 16, Raw));
    EXPECT_EQ(*Raw, TArray<uint8>(Pixels, 8));
}
