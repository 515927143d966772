// Texture sizes from the pixel format table: block-rounded mip extents and sizes, and row copies
// between buffers of different pitch.
#include "RenderUtils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TextureSizeTests {

TEST(TextureSizeTests, MipExtentsStopAtOneBlock) {
    static const struct {
        uint32 SizeX, SizeY;
        EPixelFormat Format;
        uint32 Mip;
        int32 Width, Height;
    } Rows[] = {
        {4, 4, PF_DXT1, 2, 4, 4},       {64, 32, PF_B8G8R8A8, 3, 8, 4}, {64, 32, PF_B8G8R8A8, 6, 1, 1},
        {16, 16, PF_PVRTC2, 2, 8, 4},   {256, 8, PF_ASTC_6x6, 4, 16, 6},
    };
    for (const auto& Row : Rows) {
        const FIntPoint Extent = CalcMipExtent(Row.SizeX, Row.SizeY, Row.Format, Row.Mip);
        EXPECT_EQ(Extent.X, Row.Width) << int32(Row.Format);
        EXPECT_EQ(Extent.Y, Row.Height);
    }
}

TEST(TextureSizeTests, SizesSumWholeBlocksOverTheMips) {
    const uint32 Dxt1Mips[] = {2048, 512, 128, 32, 8, 8, 8};
    for (uint32 Mip = 0; Mip < 7; ++Mip) EXPECT_EQ(CalcMipSize(64, 64, PF_DXT1, Mip), Dxt1Mips[Mip]) << Mip;
    static const struct {
        uint32 SizeX, SizeY, SizeZ;
        EPixelFormat Format;
        uint32 MipCount;
        SIZE_T Texture, Volume;
    } Rows[] = {
        {64, 64, 1, PF_DXT1, 7, 2744, 2744},
        {64, 64, 1, PF_DXT1, 0, 0, 0},
        // 256x16 keeps halving its width after its height has reached 1.
        {256, 16, 1, PF_B8G8R8A8, 9, 16384 + 4096 + 1024 + 256 + 64 + 32 + 16 + 8 + 4, 16384 + 4096 + 1024 + 256 + 64 + 32 + 16 + 8 + 4},
        {8, 8, 4, PF_A8, 4, 64 + 16 + 4 + 1, 256 + 32 + 4 + 1},
        {8, 8, 2, PF_DXT1, 2, 32 + 8, 64 + 8},
        // No blocks, no bytes: neither the unknown format nor a value outside the table divides by zero.
        {64, 64, 4, PF_Unknown, 3, 0, 0},
        {64, 64, 4, EPixelFormat(PF_MAX + 3), 3, 0, 0},
    };
    for (const auto& Row : Rows) {
        EXPECT_EQ(CalcTextureSize(Row.SizeX, Row.SizeY, Row.Format, Row.MipCount), Row.Texture) << int32(Row.Format);
        EXPECT_EQ(CalcVolumeTextureSize(Row.SizeX, Row.SizeY, Row.SizeZ, Row.Format, Row.MipCount), Row.Volume) << int32(Row.Format);
    }
}

TEST(TextureSizeTests, RowCopiesFollowBothStridesAndCountBlockRows) {
    uint8 Source[16 * 4];
    for (int32 Index = 0; Index < 64; ++Index) Source[Index] = uint8(Index + 1);

    // Equal or unset destination stride: one copy of every row, padding included.
    for (const uint32 DestStride : {0u, 16u}) {
        uint8 Dest[64] = {};
        CopyTextureRows(Source, Dest, 4, PF_B8G8R8A8, 16, DestStride);
        EXPECT_EQ(std::memcmp(Dest, Source, 64), 0);
    }
    // Narrower: only the destination's width of each row.
    uint8 Narrow[8 * 4] = {};
    CopyTextureRows(Source, Narrow, 4, PF_B8G8R8A8, 16, 8);
    for (int32 Row = 0; Row < 4; ++Row) EXPECT_EQ(std::memcmp(Narrow + Row * 8, Source + Row * 16, 8), 0) << Row;
    // Wider: each source row, the destination's padding left alone.
    uint8 Wide[24 * 4];
    std::memset(Wide, 0xEE, sizeof(Wide));
    CopyTextureRows(Source, Wide, 4, PF_B8G8R8A8, 16, 24);
    for (int32 Row = 0; Row < 4; ++Row) {
        EXPECT_EQ(std::memcmp(Wide + Row * 24, Source + Row * 16, 16), 0) << Row;
        EXPECT_EQ(Wide[Row * 24 + 16], 0xEE) << Row;
    }
    // 10 texel rows of a 4x4-block format are 3 block rows.
    uint8 Blocks[8 * 4];
    std::memset(Blocks, 0xEE, sizeof(Blocks));
    CopyTextureRows(Source, Blocks, 10, PF_DXT1, 16, 8);
    EXPECT_EQ(std::memcmp(Blocks + 16, Source + 32, 8), 0);
    EXPECT_EQ(Blocks[24], 0xEE);
}

} // namespace TextureSizeTests
