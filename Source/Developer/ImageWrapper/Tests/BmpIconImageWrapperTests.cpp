#include <gtest/gtest.h>

#include "ImageWrapperTestHelpers.h"

namespace BmpIconWrapperTests {

// The 40-byte info header; the rows follow at the caller's choice.
void PutInfoHeader(TArray<uint8>& Out, int32 Width, int32 Height, int32 BitCount, uint32 Compression = 0,
                   uint32 ColoursUsed = 0) {
    PutLe32(Out, 40);
    PutLe32(Out, uint32(Width));
    PutLe32(Out, uint32(Height));
    PutLe16(Out, 1);
    PutLe16(Out, uint32(BitCount));
    PutLe32(Out, Compression);
    PutLe32(Out, 0);
    PutLe32(Out, 2835);
    PutLe32(Out, 2835);
    PutLe32(Out, ColoursUsed);
    PutLe32(Out, 0);
}

// A whole file: 14-byte file header, info header, optional colour table, then the stored rows.
TArray<uint8> MakeBmpFile(int32 Width, int32 Height, int32 BitCount, const TArray<uint8>& Table,
                          const TArray<uint8>& Rows, uint32 Compression = 0, uint32 ColoursUsed = 0) {
    TArray<uint8> Out;
    Out.Add('B');
    Out.Add('M');
    PutLe32(Out, 54 + Table.Num() + Rows.Num());
    PutLe32(Out, 0);
    PutLe32(Out, 54 + Table.Num());
    PutInfoHeader(Out, Width, Height, BitCount, Compression, ColoursUsed);
    Out.Append(Table);
    Out.Append(Rows);
    return Out;
}

struct FIconEntry {
    uint8 WidthByte;
    uint16 BitCount;
    TArray<uint8> Image;
};

TArray<uint8> MakeIconFile(const TArray<FIconEntry>& Entries) {
    TArray<uint8> Out;
    PutLe16(Out, 0);
    PutLe16(Out, 1);
    PutLe16(Out, uint32(Entries.Num()));
    uint32 Offset = 6 + 16 * Entries.Num();
    for (const FIconEntry& Entry : Entries) {
        Out.Add(Entry.WidthByte);
        Out.Add(Entry.WidthByte);
        Out.Add(0);
        Out.Add(0);
        PutLe16(Out, 1);
        PutLe16(Out, Entry.BitCount);
        PutLe32(Out, uint32(Entry.Image.Num()));
        PutLe32(Out, Offset);
        Offset += Entry.Image.Num();
    }
    for (const FIconEntry& Entry : Entries) Out.Append(Entry.Image);
    return Out;
}

// A headerless 32-bit icon bitmap of Size x Size whose colour rows hold Fill, stored with the
// doubled height icons use, followed by a mask of Size rows.
TArray<uint8> MakeIconBitmap(int32 Size, uint8 Fill) {
    TArray<uint8> Out;
    PutInfoHeader(Out, Size, Size * 2, 32);
    for (int32 I = 0; I < Size * Size; ++I) {
        Out.Add(Fill);
        Out.Add(uint8(I / Size));
        Out.Add(0);
        Out.Add(255);
    }
    // The mask rows are not part of the picture.
    for (int32 I = 0; I < Size * ((Size + 31) / 32) * 4; ++I) Out.Add(0xEE);
    return Out;
}

TArray<uint8> DecodeWith(EImageFileFormat Kind, const TArray<uint8>& File, bool* bOutAccepted = nullptr,
                         int32* OutWidth = nullptr, int32* OutHeight = nullptr) {
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(Kind);
    const bool bAccepted = Wrapper->SetCompressedData(File.GetData(), File.Num());
    if (bOutAccepted) *bOutAccepted = bAccepted;
    if (OutWidth) *OutWidth = Wrapper->GetWidth();
    if (OutHeight) *OutHeight = Wrapper->GetHeight();
    if (!bAccepted) return {};
    const TArray<uint8>* Raw = nullptr;
    Wrapper->GetRawData(ERawPixelFormat::RGBA, 16, Raw);
    return CopyOfRaw(Raw);
}

} // namespace BmpIconWrapperTests

using namespace BmpIconWrapperTests;

