/*
 * Describes every pixel format in a table indexed by EPixelFormat, and gives each enumerator's
 * name as text. Each row of GPixelFormats holds a display name, the block size in texels along X,
 * Y and Z, the bytes per block, the component count, a value under the API heading (0 in every
 * row), a supported flag, and the enumerator itself, so row N describes format N. For example,
 * DXT1 packs a 4x4x1 block into 8 bytes, while B8G8R8A8 holds one texel in 4. The table stays
 * writable because the back end fills in the byte counts named in the comment above. FormatStrings
 * lists the same enumerators in the same order, so a new format needs a row in each table at the
 * position of its enum value.
 */
#include "PixelFormat.h"

// Block bytes of FloatRGB, FloatRGBA, DepthStencil, ShadowDepth, FloatR11G11B10 and X24_G8 depend
// on the API: the back end sets them.
FPixelFormatInfo GPixelFormats[PF_MAX] = {
    // Name                     X   Y  Z  Bytes Comp API Supported Format
    {u"unknown",                0,  0, 0, 0,  0, 0, false, PF_Unknown},
    {u"A32B32G32R32F",          1,  1, 1, 16, 4, 0, true,  PF_A32B32G32R32F},
    {u"B8G8R8A8",               1,  1, 1, 4,  4, 0, true,  PF_B8G8R8A8},
    {u"G8",                     1,  1, 1, 1,  1, 0, true,  PF_G8},
    {u"G16",                    1,  1, 1, 2,  1, 0, true,  PF_G16},
    {u"DXT1",                   4,  4, 1, 8,  3, 0, true,  PF_DXT1},
    {u"DXT3",                   4,  4, 1, 16, 4, 0, true,  PF_DXT3},
    {u"DXT5",                   4,  4, 1, 16, 4, 0, true,  PF_DXT5},
    {u"UYVY",                   2,  1, 1, 4,  4, 0, false, PF_UYVY},
    {u"FloatRGB",               1,  1, 1, 0,  3, 0, false, PF_FloatRGB},
    {u"FloatRGBA",              1,  1, 1, 8,  4, 0, true,  PF_FloatRGBA},
    {u"DepthStencil",           1,  1, 1, 0,  1, 0, false, PF_DepthStencil},
    {u"ShadowDepth",            1,  1, 1, 4,  1, 0, false, PF_ShadowDepth},
    {u"R32_FLOAT",              1,  1, 1, 4,  1, 0, true,  PF_R32_FLOAT},
    {u"G16R16",                 1,  1, 1, 4,  2, 0, true,  PF_G16R16},
    {u"G16R16F",                1,  1, 1, 4,  2, 0, true,  PF_G16R16F},
    {u"G16R16F_FILTER",         1,  1, 1, 4,  2, 0, true,  PF_G16R16F_FILTER},
    {u"G32R32F",                1,  1, 1, 8,  2, 0, true,  PF_G32R32F},
    {u"A2B10G10R10",            1,  1, 1, 4,  4, 0, true,  PF_A2B10G10R10},
    {u"A16B16G16R16",           1,  1, 1, 8,  4, 0, true,  PF_A16B16G16R16},
    {u"D24",                    1,  1, 1, 4,  1, 0, true,  PF_D24},
    {u"PF_R16F",                1,  1, 1, 2,  1, 0, true,  PF_R16F},
    {u"PF_R16F_FILTER",         1,  1, 1, 2,  1, 0, true,  PF_R16F_FILTER},
    {u"BC5",                    4,  4, 1, 16, 2, 0, true,  PF_BC5},
    {u"V8U8",                   1,  1, 1, 2,  2, 0, true,  PF_V8U8},
    {u"A1",                     1,  1, 1, 1,  1, 0, false, PF_A1},
    {u"FloatR11G11B10",         1,  1, 1, 0,  3, 0, false, PF_FloatR11G11B10},
    {u"A8",                     1,  1, 1, 1,  1, 0, true,  PF_A8},
    {u"R32_UINT",               1,  1, 1, 4,  1, 0, true,  PF_R32_UINT},
    {u"R32_SINT",               1,  1, 1, 4,  1, 0, true,  PF_R32_SINT},
    {u"PVRTC2",                 8,  4, 1, 8,  4, 0, false, PF_PVRTC2},
    {u"PVRTC4",                 4,  4, 1, 8,  4, 0, false, PF_PVRTC4},
    {u"R16_UINT",               1,  1, 1, 2,  1, 0, true,  PF_R16_UINT},
    {u"R16_SINT",               1,  1, 1, 2,  1, 0, true,  PF_R16_SINT},
    {u"R16G16B16A16_UINT",      1,  1, 1, 8,  4, 0, true,  PF_R16G16B16A16_UINT},
    {u"R16G16B16A16_SINT",      1,  1, 1, 8,  4, 0, true,  PF_R16G16B16A16_SINT},
    {u"R5G6B5_UNORM",           1,  1, 1, 2,  3, 0, true,  PF_R5G6B5_UNORM},
    {u"R8G8B8A8",               1,  1, 1, 4,  4, 0, true,  PF_R8G8B8A8},
    {u"A8R8G8B8",               1,  1, 1, 4,  4, 0, true,  PF_A8R8G8B8},
    {u"BC4",                    4,  4, 1, 8,  1, 0, true,  PF_BC4},
    {u"R8G8",                   1,  1, 1, 2,  2, 0, true,  PF_R8G8},
    {u"ATC_RGB",                4,  4, 1, 8,  3, 0, false, PF_ATC_RGB},
    {u"ATC_RGBA_E",             4,  4, 1, 16, 4, 0, false, PF_ATC_RGBA_E},
    {u"ATC_RGBA_I",             4,  4, 1, 16, 4, 0, false, PF_ATC_RGBA_I},
    {u"X24_G8",                 1,  1, 1, 1,  1, 0, false, PF_X24_G8},
    {u"ETC1",                   4,  4, 1, 8,  3, 0, false, PF_ETC1},
    {u"ETC2_RGB",               4,  4, 1, 8,  3, 0, false, PF_ETC2_RGB},
    {u"ETC2_RGBA",              4,  4, 1, 16, 4, 0, false, PF_ETC2_RGBA},
    {u"PF_R32G32B32A32_UINT",   1,  1, 1, 16, 4, 0, true,  PF_R32G32B32A32_UINT},
    {u"PF_R16G16_UINT",         1,  1, 1, 4,  4, 0, true,  PF_R16G16_UINT},
    {u"ASTC_4x4",               4,  4, 1, 16, 4, 0, false, PF_ASTC_4x4},
    {u"ASTC_6x6",               6,  6, 1, 16, 4, 0, false, PF_ASTC_6x6},
    {u"ASTC_8x8",               8,  8, 1, 16, 4, 0, false, PF_ASTC_8x8},
    {u"ASTC_10x10",             10, 10, 1, 16, 4, 0, false, PF_ASTC_10x10},
    {u"ASTC_12x12",             12, 12, 1, 16, 4, 0, false, PF_ASTC_12x12},
    {u"BC6H",                   4,  4, 1, 16, 3, 0, true,  PF_BC6H},
    {u"BC7",                    4,  4, 1, 16, 4, 0, true,  PF_BC7},
};

