// FPngImageWrapper: PNG reading and writing through libpng. All PNG work of the process runs
// under one lock, so the library is entered by one thread at a time.
#pragma once

#include "ImageWrapperBase.h"

class FPngImageWrapper : public FImageWrapperBase {
public:
    FPngImageWrapper();

    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    void Compress(int32 Quality) override;
    void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) override;
    void ResetState() override;

    // The library's callbacks reach the wrapper through these (they are plain C functions).
    void ReportLibraryError(const char* Message);
    // Copies Length bytes from CompressedData at ReadOffset; false (nothing copied) past the end.
    bool ReadCompressedBytes(uint8* Dest, SIZE_T Length);
    void AppendCompressedBytes(const uint8* Source, SIZE_T Length);

private:
    bool ReadHeader();
    void DecodeRows(const ERawPixelFormat InFormat, int32 InBitDepth);

    int32 ReadOffset;
    int32 ColorType;
    uint8 Channels;
};
