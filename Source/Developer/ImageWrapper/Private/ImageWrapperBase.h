// FImageWrapperBase: the storage every format shares (both sides of the image and the header
// found in the compressed data) and the start-over rules of SetCompressedData and SetRawData.
#pragma once

#include "Containers/String.h"
#include "IImageWrapper.h"

class FImageWrapperBase : public IImageWrapper {
public:
    FImageWrapperBase();

    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override;
    bool SetRawData(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
                    const ERawPixelFormat InFormat, const int32 InBitDepth) override;
    const TArray<uint8>& GetCompressedData(int32 Quality = 0) override;
    bool GetRawData(const ERawPixelFormat InFormat, int32 InBitDepth, const TArray<uint8>*& OutRawData) override;
    int32 GetWidth() const override { return Width; }
    int32 GetHeight() const override { return Height; }
    int32 GetBitDepth() const override { return BitDepth; }
    ERawPixelFormat GetFormat() const override { return Format; }

    virtual void Compress(int32 Quality) {}
    virtual void ResetState();
    virtual void SetError(const FString& ErrorMessage) { LastError = ErrorMessage; }
    virtual void Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {}

    const FString& GetLastError() const { return LastError; }

protected:
    // A decoder allocates and fills what the header declares, so a small damaged file could claim
    // gigabytes (or minutes of decoding). Real files stay well inside these bounds: the best
    // compressions of a flat one-channel image, expanded to four channels, reach a few thousand
    // decoded bytes per stored byte.
    static constexpr int64 MaxDecodedBytes = int64(1) << 30;
    static constexpr int64 MaxDecodedBytesPerFileByte = 16384;
    // The decoded bytes a file of FileBytes bytes may declare.
    static int64 AllowedDecodedBytes(int64 FileBytes);
    // True when DecodedBytes of Width x Height pixels are allowed for the compressed data held;
    // otherwise sets the error (naming FormatName) and answers false. Call before decoding.
    bool IsDecodedSizeAllowed(const TCHAR* FormatName, int64 DecodedBytes);

    TArray<uint8> RawData;
    TArray<uint8> CompressedData;
    ERawPixelFormat RawFormat;
    uint8 RawBitDepth;
    ERawPixelFormat Format;
    uint8 BitDepth;
    int32 Width;
    int32 Height;
    FString LastError;
};

// The wrapper of a format this platform does not handle: it refuses every image.
class FUnsupportedImageWrapper : public FImageWrapperBase {
public:
    bool SetCompressedData(const void* InCompressedData, int64 InCompressedSize) override { return false; }
    bool SetRawData(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
                    const ERawPixelFormat InFormat, const int32 InBitDepth) override {
        return false;
    }
};
