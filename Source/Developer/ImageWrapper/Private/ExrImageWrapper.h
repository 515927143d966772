// FExrImageWrapper: OpenEXR images in memory. Writes 8-bit (gamma-expanded to half), 16-bit
// (half bits) and 32-bit (float bits) raw channels; reads any EXR as RGBA half floats.
#pragma once

#include "ImageWrapperBase.h"

class FExrImageWrapper : public FImageWrapperBase {
public:
    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    void Compress(int32 Quality) override;
    void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) override;

    // The half-float bits of (Value / 255)^2.2, truncated, with no denormals (they become 0) and
    // the largest finite half for anything above it.
    static uint16 ConvertToHalfWithGamma(uint8 Value);

private:
    void EncodeChannels(int32 Depth);
};
