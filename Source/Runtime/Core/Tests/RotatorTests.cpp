/*
 * Checks FRotator's angle wrapping, the four-wide VectorNormalizeAngles, FMath::ClampAngle, and
 * conversions between rotators, quaternions, matrices, directions and Euler vectors. Tables pin
 * exact results at the wrap points (180, multiples of 360, arcs crossing 0). Loops over a seeded
 * MathTest::FTestRandom check round trips and agreement between the representations within fixed
 * tolerances. The constructor order is Pitch, Yaw, Roll, as the axis checks show.
 */
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/VectorRegister.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

using MathTest::Near;

TEST(RotatorTest, AngleWrapping) {
    struct FCase {
        // Worked rows: -190 clamps to 170 (plus 360), and 190 normalizes to -170 (minus 360) while
        // ClampAxis keeps it at 190. +180 and -180 both give 180, so 180 is the one value kept at
        // the top of the normalized range.
        float Angle, Clamped, Normalized;
    } Cases[] = {
        {180, 180, 180},  {-180, 180, 180}, {540, 180, 180},   {-190, 170, 170}, {-10, 350, -10},
        {360, 0, 0},      {0, 0, 0},        {720.5f, 0.5f, 0.5f}, {190, 190, -170}, {-360, 0, 0},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FRotator::ClampAxis(Case.Angle), Case.Clamped) << Case.Angle;
        EXPECT_EQ(FRotator::NormalizeAxis(Case.Angle), Case.Normalized) << Case.Angle;
    }
}

TEST(RotatorTest, FourWideWrappingMatchesTheScalarForm) {
    // The 0.73 step gives non-integer angles across three turns each way. The lanes add the
    // negated, halved and shifted-by-360 forms, so every wrap count and sign is exercised.
    for (float A = -1100.0f; A <= 1100.0f; A += 0.73f) {
        const float Angles[4] = {A, -A, A * 0.5f, A + 360.0f};
        const VectorRegister Wrapped = VectorNormalizeAngles(VectorLoad(Angles));
        for (int Lane = 0; Lane < 4; ++Lane) {
            const float W = VectorGetComponent(Wrapped, Lane);
            // Exact equality: the vector path must give the same float as the scalar
            // NormalizeAxis, not merely a close one.
            ASSERT_EQ(W, FRotator::NormalizeAxis(Angles[Lane])) << Angles[Lane];
            ASSERT_TRUE(W > -180.0f && W <= 180.0f) << Angles[Lane];
        }
    }
    // Exact negative multiples of 360 pass through 360 and end at 0.
    const VectorRegister Multiples = VectorNormalizeAngles(MakeVectorRegister(-360, -720, -1080, 180));
    for (int Lane = 0; Lane < 3; ++Lane) EXPECT_EQ(VectorGetComponent(Multiples, Lane), 0.0f);
    EXPECT_EQ(VectorGetComponent(Multiples, 3), 180.0f);
}

TEST(RotatorTest, ClampAngle) {
    struct FCase {
        float Angle, Min, Max, Expected;
    } Cases[] = {
        {100, -90, 90, 90},   {200, -90, 90, -90},  {-100, -90, 90, -90}, {10, 350, 20, 10},  {30, 350, 20, 20},
        {340, 350, 20, -10},  {45, -90, 90, 45},    {270, -90, 90, -90},  {190, -90, 90, -90}, {-170, -90, 90, -90},
        // A 360-degree arc has zero width: everything goes to the wrapped minimum.
        {123, 10, 370, 10},   {-50, 0, 360, 0},     {77, 200, 920, -160},
    };
    for (const FCase& Case : Cases) {
        // Worked rows: 200 in -90..90 normalizes to -160, which is 70 from -90 and 110 from 90, so
        // it goes to -90. 340 in 350..20 is 10 short of 350 and 40 past 20, so it goes to the
        // minimum, returned as -10.
        EXPECT_EQ(FMath::ClampAngle(Case.Angle, Case.Min, Case.Max), Case.Expected) << Case.Angle << " in " << Case.Min << ".." << Case.Max;
    }
}

