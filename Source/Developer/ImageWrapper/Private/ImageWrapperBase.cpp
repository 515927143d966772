/*
 * Holds the state shared by every image wrapper. Loading compressed data empties the raw buffer,
 * and loading raw data empties the compressed buffer; both reset the header fields first.
 * GetRawData and GetCompressedData clear the last error, then run the format's Decompress or
 * Compress. Success is judged only by whether the format set an error. The decoded-size bound lets
 * a decoder refuse a header whose declared pixels are far larger than its file could plausibly
 * hold.
 */
#include "ImageWrapperBase.h"

FImageWrapperBase::FImageWrapperBase()
    : RawFormat(ERawPixelFormat::Invalid), RawBitDepth(0), Format(ERawPixelFormat::Invalid), BitDepth(0), Width(0),
      Height(0) {}

void FImageWrapperBase::ResetState() {
    LastError = FString();
    RawFormat = ERawPixelFormat::Invalid;
    RawBitDepth = 0;
    Format = ERawPixelFormat::Invalid;
    BitDepth = 0;
    Width = 0;
    Height = 0;
}

bool FImageWrapperBase::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    // The size is taken as a 32-bit count: arrays hold at most that many bytes, and 2^32 reads as 0.
    const int32 Size = int32(uint32(uint64(InCompressedSize)));
    // A null pointer, or a size that is zero or negative once cut to 32 bits, is refused before
    // ResetState. The image already held therefore stays intact.
    if (Size < 1 || !InCompressedData) return false;
    ResetState();
    RawData.Empty();
    CompressedData.Empty(Size);
    CompressedData.Append(static_cast<const uint8*>(InCompressedData), Size);
    return true;
}

bool FImageWrapperBase::SetRawData(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
                                   const ERawPixelFormat InFormat, const int32 InBitDepth) {
    ResetState();
    CompressedData.Empty();
    // A null pointer counts as zero bytes. Unlike SetCompressedData, empty raw data is still
    // accepted, and the size and format fields are set anyway.
    const int32 Size = InRawData ? int32(uint32(uint64(InRawSize))) : 0;
    RawData.Empty(Size > 0 ? Size : 0);
    if (Size > 0) RawData.Append(static_cast<const uint8*>(InRawData), Size);
    RawFormat = InFormat;
    Width = InWidth;
    RawBitDepth = uint8(InBitDepth);
    Height = InHeight;
    return true;
}

const TArray<uint8>& FImageWrapperBase::GetCompressedData(int32 Quality) {
    LastError = FString();
    Compress(Quality);
    return CompressedData;
}

bool FImageWrapperBase::GetRawData(const ERawPixelFormat InFormat, int32 InBitDepth, const TArray<uint8>*& OutRawData) {
    LastError = FString();
    Decompress(InFormat, InBitDepth);
    // Decoders report failure only through SetError, so a non-empty message means failure;
    // OutRawData is then left untouched.
    if (!LastError.IsEmpty()) return false;
    OutRawData = &RawData;
    return true;
}

int64 FImageWrapperBase::AllowedDecodedBytes(int64 FileBytes) {
    // FileBytes is compared with the quotient so the product cannot overflow. For example, 1000
    // bytes allow 16,384,000 decoded bytes, and any file above 65,536 bytes gets the flat 2^30
    // cap.
    return FileBytes > MaxDecodedBytes / MaxDecodedBytesPerFileByte ? MaxDecodedBytes : FileBytes * MaxDecodedBytesPerFileByte;
}

bool FImageWrapperBase::IsDecodedSizeAllowed(const TCHAR* FormatName, int64 DecodedBytes) {
    // The bound follows the compressed bytes held, so it only means something after
    // SetCompressedData.
    const int64 Allowed = AllowedDecodedBytes(CompressedData.Num());
    if (DecodedBytes <= Allowed) return true;
    SetError(FString::Printf(TEXT("%s file of %d bytes declares a %d x %d image of %lld decoded bytes; at most %lld are allowed"),
                             FormatName, CompressedData.Num(), Width, Height, (long long)DecodedBytes, (long long)Allowed));
    return false;
}
