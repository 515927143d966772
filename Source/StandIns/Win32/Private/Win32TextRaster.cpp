/*
 * Draws UTF-16 text into a 0x00RRGGBB pixel buffer with FreeType. A regular face and a bold face
 * are opened once, on first use, from a short list of install paths and are shared process-wide
 * behind one mutex. Each call first measures the string's total advance so that right alignment
 * can move the start point. It then renders every glyph to a coverage bitmap and blends it into
 * the target, clipping at the target's edges.
 */
#include "Win32TextRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace Win32StandIn {
namespace {

// The faces are made once and kept; FreeType faces are not thread-safe, so every use is locked.
struct FFontFaces {
    std::mutex Mutex;
    FT_Library Library = nullptr;
    FT_Face Regular = nullptr;
    FT_Face Bold = nullptr;
};

// Paths are tried in order up to the null entry, and the first that opens wins; null means none
// opened.
FT_Face OpenFace(FT_Library Library, const char* const* Candidates) {
    for (const char* const* Path = Candidates; *Path; ++Path) {
        FT_Face Face = nullptr;
        if (FT_New_Face(Library, *Path, 0, &Face) == 0) return Face;
    }
    return nullptr;
}

FFontFaces& Faces() {
    // The instance is made on the first call and never freed, so the faces stay valid for the life
    // of the process.
    static FFontFaces* Instance = [] {
        auto* Made = new FFontFaces();
        // If the library fails to start, both faces stay null and every later draw returns false.
        if (FT_Init_FreeType(&Made->Library) != 0) return Made;
        static const char* const RegularPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                   "/usr/share/fonts/TTF/DejaVuSans.ttf", nullptr};
        static const char* const BoldPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf", nullptr};
        Made->Regular = OpenFace(Made->Library, RegularPaths);
        Made->Bold = OpenFace(Made->Library, BoldPaths);
        // A missing bold face falls back to the regular one, which may itself be null.
        if (!Made->Bold) Made->Bold = Made->Regular;
        return Made;
    }();
    return *Instance;
}

} // namespace

bool RasteriseText(const FTextRasterTarget& Target, int X, int Y, const std::u16string& Text, int Height, bool bBold,
                   bool bRightAligned, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    FFontFaces& Fonts = Faces();
    std::lock_guard<std::mutex> Lock(Fonts.Mutex);
    FT_Face Face = bBold ? Fonts.Bold : Fonts.Regular;
    if (!Face || Height <= 0 || !Target.Pixels) return false;
    if (FT_Set_Pixel_Sizes(Face, 0, FT_UInt(Height)) != 0) return false;
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels; the baseline sits this
    // far below Y.
    const int Ascender = int(Face->size->metrics.ascender >> 6);

    // The first pass only measures; a character that fails to load adds nothing to the width.
    int Advance = 0;
    for (char16_t Char : Text) {
        if (FT_Load_Char(Face, Char, FT_LOAD_DEFAULT) == 0) Advance += int(Face->glyph->advance.x >> 6);
    }
    // With X 200 and an advance of 90, drawing starts at 110 so the text ends at X.
    int PenX = bRightAligned ? X - Advance : X;
    const int Baseline = Y + Ascender;
    for (char16_t Char : Text) {
        // A glyph that fails to render is skipped and does not move the pen.
        if (FT_Load_Char(Face, Char, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot Glyph = Face->glyph;
        const FT_Bitmap& Bitmap = Glyph->bitmap;
        for (unsigned Row = 0; Row < Bitmap.rows; ++Row) {
            for (unsigned Column = 0; Column < Bitmap.width; ++Column) {
                const int PixelX = PenX + Glyph->bitmap_left + int(Column);
                // bitmap_top is the glyph's height above the baseline, so row 0 lies that many
                // pixels above it.
                const int PixelY = Baseline - Glyph->bitmap_top + int(Row);
                if (PixelX < 0 || PixelY < 0 || PixelX >= Target.Width || PixelY >= Target.Height) continue;
                // Pitch is the byte length of a bitmap row and may be larger than its width in
                // pixels.
                const unsigned Coverage = Bitmap.buffer[Row * unsigned(Bitmap.pitch) + Column];
                if (!Coverage) continue;
                // Rows are exactly Width pixels apart, with no separate stride.
                std::uint32_t& Pixel = Target.Pixels[std::size_t(PixelY) * Target.Width + PixelX];
                auto Blend = [Coverage](unsigned Under, unsigned Over) {
                    // The +127 rounds to nearest. Coverage 128 of white over black gives (255*128
                    // + 127) / 255 = 128.
                    return (Over * Coverage + Under * (255 - Coverage) + 127) / 255;
                };
                // The top byte is written as zero, matching the 0x00RRGGBB layout.
                Pixel = (Blend((Pixel >> 16) & 0xFF, Red) << 16) | (Blend((Pixel >> 8) & 0xFF, Green) << 8) |
                        Blend(Pixel & 0xFF, Blue);
            }
        }
        PenX += int(Glyph->advance.x >> 6);
    }
    return true;
}

} // namespace Win32StandIn