TEST(RotatorTest, AxisConventions) {
    // Yaw carries +X toward +Y, Pitch raises +X toward +Z, Roll carries +Z toward +Y.
    EXPECT_TRUE(Near(FRotator(0, 90, 0).RotateVector(FVector(1, 0, 0)), FVector(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Near(FRotator(90, 0, 0).RotateVector(FVector(1, 0, 0)), FVector(0, 0, 1), 1e-6f));
    EXPECT_TRUE(Near(FRotator(0, 0, 90).RotateVector(FVector(0, 0, 1)), FVector(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Near(FRotator(0, 0, 90).RotateVector(FVector(0, 1, 0)), FVector(0, 0, -1), 1e-6f));
    // Roll first, then Pitch, then Yaw.
    const FRotator R(30, 60, 45);
    const FVector V(1, 2, 3);
    // Applying roll 45, then pitch 30, then yaw 60 one at a time must equal R applied at once.
    const FVector Stepwise = FRotator(0, 60, 0).RotateVector(FRotator(30, 0, 0).RotateVector(FRotator(0, 0, 45).RotateVector(V)));
    EXPECT_TRUE(Near(R.RotateVector(V), Stepwise, 1e-5f));
}

TEST(RotatorTest, UnrotateUndoesRotate) {
    MathTest::FTestRandom Random(5);
    for (int I = 0; I < 300; ++I) {
        const FRotator R = Random.Rotator();
        const FVector V = Random.Vector(100);
        ASSERT_TRUE(Near(R.UnrotateVector(R.RotateVector(V)), V, 1e-4f));
        // The rotation matrix and the quaternion describe the same rotation.
        ASSERT_TRUE(Near(R.RotateVector(V), R.Quaternion().RotateVector(V), 1e-4f));
    }
}

TEST(RotatorTest, ToDirection) {
    EXPECT_TRUE(Near(FRotator(90, 0, 0).ToDirection(), FVector(0, 0, 1), 1e-6f));
    // Roll does not move the facing direction: yaw 90 with roll 45 still points along +Y.
    EXPECT_TRUE(Near(FRotator(0, 90, 45).ToDirection(), FVector(0, 1, 0), 1e-6f));
    MathTest::FTestRandom Random(9);
    for (int I = 0; I < 100; ++I) {
        const FRotator R = Random.Rotator();
        // ToDirection must equal row 0 of the rotator's matrix and be unit length.
        ASSERT_TRUE(Near(R.ToDirection(), FMatrix::FromRotator(R).GetRow(0), 1e-6f));
        ASSERT_NEAR(R.ToDirection().Size(), 1.0f, 1e-6f);
    }
}

TEST(RotatorTest, EulerVector) {
    const FRotator R(10, 20, 30);
    const FVector Euler = R.Euler();
    // FRotator(10, 20, 30) has Pitch 10, Yaw 20, Roll 30, and its Euler vector orders them Roll,
    // Pitch, Yaw as (30, 10, 20).
    EXPECT_EQ(Euler, FVector(30, 10, 20));
    EXPECT_EQ(FRotator::MakeFromEuler(Euler), R);
}

TEST(RotatorTest, QuaternionOfBasicRotations) {
    // Positive Pitch has a negative Y part, positive Roll a negative X part.
    struct FCase {
        FRotator R;
        FQuat Expected;
    } Cases[] = {
        {FRotator(0, 90, 0), FQuat(0, 0, 0.70710677f, 0.70710677f)},
        {FRotator(90, 0, 0), FQuat(0, -0.70710677f, 0, 0.70710677f)},
        {FRotator(0, 0, 90), FQuat(-0.70710677f, 0, 0, 0.70710677f)},
        {FRotator(0, 0, 0), FQuat(0, 0, 0, 1)},
        {FRotator(0, 180, 0), FQuat(0, 0, 1, 0)},
    };
    for (const FCase& Case : Cases) EXPECT_TRUE(Near(Case.R.Quaternion(), Case.Expected, 2e-7f)) << ::testing::PrintToString(Case.R);
}

TEST(RotatorTest, QuaternionBackToRotator) {
    EXPECT_EQ(FQuat::Identity.Rotator(), FRotator(0, 0, 0));
    // The poles: Pitch fixed at +/-90, the south pole's 270 degrees wrapped to -90.
    EXPECT_TRUE(Near(FRotator(90, 0, 0).Quaternion().Rotator(), FRotator(90, 0, 0), 1e-4f));
    EXPECT_TRUE(Near(FRotator(-90, 0, 0).Quaternion().Rotator(), FRotator(-90, 0, 0), 1e-4f));
    EXPECT_TRUE(Near(FRotator(0, 270, 0).Quaternion().Rotator(), FRotator(0, -90, 0), 1e-4f));
    // Yaw 200 comes back as -160 and roll -190 as 170; pitch 10 is unchanged.
    EXPECT_TRUE(Near(FRotator(FRotator(10, 200, -190).Quaternion()), FRotator(10, -160, 170), 1e-3f));
    // Every angle comes back within (-180, 180] and describes the same rotation.
    MathTest::FTestRandom Random(13);
    for (int I = 0; I < 500; ++I) {
        // Pitch stays within ±89, so the pole branch is never taken and each angle has a single
        // expected value.
        const FRotator R(Random.Range(-89, 89), Random.Range(-720, 720), Random.Range(-720, 720));
        const FRotator Back = R.Quaternion().Rotator();
        const FRotator Expected(FRotator::NormalizeAxis(R.Pitch), FRotator::NormalizeAxis(R.Yaw), FRotator::NormalizeAxis(R.Roll));
        for (float A : {Back.Pitch, Back.Yaw, Back.Roll}) ASSERT_TRUE(A > -180.0f && A <= 180.0f);
        // An angle near +/-180 may come back on the other side of the seam.
        const auto Close = [](float A, float B) { return FMath::Abs(FRotator::NormalizeAxis(A - B)) < 2e-3f; };
        ASSERT_TRUE(Close(Back.Pitch, Expected.Pitch) && Close(Back.Yaw, Expected.Yaw) && Close(Back.Roll, Expected.Roll))
            << ::testing::PrintToString(R) << " -> " << ::testing::PrintToString(Back);
    }
}

TEST(RotatorTest, SingularityThresholdIsStrict) {
    // Z X - W Y exactly 0.4999995 stays in the regular branch: FastAsin, not the pole's 90.
    const FRotator AtThreshold = FQuat(0, -0.4999995f, 0, 1).Rotator();
    EXPECT_LT(AtThreshold.Pitch, 89.99f);
    EXPECT_GT(AtThreshold.Pitch, 89.8f);
    // One step past the threshold, Z X - W Y is 0.4999996, so the pole branch fixes Pitch at 90.
    const FRotator Beyond = FQuat(0, -0.4999996f, 0, 1).Rotator();
    EXPECT_NEAR(Beyond.Pitch, 90.0f, 1e-4f);
}
