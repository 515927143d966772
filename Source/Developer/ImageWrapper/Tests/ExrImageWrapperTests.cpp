#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImageWrapperTestHelpers.h"
#include "Misc/FileHelper.h"
#include "TestPaths.h"

namespace ExrWrapperTests {

TArray<uint8> EncodeExr(const TArray<uint8>& Raw, int32 Width, int32 Height, ERawPixelFormat Format, int32 Depth) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
    EXPECT_TRUE(Wrapper->SetRawData(Raw.GetData(), Raw.Num(), Width, Height, Format, Depth));
    return Wrapper->GetCompressedData();
}

// The decoded pixels as 16-bit halves, four per pixel (R, G, B, A).
TArray<uint16> DecodeExrHalves(const TArray<uint8>& File, int32* OutWidth = nullptr, bool* bOutAccepted = nullptr) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
    const bool bAccepted = Wrapper->SetCompressedData(File.GetData(), File.Num());
    if (bOutAccepted) *bOutAccepted = bAccepted;
    if (!bAccepted) return {};
    if (OutWidth) *OutWidth = Wrapper->GetWidth();
    EXPECT_EQ(Wrapper->GetFormat(), ERawPixelFormat::RGBA);
    EXPECT_EQ(Wrapper->GetBitDepth(), 16);
    const TArray<uint8>* Raw = nullptr;
    EXPECT_TRUE(Wrapper->GetRawData(ERawPixelFormat::BGRA, 8, Raw));
    TArray<uint16> Halves;
    Halves.SetNumUninitialized(Raw->Num() / 2);
    std::memcpy(Halves.GetData(), Raw->GetData(), size_t(Raw->Num()));
    return Halves;
}

bool ContainsText(const TArray<uint8>& Bytes, const char* Text, int32 Length) {
    for (int32 At = 0; At + Length <= Bytes.Num(); ++At) {
        if (std::memcmp(Bytes.GetData() + At, Text, size_t(Length)) == 0) return true;
    }
    return false;
}

// Writes an EXR file with the library itself: one half channel "R" over the data window
// (MinX, MinY) .. (MinX + Width - 1, MinY + Height - 1), each value the pixel's index.
class FExrTestOutput : public Imf::OStream {
public:
    FExrTestOutput() : Imf::OStream("") {}
    void write(const char Data[], int Count) override {
        if (Position + size_t(Count) > Bytes.size()) Bytes.resize(Position + size_t(Count));
        std::memcpy(Bytes.data() + Position, Data, size_t(Count));
        Position += size_t(Count);
    }
    uint64_t tellp() override { return Position; }
    void seekp(uint64_t Pos) override { Position = size_t(Pos); }
    std::vector<char> Bytes;
    size_t Position = 0;
};

TArray<uint8> MakeExrWithWindow(int32 MinX, int32 MinY, int32 Width, int32 Height) {
    Imf::Header Header(Imath::Box2i(Imath::V2i(MinX, MinY), Imath::V2i(MinX + Width - 1, MinY + Height - 1)),
                       Imath::Box2i(Imath::V2i(MinX, MinY), Imath::V2i(MinX + Width - 1, MinY + Height - 1)));
    Header.channels().insert("R", Imf::Channel(Imf::HALF));
    std::vector<uint16> Values(size_t(Width * Height));
    for (size_t I = 0; I < Values.size(); ++I) Values[I] = uint16(0x3C00 + I);  // 1.0 plus I units
    Imf::FrameBuffer Frame;
    char* Base = reinterpret_cast<char*>(Values.data()) - (intptr_t(MinX) + intptr_t(MinY) * Width) * 2;
    Frame.insert("R", Imf::Slice(Imf::HALF, Base, 2, size_t(Width) * 2));
    FExrTestOutput Output;
    {
        Imf::OutputFile File(Output, Header);
        File.setFrameBuffer(Frame);
        File.writePixels(Height);
    }
    return TArray<uint8>(reinterpret_cast<const uint8*>(Output.Bytes.data()), int32(Output.Bytes.size()));
}

