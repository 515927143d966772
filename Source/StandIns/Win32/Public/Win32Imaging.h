// Win32 stand-in: the imaging component's factory, served as a component object
// (CoCreateInstance of CLSID_WICImagingFactory, Win32ComObjects.h). It decodes uncompressed
// Windows bitmap files (".bmp": 1, 4, 8, 24 and 32 bits per pixel) and converts their one frame
// to 32-bit BGR. Interfaces declare only
// the operations the engine calls.
#pragma once

#include "Win32ComObjects.h"

#define GENERIC_READ 0x80000000u
#define WINCODEC_ERR_COMPONENTNOTFOUND HRESULT(0x88982F50u)
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT HRESULT(0x88982F80u)
#define WINCODEC_ERR_FRAMEMISSING HRESULT(0x88982F62u)
#define WINCODEC_ERR_WRONGSTATE HRESULT(0x88982F04u)
#define HRESULT_FROM_WIN32(Error) (HRESULT((Error) ? ((DWORD(Error) & 0xFFFFu) | 0x80070000u) : 0u))

enum WICDecodeOptions {
    WICDecodeMetadataCacheOnDemand = 0,
    WICDecodeMetadataCacheOnLoad = 1,
};
enum WICBitmapDitherType { WICBitmapDitherTypeNone = 0 };
enum WICBitmapPaletteType { WICBitmapPaletteTypeCustom = 0 };

using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;

struct WICRect {
    std::int32_t X;
    std::int32_t Y;
    std::int32_t Width;
    std::int32_t Height;
};

struct IWICPalette;

struct IWICBitmapSource : IUnknown {
    virtual HRESULT GetSize(UINT* Width, UINT* Height) = 0;
    virtual HRESULT GetPixelFormat(WICPixelFormatGUID* PixelFormat) = 0;
    // Rect null: the whole image. Stride is the buffer's bytes per row.
    virtual HRESULT CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, BYTE* Buffer) = 0;

protected:
    ~IWICBitmapSource() = default;
};

struct IWICBitmapFrameDecode : IWICBitmapSource {
protected:
    ~IWICBitmapFrameDecode() = default;
};

struct IWICBitmapDecoder : IUnknown {
    virtual HRESULT GetFrame(UINT Index, IWICBitmapFrameDecode** Frame) = 0;

protected:
    ~IWICBitmapDecoder() = default;
};

struct IWICFormatConverter : IWICBitmapSource {
    // Only 32-bit BGR as the destination, without dithering or palette.
    virtual HRESULT Initialize(IWICBitmapSource* Source, REFWICPixelFormatGUID DestinationFormat,
                               WICBitmapDitherType Dither, IWICPalette* Palette, double AlphaThresholdPercent,
                               WICBitmapPaletteType PaletteTranslate) = 0;

protected:
    ~IWICFormatConverter() = default;
};

struct IWICImagingFactory : IUnknown {
    // A decoder of the file; DesiredAccess must be GENERIC_READ. The file's error
    // (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ...) or WINCODEC_ERR_COMPONENTNOTFOUND for a file
    // that is no bitmap this layer reads.
    virtual HRESULT CreateDecoderFromFilename(LPCWSTR FileName, const GUID* Vendor, DWORD DesiredAccess,
                                              WICDecodeOptions Options, IWICBitmapDecoder** Decoder) = 0;
    virtual HRESULT CreateFormatConverter(IWICFormatConverter** Converter) = 0;

protected:
    ~IWICImagingFactory() = default;
};

extern const CLSID CLSID_WICImagingFactory;
extern const IID IID_IWICImagingFactory;
extern const GUID GUID_WICPixelFormat32bppBGR;
extern const GUID GUID_WICPixelFormat32bppBGRA;
