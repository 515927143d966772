// Colour conversions. The gamma table is constant data; every conversion follows its own
// quantisation rule (truncation, sRGB floor with the 255.999 scale, or no curve at all), and
// stored 8-bit colours depend on those exact rules.
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/MathUtility.h"

// Each named colour has alpha 255, so it is fully opaque; arguments run red, green, blue, alpha,
// as FColor::Red shows.
const FColor FColor::White(255, 255, 255, 255);
const FColor FColor::Black(0, 0, 0, 255);
const FColor FColor::Red(255, 0, 0, 255);
const FColor FColor::Green(0, 255, 0, 255);
const FColor FColor::Blue(0, 0, 255, 255);
const FColor FColor::Yellow(255, 255, 0, 255);
const FColor FColor::Cyan(0, 255, 255, 255);
const FColor FColor::Magenta(255, 0, 255, 255);

namespace ColorDetail {

// Entry i = (i / 255)^2.2, evaluated in double precision and rounded to single precision.
constexpr float GammaToLinear[256] = {
    0.0f, 5.077052e-06f, 2.3328004e-05f, 5.6921766e-05f, 0.00010718736f, 0.00017512398f, 0.00026154376f, 0.00036713626f,
    0.0004925038f, 0.00063818286f, 0.0008046585f, 0.0009923743f, 0.0012017395f, 0.0014331345f, 0.0016869153f, 0.001963416f,
    0.0022629532f, 0.0025858255f, 0.0029323183f, 0.0033027031f, 0.0036972396f, 0.004116177f, 0.004559755f, 0.0050282036f,
    0.005521745f, 0.0060405936f, 0.0065849572f, 0.007155037f, 0.0077510276f, 0.008373118f, 0.009021492f, 0.009696329f,
    0.010397802f, 0.011126082f, 0.011881335f, 0.01266372f, 0.013473397f, 0.014310519f, 0.015175238f, 0.0160677f,
    0.016988052f, 0.017936433f, 0.018912984f, 0.019917838f, 0.020951131f, 0.022012996f, 0.023103556f, 0.024222942f,
    0.025371278f, 0.026548684f, 0.02775528f, 0.028991187f, 0.03025652f, 0.03155139f, 0.032875918f, 0.034230206f,
    0.03561437f, 0.037028514f, 0.038472746f, 0.03994717f, 0.04145189f, 0.04298701f, 0.044552628f, 0.046148844f,
    0.047775753f, 0.04943346f, 0.05112205f, 0.052841626f, 0.054592278f, 0.0563741f, 0.05818718f, 0.060031608f,
    0.061907474f, 0.06381487f, 0.06575388f, 0.06772459f, 0.069727086f, 0.07176145f, 0.073827766f, 0.07592612f,
    0.07805659f, 0.08021926f, 0.0824142f, 0.08464151f, 0.086901255f, 0.08919351f, 0.09151835f, 0.09387587f,
    0.09626612f, 0.0986892f, 0.10114516f, 0.1036341f, 0.106156066f, 0.10871115f, 0.11129942f, 0.113920934f,
    0.11657578f, 0.119264014f, 0.12198571f, 0.12474094f, 0.12752979f, 0.13035227f, 0.13320851f, 0.13609855f,
    0.13902245f, 0.14198029f, 0.14497213f, 0.14799802f, 0.15105805f, 0.15415226f, 0.15728073f, 0.16044351f,
    0.16364068f, 0.16687228f, 0.17013837f, 0.17343904f, 0.17677432f, 0.1801443f, 0.183549f, 0.1869885f,
    0.19046287f, 0.19397217f, 0.19751643f, 0.20109573f, 0.20471013f, 0.20835966f, 0.2120444f, 0.2157644f,
    0.21951972f, 0.22331041f, 0.22713652f, 0.23099813f, 0.23489526f, 0.23882799f, 0.24279635f, 0.24680042f,
    0.25084025f, 0.25491586f, 0.25902733f, 0.2631747f, 0.26735806f, 0.27157742f, 0.27583283f, 0.28012437f,
    0.28445205f, 0.28881598f, 0.29321614f, 0.29765263f, 0.30212548f, 0.30663475f, 0.3111805f, 0.31576276f,
    0.32038155f, 0.32503697f, 0.32972902f, 0.3344578f, 0.33922333f, 0.34402567f, 0.34886482f, 0.3537409f,
    0.3586539f, 0.3636039f, 0.36859092f, 0.37361503f, 0.37867627f, 0.38377464f, 0.38891026f, 0.3940831f,
    0.3992933f, 0.40454084f, 0.40982574f, 0.41514808f, 0.42050794f, 0.4259053f, 0.43134022f, 0.43681276f,
    0.44232294f, 0.44787085f, 0.45345646f, 0.4590799f, 0.46474114f, 0.47044024f, 0.47617728f, 0.48195225f,
    0.4877652f, 0.4936162f, 0.49950528f, 0.5054325f, 0.51139784f, 0.5174014f, 0.52344316f, 0.5295232f,
    0.5356416f, 0.54179835f, 0.5479935f, 0.5542271f, 0.56049913f, 0.5668097f, 0.57315886f, 0.57954663f,
    0.58597296f, 0.59243804f, 0.5989418f, 0.6054843f, 0.6120656f, 0.6186857f, 0.6253447f, 0.63204265f,
    0.63877946f, 0.64555526f, 0.6523701f, 0.659224f, 0.66611695f, 0.6730491f, 0.68002033f, 0.6870308f,
    0.69408053f, 0.7011695f, 0.7082978f, 0.7154654f, 0.72267246f, 0.7299189f, 0.7372048f, 0.7445302f,
    0.75189507f, 0.7592996f, 0.7667436f, 0.7742273f, 0.7817507f, 0.78931373f, 0.79691654f, 0.8045591f,
    0.8122415f, 0.8199637f, 0.82772577f, 0.8355278f, 0.8433697f, 0.85125166f, 0.8591736f, 0.8671355f,
    0.87513757f, 0.8831797f, 0.89126205f, 0.8993845f, 0.9075472f, 0.91575015f, 0.92399335f, 0.93227684f,
    0.9406007f, 0.94896495f, 0.95736957f, 0.96581465f, 0.9743002f, 0.98282623f, 0.99139285f, 1.0f,
};

// Truncates toward zero and clamps to a byte. Negative and not-a-number values give 0 and
// anything from 255 up gives 255, also beyond the int32 range (where a bare conversion would
// return the processor's 0x80000000 and an over-bright channel would turn black).
FORCEINLINE uint8 TruncToByte(float Value) {
    // The negated test sends NaN to 0 as well, because every comparison with NaN is false.
    if (!(Value > 0.0f)) return 0;
    if (Value >= 255.0f) return 255;
    return uint8(FMath::TruncToInt(Value));
}

// floor(Channel x 255.999) for a channel already clamped to [0, 1].
FORCEINLINE uint8 FloorToByte(float Channel) { return uint8(FMath::FloorToInt(Channel * 255.999f)); }

// One IEEE half-precision value widened to single precision. Infinities and NaNs become the
// largest finite half (65504) with their sign, so a decoded colour is always finite.
float HalfToFloat(uint16 Half) {
    // Splits the half into its 1 sign bit, 5 exponent bits and 10 mantissa bits.
    const uint32 Sign = uint32(Half >> 15);
    const uint32 Exponent = uint32((Half >> 10) & 0x1F);
    const uint32 Mantissa = uint32(Half & 0x3FF);
    uint32 Bits;
    if (Exponent == 0) {
        if (Mantissa == 0) {
            // Zero keeps its sign, so a negative zero half gives a negative zero float.
            Bits = Sign << 31;
        } else {
            // Denormal: normalise by the position of the mantissa's highest set bit.
            static const float InvLog2 = 1.0f / FMath::Loge(2.0f);
            // Shift is 10 minus the index of the highest set bit; mantissa 1 gives index 0 and
            // Shift 10, so the exponent field is 103 and the kept mantissa 0, which is 2^-24, the
            // smallest half denormal.
            const int32 Shift = 10 - FMath::TruncToInt(FMath::Loge(float(Mantissa)) * InvLog2);
            // Shifting by Shift + 13 moves the leading bit to bit 23, where the mask drops it as
            // the implied one; mantissa 512 gives Shift 1 and exponent field 112, so 2^-15.
            Bits = (Sign << 31) | (uint32(113 - Shift) << 23) | ((Mantissa << (Shift + 13)) & 0x7FFFFFu);
        }
    } else if (Exponent == 31) {
        const float Largest = Sign ? -65504.0f : 65504.0f;
        return Largest;
    } else {
        // Adding 112 moves the exponent from the half's bias of 15 to the float's bias of 127, and
        // the 10 mantissa bits move to the top of the float's 23; half 0x3C00 has exponent 15 and
        // mantissa 0, giving field 127 and 1.0f.
        Bits = (Sign << 31) | ((Exponent + 112) << 23) | (Mantissa << 13);
    }
    float Result;
    // Copying the bytes reinterprets the assembled bits as a float without breaking aliasing
    // rules.
    std::memcpy(&Result, &Bits, 4);
    return Result;
}

} // namespace ColorDetail

