// IImageWrapper: converts one image between its file form held in memory (PNG, JPEG, BMP, icon,
// EXR) and raw pixel rows. A wrapper holds one image at a time and is used by one thread at a
// time; failures are false answers, empty arrays and the last-error text, never fatal.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

// The factory's argument (32-bit); values are fixed because callers store them.
enum class EImageFileFormat : int32 {
    Png = 0,
    Jpeg = 1,
    JpegGray = 2,
    Bmp = 3,
    Ico = 4,
    Exr = 5,
    // A format this platform neither reads nor writes: the wrapper refuses all data.
    Reserved = 6,
};

// Layout of raw pixels; stored as a byte. Channels per pixel: 4 for RGBA and BGRA, 1 for Gray.
enum class ERawPixelFormat : uint8 {
    RGBA = 0,
    BGRA = 1,
    Gray = 2,
    Invalid = 255,
};

class IImageWrapper {
public:
    // False for a null pointer or a size that, read as a signed 32-bit number, is below 1; also
    // false when the bytes are not of the wrapper's format. Copies the bytes.
    virtual bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) = 0;
    // Copies the pixels (rows top to bottom, no padding); the size is not checked against the
    // dimensions. BitDepth is bits per channel (8, 16 or 32).
    virtual bool SetRawData(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
                            const ERawPixelFormat InFormat, const int32 InBitDepth) = 0;
    // Encodes the raw pixels when the format can be written. The array belongs to the wrapper and
    // stays valid until the wrapper is given new data or destroyed; empty when encoding failed.
    virtual const TArray<uint8>& GetCompressedData(int32 Quality = 0) = 0;
    // Decodes into the asked layout and points OutRawData at the wrapper's own array. False (and
    // OutRawData untouched) when decoding reported an error; true does not promise pixels.
    virtual bool GetRawData(const ERawPixelFormat InFormat, int32 InBitDepth, const TArray<uint8>*& OutRawData) = 0;
    virtual int32 GetWidth() const = 0;
    virtual int32 GetHeight() const = 0;
    // Bits per channel and colour layout found in the compressed data (0 and Invalid before any).
    virtual int32 GetBitDepth() const = 0;
    virtual ERawPixelFormat GetFormat() const = 0;
    virtual ~IImageWrapper() {}
};
