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
    const std::uint8_t Rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, // bottom: blue, white (B, G, R)
                                   0, 0, 255, 0, 255, 0, 0, 0};   // top: red, green
    std::ofstream File(Path, std::ios::binary);
    File.write(reinterpret_cast<const char*>(Header), sizeof(Header));
    File.write(reinterpret_cast<const char*>(Rows), sizeof(Rows));
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(Decoder->GetFrame(1, &Frame), WINCODEC_ERR_FRAMEMISSING);
    ASSERT_EQ(Decoder->GetFrame(0, &Frame), S_OK);
    IWICFormatConverter* Converter = nullptr;
    ASSERT_EQ(Factory->CreateFormatConverter(&Converter), S_OK);
    UINT Width = 0, Height = 0;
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
    EXPECT_EQ(Converter->CopyPixels(nullptr, 8, 15, Pixels), E_INVALIDARG);
    ASSERT_EQ(Converter->CopyPixels(nullptr, 8, 16, Pixels), S_OK);
    const std::uint8_t Expected[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    for (int Pixel = 0; Pixel < 4; ++Pixel) {
        for (int Channel = 0; Channel < 3; ++Channel) EXPECT_EQ(Pixels[Pixel * 4 + Channel], Expected[Pixel * 3 + Channel]) << Pixel;
    }
    const WICRect Corner = {1, 1, 1, 1};
    std::uint8_t One[4] = {};
    ASSERT_EQ(Converter->CopyPixels(&Corner, 4, 4, One), S_OK);
    EXPECT_EQ(One[0], 255);
    EXPECT_EQ(One[2], 255);
    Converter->Release();
    Frame->Release();
    Decoder->Release();
}

TEST_F(ImagingTest, MissingAndForeignFilesAreRefused) {
    IWICBitmapDecoder* Decoder = reinterpret_cast<IWICBitmapDecoder*>(1);
    EXPECT_EQ(Factory->CreateDecoderFromFilename(Wide(Folder.Path + "/none.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &Decoder),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Decoder, nullptr);
    std::ofstream(Folder.Path + "/text.bmp") << "plain text";
    EXPECT_EQ(Factory->CreateDecoderFromFilename(Wide(Folder.Path + "/text.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &Decoder),
              WINCODEC_ERR_COMPONENTNOTFOUND);
}

} // namespace ImagingTests
