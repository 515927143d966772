// The pixel format table: every entry describes its own format, and the formats that size
// textures in blocks, the odd names and the formats the back end must finish are as stored.
#include "Containers/String.h"
#include "Misc/CString.h"
#include "PixelFormat.h"

#include <gtest/gtest.h>

namespace PixelFormatTests {

// Each row's Format must equal its index, so GPixelFormats can be indexed directly by an
// EPixelFormat value.
TEST(PixelFormatTests, EveryEntryIsItsOwnFormatWithAWholeBlock) {
    for (int32 Value = 0; Value < PF_MAX; ++Value) {
        const FPixelFormatInfo& Info = GPixelFormats[Value];
        EXPECT_EQ(Info.Format, EPixelFormat(Value));
        EXPECT_EQ(Info.PlatformFormat, 0u) << "no back end has filled the table";
        // The enum names all begin with PF_, PF_Unknown included.
        EXPECT_EQ(FCString::Strncmp(GetPixelFormatString(EPixelFormat(Value)), u"PF_", 3), 0);
        // PF_Unknown has zero block sizes and components (see its row in the next test), so only
        // the block checks skip it.
        if (Value == PF_Unknown) continue;
        EXPECT_GE(Info.BlockSizeX, 1) << Value;
        EXPECT_GE(Info.BlockSizeY, 1) << Value;
        // Blocks are flat: every format may span several texels in X and Y but exactly one in Z.
        EXPECT_EQ(Info.BlockSizeZ, 1) << Value;
        EXPECT_GE(Info.NumComponents, 1) << Value;
    }
}

// Pins chosen rows of the table. For example, PF_DXT1 packs a 4x4 block into 8 bytes, half a byte
// per texel, while PF_DXT5 and PF_BC7 spend 16 bytes on the same block.
TEST(PixelFormatTests, StoredRowsAndNames) {
    static const struct {
        EPixelFormat Format;
        const TCHAR* String;
        const TCHAR* Name;
        int32 BlockX, BlockY, Bytes, Components;
        bool bSupported;
    } Rows[] = {
        {PF_Unknown, u"PF_Unknown", u"unknown", 0, 0, 0, 0, false},
        {PF_A32B32G32R32F, u"PF_A32B32G32R32F", u"A32B32G32R32F", 1, 1, 16, 4, true},
        {PF_DXT1, u"PF_DXT1", u"DXT1", 4, 4, 8, 3, true},
        {PF_DXT5, u"PF_DXT5", u"DXT5", 4, 4, 16, 4, true},
        {PF_UYVY, u"PF_UYVY", u"UYVY", 2, 1, 4, 4, false},
        // Sized by the back end.
        {PF_FloatRGB, u"PF_FloatRGB", u"FloatRGB", 1, 1, 0, 3, false},
        {PF_DepthStencil, u"PF_DepthStencil", u"DepthStencil", 1, 1, 0, 1, false},
        {PF_FloatR11G11B10, u"PF_FloatR11G11B10", u"FloatR11G11B10", 1, 1, 0, 3, false},
        // Names that keep their prefix in the table.
        {PF_R16F, u"PF_R16F", u"PF_R16F", 1, 1, 2, 1, true},
        {PF_R16F_FILTER, u"PF_R16F_FILTER", u"PF_R16F_FILTER", 1, 1, 2, 1, true},
        {PF_R32G32B32A32_UINT, u"PF_R32G32B32A32_UINT", u"PF_R32G32B32A32_UINT", 1, 1, 16, 4, true},
        {PF_R16G16_UINT, u"PF_R16G16_UINT", u"PF_R16G16_UINT", 1, 1, 4, 4, true},
        {PF_PVRTC2, u"PF_PVRTC2", u"PVRTC2", 8, 4, 8, 4, false},
        {PF_X24_G8, u"PF_X24_G8", u"X24_G8", 1, 1, 1, 1, false},
        {PF_ASTC_6x6, u"PF_ASTC_6x6", u"ASTC_6x6", 6, 6, 16, 4, false},
        {PF_ASTC_12x12, u"PF_ASTC_12x12", u"ASTC_12x12", 12, 12, 16, 4, false},
        {PF_BC7, u"PF_BC7", u"BC7", 4, 4, 16, 4, true},
    };
    for (const auto& Row : Rows) {
        const FPixelFormatInfo& Info = GPixelFormats[Row.Format];
        // GetPixelFormatString gives the enum's own name; Info.Name is the table's name, which
        // drops the PF_ prefix except for the rows listed with it.
        EXPECT_EQ(FString(GetPixelFormatString(Row.Format)), FString(Row.String));
        EXPECT_EQ(FString(Info.Name), FString(Row.Name)) << int32(Row.Format);
        EXPECT_EQ(Info.BlockSizeX, Row.BlockX) << int32(Row.Format);
        EXPECT_EQ(Info.BlockSizeY, Row.BlockY) << int32(Row.Format);
        EXPECT_EQ(Info.BlockBytes, Row.Bytes) << int32(Row.Format);
        EXPECT_EQ(Info.NumComponents, Row.Components) << int32(Row.Format);
        // Supported is the table's stored value; formats such as PF_UYVY and the ASTC and PVRTC
        // rows are stored unsupported.
        EXPECT_EQ(Info.Supported, Row.bSupported) << int32(Row.Format);
    }
    // PF_MAX and values past it, such as 200, get the PF_Unknown name.
    EXPECT_EQ(FString(GetPixelFormatString(PF_MAX)), FString(u"PF_Unknown"));
    EXPECT_EQ(FString(GetPixelFormatString(EPixelFormat(200))), FString(u"PF_Unknown"));
}

} // namespace PixelFormatTests
