// Text drawn into 32-bit pixels with the system's TrueType fonts (FreeType).
#pragma once

#include <cstdint>
#include <string>

namespace Win32StandIn {

struct FTextRasterTarget {
    // 0x00RRGGBB, rows top-down.
    std::uint32_t* Pixels;
    int Width;
    int Height;
};

// Blends the text into the target at pixel height Height: (X, Y) is its top-left point, or its
// top-right one with bRightAligned. Nothing is drawn when no font is installed; false then.
bool RasteriseText(const FTextRasterTarget& Target, int X, int Y, const std::u16string& Text, int Height, bool bBold,
                   bool bRightAligned, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);

} // namespace Win32StandIn
