/*
 * Checks the imaging factory's bitmap decoding against bitmap files built byte by byte in a
 * per-test temporary folder. The fixture creates one factory in SetUp and releases it in TearDown.
 * Each test writes a file, opens a decoder on it, takes frame 0 and reads pixels either from the
 * frame directly or through a format converter. Decode returns only the result of creating the
 * decoder, so each damaged file in the case table must already be refused at that step.
 */
#include "Win32Error.h"
#include "Win32Imaging.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ImagingTests {

using namespace FwTestPrograms;

// A 2 x 2 24-bit bitmap, rows bottom-up: red, green / blue, white from the top.
void WriteTinyBitmap(const std::string& Path) {
    const std::uint8_t Header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                     0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each row holds 2 pixels of 3 bytes plus two zero pad bytes, which keeps the row length at 8,
    // a multiple of 4.
    const std::uint8_t Rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, // bottom: blue, white (B, G, R)
                                   0, 0, 255, 0, 255, 0, 0, 0};   // top: red, green
    std::ofstream File(Path, std::ios::binary);
    File.write(reinterpret_cast<const char*>(Header), sizeof(Header));
    File.write(reinterpret_cast<const char*>(Rows), sizeof(Rows));
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test when no factory is made; Factory then stays nullptr,
        // which is why TearDown checks it before releasing.
        ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&Factory)),
                  S_OK);
    }
    void TearDown() override {
        if (Factory) Factory->Release();
    }
    IWICImagingFactory* Factory = nullptr;
    FScopedTempFolder Folder;
};

