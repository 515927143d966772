/*
 * Checks conversions between FColor, eight bits per channel stored as B, G, R, A, and
 * FLinearColor, four floats. It covers the fixed 2.2 gamma and its inverse, ToFColor's clamp and
 * floor with optional sRGB, half-float decoding, HSV conversion and interpolation, FromHSV8,
 * FromTemperature, luminance, the red-to-green ramp and FromHex. The last test covers FColorList's
 * palette of 99 named entries. Random colours come from MathTest::FTestRandom with a fixed seed,
 * and Bits compares exact bit patterns so -0.0 differs from 0.0.
 */
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/ColorList.h"
#include "MathTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using MathTest::Bits;

TEST(ColorTest, StorageOrderIsBGRA) {
    const FColor C(0x11, 0x22, 0x33, 0x44);
    uint8 Bytes[4];
    std::memcpy(Bytes, &C, 4);
    EXPECT_EQ(Bytes[0], 0x33);
    EXPECT_EQ(Bytes[1], 0x22);
    EXPECT_EQ(Bytes[2], 0x11);
    EXPECT_EQ(Bytes[3], 0x44);
    // DWColor puts alpha in the top byte, then red, green and blue: 0x44112233.
    EXPECT_EQ(C.DWColor(), 0x44112233u);
}

// Colour channels are raised to 1/2.2 and scaled by 255, while alpha is only scaled. So 0.5 gives
// about 186.1, kept as 186, and 0.25 gives about 135.8, kept as 135. Alpha 0.5 gives 127.5, kept
// as 127.
TEST(ColorTest, LinearToEightBitWithTheFixedGamma) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    struct FCase {
        FLinearColor In;
        FColor Expected;
    } Cases[] = {
        {FLinearColor(0.5f, 0.5f, 0.5f, 0.5f), FColor(186, 186, 186, 127)},
        {FLinearColor(2, -1, 1, 1), FColor(255, 0, 255, 255)},
        {FLinearColor(0, 0, 0, 0), FColor(0, 0, 0, 0)},
        {FLinearColor(NaN, 0.25f, 1, NaN), FColor(0, 135, 255, 0)},
        // Over-bright channels saturate however large they are.
        {FLinearColor(Inf, 1e30f, 3e38f, 1e20f), FColor(255, 255, 255, 255)},
    };
    // Negative and NaN channels come out as 0, and channels above 1 come out as 255.
    for (const FCase& Case : Cases) EXPECT_EQ(FColor(Case.In), Case.Expected) << ::testing::PrintToString(Case.In);
}

TEST(ColorTest, ToFColorClampsThenFloorsWithOptionalSRGB) {
    struct FCase {
        float Channel;
        uint8 Linear, SRGB;
    } Cases[] = {
        {0.5f, 127, 188}, {1.0f, 255, 255}, {1.5f, 255, 255}, {0.0f, 0, 0}, {-0.5f, 0, 0}, {0.003f, 0, 9}, {0.25f, 63, 137},
    };
    for (const FCase& Case : Cases) {
        const FLinearColor C(Case.Channel, Case.Channel, Case.Channel, 0.5f);
        // Without sRGB each channel is clamped to 0..1, scaled by 255 and floored: 0.25 gives
        // 63.75, so 63.
        EXPECT_EQ(C.ToFColor(false), FColor(Case.Linear, Case.Linear, Case.Linear, 127)) << Case.Channel;
        // Alpha is never encoded.
        EXPECT_EQ(C.ToFColor(true), FColor(Case.SRGB, Case.SRGB, Case.SRGB, 127)) << Case.Channel;
    }
    // QuantizeToFColor clamps and floors all four channels with no curve, so -1 alpha becomes 0.
    EXPECT_EQ(FLinearColor(0.5f, 1.0f, 1.5f, -1.0f).QuantizeToFColor(), FColor(127, 255, 255, 0));
}

TEST(ColorTest, EightBitToLinearThroughTheGammaTable) {
    EXPECT_EQ(FLinearColor(FColor(255, 255, 255, 255)), FLinearColor(1, 1, 1, 1));
    // (128/255)^2.2 is 0.21951972.
    EXPECT_EQ(FLinearColor(FColor(128, 0, 0, 0)).R, 0.21951972f);
    for (int Byte = 0; Byte < 256; ++Byte) {
        const FColor C(static_cast<uint8>(Byte), static_cast<uint8>(Byte), static_cast<uint8>(Byte), static_cast<uint8>(Byte));
        const FLinearColor L(C);
        ASSERT_EQ(L.R, float(std::pow(Byte / 255.0, 2.2))) << Byte;
        // Alpha is not curved; it is the byte times 0.003921569, about 1/255.
        ASSERT_EQ(L.A, float(Byte) * 0.003921569f);
        // Back through the 1/2.2 power: the same bytes.
        ASSERT_EQ(FColor(L), C) << Byte;
    }
}

