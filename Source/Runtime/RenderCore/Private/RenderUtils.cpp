/*
 * Computes mip extents and byte sizes of 2D and volume textures from the pixel-format table by
 * counting whole blocks, and copies rows of blocks between buffers with different pitches.
 */
#include "RenderUtils.h"

#include "HAL/MemoryOps.h"

namespace RenderUtilsDetail {
// A value outside the table (from damaged data) reads as PF_Unknown, as its name does.
FORCEINLINE const FPixelFormatInfo& FormatInfo(EPixelFormat Format) { return GPixelFormats[Format < PF_MAX ? Format : PF_Unknown]; }

// Blocks along an axis of Size texels at the mip: a mip never holds less than one block. A format
// without blocks (PF_Unknown) has none, rather than dividing by its zero block size.
FORCEINLINE uint32 NumBlocks(uint32 Size, uint32 MipIndex, int32 BlockSize) {
    const uint32 Block = uint32(BlockSize);
    if (Block == 0) return 0;
    const uint32 MipSize = Size >> MipIndex;
    // Example: 64 texels at mip 5 are 2, raised to one 4-texel block, which gives one block.
    return (MipSize > Block ? MipSize : Block) / Block;
}
} // namespace RenderUtilsDetail

FIntPoint CalcMipExtent(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipIndex) {
    const FPixelFormatInfo& Info = RenderUtilsDetail::FormatInfo(Format);
    const uint32 Width = SizeX >> MipIndex;
    const uint32 Height = SizeY >> MipIndex;
    // Each axis is raised to at least one block: an 8x8 texture with 4x4 blocks is 2x2 at mip 2
    // and is reported as 4x4.
    return FIntPoint(int32(Width > uint32(Info.BlockSizeX) ? Width : uint32(Info.BlockSizeX)),
                     int32(Height > uint32(Info.BlockSizeY) ? Height : uint32(Info.BlockSizeY)));
}

uint32 CalcMipSize(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipIndex) {
    using RenderUtilsDetail::NumBlocks;
    const FPixelFormatInfo& Info = RenderUtilsDetail::FormatInfo(Format);
    // Example: 256x256 with 4x4 blocks of 8 bytes gives 64 * 64 * 8 = 32768 bytes at mip 0.
    return NumBlocks(SizeX, MipIndex, Info.BlockSizeX) * NumBlocks(SizeY, MipIndex, Info.BlockSizeY) * uint32(Info.BlockBytes);
}

SIZE_T CalcTextureSize(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipCount) {
    SIZE_T Size = 0;
    // Sums mips 0 to MipCount - 1, so a count of zero gives 0.
    for (uint32 MipIndex = 0; MipIndex < MipCount; ++MipIndex) Size += CalcMipSize(SizeX, SizeY, Format, MipIndex);
    return Size;
}

SIZE_T CalcVolumeTextureSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, EPixelFormat Format, uint32 MipCount) {
    using RenderUtilsDetail::NumBlocks;
    const FPixelFormatInfo& Info = RenderUtilsDetail::FormatInfo(Format);
    SIZE_T Size = 0;
    for (uint32 MipIndex = 0; MipIndex < MipCount; ++MipIndex) {
        // Works like CalcMipSize with a third axis, and all three axes shrink by the same mip
        // shift.
        Size += NumBlocks(SizeX, MipIndex, Info.BlockSizeX) * NumBlocks(SizeY, MipIndex, Info.BlockSizeY) *
                NumBlocks(SizeZ, MipIndex, Info.BlockSizeZ) * uint32(Info.BlockBytes);
    }
    return Size;
}

void CopyTextureRows(const void* Source, void* Destination, uint32 SizeY, EPixelFormat Format, uint32 SrcStride, uint32 DestStride) {
    const uint32 BlockSizeY = uint32(RenderUtilsDetail::FormatInfo(Format).BlockSizeY);
    if (BlockSizeY == 0) return;
    // Rows here are rows of blocks: 10 texel rows with 4-texel-high blocks make 3.
    const uint32 NumRows = (SizeY + BlockSizeY - 1) / BlockSizeY;
    if (DestStride == 0 || DestStride == SrcStride) {
        // Equal pitches, or no destination pitch, allow the whole area to be copied at once with
        // the source pitch.
        FMemoryOps::Memcpy(Destination, Source, SIZE_T(SrcStride) * NumRows);
        return;
    }
    // Each row copies only the bytes both pitches hold, and each pointer then advances by its own
    // pitch.
    const uint32 RowBytes = SrcStride < DestStride ? SrcStride : DestStride;
    const uint8* SourceRow = static_cast<const uint8*>(Source);
    uint8* DestinationRow = static_cast<uint8*>(Destination);
    for (uint32 Row = 0; Row < NumRows; ++Row) {
        FMemoryOps::Memcpy(DestinationRow, SourceRow, RowBytes);
        SourceRow += SrcStride;
        DestinationRow += DestStride;
    }
}
