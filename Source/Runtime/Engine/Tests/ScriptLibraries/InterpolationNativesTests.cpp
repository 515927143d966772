/*
 * Tests the interpolation natives of the math library: easing curves at fixed alphas, interp-to
 * steps with their snap and stop cases, range mapping when a range has zero width, and lerps of
 * transforms, rotators and colors that keep rotations normalised and take the shorter way round.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using MathLib = UDeroreMathLibrary;

TEST(InterpolationNatives, EasingCurvesAtFixedPoints) {
    struct FCase {
        EEasingFunc::Type Func;
        float Alpha;
        float Expected;
    };
    // Every case runs with an exponent of 2 and 4 steps. EaseIn at 0.5 is 0.5² = 0.25, and EaseOut
    // is 1 - 0.5² = 0.75. EaseInOut at 0.25 is 0.5 × 0.5² = 0.125, and the curve mirrors that to
    // 0.875 at 0.75.
    const FCase Cases[] = {
        {EEasingFunc::Linear, 1.5f, 1.5f},          // Linear is never clamped
        {EEasingFunc::EaseIn, 1.5f, 1.0f},          // the others are
        {EEasingFunc::EaseIn, 0.5f, 0.25f},
        {EEasingFunc::EaseOut, 0.5f, 0.75f},
        {EEasingFunc::EaseInOut, 0.25f, 0.125f},
        {EEasingFunc::EaseInOut, 0.75f, 0.875f},
        {EEasingFunc::SinusoidalIn, 1.0f, 1.0f},
        {EEasingFunc::SinusoidalOut, 0.0f, 0.0f},
        {EEasingFunc::SinusoidalInOut, 0.5f, 0.5f},
        {EEasingFunc::ExpoIn, 0.0f, 0.0f},
        {EEasingFunc::ExpoIn, 1.0f, 1.0f},
        {EEasingFunc::ExpoOut, 1.0f, 1.0f},
        {EEasingFunc::ExpoInOut, 0.5f, 0.5f},
        {EEasingFunc::CircularIn, 1.0f, 1.0f},
        {EEasingFunc::CircularOut, 0.0f, 0.0f},
        {EEasingFunc::CircularInOut, 0.5f, 0.5f},
        {EEasingFunc::CircularIn, 2.0f, 0.0f},      // not a number inside becomes 0
        {EEasingFunc::Step, 0.5f, 2.0f / 3.0f},
    };
    for (const FCase& Case : Cases) {
        EXPECT_NEAR(MathLib::EaseAlpha(Case.Alpha, Case.Func, 2.0f, 4), Case.Expected, 1e-6f)
            << int(Case.Func) << " at " << Case.Alpha;
    }
    // Step at 0.5 with 4 steps gives 2/3, so easing from 0 to 10 gives about 6.667. With a single
    // step the result is 0.
    EXPECT_NEAR(MathLib::Ease(0.0f, 10.0f, 0.5f, EEasingFunc::Step, 2.0f, 4), 6.6666665f, 1e-5f);
    EXPECT_EQ(MathLib::Ease(0.0f, 10.0f, 0.5f, EEasingFunc::Step, 2.0f, 1), 0.0f);
    // Linear lets alpha 1.5 reach 15, past the end of the range. EaseIn clamps the same alpha to
    // 10.
    EXPECT_EQ(MathLib::Ease(0.0f, 10.0f, 1.5f, EEasingFunc::Linear, 2.0f, 2), 15.0f);
    EXPECT_EQ(MathLib::Ease(0.0f, 10.0f, 1.5f, EEasingFunc::EaseIn, 2.0f, 2), 10.0f);
}

TEST(InterpolationNatives, InterpToStepsSnapStopAndTakeTheShortWayRound) {
    // A speed of 0 snaps straight to the target, and a negative speed stays at the current value.
    // At speed 5 and delta 0.1 the step covers 10 × 0.1 × 5 = 5.
    EXPECT_EQ(MathLib::FInterpTo(0.0f, 10.0f, 0.1f, 0.0f), 10.0f);
    EXPECT_EQ(MathLib::FInterpTo(0.0f, 10.0f, 0.1f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(MathLib::FInterpTo(0.0f, 10.0f, 0.1f, 5.0f), 5.0f);
    EXPECT_EQ(MathLib::FInterpTo_Constant(0.0f, 10.0f, 1.0f, 4.0f), 4.0f);
    EXPECT_EQ(MathLib::FInterpTo_Constant(0.0f, -10.0f, 1.0f, 4.0f), -4.0f);
    // The vector version snaps to the target on a negative speed, unlike the float version. The
    // constant-speed version stops at the target instead of overshooting, and does not move on a
    // negative speed.
    EXPECT_EQ(MathLib::VInterpTo(FVector(0, 0, 0), FVector(10, 0, 0), 0.1f, -1.0f), FVector(10, 0, 0));
    EXPECT_EQ(MathLib::VInterpTo_Constant(FVector(0, 0, 0), FVector(10, 0, 0), 1.0f, 4.0f), FVector(4, 0, 0));
    EXPECT_EQ(MathLib::VInterpTo_Constant(FVector(0, 0, 0), FVector(10, 0, 0), 1.0f, 20.0f), FVector(10, 0, 0));
    EXPECT_EQ(MathLib::VInterpTo_Constant(FVector(0, 0, 0), FVector(10, 0, 0), 1.0f, -1.0f), FVector(0, 0, 0));

    // From 170 to -170 the short way is +20 through 180. A delta of 0.25 at speed 2 covers half of
    // that, which is 180. At constant speed 5, one second moves 5 degrees, to 175.
    const FRotator Step = MathLib::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.25f, 2.0f);
    EXPECT_NEAR(Step.Yaw, 180.0f, 1e-3f);
    const FRotator Constant = MathLib::RInterpTo_Constant(FRotator(0, 170, 0), FRotator(0, -170, 0), 1.0f, 5.0f);
    EXPECT_NEAR(Constant.Yaw, 175.0f, 1e-3f);
    // A zero delta time returns the current rotation unchanged.
    EXPECT_EQ(MathLib::RInterpTo(FRotator(1, 2, 3), FRotator(4, 5, 6), 0.0f, 1.0f), FRotator(1, 2, 3));
}

TEST(InterpolationNatives, RangesAreNotClampedAndDegenerateRangesHaveFallbacks) {
    // A zero-width range gives 0 below the bound and 1 at it, never a division by zero.
    EXPECT_EQ(MathLib::InverseLerp(5.0f, 5.0f, 4.0f), 0.0f);
    EXPECT_EQ(MathLib::InverseLerp(5.0f, 5.0f, 5.0f), 1.0f);
    // 15 in the range 0 to 10 maps to 150, with no clamping. A zero-width input range returns the
    // start of the output range, 7.
    EXPECT_EQ(MathLib::MapRange(15.0f, 0.0f, 10.0f, 0.0f, 100.0f), 150.0f);
    EXPECT_EQ(MathLib::MapRange(15.0f, 3.0f, 3.0f, 7.0f, 100.0f), 7.0f);
    // A reversed range works: (5 - 10) / (0 - 10) = 0.5.
    EXPECT_EQ(MathLib::NormalizeToRange(5.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_EQ(MathLib::NormalizeToRange(5.0f, 2.0f, 2.0f), 2.0f);
    EXPECT_NEAR(MathLib::MakePulsatingValue(0.0f, 1.0f, 0.0f), 1.0f, 1e-6f);
}

TEST(InterpolationNatives, TransformAndRotatorLerpsNormaliseTheirRotations) {
    // A's quaternion has length 2. The tiny alpha below shows that TLerp returns a unit identity
    // rotation rather than copying A's.
    const FTransform A(FQuat(0.0f, 0.0f, 0.0f, 2.0f), FVector(1, 2, 3), FVector(1, 1, 1));
    const FTransform B(FQuat(0.0f, 0.0f, 0.70710677f, 0.70710677f), FVector(11, 2, 3), FVector(3, 1, 1));
    const FTransform AtStart = MathLib::TLerp(A, B, 0.000001f);
    EXPECT_EQ(AtStart.GetRotation(), FQuat(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(AtStart.GetTranslation(), FVector(1, 2, 3));
    // Halfway, the translation is (1 + 11) / 2 = 6 and the X scale is (1 + 3) / 2 = 2. The blended
    // rotation still has unit length.
    const FTransform Half = MathLib::TLerp(A, B, 0.5f);
    EXPECT_NEAR(Half.GetTranslation().X, 6.0f, 1e-5f);
    EXPECT_NEAR(Half.GetScale3D().X, 2.0f, 1e-5f);
    EXPECT_NEAR(Half.GetRotation().SizeSquared(), 1.0f, 1e-5f);

    // The shortest path from 170 to -170 meets at ±180. Without it, the plain average is 0.
    const FRotator Shortest = MathLib::RLerp(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.5f, true);
    EXPECT_NEAR(std::fabs(Shortest.Yaw), 180.0f, 1e-2f);
    EXPECT_EQ(MathLib::RLerp(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.5f, false).Yaw, 0.0f);

    // Alpha is blended linearly to 0.5, and hue moves from red to blue through magenta.
    const FLinearColor Blend = MathLib::LinearColorLerpUsingHSV(FLinearColor(1, 0, 0, 0), FLinearColor(0, 0, 1, 1), 0.5f);
    EXPECT_NEAR(Blend.R, 1.0f, 1e-5f);  // red to blue through magenta, not through green
    EXPECT_NEAR(Blend.G, 0.0f, 1e-5f);
    EXPECT_NEAR(Blend.B, 1.0f, 1e-5f);
    EXPECT_EQ(Blend.A, 0.5f);
}
