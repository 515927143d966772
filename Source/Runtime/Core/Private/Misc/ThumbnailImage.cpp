#include "Misc/ThumbnailImage.h"

IThumbnailCompressor* FThumbnailImage::ThumbnailCompressor = nullptr;

void FThumbnailImage::CompressImageData() {
    CompressedImageData.Empty();
    // The compressor reads Width * Height pixels of 4 bytes: raw data that holds fewer (a
    // damaged or mismatched thumbnail) is not handed over.
    const int64 NeededBytes = int64(ImageWidth) * int64(ImageHeight) * 4;
    if (ThumbnailCompressor && RawImageData.Num() > 0 && ImageWidth > 0 && ImageHeight > 0 &&
        RawImageData.Num() >= NeededBytes) {
        ThumbnailCompressor->CompressImage(RawImageData, ImageWidth, ImageHeight, CompressedImageData);
    }
}
