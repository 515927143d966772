// The engine's colour types. FColor: 8-bit colour for storage, vertex data and debug drawing,
// its bytes stored B, G, R, A so that the 32-bit word reads 0xAARRGGBB on this little-endian
// machine (constructors take R, G, B, A regardless). FLinearColor: linear single-precision
// colour (R, G, B, A) for lighting and the UI; it also carries hue (degrees), saturation and
// value in R, G and B where a conversion says so. FHalfFloatColor: four IEEE half-precision
// channels R, G, B, A as stored bits.
// The two 8-bit conversions differ on purpose: FColor(FLinearColor) applies a fixed 1/2.2 power
// (truncating), ToFColor applies the optional sRGB curve (flooring with a 255.999 scale).
#pragma once

#include "CoreTypes.h"

#include <cstring>

class FString;
struct FColor;
struct FHalfFloatColor;

struct FLinearColor {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    constexpr FLinearColor() = default;
    constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
    // R, G, B through the gamma-2.2 table (byte 255 gives exactly 1); A = byte / 255.
    explicit FLinearColor(const FColor& Color);
    // Half-precision channels widened; infinities and NaNs become +/-65504.
    explicit FLinearColor(const FHalfFloatColor& Color);

    FORCEINLINE FLinearColor operator+(const FLinearColor& C) const { return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A); }
    FORCEINLINE FLinearColor operator-(const FLinearColor& C) const { return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A); }
    FORCEINLINE FLinearColor operator*(float Scale) const { return FLinearColor(R * Scale, G * Scale, B * Scale, A * Scale); }
    FORCEINLINE bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    FORCEINLINE bool operator!=(const FLinearColor& C) const { return !(*this == C); }
    // Every channel within Tolerance.
    bool Equals(const FLinearColor& C, float Tolerance = 1.e-4f) const;

    // Clamped to [0, 1], optionally sRGB-encoded (R, G, B only), then floor(channel x 255.999):
    // 1 maps to 255 and 0.5 to 127.
    FColor ToFColor(bool bSRGB) const;
    // Each channel x 255, truncated and clamped to [0, 255]; no curve.
    FColor QuantizeToFColor() const;

    // (Hue in degrees [0, 360), Saturation, Value, A). Grey gives hue 0 and saturation 0.
    FLinearColor LinearRGBToHSV() const;
    // From (Hue, Saturation, Value, A). The hue is not wrapped: its floor / 60 taken as an
    // unsigned 32-bit number modulo 6 picks the sector, so a negative hue lands in an
    // unexpected sector (-60 gives cyan).
    FLinearColor HSVToLinearRGB() const;
    // Interpolates through hue-saturation-value space along the shorter way round the hue wheel;
    // alpha linearly.
    static FLinearColor LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress);
    // A colour from three bytes: the hue wheel in 0 to 255, saturation toward white, and a
    // brightness curve (V 255 gives about 0.82131). A = 1.
    static FLinearColor FromHSV8(uint8 H, uint8 S, uint8 V);
    // The linear sRGB colour of a black body at Temp kelvin (clamped to [1000, 15000]); neither
    // clamped nor normalised (channels may exceed 1 or go negative).
    static FLinearColor FromTemperature(float Temp);
    // G x 0.59 + R x 0.3 + B x 0.11.
    FORCEINLINE float ComputeLuminance() const { return G * 0.59f + R * 0.3f + B * 0.11f; }
};

// 4-aligned, so the four bytes are one 32-bit word in memory (DWColor, and the reflected layout).
struct alignas(4) FColor {
    // Storage order; do not reorder.
    uint8 B = 0;
    uint8 G = 0;
    uint8 R = 0;
    uint8 A = 0;

    static const FColor White;
    static const FColor Black;
    static const FColor Red;
    static const FColor Green;
    static const FColor Blue;
    static const FColor Yellow;
    static const FColor Cyan;
    static const FColor Magenta;

    constexpr FColor() = default;
    constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
    // R, G, B: powf(channel, 1/2.2) x 255; A: A x 255; each truncated and clamped to [0, 255]
    // (negative or not-a-number gives 0, anything above saturates at 255).
    explicit FColor(const FLinearColor& LinearColor);

    // The four bytes as one word, 0xAARRGGBB.
    FORCEINLINE uint32 DWColor() const {
        uint32 Word;
        std::memcpy(&Word, this, 4);
        return Word;
    }
    FORCEINLINE bool operator==(const FColor& C) const { return DWColor() == C.DWColor(); }
    FORCEINLINE bool operator!=(const FColor& C) const { return !(*this == C); }

    // Hexadecimal text "RGB", "RRGGBB" or "RRGGBBAA", with an optional leading "#". Other
    // lengths give (0, 0, 0, 0); a character that is not a hex digit counts as 0.
    static FColor FromHex(const FString& HexString);
    // Red (0) through yellow (0.5) to green (1), for debug displays.
    static FColor RedToGreenFromScalar(float Scalar);
    // A fully saturated colour of random hue (one draw of the process-wide generator); A = 255.
    static FColor MakeRandomHueColor();
};

// Four half-precision floats (the stored 16-bit patterns), R, G, B, A.
struct FHalfFloatColor {
    uint16 R = 0;
    uint16 G = 0;
    uint16 B = 0;
    uint16 A = 0;
};
