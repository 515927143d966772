#include "JpegImageWrapper.h"

#include "HAL/CriticalSection.h"
#include "HAL/MemoryOps.h"
#include "Math/MathUtility.h"
#include "JpegDecoder.h"
#include "JpegEncoder.h"

namespace JpegImageWrapperImpl {

FCriticalSection& GetJpegLock() {
    static FCriticalSection JpegLock;
    return JpegLock;
}

int32 ClampJpegQuality(int32 Quality) {
    if (Quality == 0) return 85;
    return Quality < 1 ? 1 : (Quality > 100 ? 100 : Quality);
}

} // namespace JpegImageWrapperImpl

using namespace JpegImageWrapperImpl;

bool FJpegImageWrapper::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    const int32 Size = int32(uint32(uint64(InCompressedSize)));
    if (!InCompressedData || Size < 1) return false;
    FJpegMemoryInput Input(static_cast<const uint8*>(InCompressedData), Size);
    FJpegDecoder Decoder(&Input);
    if (Decoder.GetErrorCode() != 0) return false;
    const int32 Components = Decoder.GetComponentCount();
    const int32 DecodedWidth = Decoder.GetWidth();
    const int32 DecodedHeight = Decoder.GetHeight();
    Decoder.FreeAllBlocks();
    if (!FImageWrapperBase::SetCompressedData(InCompressedData, InCompressedSize)) return false;
    BitDepth = 8;
    Width = DecodedWidth;
    Height = DecodedHeight;
    if (Components == 1) {
        Format = ERawPixelFormat::Gray;
    } else if (Components == 3) {
        Format = ERawPixelFormat::RGBA;
    } else {
        return false;
    }
    return true;
}

void FJpegImageWrapper::Compress(int32 Quality) {
    if (CompressedData.Num() > 0 || RawData.Num() == 0 || Width <= 0 || Height <= 0) return;
    const int64 PixelBytes = int64(Width) * Height * ChannelCount;
    // The encoder reads whole rows: raw data shorter than the image would be read past its end.
    if (PixelBytes > RawData.Num()) return;
    FScopeLock Lock(&GetJpegLock());
    FJpegEncodeSettings Settings;
    Settings.Quality = ClampJpegQuality(Quality);
    Settings.Subsampling = 3;
    Settings.bSameChromaTable = false;
    Settings.bTwoPass = false;

    // The encoder takes R, G, B, A; BGRA pixels are reordered in a copy so that the wrapper's raw
    // pixels keep the layout RawFormat names.
    const uint8* Pixels = RawData.GetData();
    uint8* Reordered = nullptr;
    if (RawFormat == ERawPixelFormat::BGRA && ChannelCount == 4) {
        Reordered = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(PixelBytes)));
        for (int64 At = 0; At + 3 < PixelBytes; At += 4) {
            Reordered[At] = Pixels[At + 2];
            Reordered[At + 1] = Pixels[At + 1];
            Reordered[At + 2] = Pixels[At];
            Reordered[At + 3] = Pixels[At + 3];
        }
        Pixels = Reordered;
    }
    // Start from the raw size plus room for the headers; a stream that still does not fit (noisy
    // images at high quality can outgrow their pixels) gets a larger buffer.
    int64 Capacity = int64(RawData.Num()) + 4096;
    for (int32 Attempt = 0; Attempt < 4 && Capacity <= 0x7fffffff; ++Attempt, Capacity *= 2) {
        CompressedData.SetNumUninitialized(int32(Capacity));
        int32 Size = int32(Capacity);
        if (EncodeJpegImage(CompressedData.GetData(), Size, Width, Height, ChannelCount, Pixels, Settings)) {
            CompressedData.SetNum(Size);
            CompressedData.Shrink();
            break;
        }
        CompressedData.Empty();
    }
    FMemoryOps::Free(Reordered);
}

void FJpegImageWrapper::Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {
    if (RawData.Num() > 0 || CompressedData.Num() == 0) return;
    int32 Requested = 0;
    if ((InFormat == ERawPixelFormat::RGBA || InFormat == ERawPixelFormat::BGRA) && InBitDepth == 8) {
        Requested = 4;
    } else if (InFormat == ERawPixelFormat::Gray && InBitDepth == 8) {
        Requested = 1;
    }
    if (Requested == 0) return;
    // The frame header alone decides how much the decoder allocates and how long it works.
    const int64 Channels = FMath::Max(Requested, Format == ERawPixelFormat::Gray ? 1 : 3);
    if (!IsDecodedSizeAllowed(TEXT("JPEG"), int64(Width) * Height * Channels)) return;
    FScopeLock Lock(&GetJpegLock());
    FJpegMemoryInput Input(CompressedData.GetData(), CompressedData.Num());
    // The decoder reports the size only once it has read the frame; until then it stays as it was.
    int32 DecodedWidth = Width;
    int32 DecodedHeight = Height;
    int32 Components = 0;
    uint8* Pixels = DecodeJpegImage(&Input, &DecodedWidth, &DecodedHeight, &Components, Requested);
    Width = DecodedWidth;
    Height = DecodedHeight;
    if (!Pixels) return;
    const int64 Bytes = int64(Requested) * Height * Width;
    if (Bytes <= 0x7fffffff) {
        RawData.Append(Pixels, int32(Bytes));
        // The decoder gives B, G, R, A; an RGBA request gets the order it asked for.
        if (InFormat == ERawPixelFormat::RGBA) {
            uint8* Data = RawData.GetData();
            for (int64 At = 0; At + 3 < Bytes; At += 4) {
                const uint8 Blue = Data[At];
                Data[At] = Data[At + 2];
                Data[At + 2] = Blue;
            }
        }
    }
    FMemoryOps::Free(Pixels);
}
