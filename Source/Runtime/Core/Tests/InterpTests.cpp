/*
 * Checks the interpolation helpers in FMath against hand-worked values: scalar, vector, 2D,
 * rotator and colour steps toward a target, angle turning, clamped curve tangents and the value
 * bounds of one curve segment. Most tests run a table of cases through one function and report the
 * start and target of any case that fails. Hermite evaluates the same cubic a curve segment uses,
 * so the segment bounds can be compared with dense sampling. Key builds the float curve points
 * that these bound tests need.
 */
#include "Math/Color.h"
#include "Math/InterpCurvePoint.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using MathTest::Near;

// The step is the distance times DeltaTime·Speed clamped to [0, 1]: 0→10 at 0.1·5 = 0.5 gives 5,
// 0.4·5 = 2 clamps to 1 and reaches 10, and 0.1·-5 clamps to 0 and stays at 0.
TEST(InterpTest, FInterpTo) {
    struct FCase {
        float Current, Target, DeltaTime, Speed, Expected;
    } Cases[] = {
        {0, 10, 0.1f, 0, 10},     // zero speed snaps
        {0, 10, 0.1f, -5, 0},     // negative speed: the step clamps to 0
        {0, 10, 0.4f, 5, 10},     // alpha clamped to 1
        {0, 10, 0.1f, 5, 5},      // half of the remaining distance
        {2, 2.00005f, 0.01f, 1, 2.00005f}, // squared distance below 1e-8 snaps
        {10, 0, 0.1f, 2, 8},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FMath::FInterpTo(Case.Current, Case.Target, Case.DeltaTime, Case.Speed), Case.Expected) << Case.Current << " -> " << Case.Target;
    }
}

// The step is Speed·DeltaTime, capped at the remaining distance: 0.1·5 = 0.5, so 9.8 (0.2 away)
// lands on 10. Speed 0 keeps the current value here, while FInterpTo snaps to the target.
TEST(InterpTest, FInterpToConstant) {
    struct FCase {
        float Current, Target, DeltaTime, Speed, Expected;
    } Cases[] = {
        {0, 10, 0.1f, 5, 0.5f},       {9.8f, 10, 0.1f, 5, 10},  {10, 0, 0.1f, 5, 9.5f},
        {3, 3.00005f, 0.1f, 5, 3.00005f}, {0, 10, 0.1f, 0, 0},      {0, -0.2f, 0.1f, 5, -0.2f},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FMath::FInterpTo_Constant(Case.Current, Case.Target, Case.DeltaTime, Case.Speed), Case.Expected)
            << Case.Current << " -> " << Case.Target;
    }
}

TEST(InterpTest, VectorInterpolation) {
    const FVector A(0, 0, 0), B(10, 0, 0);
    EXPECT_EQ(FMath::VInterpTo(A, B, 0.1f, 0), B);
    EXPECT_EQ(FMath::VInterpTo(A, B, 0.1f, -1), B);
    // Alpha 0.1·5 = 0.5 moves half of the 10 units.
    EXPECT_TRUE(Near(FMath::VInterpTo(A, B, 0.1f, 5), FVector(5, 0, 0), 1e-6f));
    // A squared distance below 0.0001 snaps: 0.009^2 does, 0.011^2 does not.
    EXPECT_EQ(FMath::VInterpTo(A, FVector(0.009f, 0, 0), 0.1f, 1), FVector(0.009f, 0, 0));
    EXPECT_NE(FMath::VInterpTo(A, FVector(0.011f, 0, 0), 0.1f, 1), FVector(0.011f, 0, 0));

    // Like the scalar constant form, speed 0 keeps the start instead of snapping.
    EXPECT_EQ(FMath::VInterpTo_Constant(A, B, 0.1f, 0), A);
    // The distance to (6, 8) is 10 and the step is 2·0.5 = 1, taken along the unit direction (0.6,
    // 0.8).
    EXPECT_TRUE(Near(FMath::VInterpTo_Constant(A, FVector(6, 8, 0), 0.5f, 2), FVector(0.6f, 0.8f, 0), 1e-6f));
    // Distance 0.5 is within the step of 1, so the target is reached exactly.
    EXPECT_EQ(FMath::VInterpTo_Constant(A, FVector(0.3f, 0.4f, 0), 0.5f, 2), FVector(0.3f, 0.4f, 0));

    const FVector2D A2(0, 0), B2(6, 8);
    EXPECT_EQ(FMath::Vector2DInterpTo(A2, B2, 0.1f, 0), B2);
    EXPECT_TRUE(FMath::Vector2DInterpTo(A2, B2, 0.1f, 5).Equals(FVector2D(3, 4), 1e-6f));
    // The squared distance 2·0.005² = 0.00005 is below 0.0001, so it snaps.
    EXPECT_EQ(FMath::Vector2DInterpTo(A2, FVector2D(0.005f, 0.005f), 0.1f, 1), FVector2D(0.005f, 0.005f));
    EXPECT_TRUE(FMath::Vector2DInterpTo_Constant(A2, B2, 0.5f, 2).Equals(FVector2D(0.6f, 0.8f), 1e-6f));
    EXPECT_EQ(FMath::Vector2DInterpTo_Constant(A2, B2, 0.5f, 0), A2);
    // A step of 10·1 covers the whole distance of 10.
    EXPECT_EQ(FMath::Vector2DInterpTo_Constant(A2, B2, 10, 1), B2);
}