// Infinity (0x7C00) and the NaN 0x7E00 decode to 65504, the largest finite half, and -infinity
// decodes to -65504.
TEST(ColorTest, HalfPrecisionDecoding) {
    struct FCase {
        uint16 Half;
        float Expected;
    } Cases[] = {
        {0x3C00, 1.0f},      {0xC000, -2.0f},    {0x7BFF, 65504.0f}, {0x7C00, 65504.0f}, {0x7E00, 65504.0f}, {0xFC00, -65504.0f},
        {0x0001, 5.9604645e-8f}, {0x03FF, 6.0975552e-5f}, {0x0400, 6.1035156e-5f}, {0x3555, 0.33325195f}, {0x0000, 0.0f},
    };
    for (const FCase& Case : Cases) {
        FHalfFloatColor H;
        H.R = Case.Half;
        EXPECT_EQ(FLinearColor(H).R, Case.Expected) << std::hex << Case.Half;
    }
    FHalfFloatColor NegativeZero;
    NegativeZero.G = 0x8000;
    EXPECT_EQ(Bits(FLinearColor(NegativeZero).G), Bits(-0.0f));
    // Every finite half, denormals included, decodes exactly.
    for (uint32 Half = 0; Half < 0x10000; ++Half) {
        // Exponent 31 is infinity or NaN, which the cases above cover.
        if ((Half & 0x7C00) == 0x7C00) continue;
        const int Exponent = (Half >> 10) & 0x1F, Mantissa = Half & 0x3FF;
        // Exponent 0 is denormal, mantissa × 2^-24. Otherwise the value is (1024 + mantissa) ×
        // 2^(exponent - 25), so 0x3C00, with exponent 15 and mantissa 0, is 1024 × 2^-10 = 1.
        const double Magnitude = Exponent == 0 ? std::ldexp(double(Mantissa), -24) : std::ldexp(1024.0 + Mantissa, Exponent - 25);
        FHalfFloatColor H;
        H.B = uint16(Half);
        ASSERT_EQ(FLinearColor(H).B, float((Half & 0x8000) ? -Magnitude : Magnitude)) << std::hex << Half;
    }
}

// In HSV form, R holds the hue in degrees, G the saturation and B the value; alpha passes through
// unchanged.
TEST(ColorTest, HueSaturationValue) {
    struct FCase {
        float Hue;
        FLinearColor Expected;
    } Cases[] = {
        {0, FLinearColor(1, 0, 0)},   {120, FLinearColor(0, 1, 0)}, {240, FLinearColor(0, 0, 1)}, {360, FLinearColor(1, 0, 0)},
        {60, FLinearColor(1, 1, 0)},  {300, FLinearColor(1, 0, 1)},
        // A negative hue is not wrapped: floor -1 taken as 4294967295 is sector 3, cyan.
        {-60, FLinearColor(0, 1, 1)},
    };
    for (const FCase& Case : Cases) {
        EXPECT_TRUE(FLinearColor(Case.Hue, 1, 1, 0.25f).HSVToLinearRGB().Equals(FLinearColor(Case.Expected.R, Case.Expected.G, Case.Expected.B, 0.25f), 1e-6f))
            << Case.Hue;
    }
    // A grey has no saturation and hue 0; its value is its largest channel.
    EXPECT_EQ(FLinearColor(0.4f, 0.4f, 0.4f, 1).LinearRGBToHSV(), FLinearColor(0, 0, 0.4f, 1));
    EXPECT_EQ(FLinearColor(0, 0, 0, 0.5f).LinearRGBToHSV(), FLinearColor(0, 0, 0, 0.5f));
    // For (0, 0.5, 1) the maximum is 1 and the minimum 0, so saturation and value are 1, and the
    // hue falls between cyan at 180 and blue at 240: 210.
    EXPECT_TRUE(FLinearColor(0, 0.5f, 1, 1).LinearRGBToHSV().Equals(FLinearColor(210, 1, 1, 1), 1e-4f));
    MathTest::FTestRandom Random(61);
    // Each random colour must survive the trip through HSV and back within 1e-5.
    for (int I = 0; I < 300; ++I) {
        const FLinearColor C(Random.Next(), Random.Next(), Random.Next(), Random.Next());
        ASSERT_TRUE(C.LinearRGBToHSV().HSVToLinearRGB().Equals(C, 1e-5f)) << ::testing::PrintToString(C);
    }
}

