// FBmpImageWrapper: reads uncompressed 8-, 24- and 32-bit Windows bitmaps into 8-bit BGRA
// pixels, either whole files or the headerless form that icons embed. It cannot write.
#pragma once

#include "ImageWrapperBase.h"

class FBmpImageWrapper : public FImageWrapperBase {
public:
    FBmpImageWrapper(bool bInHasFileHeader, bool bInHalfHeight)
        : bHasFileHeader(bInHasFileHeader), bHalfHeight(bInHalfHeight) {}

    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) override;

private:
    bool bHasFileHeader;
    // The info header's height counts the colour image and the mask after it (icon images).
    bool bHalfHeight;
};
