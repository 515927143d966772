// The imaging factory with a reader of Windows bitmap files.
#include "Win32Imaging.h"

#include "Win32ComClasses.h"
#include "Win32Error.h"
#include "Win32Text.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// Ids shared with other files; the code below only compares them through IsEqualGUID and never
// reads their parts.
const CLSID CLSID_WICImagingFactory = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
const IID IID_IWICImagingFactory = {0xEC5EC8A9, 0xC395, 0x4314, {0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70}};
const GUID GUID_WICPixelFormat32bppBGR = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0E}};
const GUID GUID_WICPixelFormat32bppBGRA = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0F}};

namespace Win32StandIn {
namespace {

// Ids known only to this file, matched by the Answers overrides below; a query for any other id
// fails with E_NOINTERFACE.
const IID IID_IWICBitmapSource = {0x00000120, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
const IID IID_IWICBitmapFrameDecode = {0x3B16811B, 0x6A43, 0x4EC9, {0xA8, 0x13, 0x3D, 0x93, 0x0C, 0x13, 0xB9, 0x40}};
const IID IID_IWICBitmapDecoder = {0x9EDDE9E7, 0x8DEE, 0x47EA, {0x99, 0xDF, 0xE6, 0xFA, 0xF2, 0xED, 0x44, 0xBF}};
const IID IID_IWICFormatConverter = {0x00000301, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};

// Reference counting shared by the objects below; each answers for IUnknown and its own
// interfaces (Iids, in order).
template <typename InterfaceType>
class TImagingObject : public InterfaceType {
public:
    // Hands out the object itself for IUnknown or for any id Answers accepts, and adds one
    // reference per success; on failure *Object is left null.
    HRESULT QueryInterface(REFIID Iid, void** Object) override {
        if (!Object) return E_POINTER;
        *Object = nullptr;
        if (!IsEqualGUID(Iid, IID_IUnknown) && !Answers(Iid)) return E_NOINTERFACE;
        *Object = static_cast<InterfaceType*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++References; }
    // Returns the count after the decrement; at zero the object deletes itself, so the caller must
    // not touch it after a Release that returned 0.
    ULONG Release() override {
        const ULONG Left = --References;
        if (Left == 0) delete this;
        return Left;
    }

protected:
    // Protected and virtual, so only Release destroys an object and the most derived destructor
    // runs.
    virtual ~TImagingObject() = default;
    virtual bool Answers(REFIID Iid) const = 0;

private:
    // Starts at 1: the code that creates an object holds that first reference and either gives it
    // to its caller or drops it with Release.
    std::atomic<ULONG> References{1};
};

// A decoded image: 32-bit pixels, B, G, R, A in memory, rows top-down.
struct FImage {
    UINT Width = 0;
    UINT Height = 0;
    // Width * Height * 4 bytes, rows packed with no padding, so pixel (x, y) starts at (y * Width
    // + x) * 4.
    std::vector<BYTE> Pixels;
};

// Copies a rectangle, or the whole image when Rect is null, into Buffer with one row every Stride
// bytes; frames and converters share it, so both check requests the same way.
HRESULT CopyImagePixels(const FImage& Image, const WICRect* Rect, UINT Stride, UINT BufferSize, BYTE* Buffer) {
    const WICRect Whole = {0, 0, std::int32_t(Image.Width), std::int32_t(Image.Height)};
    const WICRect& Area = Rect ? *Rect : Whole;
    // The bounds sums run in 64 bits so that X + Width cannot wrap; a rectangle reaching past the
    // image edge fails with E_INVALIDARG.
    if (!Buffer || Area.X < 0 || Area.Y < 0 || Area.Width < 0 || Area.Height < 0 ||
        std::uint64_t(Area.X) + std::uint64_t(Area.Width) > Image.Width ||
        std::uint64_t(Area.Y) + std::uint64_t(Area.Height) > Image.Height) {
        return E_INVALIDARG;
    }
    const std::uint64_t RowBytes = std::uint64_t(Area.Width) * 4;
    // An empty rectangle copies nothing and succeeds; it is checked before the stride test, so an
    // empty area needs no buffer space.
    if (Area.Height == 0 || Area.Width == 0) return S_OK;
    // The last row needs only RowBytes, not a full stride: a 2 by 3 area with Stride 8 needs 8 * 2
    // + 8 = 24 bytes.
    if (Stride < RowBytes || std::uint64_t(Stride) * (std::uint64_t(Area.Height) - 1) + RowBytes > BufferSize) {
        return E_INVALIDARG;
    }
    for (std::int32_t Row = 0; Row < Area.Height; ++Row) {
        // Source offset example: with Area.X 1 and Area.Y 1 in a 4-pixel-wide image, row 0 starts
        // at (1 * 4 + 1) * 4 = 20 bytes.
        std::memcpy(Buffer + std::size_t(Row) * Stride,
                    Image.Pixels.data() + (std::size_t(Area.Y + Row) * Image.Width + std::size_t(Area.X)) * 4, RowBytes);
    }
    return S_OK;
}

class FFrame : public TImagingObject<IWICBitmapFrameDecode> {
public:
    // Holds its own copy of the image, so the frame stays usable after the decoder that made it is
    // released.
    explicit FFrame(const FImage& InImage) : Image(InImage) {}
    HRESULT GetSize(UINT* Width, UINT* Height) override {
        if (!Width || !Height) return E_INVALIDARG;
        *Width = Image.Width;
        *Height = Image.Height;
        return S_OK;
    }
    // Always 32bppBGRA, matching the four bytes per pixel that ReadBitmapFile stores.
    HRESULT GetPixelFormat(WICPixelFormatGUID* Format) override {
        if (!Format) return E_INVALIDARG;
        *Format = GUID_WICPixelFormat32bppBGRA;
        return S_OK;
    }
    HRESULT CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, BYTE* Buffer) override {
        return CopyImagePixels(Image, Rect, Stride, BufferSize, Buffer);
    }
    const FImage& GetImage() const { return Image; }

protected:
    bool Answers(REFIID Iid) const override {
        return IsEqualGUID(Iid, IID_IWICBitmapSource) || IsEqualGUID(Iid, IID_IWICBitmapFrameDecode);
    }

private:
    FImage Image;
};

class FDecoder : public TImagingObject<IWICBitmapDecoder> {
public:
    explicit FDecoder(FImage&& InImage) : Image(std::move(InImage)) {}
    // Only index 0 exists; the new frame comes with its one reference already counted, and that
    // reference passes to the caller.
    HRESULT GetFrame(UINT Index, IWICBitmapFrameDecode** Frame) override {
        if (!Frame) return E_INVALIDARG;
        *Frame = nullptr;
        if (Index != 0) return WINCODEC_ERR_FRAMEMISSING;
        *Frame = new FFrame(Image);
        return S_OK;
    }

protected:
    bool Answers(REFIID Iid) const override { return IsEqualGUID(Iid, IID_IWICBitmapDecoder); }

private:
    FImage Image;
};

class FConverter : public TImagingObject<IWICFormatConverter> {
public:
    // Reads Source's whole image once, so later calls never touch Source again; the alpha
    // threshold and palette type are ignored.
    HRESULT Initialize(IWICBitmapSource* Source, REFWICPixelFormatGUID Destination, WICBitmapDitherType Dither,
                       IWICPalette* Palette, double, WICBitmapPaletteType) override {
        if (!Source) return E_INVALIDARG;
        // Only a plain conversion to 32bppBGR is accepted; any dither or palette is refused rather
        // than approximated.
        if (!IsEqualGUID(Destination, GUID_WICPixelFormat32bppBGR) || Dither != WICBitmapDitherTypeNone || Palette) {
            return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        }
        FImage Converted;
        HRESULT Result = Source->GetSize(&Converted.Width, &Converted.Height);
        if (FAILED(Result)) return Result;
        const std::uint64_t Bytes = std::uint64_t(Converted.Width) * Converted.Height * 4;
        // Same cap as the bitmap reader: above 2^31 bytes the call fails, which also keeps Bytes
        // within the UINT passed below.
        if (Bytes > (std::uint64_t(1) << 31)) return E_OUTOFMEMORY;
        Converted.Pixels.resize(std::size_t(Bytes));
        // Rows are requested packed, Width * 4 bytes apart, so the buffer matches FImage's layout;
        // the bytes are kept as delivered and only labelled 32bppBGR.
        Result = Source->CopyPixels(nullptr, Converted.Width * 4, UINT(Bytes), Converted.Pixels.data());
        if (FAILED(Result)) return Result;
        // State changes only after both source calls succeed, so a failed Initialize leaves any
        // earlier image and bInitialized as they were.
        Image = std::move(Converted);
        bInitialized = true;
        return S_OK;
    }
    HRESULT GetSize(UINT* Width, UINT* Height) override {
        // Every read before a successful Initialize fails with WINCODEC_ERR_WRONGSTATE.
        if (!bInitialized) return WINCODEC_ERR_WRONGSTATE;
        if (!Width || !Height) return E_INVALIDARG;
        *Width = Image.Width;
        *Height = Image.Height;
        return S_OK;
    }
    HRESULT GetPixelFormat(WICPixelFormatGUID* Format) override {
        if (!bInitialized) return WINCODEC_ERR_WRONGSTATE;
        if (!Format) return E_INVALIDARG;
        *Format = GUID_WICPixelFormat32bppBGR;
        return S_OK;
    }
    HRESULT CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, BYTE* Buffer) override {
        if (!bInitialized) return WINCODEC_ERR_WRONGSTATE;
        return CopyImagePixels(Image, Rect, Stride, BufferSize, Buffer);
    }

protected:
    bool Answers(REFIID Iid) const override {
        return IsEqualGUID(Iid, IID_IWICBitmapSource) || IsEqualGUID(Iid, IID_IWICFormatConverter);
    }

private:
    FImage Image;
    bool bInitialized = false;
};

// Assembles Count bytes with the lowest address least significant, walking from the last byte
// down: bytes 0x01, 0x02 give 0x0201. Offset + Count must lie within Bytes.
std::uint32_t ReadLittleEndian(const std::vector<BYTE>& Bytes, std::size_t Offset, int Count) {
    std::uint32_t Value = 0;
    for (int Index = Count - 1; Index >= 0; --Index) Value = (Value << 8) | Bytes[Offset + std::size_t(Index)];
    return Value;
}

// A Windows bitmap file: the file header (14 bytes), an information header of 40 bytes or one of
// its longer versions, then a palette for 1, 4 and 8 bits per pixel, then rows padded to 4 bytes,
// bottom-up unless the height is negative. Uncompressed only (and 32-bit pixels with the usual
// masks). Anything else is no bitmap this layer reads.
HRESULT ReadBitmapFile(const std::string& Path, FImage& Out) {
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    // The factory has already checked with stat that the file exists, so a failure to open it here
    // is reported as access denied.
    if (!File) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    std::vector<BYTE> Bytes;
    BYTE Buffer[65536];
    // Reads the whole file into memory in 64 KiB pieces; every later offset is checked against
    // Bytes.size().
    for (std::size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Bytes.insert(Bytes.end(), Buffer, Buffer + Read);
    std::fclose(File);
    // 54 bytes is the 14-byte file header plus the 40-byte information header, the least that the
    // field reads below need.
    if (Bytes.size() < 54 || Bytes[0] != 'B' || Bytes[1] != 'M') return WINCODEC_ERR_COMPONENTNOTFOUND;
    const std::uint32_t PixelOffset = ReadLittleEndian(Bytes, 10, 4);
    const std::uint32_t HeaderSize = ReadLittleEndian(Bytes, 14, 4);
    const std::int32_t Width = std::int32_t(ReadLittleEndian(Bytes, 18, 4));
    const std::int32_t SignedHeight = std::int32_t(ReadLittleEndian(Bytes, 22, 4));
    const std::uint32_t BitCount = ReadLittleEndian(Bytes, 28, 2);
    const std::uint32_t Compression = ReadLittleEndian(Bytes, 30, 4);
    // Read for every bitmap but used only when bPaletted.
    std::uint32_t PaletteCount = ReadLittleEndian(Bytes, 46, 4);
    const bool bPaletted = BitCount == 1 || BitCount == 4 || BitCount == 8;
    const bool bBitFields = Compression == 3 && BitCount == 32;
    if (HeaderSize < 40 || Width <= 0 || SignedHeight == 0 || SignedHeight == INT32_MIN ||
        !(bPaletted || BitCount == 24 || BitCount == 32) || !(Compression == 0 || bBitFields)) {
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    }
    // A negative height means the rows run top-down; the magnitude is taken in 64 bits.
    const std::uint64_t Height = std::uint64_t(SignedHeight < 0 ? -std::int64_t(SignedHeight) : SignedHeight);
    // Each file row rounds up to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 +
    // 31) / 32 = 4 words or 16 bytes; 3 pixels at 1 bit take 4 bytes.
    const std::uint64_t RowBytes = ((std::uint64_t(Width) * BitCount + 31) / 32) * 4;
    // Rejects images over 2^31 decoded bytes and files too short to hold every row; the
    // subtraction runs only once PixelOffset is known to lie within the file.
    if (std::uint64_t(Width) * Height * 4 > (std::uint64_t(1) << 31) || PixelOffset > Bytes.size() ||
        RowBytes * Height > Bytes.size() - PixelOffset) {
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    }
    // A count of zero means the full palette for the depth: 2, 16 or 256 entries.
    if (bPaletted && PaletteCount == 0) PaletteCount = 1u << BitCount;
    const std::size_t PaletteOffset = 14 + std::size_t(HeaderSize);
    // Palette entries are 4 bytes each and lie between the information header and the pixels; a
    // palette that runs into the pixel data is refused.
    if (bPaletted && (PaletteCount > 256 || PaletteOffset + std::size_t(PaletteCount) * 4 > PixelOffset)) {
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    }
    Out.Width = UINT(Width);
    Out.Height = UINT(Height);
    Out.Pixels.assign(std::size_t(Width) * std::size_t(Height) * 4, 0);
    for (std::uint64_t Row = 0; Row < Height; ++Row) {
        // Bottom-up files store the last image row first, so output row 0 comes from file row
        // Height - 1.
        const std::uint64_t SourceRow = SignedHeight < 0 ? Row : Height - 1 - Row;
        const BYTE* Source = Bytes.data() + PixelOffset + SourceRow * RowBytes;
        BYTE* Target = Out.Pixels.data() + std::size_t(Row) * std::size_t(Width) * 4;
        for (std::int32_t Column = 0; Column < Width; ++Column, Target += 4) {
            if (bPaletted) {
                const std::uint32_t Bit = std::uint32_t(Column) * BitCount;
                // Pixels pack from the high bits of each byte: at 4 bits, column 2 is the high
                // nibble of byte 1 (shift 8 - 4 - 0 = 4) and column 3 is its low nibble (shift 0).
                const std::uint32_t Index = (Source[Bit / 8] >> (8 - BitCount - Bit % 8)) & ((1u << BitCount) - 1);
                // An index past the palette fails the whole read, and Out may then hold a partly
                // filled image.
                if (Index >= PaletteCount) return WINCODEC_ERR_COMPONENTNOTFOUND;
                // Copies the entry's first three bytes (B, G, R) and skips its fourth.
                std::memcpy(Target, Bytes.data() + PaletteOffset + std::size_t(Index) * 4, 3);
            } else {
                // 24- and 32-bit pixels keep their first three bytes; the fourth byte of a 32-bit
                // pixel is not used.
                std::memcpy(Target, Source + std::size_t(Column) * (BitCount / 8), 3);
            }
            // Alpha is always opaque.
            Target[3] = 255;
        }
    }
    return S_OK;
}

class FFactory : public TImagingObject<IWICImagingFactory> {
public:
    // The vendor GUID and decode options are ignored; any DesiredAccess other than GENERIC_READ
    // fails.
    HRESULT CreateDecoderFromFilename(LPCWSTR FileName, const GUID*, DWORD DesiredAccess, WICDecodeOptions,
                                      IWICBitmapDecoder** Decoder) override {
        if (!Decoder || !FileName) return E_INVALIDARG;
        *Decoder = nullptr;
        if (DesiredAccess != GENERIC_READ) return E_INVALIDARG;
        const std::string Path = SystemPathFromWide(FileName);
        struct stat Info;
        // stat separates a missing file (ERROR_FILE_NOT_FOUND) from any other failure, which is
        // reported as access denied.
        if (stat(Path.c_str(), &Info) != 0) {
            return HRESULT_FROM_WIN32(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        }
        FImage Image;
        const HRESULT Result = ReadBitmapFile(Path, Image);
        if (FAILED(Result)) return Result;
        *Decoder = new FDecoder(std::move(Image));
        return S_OK;
    }
    HRESULT CreateFormatConverter(IWICFormatConverter** Converter) override {
        if (!Converter) return E_INVALIDARG;
        *Converter = new FConverter();
        return S_OK;
    }

protected:
    bool Answers(REFIID Iid) const override { return IsEqualGUID(Iid, IID_IWICImagingFactory); }
};

// QueryInterface raises the count to 2 and Release brings it back to 1, held through *Object; if
// the query fails, Release takes it to 0 and the factory is deleted.
HRESULT CreateImagingFactory(REFIID Iid, void** Object) {
    FFactory* Factory = new FFactory();
    const HRESULT Result = Factory->QueryInterface(Iid, Object);
    Factory->Release();
    return Result;
}

// A namespace-scope object built during static initialization, pairing CLSID_WICImagingFactory
// with CreateImagingFactory.
const FBuiltInComClass GImagingFactoryClass(CLSID_WICImagingFactory, &CreateImagingFactory);

} // namespace
} // namespace Win32StandIn