TEST(ColorTest, LerpUsingHSVGoesTheShortWayRound) {
    // From red at 0 to blue at 240, the short way passes 360, so the middle is magenta at 300, not
    // green at 120. Alpha is interpolated directly, giving 0.5.
    const FLinearColor Mid = FLinearColor::LerpUsingHSV(FLinearColor(1, 0, 0, 0), FLinearColor(0, 0, 1, 1), 0.5f);
    EXPECT_TRUE(Mid.Equals(FLinearColor(1, 0, 1, 0.5f), 1e-5f)) << ::testing::PrintToString(Mid);
    const FLinearColor Back = FLinearColor::LerpUsingHSV(FLinearColor(0, 0, 1, 1), FLinearColor(1, 0, 0, 1), 0.5f);
    EXPECT_TRUE(Back.Equals(FLinearColor(1, 0, 1, 1), 1e-5f));
    // Red to green, 0 to 120, is already the short way, so the middle is yellow at 60.
    const FLinearColor Yellowish = FLinearColor::LerpUsingHSV(FLinearColor(1, 0, 0, 1), FLinearColor(0, 1, 0, 1), 0.5f);
    EXPECT_TRUE(Yellowish.Equals(FLinearColor(1, 1, 0, 1), 1e-5f));
}

TEST(ColorTest, FromHSV8) {
    // With the second argument 0, the first picks the channel, and 0 gives red alone; with 255, as
    // below, all three channels are equal.
    const FLinearColor Red = FLinearColor::FromHSV8(0, 0, 255);
    EXPECT_NEAR(Red.R, 0.82131f, 1e-5f);
    EXPECT_EQ(Red.G, 0.0f);
    EXPECT_EQ(Red.B, 0.0f);
    EXPECT_EQ(Red.A, 1.0f);
    const FLinearColor White = FLinearColor::FromHSV8(100, 255, 255);
    EXPECT_NEAR(White.R, 0.82131f, 1e-5f);
    EXPECT_NEAR(White.G, 0.82131f, 1e-5f);
    EXPECT_NEAR(White.B, 0.82131f, 1e-5f);
    // The last third divides by 84: blue reaches full at 171.
    EXPECT_NEAR(FLinearColor::FromHSV8(171, 0, 255).B, 0.82131f, 1e-5f);
    EXPECT_NEAR(FLinearColor::FromHSV8(85, 0, 255).G, 0.82131f, 1e-5f);
    EXPECT_EQ(FLinearColor::FromHSV8(0, 0, 0), FLinearColor(0, 0, 0, 1));
}

TEST(ColorTest, FromTemperature) {
    const FLinearColor Cold = FLinearColor::FromTemperature(500);
    // Temperatures below 1000 give the colour of 1000, and the last check shows that those above
    // 15000 match 15000. At this end, channels leave 0..1: red is about 4.60 and blue is negative.
    EXPECT_EQ(Cold, FLinearColor::FromTemperature(1000));
    EXPECT_NEAR(Cold.R, 4.60f, 0.01f);
    EXPECT_NEAR(Cold.G, 0.040f, 0.001f);
    EXPECT_NEAR(Cold.B, -0.092f, 0.001f);
    const FLinearColor Daylight = FLinearColor::FromTemperature(6500);
    EXPECT_NEAR(Daylight.R, 1.044f, 0.001f);
    EXPECT_NEAR(Daylight.G, 0.983f, 0.001f);
    EXPECT_NEAR(Daylight.B, 1.036f, 0.001f);
    EXPECT_EQ(FLinearColor::FromTemperature(15000), FLinearColor::FromTemperature(40000));
}

