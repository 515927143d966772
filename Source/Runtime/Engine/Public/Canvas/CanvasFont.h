// ICanvasFont: what the canvas asks of a font: character sizes and kerning for measuring, and
// glyph pages for drawing. The font asset implements it; until the font asset exists, callers
// (and tests) provide their own. A font outlives the canvas draws that use it. Game thread.
#pragma once

#include "CoreTypes.h"

class FTexture;

// Offline fonts carry pre-rendered glyph pages; runtime fonts are rasterised into atlases by the
// UI framework's font cache.
enum class EFontCacheType : uint8 { Offline, Runtime };

// A glyph of an offline font, in texels of its page.
struct FFontCharacter {
    int32 StartU = 0;
    int32 StartV = 0;
    int32 USize = 0;
    int32 VSize = 0;
    uint8 TextureIndex = 0;
    int32 VerticalOffset = 0;
};

class ICanvasFont {
public:
    virtual ~ICanvasFont() = default;

    virtual EFontCacheType GetFontCacheType() const = 0;
    // Pixels at scale 1; (0, 0) for a character the font lacks.
    virtual void GetCharSize(TCHAR Ch, float& OutWidth, float& OutHeight) const = 0;
    virtual int8 GetCharKerning(TCHAR First, TCHAR Second) const = 0;
    // The glyph's horizontal offset; 0 for offline fonts.
    virtual float GetCharHorizontalOffset(TCHAR Ch) const = 0;
    virtual float GetMaxCharHeight() const = 0;
    // Glyph pages were built for signed-distance-field alpha.
    virtual bool UsesDistanceFieldAlpha() const = 0;

    // Offline fonts: the character table and its pages.
    virtual int32 RemapChar(TCHAR Ch) const = 0;
    virtual int32 GetNumCharacters() const = 0;
    virtual const FFontCharacter& GetCharacter(int32 Index) const = 0;
    virtual int32 GetNumTextures() const = 0;
    // Null when the page is missing.
    virtual const FTexture* GetTextureResource(int32 Index) const = 0;
    // The uniform extra advance between glyphs, in pixels.
    virtual int32 GetKerning() const = 0;
};
