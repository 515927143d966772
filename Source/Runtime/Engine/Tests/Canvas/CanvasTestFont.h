// A fixed-size offline font for the canvas tests: every printable character is 7 x 10 pixels
// (a space 3 wide, 'W' 12), one glyph page of 256 x 256, and a kerning table of its own.
#pragma once

#include "Canvas/CanvasFont.h"

#include "BatchedElementsTestUtils.h"

#include <map>
#include <utility>

// Every answer comes from fixed tables or fields, so tests can work out expected widths, heights
// and vertex positions by hand.
class FTestCanvasFont : public ICanvasFont {
public:
    FTestCanvasFont() : Page(256, 256) {
        // Each glyph gets a 16 x 16 cell on a 16-column grid in the 256 x 256 page. For example,
        // 'A' (65) starts at U = 16, V = 64.
        for (int32 Ch = 0; Ch < 128; ++Ch) {
            FFontCharacter& Glyph = Glyphs[Ch];
            Glyph.StartU = (Ch % 16) * 16;
            Glyph.StartV = (Ch / 16) * 16;
            Glyph.USize = Width(TCHAR(Ch));
            Glyph.VSize = 10;
        }
    }
    // Characters below 32 are zero wide, so control characters take no room.
    static int32 Width(TCHAR Ch) {
        if (Ch == u' ') return 3;
        if (Ch == u'W') return 12;
        if (Ch < 32) return 0;
        return 7;
    }

    EFontCacheType GetFontCacheType() const override { return CacheType; }
    void GetCharSize(TCHAR Ch, float& OutWidth, float& OutHeight) const override {
        OutWidth = float(Width(Ch));
        // Control characters also have no height, so only printable glyphs add to a line's height.
        OutHeight = Ch < 32 ? 0.0f : 10.0f;
    }
    int8 GetCharKerning(TCHAR First, TCHAR Second) const override {
        const auto Found = Kerning.find({First, Second});
        // Pairs missing from the table kern by 0. Tests can fill Kerning to change the result.
        return Found == Kerning.end() ? 0 : Found->second;
    }
    float GetCharHorizontalOffset(TCHAR) const override { return 0.0f; }
    // The maximum height of 12 is above every glyph's 10, so code stepping by it leaves a 2 pixel
    // gap between lines.
    float GetMaxCharHeight() const override { return 12.0f; }
    bool UsesDistanceFieldAlpha() const override { return bDistanceField; }
    int32 RemapChar(TCHAR Ch) const override { return Ch < 128 ? int32(Ch) : 128; }
    int32 GetNumCharacters() const override { return 128; }
    const FFontCharacter& GetCharacter(int32 Index) const override { return Glyphs[Index]; }
    int32 GetNumTextures() const override { return 1; }
    const FTexture* GetTextureResource(int32) const override { return &Page; }
    int32 GetKerning() const override { return UniformKerning; }

    std::map<std::pair<TCHAR, TCHAR>, int8> Kerning;
    EFontCacheType CacheType = EFontCacheType::Offline;
    bool bDistanceField = false;
    // GetKerning returns this value, which applies to every pair alike.
    int32 UniformKerning = 0;
    FSizedTexture Page;
    FFontCharacter Glyphs[128];
};
