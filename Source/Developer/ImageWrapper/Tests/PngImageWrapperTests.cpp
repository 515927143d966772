#include <gtest/gtest.h>

#include <png.h>

#include "ImageWrapperTestHelpers.h"

namespace PngWrapperTests {

// Writes a PNG with the library directly, for the layouts the wrapper never writes itself.
struct FPngTestFile {
    TArray<uint8> Bytes;

    static void Write(png_structp Png, png_bytep Data, png_size_t Length) {
        static_cast<FPngTestFile*>(png_get_io_ptr(Png))->Bytes.Append(Data, int32(Length));
    }
    static void Flush(png_structp) {}

    // Rows are bytes as the library stores them for the colour type and depth.
    static TArray<uint8> Make(int32 Width, int32 Height, int32 ColorType, int32 Depth, const TArray<uint8>& Rows,
                              const TArray<png_color>& Palette = {}, const TArray<uint8>& Alphas = {}) {
        FPngTestFile File;
        png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop Info = png_create_info_struct(Png);
        if (setjmp(png_jmpbuf(Png))) {
            png_destroy_write_struct(&Png, &Info);
            return {};
        }
        png_set_write_fn(Png, &File, Write, Flush);
        png_set_IHDR(Png, Info, Width, Height, Depth, ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (Palette.Num()) png_set_PLTE(Png, Info, Palette.GetData(), Palette.Num());
        if (Alphas.Num()) png_set_tRNS(Png, Info, Alphas.GetData(), Alphas.Num(), nullptr);
        png_write_info(Png, Info);
        const int32 RowBytes = Rows.Num() / Height;
        for (int32 Y = 0; Y < Height; ++Y) png_write_row(Png, Rows.GetData() + Y * RowBytes);
        png_write_end(Png, nullptr);
        png_destroy_write_struct(&Png, &Info);
        return File.Bytes;
    }
};

TArray<uint8> EncodePng(const TArray<uint8>& Pixels, int32 Width, int32 Height, ERawPixelFormat Format, int32 Depth) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
    EXPECT_TRUE(Wrapper->SetRawData(Pixels.GetData(), Pixels.Num(), Width, Height, Format, Depth));
    return Wrapper->GetCompressedData();
}

TArray<uint8> DecodePng(const TArray<uint8>& File, ERawPixelFormat Format, int32 Depth, bool* bOutOk = nullptr) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
    if (!Wrapper->SetCompressedData(File.GetData(), File.Num())) {
        if (bOutOk) *bOutOk = false;
        return {};
    }
    const TArray<uint8>* Raw = nullptr;
    const bool bOk = Wrapper->GetRawData(Format, Depth, Raw);
    if (bOutOk) *bOutOk = bOk;
    return CopyOfRaw(Raw);
}

} // namespace PngWrapperTests

using namespace PngWrapperTests;

TEST(PngImageWrapper, RoundTripsEachRawLayout) {
    struct FCase {
        ERawPixelFormat Format;
        int32 Depth;
        int32 Channels;
    };
    for (const FCase& Case : {FCase{ERawPixelFormat::RGBA, 8, 4}, FCase{ERawPixelFormat::BGRA, 8, 4},
                              FCase{ERawPixelFormat::Gray, 8, 1}, FCase{ERawPixelFormat::RGBA, 16, 8},
                              FCase{ERawPixelFormat::Gray, 16, 2}}) {
        const TArray<uint8> Pixels = MakeTestPixels(13, 7, Case.Channels);
        const TArray<uint8> File = EncodePng(Pixels, 13, 7, Case.Format, Case.Depth);
        ASSERT_GT(File.Num(), 8);
        TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
        ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
        EXPECT_EQ(Wrapper->GetWidth(), 13);
        EXPECT_EQ(Wrapper->GetHeight(), 7);
        EXPECT_EQ(Wrapper->GetBitDepth(), Case.Depth);
        EXPECT_EQ(Wrapper->GetFormat(), Case.Format == ERawPixelFormat::Gray ? ERawPixelFormat::Gray : ERawPixelFormat::RGBA);
        const TArray<uint8>* Raw = nullptr;
        ASSERT_TRUE(Wrapper->GetRawData(Case.Format, Case.Depth, Raw));
        EXPECT_EQ(*Raw, Pixels) << int32(Case.Format) << " " << Case.Depth;
        // The stored file is answered as it stands.
        EXPECT_EQ(Wrapper->GetCompressedData(), File);
    }
}

TEST(PngImageWrapper, SixteenBitRawSamplesAreLittleEndian) {
    // One RGBA pixel of 16-bit samples 0x1234, 0xABCD, 0x0001, 0xFFFF.
    const TArray<uint8> Pixels = {0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00, 0xFF, 0xFF};
    const TArray<uint8> File = EncodePng(Pixels, 1, 1, ERawPixelFormat::RGBA, 16);
    // The library's own reading gives the big-endian samples it stored.
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&Image, File.GetData(), File.Num()));
    EXPECT_EQ(Image.format & PNG_FORMAT_FLAG_LINEAR, PNG_FORMAT_FLAG_LINEAR);
    png_image_free(&Image);
    // Asked as 8 bits, each sample keeps its high byte.
    EXPECT_EQ(DecodePng(File, ERawPixelFormat::RGBA, 8), (TArray<uint8>{0x12, 0xAB, 0x00, 0xFF}));
    EXPECT_EQ(DecodePng(File, ERawPixelFormat::BGRA, 8), (TArray<uint8>{0x00, 0xAB, 0x12, 0xFF}));
}

