// FIconImageWrapper: reads a Windows icon file by choosing its widest 32-bit image and reading
// that with a PNG wrapper or a headerless BMP wrapper. It cannot write.
#pragma once

#include "ImageWrapperBase.h"
#include "Templates/SharedPointer.h"

class FIconImageWrapper : public FImageWrapperBase {
public:
    FIconImageWrapper() : ImageOffset(0), ImageSize(0), bSubImageIsPng(false) {}

    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    // The chosen image's pixels; false when no image was chosen or it failed to decode.
    bool GetRawData(const ERawPixelFormat InFormat, int32 InBitDepth, const TArray<uint8>*& OutRawData) override;
    void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) override;

private:
    bool ReadDirectory();

    TSharedPtr<IImageWrapper> SubImage;
    uint32 ImageOffset;
    uint32 ImageSize;
    bool bSubImageIsPng;
};
