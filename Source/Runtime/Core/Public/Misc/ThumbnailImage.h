// FThumbnailImage: a small preview picture of an asset, kept raw (4 bytes a pixel) and in the
// compressed form that packages store. The compressor is installed by the engine at start-up.
// Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

// Turns raw 4-byte pixels into the stored compressed form.
class IThumbnailCompressor {
public:
    virtual ~IThumbnailCompressor() = default;
    // Fills OutCompressed from Raw (Width * Height pixels); false when it could not.
    virtual bool CompressImage(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutCompressed) = 0;
};

class FThumbnailImage {
public:
    FThumbnailImage() = default;

    // Empties the compressed bytes, then fills them through the installed compressor when
    // there is one, both sizes are positive and the raw bytes hold at least Width * Height
    // pixels (a shorter array is never handed to the compressor).
    void CompressImageData();

    int32 ImageWidth = 0;
    int32 ImageHeight = 0;
    TArray<uint8> CompressedImageData;
    TArray<uint8> RawImageData;

    // The process-wide compressor; null until the engine installs one. Not owned.
    static IThumbnailCompressor* ThumbnailCompressor;
};
