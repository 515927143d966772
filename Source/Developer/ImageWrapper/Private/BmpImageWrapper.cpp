#include "BmpImageWrapper.h"

// Byte layouts (little-endian): the file header is 14 bytes ("BM", file size, two reserved words,
// pixel-data offset at 10); the info header is 40 bytes (size, width at 4, height at 8, planes at
// 12, bit count at 14, compression at 16, image size, two resolutions, colours used at 32,
// colours important).
namespace BmpImageWrapperImpl {

constexpr int32 BmpFileHeaderSize = 14;
constexpr int32 BmpInfoHeaderSize = 40;
// The decoded pixels live in one array.
constexpr int64 MaxRawBytes = 0x7fffffff;

uint16 ReadBmpU16(const uint8* At) { return uint16(At[0] | (At[1] << 8)); }
uint32 ReadBmpU32(const uint8* At) { return uint32(At[0]) | (uint32(At[1]) << 8) | (uint32(At[2]) << 16) | (uint32(At[3]) << 24); }

struct FBmpInfo {
    int32 Width;
    int32 Height;
    uint16 Planes;
    uint16 BitCount;
    uint32 Compression;
    uint32 ColoursUsed;
};

FBmpInfo ReadBmpInfo(const uint8* Info) {
    FBmpInfo Out;
    Out.Width = int32(ReadBmpU32(Info + 4));
    Out.Height = int32(ReadBmpU32(Info + 8));
    Out.Planes = ReadBmpU16(Info + 12);
    Out.BitCount = ReadBmpU16(Info + 14);
    Out.Compression = ReadBmpU32(Info + 16);
    Out.ColoursUsed = ReadBmpU32(Info + 32);
    return Out;
}

bool IsReadableBmp(const FBmpInfo& Info) {
    return Info.Compression == 0 && Info.Planes == 1 && (Info.BitCount == 8 || Info.BitCount == 24 || Info.BitCount == 32);
}

} // namespace BmpImageWrapperImpl

using namespace BmpImageWrapperImpl;

bool FBmpImageWrapper::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    if (!FImageWrapperBase::SetCompressedData(InCompressedData, InCompressedSize)) return false;
    const uint8* Data = CompressedData.GetData();
    int32 InfoOffset = 0;
    if (bHasFileHeader) {
        if (CompressedData.Num() < BmpFileHeaderSize + BmpInfoHeaderSize || Data[0] != 'B' || Data[1] != 'M') return false;
        InfoOffset = BmpFileHeaderSize;
    } else if (CompressedData.Num() < BmpInfoHeaderSize) {
        return false;
    }
    const FBmpInfo Info = ReadBmpInfo(Data + InfoOffset);
    if (!IsReadableBmp(Info)) return false;
    Width = Info.Width;
    Height = Info.Height;
    Format = ERawPixelFormat::BGRA;
    return true;
}

void FBmpImageWrapper::Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {
    const int64 DataSize = CompressedData.Num();
    const uint8* Data = CompressedData.GetData();
    int64 InfoOffset = 0;
    int64 PixelOffset = BmpInfoHeaderSize;
    if (bHasFileHeader) {
        if (DataSize < BmpFileHeaderSize + BmpInfoHeaderSize || Data[0] != 'B' || Data[1] != 'M') return;
        InfoOffset = BmpFileHeaderSize;
        PixelOffset = ReadBmpU32(Data + 10);
    } else if (DataSize < BmpInfoHeaderSize) {
        return;
    }
    const FBmpInfo Info = ReadBmpInfo(Data + InfoOffset);
    if (!IsReadableBmp(Info)) return;
    const int64 ImageWidth = Info.Width;
    const int64 ImageHeight = bHalfHeight ? int64(uint32(Info.Height) >> 1) : int64(Info.Height);
    // Top-down bitmaps (negative height) and empty ones are not read; the raw size must also fit
    // one array. The test divides: the product of two stored dimensions near 2^31 overflows even
    // 64 bits. Once it holds, every offset below stays far inside int64.
    if (ImageWidth <= 0 || ImageHeight <= 0 || ImageWidth > MaxRawBytes / 4 / ImageHeight) return;

    const int64 ColourTableOffset = InfoOffset + BmpInfoHeaderSize;
    int64 ColourTableEntries = 0;
    if (Info.BitCount == 8) {
        ColourTableEntries = Info.ColoursUsed == 0 ? 256 : int64(Info.ColoursUsed);
        // An index is one byte: entries past 256 could never be used.
        if (ColourTableEntries > 256) ColourTableEntries = 256;
        if (ColourTableOffset + ColourTableEntries * 4 > DataSize) return;
        // Without a file header nothing says where the rows start; they follow the colour table.
        if (!bHasFileHeader) PixelOffset = ColourTableOffset + ColourTableEntries * 4;
    }
    int64 Stride = 0;
    switch (Info.BitCount) {
    case 8: Stride = (ImageWidth + 3) & ~int64(3); break;
    case 24: Stride = (3 * ImageWidth + 3) & ~int64(3); break;
    default: Stride = 4 * ImageWidth; break;
    }
    // The last row need only hold its pixels, not its padding.
    const int64 LastRowBytes = ImageWidth * (Info.BitCount / 8);
    if (PixelOffset < 0 || PixelOffset + Stride * (ImageHeight - 1) + LastRowBytes > DataSize) return;

    uint8 Palette[256][4];
    if (Info.BitCount == 8) {
        for (int32 Entry = 0; Entry < 256; ++Entry) {
            if (Entry < ColourTableEntries) {
                const uint8* Source = Data + ColourTableOffset + Entry * 4;
                Palette[Entry][0] = Source[0];
                Palette[Entry][1] = Source[1];
                Palette[Entry][2] = Source[2];
            } else {
                Palette[Entry][0] = Palette[Entry][1] = Palette[Entry][2] = 0;
            }
            Palette[Entry][3] = 255;
        }
    }

    Width = int32(ImageWidth);
    Height = int32(ImageHeight);
    Format = ERawPixelFormat::BGRA;
    RawData.Empty(int32(ImageWidth * ImageHeight * 4));
    RawData.AddUninitialized(int32(ImageWidth * ImageHeight * 4));
    for (int64 StoredRow = 0; StoredRow < ImageHeight; ++StoredRow) {
        const uint8* Source = Data + PixelOffset + StoredRow * Stride;
        uint8* Dest = RawData.GetData() + (ImageHeight - 1 - StoredRow) * ImageWidth * 4;
        for (int64 X = 0; X < ImageWidth; ++X, Dest += 4) {
            switch (Info.BitCount) {
            case 8: {
                const uint8* Colour = Palette[Source[X]];
                Dest[0] = Colour[0];
                Dest[1] = Colour[1];
                Dest[2] = Colour[2];
                Dest[3] = Colour[3];
                break;
            }
            case 24:
                Dest[0] = Source[X * 3];
                Dest[1] = Source[X * 3 + 1];
                Dest[2] = Source[X * 3 + 2];
                Dest[3] = 255;
                break;
            default:
                Dest[0] = Source[X * 4];
                Dest[1] = Source[X * 4 + 1];
                Dest[2] = Source[X * 4 + 2];
                Dest[3] = Source[X * 4 + 3];
                break;
            }
        }
    }
}
