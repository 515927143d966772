// Pixel formats: every texture and render target names its format by a small number, and one
// process-wide table (GPixelFormats) describes each format's block geometry and size, so that
// sizes can be worked out without asking the graphics API. The back end's Init writes its API
// codes and support into the table; everybody else reads it.
#pragma once

#include "CoreTypes.h"

// Stored in packages and shader caches: the values never change.
enum EPixelFormat : uint8 {
    PF_Unknown = 0,
    PF_A32B32G32R32F = 1,
    PF_B8G8R8A8 = 2,
    PF_G8 = 3,
    PF_G16 = 4,
    PF_DXT1 = 5,
    PF_DXT3 = 6,
    PF_DXT5 = 7,
    PF_UYVY = 8,
    PF_FloatRGB = 9,
    PF_FloatRGBA = 10,
    PF_DepthStencil = 11,
    PF_ShadowDepth = 12,
    PF_R32_FLOAT = 13,
    PF_G16R16 = 14,
    PF_G16R16F = 15,
    PF_G16R16F_FILTER = 16,
    PF_G32R32F = 17,
    PF_A2B10G10R10 = 18,
    PF_A16B16G16R16 = 19,
    PF_D24 = 20,
    PF_R16F = 21,
    PF_R16F_FILTER = 22,
    PF_BC5 = 23,
    PF_V8U8 = 24,
    PF_A1 = 25,
    PF_FloatR11G11B10 = 26,
    PF_A8 = 27,
    PF_R32_UINT = 28,
    PF_R32_SINT = 29,
    PF_PVRTC2 = 30,
    PF_PVRTC4 = 31,
    PF_R16_UINT = 32,
    PF_R16_SINT = 33,
    PF_R16G16B16A16_UINT = 34,
    PF_R16G16B16A16_SINT = 35,
    PF_R5G6B5_UNORM = 36,
    PF_R8G8B8A8 = 37,
    PF_A8R8G8B8 = 38,
    PF_BC4 = 39,
    PF_R8G8 = 40,
    PF_ATC_RGB = 41,
    PF_ATC_RGBA_E = 42,
    PF_ATC_RGBA_I = 43,
    PF_X24_G8 = 44,
    PF_ETC1 = 45,
    PF_ETC2_RGB = 46,
    PF_ETC2_RGBA = 47,
    PF_R32G32B32A32_UINT = 48,
    PF_R16G16_UINT = 49,
    PF_ASTC_4x4 = 50,
    PF_ASTC_6x6 = 51,
    PF_ASTC_8x8 = 52,
    PF_ASTC_10x10 = 53,
    PF_ASTC_12x12 = 54,
    PF_BC6H = 55,
    PF_BC7 = 56,
    PF_MAX = 57,
};

struct FPixelFormatInfo {
    // The table's name of the format (static text).
    const TCHAR* Name;
    // Texels per block along each axis; compressed formats store whole blocks.
    int32 BlockSizeX;
    int32 BlockSizeY;
    int32 BlockSizeZ;
    int32 BlockBytes;
    int32 NumComponents;
    // The graphics API's code for the format, 0 until the back end fills it in.
    uint32 PlatformFormat;
    bool Supported;
    EPixelFormat Format;
};

// One entry per format, indexed by its value. Written only by the back end's Init.
extern FPixelFormatInfo GPixelFormats[PF_MAX];

// "PF_DXT1" and so on (static text); "PF_Unknown" for a value that is no format.
const TCHAR* GetPixelFormatString(EPixelFormat InPixelFormat);