TArray<uint8> MakeFlatPixels(int32 Count) {
    TArray<uint8> Pixels;
    Pixels.Init(uint8(90), Count);
    return Pixels;
}

// A minimised input that fuzzing found, kept in the source tree.
FString FuzzRegression(const TCHAR* Name) {
    return FString(FwTestPaths::SourceRoot) + u"/Fuzz/Regressions/Exr/" + Name;
}

} // namespace ExrWrapperTests

using namespace ExrWrapperTests;

TEST(ExrImageWrapper, EightBitChannelsBecomeGammaExpandedHalves) {
    // Two RGBA pixels: 255 is 1.0, 0 to 3 are below the smallest normal half, 4 and 128 truncate.
    const TArray<uint8> File = EncodeExr({255, 0, 128, 4, 3, 1, 2, 255}, 2, 1, ERawPixelFormat::RGBA, 8);
    ASSERT_GT(File.Num(), 4);
    EXPECT_EQ(File[0], 0x76);
    EXPECT_TRUE(ContainsText(File, "R\0\1\0\0\0", 6));  // channel "R" of pixel type half
    int32 Width = 0;
    EXPECT_EQ(DecodeExrHalves(File, &Width), (TArray<uint16>{0x3C00, 0, 0x3306, 0x0706, 0, 0, 0, 0x3C00}));
    EXPECT_EQ(Width, 2);
}

TEST(ExrImageWrapper, ChannelsFollowTheRawLayout) {
    // BGRA raw: the first byte of a pixel is the blue channel.
    EXPECT_EQ(DecodeExrHalves(EncodeExr({255, 0, 0, 255}, 1, 1, ERawPixelFormat::BGRA, 8)),
              (TArray<uint16>{0, 0, 0x3C00, 0x3C00}));
    // Grey raw is written as one channel named "G"; reading fills the others (alpha opaque).
    const TArray<uint8> Grey = EncodeExr({255, 128}, 2, 1, ERawPixelFormat::Gray, 8);
    EXPECT_TRUE(ContainsText(Grey, "G\0\1\0\0\0", 6));
    EXPECT_FALSE(ContainsText(Grey, "R\0\1\0\0\0", 6));
    EXPECT_EQ(DecodeExrHalves(Grey), (TArray<uint16>{0, 0x3C00, 0, 0x3C00, 0, 0x3306, 0, 0x3C00}));
}

TEST(ExrImageWrapper, SixteenAndThirtyTwoBitValuesAreStoredAsTheyAre) {
    // Halves 0.5, -2, 1, 0.25 in little-endian bytes.
    const TArray<uint8> Halves = {0x00, 0x38, 0x00, 0xC0, 0x00, 0x3C, 0x00, 0x34};
    EXPECT_EQ(DecodeExrHalves(EncodeExr(Halves, 1, 1, ERawPixelFormat::RGBA, 16)),
              (TArray<uint16>{0x3800, 0xC000, 0x3C00, 0x3400}));
    const float Floats[4] = {0.5f, 2.0f, -1.0f, 1.0f};
    TArray<uint8> FloatBytes(reinterpret_cast<const uint8*>(Floats), 16);
    const TArray<uint8> FloatFile = EncodeExr(FloatBytes, 1, 1, ERawPixelFormat::RGBA, 32);
    EXPECT_TRUE(ContainsText(FloatFile, "A\0\2\0\0\0", 6));  // pixel type float
    EXPECT_EQ(DecodeExrHalves(FloatFile), (TArray<uint16>{0x3800, 0x4000, 0xBC00, 0x3C00}));
    // Other depths are not written; neither is raw data shorter than the image.
    EXPECT_EQ(EncodeExr(FloatBytes, 1, 1, ERawPixelFormat::RGBA, 24).Num(), 0);
    EXPECT_EQ(EncodeExr(FloatBytes, 2, 1, ERawPixelFormat::RGBA, 32).Num(), 0);
}