namespace PixelFormatDetail {
// The enumerator names, by value.
const TCHAR* const FormatStrings[PF_MAX] = {
    u"PF_Unknown",        u"PF_A32B32G32R32F",     u"PF_B8G8R8A8",          u"PF_G8",               u"PF_G16",
    u"PF_DXT1",           u"PF_DXT3",              u"PF_DXT5",              u"PF_UYVY",             u"PF_FloatRGB",
    u"PF_FloatRGBA",      u"PF_DepthStencil",      u"PF_ShadowDepth",       u"PF_R32_FLOAT",        u"PF_G16R16",
    u"PF_G16R16F",        u"PF_G16R16F_FILTER",    u"PF_G32R32F",           u"PF_A2B10G10R10",      u"PF_A16B16G16R16",
    u"PF_D24",            u"PF_R16F",              u"PF_R16F_FILTER",       u"PF_BC5",              u"PF_V8U8",
    u"PF_A1",             u"PF_FloatR11G11B10",    u"PF_A8",                u"PF_R32_UINT",         u"PF_R32_SINT",
    u"PF_PVRTC2",         u"PF_PVRTC4",            u"PF_R16_UINT",          u"PF_R16_SINT",         u"PF_R16G16B16A16_UINT",
    u"PF_R16G16B16A16_SINT", u"PF_R5G6B5_UNORM",   u"PF_R8G8B8A8",          u"PF_A8R8G8B8",         u"PF_BC4",
    u"PF_R8G8",           u"PF_ATC_RGB",           u"PF_ATC_RGBA_E",        u"PF_ATC_RGBA_I",       u"PF_X24_G8",
    u"PF_ETC1",           u"PF_ETC2_RGB",          u"PF_ETC2_RGBA",         u"PF_R32G32B32A32_UINT", u"PF_R16G16_UINT",
    u"PF_ASTC_4x4",       u"PF_ASTC_6x6",          u"PF_ASTC_8x8",          u"PF_ASTC_10x10",       u"PF_ASTC_12x12",
    u"PF_BC6H",           u"PF_BC7",
};
} // namespace PixelFormatDetail

// Indexes FormatStrings directly by the enum value, so PF_DXT5 returns "PF_DXT5". The returned
// pointer is a string literal and stays valid for the whole program.
const TCHAR* GetPixelFormatString(EPixelFormat InPixelFormat) {
    // Any value of PF_MAX or above, such as PF_MAX itself, prints as "PF_Unknown", the same text
    // as the real PF_Unknown entry.
    return InPixelFormat < PF_MAX ? PixelFormatDetail::FormatStrings[InPixelFormat] : u"PF_Unknown";
}