TEST(BmpImageWrapper, ReadsBottomUpRowsOfEachDepth) {
    // 24-bit, 3 x 2: stored rows of 9 bytes plus 3 of padding; the second stored row is the top.
    const TArray<uint8> Rows24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(3, 2, 24, {}, Rows24)),
              (TArray<uint8>{11, 12, 13, 255, 14, 15, 16, 255, 17, 18, 19, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));
    // 32-bit copies all four bytes.
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(1, 2, 32, {}, {1, 2, 3, 4, 5, 6, 7, 8})),
              (TArray<uint8>{5, 6, 7, 8, 1, 2, 3, 4}));
    // 8-bit with two colours used: indices past them are opaque black; rows pad to 4 bytes.
    const TArray<uint8> Table = {10, 20, 30, 0, 40, 50, 60, 0};
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(2, 1, 8, Table, {1, 7, 0, 0}, 0, 2)),
              (TArray<uint8>{40, 50, 60, 255, 0, 0, 0, 255}));
}

TEST(BmpImageWrapper, RefusesWhatItCannotRead) {
    bool bAccepted = true;
    DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(1, 1, 16, {}, {1, 2, 0, 0}), &bAccepted);
    EXPECT_FALSE(bAccepted);
    DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(1, 1, 8, {}, {1, 2, 0, 0}, 1), &bAccepted);
    EXPECT_FALSE(bAccepted);
    TArray<uint8> NotBm = MakeBmpFile(1, 1, 24, {}, {1, 2, 3, 0});
    NotBm[0] = 'X';
    DecodeWith(EImageFileFormat::Bmp, NotBm, &bAccepted);
    EXPECT_FALSE(bAccepted);
    DecodeWith(EImageFileFormat::Bmp, TArray<uint8>(NotBm.GetData(), 53), &bAccepted);
    EXPECT_FALSE(bAccepted);
}

TEST(BmpImageWrapper, NeverReadsPastTheData) {
    // Rows, colour tables and pixel offsets that reach past the end leave the pixels empty.
    const TArray<uint8> Full = MakeBmpFile(4, 4, 24, {}, TArray<uint8>(MakeTestPixels(12, 4, 1)));
    for (int32 Length = 54; Length < Full.Num(); ++Length) {
        bool bAccepted = false;
        EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, TArray<uint8>(Full.GetData(), Length), &bAccepted).Num(), 0);
        EXPECT_TRUE(bAccepted);
    }
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, Full).Num(), 64);
    TArray<uint8> FarOffset = Full;
    FarOffset[10] = 0xF0;
    FarOffset[13] = 0x7F;
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, FarOffset).Num(), 0);
    // A huge size that would overflow the pixel count is not decoded either.
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(0x40000000, 0x40000000, 32, {}, {1, 2, 3, 4})).Num(), 0);
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(-3, 2, 32, {}, {1, 2, 3, 4})).Num(), 0);
    EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(2, 1, 8, {1, 2, 3}, {0, 0, 0, 0}, 0, 200)).Num(), 0);
}

TEST(BmpImageWrapper, DimensionsNear2To31AreRefusedWithoutOverflow) {
    // Width x height x 4 of such dimensions overflows even 64 bits and would read as a tiny image;
    // the few bytes present must neither be taken for the rows nor be written past.
    struct FCase {
        int32 Width;
        int32 Height;
        int32 BitCount;
    };
    const FCase Cases[] = {
        {0x7fffffff, 0x7fffffff, 24}, {0x7fffffff, 0x7fffffff, 32}, {0x7fffffff, 0x7fffffff, 8},
        {0x7fffffff, 1, 32},          {1, 0x7fffffff, 24},          {0x20000000, 4, 32},
    };
    for (const FCase& Case : Cases) {
        bool bAccepted = false;
        const TArray<uint8> Table = Case.BitCount == 8 ? TArray<uint8>(MakeTestPixels(256, 1, 4)) : TArray<uint8>();
        EXPECT_EQ(DecodeWith(EImageFileFormat::Bmp, MakeBmpFile(Case.Width, Case.Height, Case.BitCount, Table, {1, 2, 3, 4}),
                             &bAccepted)
                      .Num(),
                  0)
            << Case.Width << " x " << Case.Height << " at " << Case.BitCount;
        EXPECT_TRUE(bAccepted);
        // The same bitmap inside an icon, whose stored height counts the mask too.
        TArray<uint8> IconImage;
        PutInfoHeader(IconImage, Case.Width, int32(uint32(Case.Height) * 2), 32);
        IconImage.Append({1, 2, 3, 4});
        EXPECT_EQ(DecodeWith(EImageFileFormat::Ico, MakeIconFile({{0, 32, IconImage}})).Num(), 0);
    }
}