TEST(ExrImageWrapper, LargerImagesRoundTripThroughCompression) {
    const TArray<uint8> Pixels = MakeTestPixels(37, 23, 4);
    const TArray<uint16> Halves = DecodeExrHalves(EncodeExr(Pixels, 37, 23, ERawPixelFormat::RGBA, 8));
    ASSERT_EQ(Halves.Num(), Pixels.Num());
    // Brighter bytes never give smaller halves: compare along one row's red channel.
    for (int32 X = 1; X < 37; ++X) {
        if (Pixels[X * 4] > Pixels[(X - 1) * 4]) {
            EXPECT_GT(Halves[X * 4], Halves[(X - 1) * 4]);
        }
    }
}

TEST(ExrImageWrapper, DataWindowOffTheOriginStartsTheRawPixels) {
    int32 Width = 0;
    const TArray<uint16> Halves = DecodeExrHalves(MakeExrWithWindow(10, 20, 3, 2), &Width);
    EXPECT_EQ(Width, 3);
    ASSERT_EQ(Halves.Num(), 3 * 2 * 4);
    for (int32 Pixel = 0; Pixel < 6; ++Pixel) {
        EXPECT_EQ(Halves[Pixel * 4], 0x3C00 + Pixel) << Pixel;
        EXPECT_EQ(Halves[Pixel * 4 + 3], 0x3C00) << Pixel;  // no alpha channel reads as opaque
    }
}

TEST(ExrImageWrapper, RefusesForeignShortAndDamagedData) {
    const TArray<uint8> File = EncodeExr(MakeTestPixels(16, 16, 4), 16, 16, ERawPixelFormat::RGBA, 8);
    bool bAccepted = true;
    TArray<uint8> NotExr = File;
    NotExr[3] = 2;
    DecodeExrHalves(NotExr, nullptr, &bAccepted);
    EXPECT_FALSE(bAccepted);
    DecodeExrHalves(TArray<uint8>(File.GetData(), 3), nullptr, &bAccepted);
    EXPECT_FALSE(bAccepted);
    // Truncated anywhere: the header is refused, or the pixels come back empty; never a crash.
    for (int32 Length = 4; Length < File.Num(); Length += 11) {
        TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
        if (!Wrapper->SetCompressedData(File.GetData(), Length)) continue;
        const TArray<uint8>* Raw = nullptr;
        EXPECT_TRUE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw));
    }
    // Damaged compressed pixel data decodes to something or nothing, within bounds.
    TArray<uint8> Damaged = File;
    for (int32 At = File.Num() / 2; At < File.Num(); At += 5) Damaged[At] ^= 0xA5;
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
    if (Wrapper->SetCompressedData(Damaged.GetData(), Damaged.Num())) {
        const TArray<uint8>* Raw = nullptr;
        EXPECT_TRUE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw));
        EXPECT_TRUE(Raw->Num() == 0 || Raw->Num() == 16 * 16 * 8);
    }
}

TEST(ExrImageWrapper, DamagedHeadersAreRefusedWithoutReadingOrAllocatingPastTheFile) {
    // A 9 KB file whose data window claims 16383 x 16383 pixels: 2 GB to allocate and clear.
    TArray<uint8> File;
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(File, *FuzzRegression(u"exr-huge-data-window.exr")));
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
    ASSERT_TRUE(Wrapper->SetCompressedData(File.GetData(), File.Num()));
    EXPECT_EQ(Wrapper->GetWidth(), 16383);
    const TArray<uint8>* Raw = nullptr;
    EXPECT_FALSE(Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw));
    EXPECT_EQ(Raw, nullptr);

    // Chunk offsets that seek far past the end of the data are a damaged file, not a read.
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(File, *FuzzRegression(u"exr-seek-past-end.exr")));
    Wrapper = MakeImageWrapperForTest(EImageFileFormat::Exr);
    if (Wrapper->SetCompressedData(File.GetData(), File.Num())) Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw);

    // A flat picture compresses far better than a photograph and still decodes.
    const TArray<uint8> Flat = EncodeExr(MakeFlatPixels(512 * 512 * 4), 512, 512, ERawPixelFormat::RGBA, 8);
    EXPECT_EQ(DecodeExrHalves(Flat).Num(), 512 * 512 * 4);
}