TEST(InterpTest, RotatorInterpolationTakesTheShorterArc) {
    // 170 toward -170 goes up through 180 (delta +20).
    const FRotator Step = FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.25f, 1);
    // Alpha 0.25 of the +20 delta adds 5 to 170.
    EXPECT_NEAR(Step.Yaw, 175.0f, 1e-4f);
    const FRotator Across = FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.75f, 1);
    // Alpha 0.75 adds 15: 185, which is reported as -175.
    EXPECT_NEAR(Across.Yaw, -175.0f, 1e-4f);
    // A wrapped delta below 0.0001 returns the target as given.
    const FRotator Target(0, -180, 0);
    EXPECT_EQ(FMath::RInterpTo(FRotator(0, 179.99995f, 0), Target, 0.1f, 1), Target);
    // DeltaTime 0 returns the current rotator, and speed 0 on the next line returns the target.
    EXPECT_EQ(FMath::RInterpTo(FRotator(1, 2, 3), FRotator(4, 5, 6), 0, 1), FRotator(1, 2, 3));
    EXPECT_EQ(FMath::RInterpTo(FRotator(1, 2, 3), FRotator(4, 5, 6), 0.1f, 0), FRotator(4, 5, 6));

    // Each axis moves at most 20·0.5 = 10: pitch 0→10, yaw 170 takes the +20 wrap and stops at
    // 180, and roll is 1 away, so it reaches 11.
    const FRotator Constant = FMath::RInterpTo_Constant(FRotator(0, 170, 10), FRotator(90, -170, 11), 0.5f, 20);
    EXPECT_TRUE(Near(Constant, FRotator(10, 180, 11), 1e-4f));
    // DeltaTime 0 wins over speed 0.
    EXPECT_EQ(FMath::RInterpTo_Constant(FRotator(1, 2, 3), FRotator(4, 5, 6), 0, 0), FRotator(1, 2, 3));
    EXPECT_EQ(FMath::RInterpTo_Constant(FRotator(1, 2, 3), FRotator(4, 5, 6), 0.1f, 0), FRotator(4, 5, 6));
}

TEST(InterpTest, ColorInterpolationSnapsOnTheDistanceItself) {
    const FLinearColor Clear(0, 0, 0, 0);
    const FLinearColor AlphaOnly(0, 0, 0, 0.00005f);
    // An alpha difference of 0.00005 is below the colour threshold and snaps, while 0.001 on the
    // next case does not.
    EXPECT_EQ(FMath::CInterpTo(Clear, AlphaOnly, 0.01f, 1), AlphaOnly);
    const FLinearColor Far(0, 0, 0, 0.001f);
    EXPECT_NE(FMath::CInterpTo(Clear, Far, 0.01f, 1), Far);
    EXPECT_EQ(FMath::CInterpTo(Clear, Far, 0.01f, 0), Far);
    // Alpha 0.5 halves each channel toward the target.
    EXPECT_EQ(FMath::CInterpTo(FLinearColor(0, 0, 0, 0), FLinearColor(1, 0.5f, 0.25f, 1), 0.5f, 1), FLinearColor(0.5f, 0.25f, 0.125f, 0.5f));
    // The vector form snaps only below a squared distance of 0.0001.
    EXPECT_EQ(FMath::VInterpTo(FVector(0, 0, 0), FVector(0.005f, 0, 0), 0.01f, 1), FVector(0.005f, 0, 0));
    // The same 0.005 offset that snaps for a vector, whose squared distance 0.000025 is below
    // 0.0001, is too far for a colour, whose threshold applies to the distance itself.
    EXPECT_NE(FMath::CInterpTo(Clear, FLinearColor(0.005f, 0, 0, 0), 0.01f, 1), FLinearColor(0.005f, 0, 0, 0));
}