TEST(PngImageWrapper, ConvertsBetweenLayoutsOnRequest) {
    // Grey asked as colour: R = G = B = grey, alpha opaque.
    const TArray<uint8> Grey = PngWrapperTests::FPngTestFile::Make(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 250});
    EXPECT_EQ(DecodePng(Grey, ERawPixelFormat::RGBA, 8), (TArray<uint8>{10, 10, 10, 255, 250, 250, 250, 255}));
    // A palette image with transparency, asked as BGRA.
    const TArray<png_color> Palette = {{255, 0, 0}, {0, 128, 255}};
    const TArray<uint8> Indexed =
        PngWrapperTests::FPngTestFile::Make(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, Palette, {40, 255});
    EXPECT_EQ(DecodePng(Indexed, ERawPixelFormat::BGRA, 8), (TArray<uint8>{255, 128, 0, 255, 0, 0, 255, 40}));
    // Colour asked as grey: one byte per pixel, and a grey pixel stays its value.
    const TArray<uint8> Colour = EncodePng({90, 90, 90, 255, 255, 255, 255, 0}, 2, 1, ERawPixelFormat::RGBA, 8);
    const TArray<uint8> AsGrey = DecodePng(Colour, ERawPixelFormat::Gray, 8);
    ASSERT_EQ(AsGrey.Num(), 2);
    EXPECT_EQ(AsGrey[0], 90);
    EXPECT_EQ(AsGrey[1], 255);
    // A 1-bit grey image is expanded to whole bytes.
    const TArray<uint8> OneBit = PngWrapperTests::FPngTestFile::Make(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0});
    EXPECT_EQ(DecodePng(OneBit, ERawPixelFormat::Gray, 8), (TArray<uint8>{255, 0, 255}));
}

TEST(PngImageWrapper, DecodesAgainOnlyForAnotherLayout) {
    const TArray<uint8> File = EncodePng(MakeTestPixels(4, 4, 4), 4, 4, ERawPixelFormat::RGBA, 8);
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
    ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
    const TArray<uint8>* First = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, First));
    const uint8* FirstStorage = First->GetData();
    const TArray<uint8>* Again = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Again));
    EXPECT_EQ(Again->GetData(), FirstStorage);
    const TArray<uint8>* Grey = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::Gray, 8, Grey));
    EXPECT_EQ(Grey->Num(), 16);
}

TEST(PngImageWrapper, RefusesDamagedAndShortData) {
    const TArray<uint8> File = EncodePng(MakeTestPixels(9, 9, 4), 9, 9, ERawPixelFormat::RGBA, 8);
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
    // The signature alone is too short; one more byte passes the signature test but not the library.
    EXPECT_FALSE(Wrapper->SetCompressedData(File.GetData(), 8));
    EXPECT_FALSE(Wrapper->SetCompressedData(File.GetData(), 9));
    TArray<uint8> NotPng = File;
    NotPng[1] = 'Q';
    EXPECT_FALSE(Wrapper->SetCompressedData(NotPng.GetData(), NotPng.Num()));

    // Every truncation either fails in the header or fails to decode; none reads past the data.
    for (int32 Length = 9; Length < File.Num(); Length += 7) {
        bool bOk = true;
        const TArray<uint8> Raw = DecodePng(TArray<uint8>(File.GetData(), Length), ERawPixelFormat::RGBA, 8, &bOk);
        EXPECT_FALSE(bOk) << Length;
        EXPECT_EQ(Raw.Num(), 0) << Length;
    }
    // A flipped byte in the image data breaks its checksum.
    TArray<uint8> Damaged = File;
    Damaged[File.Num() - 20] ^= 0x5A;
    bool bOk = true;
    DecodePng(Damaged, ERawPixelFormat::RGBA, 8, &bOk);
    EXPECT_FALSE(bOk);
    // Depths the library cannot deliver are refused rather than decoded into wrongly sized rows.
    DecodePng(File, ERawPixelFormat::RGBA, 32, &bOk);
    EXPECT_FALSE(bOk);
}

TEST(PngImageWrapper, RawDataShorterThanTheImageWritesNothing) {
    const TArray<uint8> Pixels = MakeTestPixels(4, 4, 4);
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Png);
    ASSERT_TRUE(Wrapper->SetRawData(Pixels.GetData(), Pixels.Num() - 1, 4, 4, ERawPixelFormat::RGBA, 8));
    EXPECT_EQ(Wrapper->GetCompressedData().Num(), 0);
}
