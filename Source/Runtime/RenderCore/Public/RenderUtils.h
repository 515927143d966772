// Texture sizes from the pixel format table: mip extents, bytes of a mip, of a whole texture or
// volume, and copies of texture rows between buffers of different pitch. All sizes in unsigned
// 32-bit arithmetic; compressed formats count whole blocks. Any thread.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "PixelFormat.h"

// Texels of the mip, at least one block along each axis (a 4x4-block format never goes below 4x4).
FIntPoint CalcMipExtent(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipIndex);
// Bytes of one mip of a 2D texture.
uint32 CalcMipSize(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipIndex);
// Bytes of mips 0 to MipCount - 1 (0 for no mips).
SIZE_T CalcTextureSize(uint32 SizeX, uint32 SizeY, EPixelFormat Format, uint32 MipCount);
SIZE_T CalcVolumeTextureSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, EPixelFormat Format, uint32 MipCount);
// Copies the block rows of a SizeY-texel-high image. A DestStride of 0 or equal to SrcStride copies
// SrcStride bytes per row in one go; otherwise each row copies the smaller stride's bytes.
void CopyTextureRows(const void* Source, void* Destination, uint32 SizeY, EPixelFormat Format, uint32 SrcStride, uint32 DestStride);
