// FJpegImageWrapper: JPEG reading and writing with the engine's own codec. Compression and
// decompression of all JPEG wrappers run under one process-wide lock; header reading does not.
#pragma once

#include "ImageWrapperBase.h"

class FJpegImageWrapper : public FImageWrapperBase {
public:
    // 4 for colour JPEGs, 1 for grey ones: the channels of the raw pixels handed to the encoder.
    explicit FJpegImageWrapper(int32 InChannelCount) : ChannelCount(InChannelCount) {}

    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    void Compress(int32 Quality) override;
    void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) override;

private:
    int32 ChannelCount;
};