// ---- 8-bit and linear conversions ----

FLinearColor::FLinearColor(const FColor& Color)
    : R(ColorDetail::GammaToLinear[Color.R]), G(ColorDetail::GammaToLinear[Color.G]), B(ColorDetail::GammaToLinear[Color.B]),
      A(float(Color.A) * 0.003921569f) {}

// Each channel, alpha included, goes through HalfToFloat, so half infinities arrive as plus or
// minus 65504 and NaNs as 65504 with their sign.
FLinearColor::FLinearColor(const FHalfFloatColor& Color)
    : R(ColorDetail::HalfToFloat(Color.R)), G(ColorDetail::HalfToFloat(Color.G)), B(ColorDetail::HalfToFloat(Color.B)),
      A(ColorDetail::HalfToFloat(Color.A)) {}

// Each channel, alpha included, must differ by no more than Tolerance, and the bound itself counts
// as equal.
bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const {
    return FMath::Abs(R - C.R) <= Tolerance && FMath::Abs(G - C.G) <= Tolerance && FMath::Abs(B - C.B) <= Tolerance &&
           FMath::Abs(A - C.A) <= Tolerance;
}

// Colour channels go through a power curve and then truncation, while alpha is only scaled; linear
// 0.5 gives about 0.7297, times 255 is 186.07, stored as 186.
FColor::FColor(const FLinearColor& LinearColor)
    : B(ColorDetail::TruncToByte(FMath::Pow(LinearColor.B, 0.45454544f) * 255.0f)),
      G(ColorDetail::TruncToByte(FMath::Pow(LinearColor.G, 0.45454544f) * 255.0f)),
      R(ColorDetail::TruncToByte(FMath::Pow(LinearColor.R, 0.45454544f) * 255.0f)),
      A(ColorDetail::TruncToByte(LinearColor.A * 255.0f)) {}

