#include "PngImageWrapper.h"

#include "HAL/CriticalSection.h"
#include "HAL/MemoryOps.h"

#include <png.h>
#include <setjmp.h>

// libpng reports errors by calling back and then requiring that control never returns into it;
// the handlers below leave through longjmp to the setjmp of the running operation. The functions
// that call setjmp and everything between them and the library are kept free of objects with
// destructors (the lock and the row pointers are owned by the caller's frame), so the jump skips
// no clean-up.

namespace PngImageWrapperImpl {

FCriticalSection& GetPngLock() {
    static FCriticalSection PngLock;
    return PngLock;
}

void PngError(png_structp PngPtr, png_const_charp Message) {
    FPngImageWrapper* Wrapper = static_cast<FPngImageWrapper*>(png_get_error_ptr(PngPtr));
    if (Wrapper) Wrapper->ReportLibraryError(Message);
    png_longjmp(PngPtr, 1);
}

void PngWarning(png_structp, png_const_charp) {}

png_voidp PngMalloc(png_structp, png_alloc_size_t Size) { return FMemoryOps::Malloc(SIZE_T(Size)); }

void PngFree(png_structp, png_voidp Ptr) { FMemoryOps::Free(Ptr); }

void PngReadData(png_structp PngPtr, png_bytep Data, png_size_t Length) {
    FPngImageWrapper* Wrapper = static_cast<FPngImageWrapper*>(png_get_io_ptr(PngPtr));
    // A file that ends early must not be read past its end: refusing the read ends the operation.
    if (!Wrapper->ReadCompressedBytes(Data, Length)) png_error(PngPtr, "Read past the end of the PNG data");
}

void PngWriteData(png_structp PngPtr, png_bytep Data, png_size_t Length) {
    static_cast<FPngImageWrapper*>(png_get_io_ptr(PngPtr))->AppendCompressedBytes(Data, Length);
}

void PngFlush(png_structp) {}

png_structp CreateReadStruct(FPngImageWrapper* Wrapper) {
    // The version must be the one the headers describe; libpng refuses a struct for another one.
    return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, Wrapper, PngError, PngWarning, nullptr, PngMalloc,
                                    PngFree);
}

struct FPngHeaderInfo {
    png_uint_32 Width;
    png_uint_32 Height;
    int BitDepth;
    int ColorType;
    int Channels;
};

// True with the header filled, false after a library error (recorded in the wrapper).
bool ReadPngHeaderGuarded(FPngImageWrapper* Wrapper, FPngHeaderInfo* Out) {
    png_structp PngPtr = CreateReadStruct(Wrapper);
    if (!PngPtr) return false;
    png_infop InfoPtr = png_create_info_struct(PngPtr);
    if (!InfoPtr) {
        png_destroy_read_struct(&PngPtr, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(PngPtr))) {
        png_destroy_read_struct(&PngPtr, &InfoPtr, nullptr);
        return false;
    }
    png_set_read_fn(PngPtr, Wrapper, PngReadData);
    png_read_info(PngPtr, InfoPtr);
    Out->Width = png_get_image_width(PngPtr, InfoPtr);
    Out->Height = png_get_image_height(PngPtr, InfoPtr);
    Out->BitDepth = png_get_bit_depth(PngPtr, InfoPtr);
    Out->ColorType = png_get_color_type(PngPtr, InfoPtr);
    Out->Channels = png_get_channels(PngPtr, InfoPtr);
    png_destroy_read_struct(&PngPtr, &InfoPtr, nullptr);
    return true;
}

struct FPngWriteJob {
    png_uint_32 Width;
    png_uint_32 Height;
    int BitDepth;
    int ColorType;
    int Transforms;
    png_bytepp Rows;
};

void WritePngGuarded(FPngImageWrapper* Wrapper, const FPngWriteJob* Job) {
    png_structp PngPtr =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, Wrapper, PngError, PngWarning, nullptr, PngMalloc, PngFree);
    if (!PngPtr) return;
    png_infop InfoPtr = png_create_info_struct(PngPtr);
    if (!InfoPtr) {
        png_destroy_write_struct(&PngPtr, nullptr);
        return;
    }
    if (setjmp(png_jmpbuf(PngPtr))) {
        png_destroy_write_struct(&PngPtr, &InfoPtr);
        return;
    }
    // Speed over size: encoded images are mostly screenshots and intermediate files.
    png_set_compression_level(PngPtr, 1);
    png_set_IHDR(PngPtr, InfoPtr, Job->Width, Job->Height, Job->BitDepth, Job->ColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_write_fn(PngPtr, Wrapper, PngWriteData, PngFlush);
    png_set_rows(PngPtr, InfoPtr, Job->Rows);
    png_write_png(PngPtr, InfoPtr, Job->Transforms, nullptr);
    png_destroy_write_struct(&PngPtr, &InfoPtr);
}