TEST_F(ImagingTest, BitmapFrameConvertsToTopDownBgr) {
    const std::string Path = Folder.Path + "/tiny.bmp";
    WriteTinyBitmap(Path);
    // Windows spelling of the path.
    std::u16string WindowsPath = Wide(Path);
    for (char16_t& Char : WindowsPath) Char = Char == u'/' ? u'\\' : Char;
    IWICBitmapDecoder* Decoder = nullptr;
    ASSERT_EQ(Factory->CreateDecoderFromFilename(WindowsPath.c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &Decoder),
              S_OK);
    IWICBitmapFrameDecode* Frame = nullptr;
    // The file has one frame, so index 1 must report FRAMEMISSING while index 0 succeeds.
    EXPECT_EQ(Decoder->GetFrame(1, &Frame), WINCODEC_ERR_FRAMEMISSING);
    ASSERT_EQ(Decoder->GetFrame(0, &Frame), S_OK);
    IWICFormatConverter* Converter = nullptr;
    ASSERT_EQ(Factory->CreateFormatConverter(&Converter), S_OK);
    UINT Width = 0, Height = 0;
    // Before Initialize the converter has no source, so GetSize reports WRONGSTATE rather than a
    // size.
    EXPECT_EQ(Converter->GetSize(&Width, &Height), WINCODEC_ERR_WRONGSTATE);
    ASSERT_EQ(Converter->Initialize(Frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              S_OK);
    WICPixelFormatGUID Format;
    ASSERT_EQ(Converter->GetPixelFormat(&Format), S_OK);
    EXPECT_TRUE(IsEqualGUID(Format, GUID_WICPixelFormat32bppBGR));
    ASSERT_EQ(Converter->GetSize(&Width, &Height), S_OK);
    EXPECT_EQ(Width, 2u);
    EXPECT_EQ(Height, 2u);

    std::uint8_t Pixels[16] = {};
    // Stride 8 is 2 pixels of 4 bytes, and a full copy needs 2 rows × 8 = 16 bytes, so a 15-byte
    // buffer is one short and refused.
    EXPECT_EQ(Converter->CopyPixels(nullptr, 8, 15, Pixels), E_INVALIDARG);
    ASSERT_EQ(Converter->CopyPixels(nullptr, 8, 16, Pixels), S_OK);
    // Three bytes per pixel in blue, green, red order, top row first: red (0,0,255), green, blue,
    // white; the converter's fourth byte is skipped by the Pixel * 4 indexing.
    const std::uint8_t Expected[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    for (int Pixel = 0; Pixel < 4; ++Pixel) {
        for (int Channel = 0; Channel < 3; ++Channel) EXPECT_EQ(Pixels[Pixel * 4 + Channel], Expected[Pixel * 3 + Channel]) << Pixel;
    }
    // WICRect is X, Y, Width, Height, so this is the single pixel at column 1, row 1 of the
    // top-down output, the white one, whose blue and red bytes are 255.
    const WICRect Corner = {1, 1, 1, 1};
    std::uint8_t One[4] = {};
    ASSERT_EQ(Converter->CopyPixels(&Corner, 4, 4, One), S_OK);
    EXPECT_EQ(One[0], 255);
    EXPECT_EQ(One[2], 255);
    Converter->Release();
    Frame->Release();
    Decoder->Release();
}

// The file header and a 40-byte information header.
std::vector<std::uint8_t> BitmapHeaders(std::int32_t Width, std::int32_t Height, int BitCount, std::uint32_t PixelOffset) {
    // 54 bytes are the 14-byte file header and the 40-byte information header; every field not
    // written below stays zero.
    std::vector<std::uint8_t> Bytes(54, 0);
    // Writes the low Count bytes of Value little-endian, e.g. Value 62 with Count 4 gives 62, 0,
    // 0, 0.
    auto Put = [&Bytes](std::size_t Offset, std::uint32_t Value, int Count) {
        for (int Index = 0; Index < Count; ++Index) Bytes[Offset + Index] = std::uint8_t(Value >> (8 * Index));
    };
    Bytes[0] = 'B';
    Bytes[1] = 'M';
    Put(10, PixelOffset, 4);
    Put(14, 40, 4);
    Put(18, std::uint32_t(Width), 4);
    // A negative height is stored as its two's complement, e.g. -1 becomes 0xFFFFFFFF, the
    // format's mark for a top-down image.
    Put(22, std::uint32_t(Height), 4);
    Put(26, 1, 2);
    Put(28, std::uint32_t(BitCount), 2);
    return Bytes;
}

HRESULT Decode(IWICImagingFactory* Factory, const std::string& Path, const std::vector<std::uint8_t>& Bytes,
               std::vector<std::uint8_t>* Pixels = nullptr) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // decoder opens it.
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    IWICBitmapDecoder* Decoder = nullptr;
    const HRESULT Result =
        Factory->CreateDecoderFromFilename(Wide(Path).c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &Decoder);
    // On failure the frame is never touched and Pixels is left as it was.
    if (FAILED(Result)) return Result;
    IWICBitmapFrameDecode* Frame = nullptr;
    Decoder->GetFrame(0, &Frame);
    UINT Width = 0, Height = 0;
    Frame->GetSize(&Width, &Height);
    if (Pixels) {
        // Frame pixels are read at 4 bytes each, with a stride of Width * 4.
        Pixels->resize(std::size_t(Width) * Height * 4);
        Frame->CopyPixels(nullptr, Width * 4, UINT(Pixels->size()), Pixels->data());
    }
    Frame->Release();
    Decoder->Release();
    return Result;
}

TEST_F(ImagingTest, PalettedTopDownBitmapAndDamagedFiles) {
    // 3 x 1, 8 bits per pixel, two palette entries, top-down.
    std::vector<std::uint8_t> Paletted = BitmapHeaders(3, -1, 8, 54 + 8);
    Paletted[46] = 2; // colours used
    // Entries are stored blue, green, red, reserved: entry 0 is (10,20,30) and entry 1 is
    // (40,50,60).
    const std::uint8_t Palette[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    // Indices 1, 0, 1 and one pad byte that brings the 3-byte row to 4.
    const std::uint8_t Row[4] = {1, 0, 1, 0};
    Paletted.insert(Paletted.end(), Palette, Palette + 8);
    Paletted.insert(Paletted.end(), Row, Row + 4);
    std::vector<std::uint8_t> Pixels;
    ASSERT_EQ(Decode(Factory, Folder.Path + "/p.bmp", Paletted, &Pixels), S_OK);
    ASSERT_EQ(Pixels.size(), 12u);
    // Pixel 0 uses entry 1, so its first byte is 40; pixel 1 uses entry 0, giving 10; byte 10 is
    // the third byte of pixel 2, entry 1's red, 60.
    EXPECT_EQ(Pixels[0], 40);
    EXPECT_EQ(Pixels[4], 10);
    EXPECT_EQ(Pixels[10], 60);

    struct FCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<std::uint8_t> BadIndex = Paletted;
    // Byte 62 is the first pixel's index; 7 points past the two palette entries.
    BadIndex[54 + 8] = 7;
    // Headers with no pixel rows, a width near the largest int32, a pixel offset far past the end
    // of a 54-byte file, an unsupported bit depth, and an out-of-range palette index.
    const FCase Cases[] = {
        {"rows missing", BitmapHeaders(100, 100, 24, 54)},
        {"huge width", BitmapHeaders(0x7FFFFFFF, 1, 24, 54)},
        {"pixels past the end", BitmapHeaders(1, 1, 24, 4000)},
        {"16 bits per pixel", BitmapHeaders(1, 1, 16, 54)},
        {"palette index past the palette", BadIndex},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Decode(Factory, Folder.Path + "/bad.bmp", Case.Bytes), WINCODEC_ERR_COMPONENTNOTFOUND) << Case.Name;
    }
}

TEST_F(ImagingTest, MissingAndForeignFilesAreRefused) {
    // Preset to a non-null value so the next check proves that a failed open clears the output
    // pointer.
    IWICBitmapDecoder* Decoder = reinterpret_cast<IWICBitmapDecoder*>(1);
    EXPECT_EQ(Factory->CreateDecoderFromFilename(Wide(Folder.Path + "/none.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &Decoder),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Decoder, nullptr);
    // Plain text has no bitmap signature, so no decoder is found for it.
    std::ofstream(Folder.Path + "/text.bmp") << "plain text";
    EXPECT_EQ(Factory->CreateDecoderFromFilename(Wide(Folder.Path + "/text.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &Decoder),
              WINCODEC_ERR_COMPONENTNOTFOUND);
}

} // namespace ImagingTests