// Clamping comes first because FloorToByte assumes a channel in [0, 1].
FColor FLinearColor::ToFColor(bool bSRGB) const {
    float FloatR = FMath::Clamp(R, 0.0f, 1.0f);
    float FloatG = FMath::Clamp(G, 0.0f, 1.0f);
    float FloatB = FMath::Clamp(B, 0.0f, 1.0f);
    const float FloatA = FMath::Clamp(A, 0.0f, 1.0f);
    if (bSRGB) {
        const auto Encode = [](float Channel) {
            // The sRGB encoding curve, applied to colour channels only; alpha is never encoded.
            return Channel <= 0.0031308f ? Channel * 12.92f : FMath::Pow(Channel, 0.41666666f) * 1.055f - 0.055f;
        };
        FloatR = Encode(FloatR);
        FloatG = Encode(FloatG);
        FloatB = Encode(FloatB);
    }
    // Example: linear 0.5 gives 127 without sRGB (0.5 x 255.999 = 127.9995) and 188 with it
    // (0.7354 x 255.999 = 188.26).
    return FColor(ColorDetail::FloorToByte(FloatR), ColorDetail::FloorToByte(FloatG), ColorDetail::FloorToByte(FloatB),
                  ColorDetail::FloorToByte(FloatA));
}

FColor FLinearColor::QuantizeToFColor() const {
    // No clamp and no curve: TruncToByte alone limits the range, so 0.5 gives 127, and 1.2 gives
    // 306, stored as 255.
    return FColor(ColorDetail::TruncToByte(R * 255.0f), ColorDetail::TruncToByte(G * 255.0f), ColorDetail::TruncToByte(B * 255.0f),
                  ColorDetail::TruncToByte(A * 255.0f));
}

// ---- Hue, saturation and value ----

FLinearColor FLinearColor::LinearRGBToHSV() const {
    const float RGBMin = FMath::Min3(R, G, B);
    const float RGBMax = FMath::Max3(R, G, B);
    const float RGBRange = RGBMax - RGBMin;
    float Hue;
    // A grey colour has no defined hue and is given 0.
    if (RGBMax == RGBMin) {
        Hue = 0.0f;
    } else if (RGBMax == R) {
        // The Fmod folds the red sector into [0, 360): R 1, G 0.5, B 0 gives (0.5 / 1) x 60 + 360
        // = 390, which becomes 30.
        Hue = FMath::Fmod((G - B) / RGBRange * 60.0f + 360.0f, 360.0f);
    } else if (RGBMax == G) {
        Hue = (B - R) / RGBRange * 60.0f + 120.0f;
    } else {
        Hue = (R - G) / RGBRange * 60.0f + 240.0f;
    }
    // A black colour gets saturation 0 instead of dividing by zero.
    const float Saturation = RGBMax == 0.0f ? 0.0f : RGBRange / RGBMax;
    // The result reuses the colour type as hue, saturation, value and alpha in R, G, B and A.
    return FLinearColor(Hue, Saturation, RGBMax, A);
}

