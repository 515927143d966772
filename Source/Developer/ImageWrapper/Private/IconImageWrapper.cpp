#include "IconImageWrapper.h"

#include "BmpImageWrapper.h"
#include "PngImageWrapper.h"

// Layouts (little-endian): the directory is reserved u16, type u16 (1 = icon), count u16, then
// 16-byte entries: width byte (0 = 256), height byte, colour count, reserved, planes u16, bit
// count u16 at 6, image size u32 at 8, image offset u32 at 12.
namespace IconImageWrapperImpl {

constexpr int64 IconDirectorySize = 6;
constexpr int64 IconEntrySize = 16;

uint16 ReadIconU16(const uint8* At) { return uint16(At[0] | (At[1] << 8)); }
uint32 ReadIconU32(const uint8* At) { return uint32(At[0]) | (uint32(At[1]) << 8) | (uint32(At[2]) << 16) | (uint32(At[3]) << 24); }

} // namespace IconImageWrapperImpl

using namespace IconImageWrapperImpl;

bool FIconImageWrapper::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    if (!FImageWrapperBase::SetCompressedData(InCompressedData, InCompressedSize)) return false;
    return ReadDirectory();
}

bool FIconImageWrapper::ReadDirectory() {
    SubImage = nullptr;
    ImageOffset = 0;
    ImageSize = 0;
    bSubImageIsPng = false;
    const uint8* Data = CompressedData.GetData();
    const int64 DataSize = CompressedData.Num();
    if (DataSize < IconDirectorySize) return false;
    const uint16 Reserved = ReadIconU16(Data);
    const uint16 Type = ReadIconU16(Data + 2);
    const uint16 Count = ReadIconU16(Data + 4);
    if (Reserved != 0 || Type != 1 || Count == 0) return false;

    int32 BestWidth = 0;
    // Each candidate gets wrappers of its own, so an entry that fails after a chosen one cannot
    // replace the chosen image's bytes.
    TSharedPtr<IImageWrapper> Chosen;
    for (int64 Index = 0; Index < Count; ++Index) {
        const int64 EntryOffset = IconDirectorySize + Index * IconEntrySize;
        // A directory that claims more entries than the data holds ends where the data does.
        if (EntryOffset + IconEntrySize > DataSize) break;
        const uint8* Entry = Data + EntryOffset;
        const int32 EntryWidth = Entry[0] == 0 ? 256 : Entry[0];
        const uint16 EntryBitCount = ReadIconU16(Entry + 6);
        const uint32 EntrySize = ReadIconU32(Entry + 8);
        const uint32 EntryOffsetInData = ReadIconU32(Entry + 12);
        if (EntryBitCount != 32 || EntryWidth <= BestWidth) continue;
        if (EntrySize == 0 || int64(EntryOffsetInData) + int64(EntrySize) > DataSize) continue;
        const uint8* Image = Data + EntryOffsetInData;
        TSharedPtr<IImageWrapper> PngWrapper(new FPngImageWrapper());
        TSharedPtr<IImageWrapper> BmpWrapper(new FBmpImageWrapper(false, true));
        if (PngWrapper->SetCompressedData(Image, EntrySize)) {
            Width = PngWrapper->GetWidth();
            Height = PngWrapper->GetHeight();
            Format = PngWrapper->GetFormat();
            bSubImageIsPng = true;
            Chosen = PngWrapper;
        } else if (BmpWrapper->SetCompressedData(Image, EntrySize)) {
            Width = BmpWrapper->GetWidth();
            Height = BmpWrapper->GetHeight() / 2;
            Format = BmpWrapper->GetFormat();
            bSubImageIsPng = false;
            Chosen = BmpWrapper;
        } else {
            continue;
        }
        ImageOffset = EntryOffsetInData;
        ImageSize = EntrySize;
        BestWidth = EntryWidth;
    }
    SubImage = Chosen;
    return SubImage.IsValid();
}

void FIconImageWrapper::Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {
    const TArray<uint8>* Ignored = nullptr;
    if (SubImage && ImageOffset != 0 && ImageSize != 0) SubImage->GetRawData(InFormat, InBitDepth, Ignored);
}

bool FIconImageWrapper::GetRawData(const ERawPixelFormat InFormat, int32 InBitDepth, const TArray<uint8>*& OutRawData) {
    LastError = FString();
    if (!SubImage || ImageOffset == 0 || ImageSize == 0) return false;
    return SubImage->GetRawData(InFormat, InBitDepth, OutRawData);
}