// 350→10 turns +5 through 360 to 355. A rate of -5 still turns +5 toward the target. A rate at
// least as large as the difference lands on the desired angle, so 370 with rate 100 gives 20.
TEST(InterpTest, TurnTowardsAngle) {
    struct FCase {
        float Current, Desired, Rate, Expected;
    } Cases[] = {
        {350, 10, 5, 355}, {10, 190, 5, 5}, {10, 20, 0, 10}, {-30, 0, 100, 0}, {10, 20, -5, 15},
        {370, 20, 100, 20}, {190, 10, 5, 195}, {0, 90, 200, 90},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FMath::TurnTowardsAngle(Case.Current, Case.Desired, Case.Rate), Case.Expected) << Case.Current << " -> " << Case.Desired;
    }
}

TEST(InterpTest, ClampCurveTangent) {
    // Flat on one side, crest, trough: flat tangent.
    EXPECT_EQ(FMath::ClampCurveTangent(1, 0, 1, 1, 2, 2), 0.0f);
    EXPECT_EQ(FMath::ClampCurveTangent(0, 0, 1, 1, 0, 2), 0.0f);
    EXPECT_EQ(FMath::ClampCurveTangent(1, 0, 0, 1, 1, 2), 0.0f);
    // Middle key in the middle third: the outer slope.
    EXPECT_FLOAT_EQ(FMath::ClampCurveTangent(0, 0, 0.5f, 1, 1, 2), 0.5f);
    // In the lower third of a rise: pulled toward the shallow first slope.
    EXPECT_NEAR(FMath::ClampCurveTangent(0, 0, 0.1f, 1, 1, 2), 0.2201f, 1e-4f);
    // Mirrored for a fall (max instead of min).
    EXPECT_NEAR(FMath::ClampCurveTangent(1, 0, 0.9f, 1, 0, 2), -0.2201f, 1e-4f);
    // Keys at the same time count as 0.0001 apart.
    EXPECT_NEAR(FMath::ClampCurveTangent(0, 1, 0.5f, 1, 1, 1), 10000.0f, 1.0f);
}

namespace InterpTests {

// Cubic Hermite on t in [0, 1]. Each tangent is multiplied by Diff, the segment length in input
// units, so tangents are per input unit rather than per t.
float Hermite(float T, float P0, float T0, float P1, float T1, float Diff) {
    const float T2 = T * T, T3 = T2 * T;
    return (T3 - 2 * T2 + T) * T0 * Diff + (2 * T3 - 3 * T2 + 1) * P0 + (T3 - T2) * T1 * Diff + (-2 * T3 + 3 * T2) * P1;
}

FInterpCurvePointFloat Key(float In, float Out, float Arrive, float Leave, uint8 Mode) {
    FInterpCurvePointFloat P;
    P.InVal = In;
    P.OutVal = Out;
    P.ArriveTangent = Arrive;
    P.LeaveTangent = Leave;
    P.InterpMode = Mode;
    return P;
}

} // namespace InterpTests