struct FPngReadJob {
    int ImageColorType;
    int ImageBitDepth;
    ERawPixelFormat AskedFormat;
    int AskedDepth;
    png_size_t RowBytes;
    png_bytepp Rows;
};

// True when the rows were filled; false after a library error.
bool ReadPngRowsGuarded(FPngImageWrapper* Wrapper, const FPngReadJob* Job) {
    png_structp PngPtr = CreateReadStruct(Wrapper);
    if (!PngPtr) return false;
    png_infop InfoPtr = png_create_info_struct(PngPtr);
    if (!InfoPtr) {
        png_destroy_read_struct(&PngPtr, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(PngPtr))) {
        png_destroy_read_struct(&PngPtr, &InfoPtr, nullptr);
        return false;
    }
    const bool bAskedColour = Job->AskedFormat == ERawPixelFormat::RGBA || Job->AskedFormat == ERawPixelFormat::BGRA;
    const bool bImageHasColour = (Job->ImageColorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool bImageHasAlpha = (Job->ImageColorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (Job->ImageColorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(PngPtr);
    if (!bImageHasColour && Job->ImageBitDepth < 8) png_set_expand_gray_1_2_4_to_8(PngPtr);
    if (!bImageHasAlpha && bAskedColour) {
        if (!bImageHasColour || Job->ImageColorType == PNG_COLOR_TYPE_PALETTE) png_set_tRNS_to_alpha(PngPtr);
        if (Job->AskedDepth == 8) {
            png_set_add_alpha(PngPtr, 0xff, PNG_FILLER_AFTER);
        } else if (Job->AskedDepth == 16) {
            png_set_add_alpha(PngPtr, 0xffff, PNG_FILLER_AFTER);
        }
    }
    png_set_read_fn(PngPtr, Wrapper, PngReadData);
    // The conversions are set one by one after the header (colour-to-grey needs the header), the
    // same set a whole-image read takes as transform flags; the row size they lead to is then
    // checked against the rows before any pixel is read.
    png_read_info(PngPtr, InfoPtr);
    // Raw 16-bit samples are little-endian; PNG stores them big-endian.
    if (Job->ImageBitDepth == 16) png_set_swap(PngPtr);
    if (Job->AskedFormat == ERawPixelFormat::BGRA) png_set_bgr(PngPtr);
    if (bImageHasColour && Job->AskedFormat == ERawPixelFormat::Gray) {
        // Weights -1 take the library's defaults; action 2 warns (and goes on) on non-grey pixels.
        png_set_rgb_to_gray_fixed(PngPtr, 2, -1, -1);
        png_set_strip_alpha(PngPtr);
    }
    if (!bImageHasColour) {
        if (bAskedColour) png_set_gray_to_rgb(PngPtr);
        if (Job->AskedFormat == ERawPixelFormat::Gray) png_set_strip_alpha(PngPtr);
    }
    if (Job->ImageBitDepth == 16 && Job->AskedDepth == 8) png_set_strip_16(PngPtr);
    png_set_interlace_handling(PngPtr);
    png_read_update_info(PngPtr, InfoPtr);
    if (png_get_rowbytes(PngPtr, InfoPtr) > Job->RowBytes) png_error(PngPtr, "Decoded rows are larger than asked for");
    png_read_image(PngPtr, Job->Rows);
    png_read_end(PngPtr, InfoPtr);
    png_destroy_read_struct(&PngPtr, &InfoPtr, nullptr);
    return true;
}

int32 ChannelsOf(ERawPixelFormat InFormat) { return InFormat == ERawPixelFormat::Gray ? 1 : 4; }

} // namespace PngImageWrapperImpl

using namespace PngImageWrapperImpl;

FPngImageWrapper::FPngImageWrapper() : ReadOffset(0), ColorType(0), Channels(0) {}

void FPngImageWrapper::ResetState() {
    FImageWrapperBase::ResetState();
    ReadOffset = 0;
    ColorType = 0;
    Channels = 0;
}

void FPngImageWrapper::ReportLibraryError(const char* Message) { SetError(FString(Message ? Message : "")); }

bool FPngImageWrapper::ReadCompressedBytes(uint8* Dest, SIZE_T Length) {
    if (Length > SIZE_T(CompressedData.Num() - ReadOffset)) return false;
    FMemoryOps::Memcpy(Dest, CompressedData.GetData() + ReadOffset, Length);
    ReadOffset += int32(Length);
    return true;
}

void FPngImageWrapper::AppendCompressedBytes(const uint8* Source, SIZE_T Length) {
    CompressedData.Append(Source, int32(Length));
}

bool FPngImageWrapper::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    return FImageWrapperBase::SetCompressedData(InCompressedData, InCompressedSize) && ReadHeader();
}

bool FPngImageWrapper::ReadHeader() {
    if (CompressedData.Num() <= 8 || png_sig_cmp(CompressedData.GetData(), 0, 8) != 0) return false;
    FScopeLock Lock(&GetPngLock());
    FPngHeaderInfo Info{};
    ReadOffset = 0;
    if (!ReadPngHeaderGuarded(this, &Info)) return false;
    // libpng caps both sizes well below 2^31, so they fit the signed fields.
    Width = int32(Info.Width);
    Height = int32(Info.Height);
    ColorType = Info.ColorType;
    BitDepth = uint8(Info.BitDepth);
    Channels = uint8(Info.Channels);
    Format = (ColorType & PNG_COLOR_MASK_COLOR) ? ERawPixelFormat::RGBA : ERawPixelFormat::Gray;
    return true;
}

void FPngImageWrapper::Compress(int32 Quality) {
    if (CompressedData.Num() > 0) return;
    if (RawFormat == ERawPixelFormat::Invalid || (RawBitDepth != 8 && RawBitDepth != 16) || Width <= 0 ||
        Height <= 0) {
        return;
    }
    const int64 RowBytes = int64(Width) * ChannelsOf(RawFormat) * RawBitDepth / 8;
    // The library reads whole rows: raw data shorter than the image would be read past its end.
    if (RowBytes * Height > RawData.Num()) {
        SetError(FString(TEXT("Raw data is smaller than the image")));
        return;
    }
    FScopeLock Lock(&GetPngLock());
    ReadOffset = 0;
    png_bytepp Rows = static_cast<png_bytepp>(FMemoryOps::Malloc(sizeof(png_bytep) * SIZE_T(Height)));
    for (int32 Row = 0; Row < Height; ++Row) Rows[Row] = RawData.GetData() + RowBytes * Row;
    FPngWriteJob Job;
    Job.Width = png_uint_32(Width);
    Job.Height = png_uint_32(Height);
    Job.BitDepth = RawBitDepth;
    Job.ColorType = RawFormat == ERawPixelFormat::Gray ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA;
    Job.Rows = Rows;
    Job.Transforms = PNG_TRANSFORM_IDENTITY;
    if (RawBitDepth == 16) Job.Transforms |= PNG_TRANSFORM_SWAP_ENDIAN;
    if (RawFormat == ERawPixelFormat::BGRA) Job.Transforms |= PNG_TRANSFORM_BGR;
    WritePngGuarded(this, &Job);
    FMemoryOps::Free(Rows);
    // A failed write leaves a partial stream that no reader could use.
    if (!LastError.IsEmpty()) CompressedData.Empty();
}

void FPngImageWrapper::Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {
    if (RawData.Num() > 0 && InFormat == RawFormat && InBitDepth == RawBitDepth) return;
    DecodeRows(InFormat, InBitDepth);
}

void FPngImageWrapper::DecodeRows(const ERawPixelFormat InFormat, int32 InBitDepth) {
    if (CompressedData.Num() == 0) return;
    // The library delivers 8- or 16-bit samples; rows sized for any other depth would be overrun.
    if ((InBitDepth != 8 && InBitDepth != 16) || InFormat == ERawPixelFormat::Invalid) {
        SetError(FString(TEXT("Unsupported raw format or bit depth for PNG data")));
        return;
    }
    const int64 RowBytes = int64(Width) * ChannelsOf(InFormat) * InBitDepth / 8;
    const int64 TotalBytes = RowBytes * Height;
    if (Width <= 0 || Height <= 0 || TotalBytes > 0x7fffffff) {
        SetError(FString(TEXT("PNG image is too large")));
        return;
    }
    FScopeLock Lock(&GetPngLock());
    ReadOffset = 0;
    RawData.Empty(int32(TotalBytes));
    RawData.AddUninitialized(int32(TotalBytes));
    png_bytepp Rows = static_cast<png_bytepp>(FMemoryOps::Malloc(sizeof(png_bytep) * SIZE_T(Height)));
    for (int32 Row = 0; Row < Height; ++Row) Rows[Row] = RawData.GetData() + RowBytes * Row;
    FPngReadJob Job;
    Job.ImageColorType = ColorType;
    Job.ImageBitDepth = BitDepth;
    Job.AskedFormat = InFormat;
    Job.AskedDepth = InBitDepth;
    Job.RowBytes = png_size_t(RowBytes);
    Job.Rows = Rows;
    if (ReadPngRowsGuarded(this, &Job)) {
        RawFormat = InFormat;
        RawBitDepth = uint8(InBitDepth);
    } else {
        // Half-decoded rows are not an image; the error text says what went wrong.
        RawData.Empty();
        RawFormat = ERawPixelFormat::Invalid;
        RawBitDepth = 0;
    }
    FMemoryOps::Free(Rows);
}