TEST(ColorTest, LuminanceAndDebugRamp) {
    // Red weighs 0.3 and green 0.59, and white sums to 1.
    EXPECT_FLOAT_EQ(FLinearColor(1, 0, 0).ComputeLuminance(), 0.3f);
    EXPECT_FLOAT_EQ(FLinearColor(0, 1, 0).ComputeLuminance(), 0.59f);
    EXPECT_FLOAT_EQ(FLinearColor(1, 1, 1).ComputeLuminance(), 1.0f);
    EXPECT_EQ(FColor::RedToGreenFromScalar(0), FColor(255, 0, 0, 255));
    EXPECT_EQ(FColor::RedToGreenFromScalar(0.5f), FColor(255, 255, 0, 255));
    EXPECT_EQ(FColor::RedToGreenFromScalar(1), FColor(0, 255, 0, 255));
    // Red stays at 255 while green rises up to 0.5; after that green stays full and red falls, so
    // at 0.75 red is 255 × 0.5 = 127.5, giving 127.
    EXPECT_EQ(FColor::RedToGreenFromScalar(0.75f), FColor(127, 255, 0, 255));
}

TEST(ColorTest, FromHex) {
    struct FCase {
        const TCHAR* Text;
        FColor Expected;
    } Cases[] = {
        {TEXT("#FF8000"), FColor(255, 128, 0, 255)}, {TEXT("ff8000"), FColor(255, 128, 0, 255)}, {TEXT("F80"), FColor(255, 136, 0, 255)},
        {TEXT("#f80"), FColor(255, 136, 0, 255)},    {TEXT("80FF8040"), FColor(128, 255, 128, 64)}, {TEXT("1234567"), FColor(0, 0, 0, 0)},
        {TEXT("#12G456"), FColor(0x12, 0x04, 0x56, 255)}, {TEXT(""), FColor(0, 0, 0, 0)},        {TEXT("#"), FColor(0, 0, 0, 0)},
    };
    // A leading # is dropped. Six digits are RRGGBB with alpha 255. Three digits double each
    // digit, so 8 becomes 0x88, 136. Eight digits add alpha last. Other lengths, empty included,
    // give all zeros. An invalid digit counts as 0, so G4 reads as 0x04.
    for (const FCase& Case : Cases) EXPECT_EQ(FColor::FromHex(FString(Case.Text)), Case.Expected) << ToUtf8ForTest(Case.Text);
}

TEST(ColorListTest, IndicesNamesAndIdentity) {
    FColorList List;
    // The map must be filled before any lookup.
    List.CreateColorMap();
    EXPECT_EQ(List.GetColorByIndex(0), FColor(0, 0, 0, 255));
    EXPECT_EQ(List.GetColorNameByIndex(0), FString(TEXT("black")));
    EXPECT_EQ(List.GetColorNameByIndex(98), FString(TEXT("yellowgreen")));
    EXPECT_EQ(List.GetColorByIndex(98), FColor(153, 204, 50, 255));
    EXPECT_EQ(List.GetColorByIndex(47), FColor(228, 120, 51, 255));
    // Indices run from 0 to 98; outside that range, FColor::White and the name BadIndex come back.
    for (int32 Bad : {99, -1, 1000}) {
        EXPECT_EQ(List.GetColorByIndex(Bad), FColor::White);
        EXPECT_EQ(List.GetColorNameByIndex(Bad), FString(TEXT("BadIndex")));
    }
    // Equal values, distinct objects, each keeps its own name.
    EXPECT_EQ(List.GetColorByIndex(13), List.GetColorByIndex(67));
    // Two indices with equal values are still separate entries, each with its own name.
    EXPECT_NE(&List.GetColorByIndex(13), &List.GetColorByIndex(67));
    EXPECT_EQ(List.GetColorNameByIndex(13), FString(TEXT("coral")));
    EXPECT_EQ(List.GetColorNameByIndex(67), FString(TEXT("orange")));
    EXPECT_EQ(List.GetColorNameByIndex(16), FString(TEXT("darkbrown")));
    EXPECT_EQ(List.GetColorNameByIndex(91), FString(TEXT("verydarkbrown")));
    // The eight basic names are FColor's own constants.
    EXPECT_EQ(&List.GetColorByIndex(96), &FColor::White);
    EXPECT_EQ(&List.GetColorByIndex(74), &FColor::Red);
    EXPECT_EQ(&List.GetColorByIndex(15), &FColor::Cyan);
    EXPECT_EQ(&List.GetColorByIndex(46), &FColor::Magenta);
    // Every entry is opaque.
    for (int32 Index = 0; Index < 99; ++Index) ASSERT_EQ(List.GetColorByIndex(Index).A, 255) << Index;
}