TEST(InterpTest, CurveSegmentBounds) {
    using InterpTests::Key;
    float Min = 0, Max = 0;
    // With values 0, leave tangent 1 and arrive tangent 1, the cubic is 2t³ − 3t² + t. Its extrema
    // lie at t = (3 ± √3)/6, where it is about ±0.0962.
    CurveSegmentBounds(Key(0, 0, 0, 1, CIM_CurveAuto), Key(1, 0, 1, 0, CIM_CurveAuto), Min, Max);
    EXPECT_NEAR(Min, -0.0962f, 1e-4f);
    EXPECT_NEAR(Max, 0.0962f, 1e-4f);
    // Linear and constant segments report their end values only.
    for (uint8 Mode : {uint8(CIM_Linear), uint8(CIM_Constant)}) {
        Min = Max = 0;
        CurveSegmentBounds(Key(0, 0, 0, 1, Mode), Key(1, 0, 1, 0, Mode), Min, Max);
        EXPECT_EQ(Min, 0.0f);
        EXPECT_EQ(Max, 0.0f);
    }
    // Tangents 1 and -1: A is 0, no extremum is searched though the curve rises to 0.25.
    Min = Max = 0;
    CurveSegmentBounds(Key(0, 0, 0, 1, CIM_CurveUser), Key(1, 0, -1, 0, CIM_CurveUser), Min, Max);
    EXPECT_EQ(Min, 0.0f);
    EXPECT_EQ(Max, 0.0f);
    // Against dense sampling for random curved segments.
    MathTest::FTestRandom Random(51);
    for (int I = 0; I < 200; ++I) {
        const float In0 = Random.Range(-5, 5), In1 = In0 + Random.Range(0.1f, 4);
        const float P0 = Random.Range(-3, 3), P1 = Random.Range(-3, 3), T0 = Random.Range(-10, 10), T1 = Random.Range(-10, 10);
        // Min and Max are seeded with the start value, so the bounds are checked against a sampled
        // range that also starts at P0.
        Min = Max = P0;
        CurveSegmentBounds(Key(In0, P0, 0, T0, CIM_CurveBreak), Key(In1, P1, T1, 0, CIM_CurveBreak), Min, Max);
        float SampledMin = P0, SampledMax = P0;
        // 1001 samples from t = 0 to t = 1 inclusive; the 1e-3 tolerance allows for extrema that
        // fall between samples.
        for (int S = 0; S <= 1000; ++S) {
            const float V = InterpTests::Hermite(S / 1000.0f, P0, T0, P1, T1, In1 - In0);
            SampledMin = std::min(SampledMin, V);
            SampledMax = std::max(SampledMax, V);
        }
        ASSERT_NEAR(Min, SampledMin, 1e-3f) << I;
        ASSERT_NEAR(Max, SampledMax, 1e-3f) << I;
    }
}

TEST(InterpTest, CurveSegmentBoundsPerComponent) {
    FInterpCurvePointVector Start, End;
    Start.InVal = 0;
    End.InVal = 1;
    Start.OutVal = FVector(0, 5, -1);
    End.OutVal = FVector(0, 2, 3);
    Start.LeaveTangent = FVector(1, 0, 0);
    End.ArriveTangent = FVector(1, 0, 0);
    Start.InterpMode = CIM_CurveAutoClamped;
    // Bounds are taken per component. X carries the curved ±0.0962 bulge, while Y and Z have zero
    // tangents and give only the end values (2..5 and -1..3).
    FVector Min = Start.OutVal, Max = Start.OutVal;
    CurveSegmentBounds(Start, End, Min, Max);
    EXPECT_TRUE(Near(Min, FVector(-0.0962f, 2, -1), 1e-4f));
    EXPECT_TRUE(Near(Max, FVector(0.0962f, 5, 3), 1e-4f));

    FInterpCurvePointTwoVectors S2, E2;
    E2.InVal = 1;
    S2.InterpMode = CIM_CurveAuto;
    S2.LeaveTangent.v2 = FVector(0, 0, 1);
    E2.ArriveTangent.v2 = FVector(0, 0, 1);
    FTwoVectors Min2, Max2;
    CurveSegmentBounds(S2, E2, Min2, Max2);
    EXPECT_NEAR(Min2.v2.Z, -0.0962f, 1e-4f);
    EXPECT_NEAR(Max2.v2.Z, 0.0962f, 1e-4f);
    // v1 has zero values and tangents at both ends, so its bounds stay at 0.
    EXPECT_EQ(Min2.v1, FVector(0, 0, 0));

    FInterpCurvePointLinearColor SC, EC;
    EC.InVal = 1;
    SC.InterpMode = CIM_CurveAuto;
    SC.LeaveTangent.A = 1;
    EC.ArriveTangent.A = 1;
    FLinearColor MinC, MaxC;
    CurveSegmentBounds(SC, EC, MinC, MaxC);
    EXPECT_NEAR(MaxC.A, 0.0962f, 1e-4f);
    EXPECT_EQ(MaxC.R, 0.0f);

    FInterpCurvePointVector2D SV, EV;
    EV.InVal = 1;
    SV.InterpMode = CIM_CurveAuto;
    SV.LeaveTangent.Y = 1;
    EV.ArriveTangent.Y = 1;
    FVector2D MinV, MaxV;
    CurveSegmentBounds(SV, EV, MinV, MaxV);
    EXPECT_NEAR(MinV.Y, -0.0962f, 1e-4f);
}