TEST(IconImageWrapper, ChoosesTheWidest32BitImage) {
    int32 Width = 0, Height = 0;
    bool bAccepted = false;
    const TArray<uint8> Icon = MakeIconFile({{16, 32, MakeIconBitmap(16, 1)},
                                             {48, 32, MakeIconBitmap(48, 3)},
                                             {32, 32, MakeIconBitmap(32, 2)},
                                             {64, 24, MakeIconBitmap(64, 9)}});
    TArray<uint8> Raw = DecodeWith(EImageFileFormat::Ico, Icon, &bAccepted, &Width, &Height);
    ASSERT_TRUE(bAccepted);
    EXPECT_EQ(Width, 48);
    EXPECT_EQ(Height, 48);
    ASSERT_EQ(Raw.Num(), 48 * 48 * 4);
    EXPECT_EQ(Raw[0], 3);
    // The colour rows only: the top raw row is the last stored colour row, not the mask.
    EXPECT_EQ(Raw[1], 47);
    EXPECT_EQ(Raw[Raw.Num() - 3], 0);

    // Width byte 0 means 256 and wins.
    const TArray<uint8> Big = MakeIconFile({{48, 32, MakeIconBitmap(48, 3)}, {0, 32, MakeIconBitmap(4, 7)}});
    Raw = DecodeWith(EImageFileFormat::Ico, Big, &bAccepted, &Width);
    ASSERT_TRUE(bAccepted);
    EXPECT_EQ(Raw[0], 7);

    DecodeWith(EImageFileFormat::Ico, MakeIconFile({{16, 8, MakeIconBitmap(16, 1)}, {32, 24, MakeIconBitmap(32, 1)}}),
               &bAccepted);
    EXPECT_FALSE(bAccepted);
}

TEST(IconImageWrapper, ReadsPngImagesAndKeepsTheChoiceWhenLaterEntriesFail) {
    TSharedPtr<IImageWrapper> Png = MakeImageWrapperForTest(EImageFileFormat::Png);
    const TArray<uint8> Pixels = MakeTestPixels(20, 20, 4);
    ASSERT_TRUE(Png->SetRawData(Pixels.GetData(), Pixels.Num(), 20, 20, ERawPixelFormat::BGRA, 8));
    const TArray<uint8> PngFile = Png->GetCompressedData();
    // The wider entry after the PNG is neither PNG nor a bitmap.
    const TArray<uint8> Icon = MakeIconFile({{20, 32, PngFile}, {40, 32, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}});
    TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(EImageFileFormat::Ico);
    ASSERT_TRUE(Wrapper->SetCompressedData(Icon.GetData(), Icon.Num()));
    EXPECT_EQ(Wrapper->GetWidth(), 20);
    const TArray<uint8>* Raw = nullptr;
    ASSERT_TRUE(Wrapper->GetRawData(ERawPixelFormat::BGRA, 8, Raw));
    EXPECT_EQ(*Raw, Pixels);
}

TEST(IconImageWrapper, SkipsEntriesOutsideTheDataAndRefusesBadDirectories) {
    TArray<uint8> Icon = MakeIconFile({{16, 32, MakeIconBitmap(16, 1)}, {32, 32, MakeIconBitmap(32, 2)}});
    // The second entry's size now reaches past the end.
    Icon[6 + 16 + 8] = 0xFF;
    Icon[6 + 16 + 9] = 0xFF;
    int32 Width = 0;
    bool bAccepted = false;
    DecodeWith(EImageFileFormat::Ico, Icon, &bAccepted, &Width);
    EXPECT_TRUE(bAccepted);
    EXPECT_EQ(Width, 16);
    // A directory claiming more entries than the data holds, a wrong type, and no entries.
    TArray<uint8> Claims = MakeIconFile({{16, 32, MakeIconBitmap(16, 1)}});
    Claims[4] = 200;
    DecodeWith(EImageFileFormat::Ico, Claims, &bAccepted, &Width);
    EXPECT_TRUE(bAccepted);
    TArray<uint8> Cursor = Claims;
    Cursor[2] = 2;
    DecodeWith(EImageFileFormat::Ico, Cursor, &bAccepted);
    EXPECT_FALSE(bAccepted);
    DecodeWith(EImageFileFormat::Ico, {0, 0, 1, 0, 0, 0}, &bAccepted);
    EXPECT_FALSE(bAccepted);
    for (int32 Length = 1; Length < 6 + 16; ++Length) {
        DecodeWith(EImageFileFormat::Ico, TArray<uint8>(Claims.GetData(), Length), &bAccepted);
        EXPECT_FALSE(bAccepted);
    }
}