FLinearColor FLinearColor::HSVToLinearRGB() const {
    const float Hue = R;
    const float Saturation = G;
    const float Value = B;
    // HDiv counts 60-degree sectors, and Fraction is how far the hue lies into its sector.
    const float HDiv = Hue * 0.016666668f;
    const float HFloor = std::floor(HDiv);
    const float Fraction = HDiv - HFloor;
    const float Values[4] = {Value, Value * (1.0f - Saturation), Value * (1.0f - Fraction * Saturation),
                             Value * (1.0f - (1.0f - Fraction) * Saturation)};
    // Which of the four values each channel takes, per 60-degree sector.
    static constexpr uint8 Swizzle[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    // The sector is the floor taken as an unsigned 32-bit number: a negative hue is not wrapped
    // but lands where that number modulo 6 says (-60 gives sector 3). Stored colours rely on it.
    const uint32 SectorBits = uint32(_mm_cvttss_si64(_mm_set_ss(HFloor)));
    const uint32 Sector = SectorBits % 6;
    // Example: hue 90 gives HDiv 1.5, sector 1 and fraction 0.5; with saturation 1 and value 1,
    // row {2, 0, 1} yields R 0.5, G 1, B 0.
    return FLinearColor(Values[Swizzle[Sector][0]], Values[Swizzle[Sector][1]], Values[Swizzle[Sector][2]], A);
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress) {
    const FLinearColor FromHSV = From.LinearRGBToHSV();
    const FLinearColor ToHSV = To.LinearRGBToHSV();
    float FromHue = FromHSV.R;
    float ToHue = ToHSV.R;
    // Go the shorter way round the hue wheel.
    if (FMath::Abs(FromHue - ToHue) > 180.0f) {
        if (ToHue > FromHue) {
            FromHue += 360.0f;
        } else {
            ToHue += 360.0f;
        }
    }
    float NewHue = FMath::Fmod(FromHue + (ToHue - FromHue) * Progress, 360.0f);
    // Fmod keeps the sign of its input, so a negative hue is lifted back into [0, 360).
    if (NewHue < 0.0f) NewHue += 360.0f;
    // Saturation and value are blended linearly without a clamp, so Progress outside [0, 1]
    // extrapolates.
    const float NewSaturation = FromHSV.G + (ToHSV.G - FromHSV.G) * Progress;
    const float NewValue = FromHSV.B + (ToHSV.B - FromHSV.B) * Progress;
    FLinearColor Interpolated = FLinearColor(NewHue, NewSaturation, NewValue, 1.0f).HSVToLinearRGB();
    // Alpha is blended directly from the inputs; the 1.0 passed to the HSV colour is only a
    // placeholder that this replaces.
    Interpolated.A = From.A + (To.A - From.A) * Progress;
    return Interpolated;
}

FLinearColor FLinearColor::FromHSV8(uint8 H, uint8 S, uint8 V) {
    const float Inv255 = 0.003921569f;
    float Brightness = float(V) * 1.4f * Inv255;
    // A curve that lifts the dark end.
    Brightness = Brightness * 0.7f / (FMath::Sqrt(Brightness) + 0.01f);
    // With V = 255 the curve gives 1.4 x 0.7 / (1.1832 + 0.01) = 0.8213, and V = 0 gives 0.
    Brightness = FMath::Clamp(Brightness, 0.0f, 1.0f);
    const float Inv85 = 0.011764706f;
    const float Inv84 = 0.011904762f;
    float HueR, HueG, HueB;
    // Hue is a ramp in thirds over 0 to 255: H = 0 gives pure red weight, H = 85 pure green and H
    // = 170 pure blue.
    if (H <= 85) {
        HueR = float(85 - H) * Inv85;
        HueG = float(H) * Inv85;
        HueB = 0.0f;
    } else if (H <= 170) {
        HueR = 0.0f;
        HueG = float(170 - H) * Inv85;
        HueB = float(H - 85) * Inv85;
    } else {
        // The last third divides by 84, not 85: blue reaches 1 at H = 171.
        HueR = float(H - 170) * Inv85;
        HueG = 0.0f;
        HueB = float(255 - H) * Inv84;
    }
    const float Saturation = float(S) * Inv255;
    // Each channel is (1 - hue weight) x S + hue weight, so S = 255 lifts every channel to 1, a
    // grey of the given brightness, while S = 0 keeps the pure hue mix.
    return FLinearColor(((1.0f - HueR) * Saturation + HueR) * Brightness, ((1.0f - HueG) * Saturation + HueG) * Brightness,
                        ((1.0f - HueB) * Saturation + HueB) * Brightness, 1.0f);
}

FLinearColor FLinearColor::FromTemperature(float Temp) {
    // Temperatures outside 1000 to 15000 are clamped, so the approximation is only evaluated in
    // that range.
    Temp = FMath::Clamp(Temp, 1000.0f, 15000.0f);
    // The Planckian locus in CIE 1960 (u, v) by a rational approximation, then CIE xyY, XYZ and
    // linear sRGB (D65).
    const float U = (0.86011773f + 0.00015411826f * Temp + 1.2864122e-7f * Temp * Temp) /
                    (1.0f + 0.0008424202f * Temp + 7.0814514e-7f * Temp * Temp);
    const float V = (0.31739873f + 4.2280626e-5f * Temp + 4.2048168e-8f * Temp * Temp) /
                    (1.0f - 2.8974182e-5f * Temp + 1.6145606e-7f * Temp * Temp);
    const float SmallX = 3.0f * U / (2.0f * U - 8.0f * V + 4.0f);
    const float SmallY = 2.0f * V / (2.0f * U - 8.0f * V + 4.0f);
    const float X = SmallX / SmallY;
    // Y is fixed at 1, which normalises the luminance; the final matrix has no clamp, so channels
    // may leave [0, 1].
    const float Y = 1.0f;
    const float Z = (1.0f - SmallX - SmallY) / SmallY;
    return FLinearColor(3.2404542f * X - 1.5371385f * Y - 0.4985314f * Z, -0.969266f * X + 1.8760108f * Y + 0.041556f * Z,
                        0.0556434f * X - 0.2040259f * Y + 1.0572252f * Z, 1.0f);
}

// ---- 8-bit helpers ----

FColor FColor::FromHex(const FString& HexString) {
    // One leading '#' is skipped; only the number of characters after it selects the format.
    const int32 Skip = (HexString.Len() > 0 && HexString[0] == TCHAR('#')) ? 1 : 0;
    const int32 Count = HexString.Len() - Skip;
    const TCHAR* Digits = *HexString + Skip;
    // Anything that is not a hex digit counts as 0: the text is typed by users and never fails.
    const auto Digit = [](TCHAR Char) -> int32 {
        if (Char >= TCHAR('0') && Char <= TCHAR('9')) return Char - TCHAR('0');
        if (Char >= TCHAR('a') && Char <= TCHAR('f')) return Char - TCHAR('a') + 10;
        if (Char >= TCHAR('A') && Char <= TCHAR('F')) return Char - TCHAR('A') + 10;
        return 0;
    };
    const auto Pair = [&](int32 Index) { return uint8(Digit(Digits[Index]) * 16 + Digit(Digits[Index + 1])); };
    // Three digits are expanded by multiplying by 17, so "#F80" gives 255, 136, 0 with alpha 255.
    if (Count == 3) return FColor(uint8(Digit(Digits[0]) * 17), uint8(Digit(Digits[1]) * 17), uint8(Digit(Digits[2]) * 17), 255);
    if (Count == 6) return FColor(Pair(0), Pair(2), Pair(4), 255);
    // Eight digits carry alpha last, after red, green and blue.
    if (Count == 8) return FColor(Pair(0), Pair(2), Pair(4), Pair(6));
    // Any other length, including an empty string, gives a colour with every channel 0, alpha
    // included.
    return FColor(0, 0, 0, 0);
}

FColor FColor::RedToGreenFromScalar(float Scalar) {
    // Scalar 0 gives pure red, 0.5 gives red and green both at full, and 1 gives pure green; 0.25
    // gives red 255 and green 127.
    const float RedSclr = FMath::Clamp((1.0f - Scalar) * 2.0f, 0.0f, 1.0f);
    const float GreenSclr = FMath::Clamp(Scalar * 2.0f, 0.0f, 1.0f);
    return FColor(uint8(FMath::TruncToInt(255.0f * RedSclr)), uint8(FMath::TruncToInt(255.0f * GreenSclr)), 0, 255);
}
