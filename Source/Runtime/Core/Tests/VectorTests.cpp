/*
 * Checks the scalar math kernels and FVector helpers. SinCos, InvSqrt and FastAsin are compared
 * with the double-precision library functions to set tolerances. The scalar and four-wide SinCos
 * must also equal, bit for bit, a reference that repeats the kernel's steps one by one. The
 * FVector tests cover normalising, conversion to a rotator, rotation about an axis, perpendicular
 * axes and mirroring. Some use fixed cases and some use seeded random inputs. Bits and BitEqual
 * compare raw bit patterns, so the sign of a zero matters where they are used.
 */
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"
#include "Math/VectorRegister.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using MathTest::Bits;
using MathTest::BitEqual;
using MathTest::Near;

TEST(MathKernelTest, SinCosOfZeroIsExact) {
    // S and C start at wrong values, so SinCos must write both. Sine of zero must be +0.0, not
    // -0.0.
    float S = 1.0f, C = 0.0f;
    FMath::SinCos(0.0f, S, C);
    EXPECT_EQ(Bits(S), Bits(0.0f));
    EXPECT_EQ(C, 1.0f);
}

TEST(MathKernelTest, SinCosFoldsOnlyStrictlyAboveHalfPi) {
    // Half pi itself stays in the unfolded branch: its cosine is the polynomial's, as is
    // that of -half pi.
    float SinAt, CosAt, SinNeg, CosNeg;
    FMath::SinCos(HALF_PI, SinAt, CosAt);
    FMath::SinCos(-HALF_PI, SinNeg, CosNeg);
    EXPECT_EQ(Bits(CosAt), Bits(CosNeg));
    EXPECT_EQ(Bits(SinAt), Bits(-SinNeg));
    EXPECT_NEAR(SinAt, 1.0f, 1e-6f);
    // One step above folds to pi - y: the cosine comes out negative.
    float SinAbove, CosAbove;
    FMath::SinCos(std::nextafter(HALF_PI, 4.0f), SinAbove, CosAbove);
    EXPECT_LT(CosAbove, 0.0f);
    EXPECT_NEAR(SinAbove, 1.0f, 1e-6f);
}

TEST(MathKernelTest, SinCosFollowsTheLibraryFunctionsAcrossTheRange) {
    // Steps by 0.0137 over [-40, 40], about 5840 angles, each checked against std::sin and
    // std::cos in double.
    for (float V = -40.0f; V <= 40.0f; V += 0.0137f) {
        float S, C;
        FMath::SinCos(V, S, C);
        // Range reduction by a single-precision 2 pi loses a little more for larger angles.
        const double Tolerance = std::fabs(V) < 7.0f ? 1e-6 : 6e-6;
        ASSERT_NEAR(S, std::sin(double(V)), Tolerance) << V;
        ASSERT_NEAR(C, std::cos(double(V)), Tolerance) << V;
    }
}

namespace VectorTests {

// The kernel's steps written out one by one, with branches, as the definition gives them.
void ReferenceSinCos(float V, float& OutSin, float& OutCos) {
    // Q is V / 2pi rounded to the nearest whole number, halves away from zero, by adding or
    // subtracting 0.5 and then truncating in the int32 cast. Y = V - 2pi * Q then lies in about
    // [-pi, pi]. For V = 7, Q = 1.114 + 0.5 = 1.614, which truncates to 1, and Y = 0.717.
    float Q = V * 0.15915494f;
    Q = V >= 0.0f ? Q + 0.5f : Q - 0.5f;
    Q = float(int32(Q));
    float Y = V - 6.2831855f * Q;
    float Sign = 1.0f;
    // The comparison is strict, so an angle of exactly half pi is not folded. A folded angle is
    // reflected to pi - Y and its cosine's sign is flipped.
    if (Y > 1.5707964f) {
        Y = 3.1415927f - Y;
        Sign = -1.0f;
    } else if (Y < -1.5707964f) {
        Y = -3.1415927f - Y;
        Sign = -1.0f;
    }
    const float Y2 = Y * Y;
    // The sine polynomial is odd, Y times a polynomial in Y2. The cosine polynomial is even, a
    // polynomial in Y2 times the fold sign. Both are written as a chain of multiply-adds in one
    // fixed order.
    OutSin = Y * (((((-2.3889859e-8f * Y2 + 2.7525562e-6f) * Y2 - 0.00019840874f) * Y2 + 0.008333331f) * Y2 - 0.16666667f) * Y2 + 1.0f);
    OutCos = Sign * (((((-2.6051615e-7f * Y2 + 2.4760495e-5f) * Y2 - 0.0013888378f) * Y2 + 0.041666638f) * Y2 - 0.5f) * Y2 + 1.0f);
}

} // namespace VectorTests

TEST(MathKernelTest, ScalarAndFourWideSinCosFollowTheKernelBitForBit) {
    MathTest::FTestRandom Random(7);
    // Covers signed zeros, the fold boundary and multiples of pi. It also takes very large angles,
    // where only exact agreement is tested, not accuracy. Padding with 0.5 brings the count to a
    // multiple of four, to fill whole registers.
    std::vector<float> Angles = {0.0f, -0.0f, HALF_PI, -HALF_PI, std::nextafter(HALF_PI, 4.0f), PI, -PI, TWO_PI, 1e6f, -1e6f, 3.0e8f};
    for (int I = 0; I < 4000; ++I) Angles.push_back(Random.Range(-100.0f, 100.0f));
    while (Angles.size() % 4) Angles.push_back(0.5f);
    for (size_t I = 0; I < Angles.size(); I += 4) {
        VectorRegister S, C;
        VectorSinCos(MakeVectorRegister(Angles[I], Angles[I + 1], Angles[I + 2], Angles[I + 3]), S, C);
        for (int Lane = 0; Lane < 4; ++Lane) {
            const float Angle = Angles[I + Lane];
            float RefS, RefC, ScalarS, ScalarC;
            VectorTests::ReferenceSinCos(Angle, RefS, RefC);
            FMath::SinCos(Angle, ScalarS, ScalarC);
            // All three results must match: the scalar kernel, each lane of the four-wide kernel,
            // and the reference.
            ASSERT_EQ(Bits(ScalarS), Bits(RefS)) << Angle;
            ASSERT_EQ(Bits(ScalarC), Bits(RefC)) << Angle;
            ASSERT_EQ(Bits(VectorGetComponent(S, Lane)), Bits(RefS)) << Angle;
            ASSERT_EQ(Bits(VectorGetComponent(C, Lane)), Bits(RefC)) << Angle;
        }
    }
}

TEST(MathKernelTest, InvSqrtIsAccurateAfterOneRefinement) {
    // X grows by a factor of 1.37 from 1e-6 up to 1e7. The check is on the ratio, so the error is
    // relative.
    for (float X = 1e-6f; X < 1e7f; X *= 1.37f) {
        const double Expected = 1.0 / std::sqrt(double(X));
        ASSERT_NEAR(FMath::InvSqrt(X) / Expected, 1.0, 5e-7) << X;
    }
}

TEST(MathKernelTest, FastAsinIsExactAtZeroAndCloseElsewhere) {
    EXPECT_EQ(Bits(FMath::FastAsin(0.0f)), Bits(0.0f));
    for (float X = -1.0f; X <= 1.0f; X += 0.001f) ASSERT_NEAR(FMath::FastAsin(X), std::asin(double(X)), 2e-6) << X;
    // The polynomial's half pi is one unit in the last place below HALF_PI.
    EXPECT_EQ(FMath::FastAsin(1.0f), std::nextafter(HALF_PI, 0.0f));
}

TEST(VectorTest, SafeNormal) {
    // A squared length of exactly 1 returns the vector untouched, even one that is not unit
    // length in exact arithmetic.
    const FVector AlmostUnit(1.0f, 1e-4f, 0.0f);
    // 1e-4 squared is 1e-8, less than half a float step at 1.0. The sum therefore rounds to
    // exactly 1.0.
    ASSERT_EQ(AlmostUnit.SizeSquared(), 1.0f);
    EXPECT_TRUE(BitEqual(AlmostUnit.SafeNormal(), AlmostUnit));

    EXPECT_TRUE(BitEqual(FVector(0, 0, 0).SafeNormal(), FVector(0, 0, 0)));
    // A squared length of 1e-10 is treated as zero under the default tolerance. With a tolerance
    // of 1e-12, the next line gets the unit X vector.
    EXPECT_TRUE(BitEqual(FVector(1e-5f, 0, 0).SafeNormal(), FVector(0, 0, 0))); // squared 1e-10
    EXPECT_TRUE(Near(FVector(1e-5f, 0, 0).SafeNormal(1e-12f), FVector(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(FVector(3, 4, 0).SafeNormal(), FVector(0.6f, 0.8f, 0), 1e-6f));
    EXPECT_TRUE(Near(FVector(-2, -2, -2).SafeNormal(), FVector(-0.57735027f, -0.57735027f, -0.57735027f), 1e-6f));
}

// Pitch comes from the Z part and yaw from X and Y. A vector along -X gives yaw 180, and the zero
// vector gives the zero rotator.
TEST(VectorTest, RotationPointsXAlongTheVector) {
    struct FCase {
        FVector V;
        FRotator Expected;
    } Cases[] = {
        {FVector(0, 0, 1), FRotator(90, 0, 0)},     {FVector(0, 0, 0), FRotator(0, 0, 0)},
        {FVector(-1, 0, 0), FRotator(0, 180, 0)},   {FVector(1, 1, 0), FRotator(0, 45, 0)},
        {FVector(1, 0, 1), FRotator(45, 0, 0)},     {FVector(0, -3, 0), FRotator(0, -90, 0)},
        {FVector(0, 0, -2), FRotator(-90, 0, 0)},
    };
    for (const FCase& Case : Cases) EXPECT_TRUE(Near(Case.V.Rotation(), Case.Expected, 1e-5f)) << ::testing::PrintToString(Case.V);
}

TEST(VectorTest, RotateAngleAxis) {
    EXPECT_TRUE(Near(FVector(1, 0, 0).RotateAngleAxis(90, FVector(0, 0, 1)), FVector(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Near(FVector(0, 1, 0).RotateAngleAxis(90, FVector(1, 0, 0)), FVector(0, 0, 1), 1e-6f));
    // Right-handed about any unit axis: compare with the rotation formula in double precision.
    MathTest::FTestRandom Random(11);
    for (int I = 0; I < 200; ++I) {
        const FVector Axis = Random.UnitVector();
        const FVector V = Random.Vector(10);
        const float Angle = Random.Range(-360, 360);
        // The expected result is the axis-angle rotation formula computed in double: V cos + (Axis
        // x V) sin + Axis (Axis . V)(1 - cos).
        const double Rad = Angle * 3.14159265358979 / 180.0, C = std::cos(Rad), S = std::sin(Rad);
        const double Dot = double(Axis.X) * V.X + double(Axis.Y) * V.Y + double(Axis.Z) * V.Z;
        const FVector Cross = FVector::CrossProduct(Axis, V);
        const FVector Expected(float(V.X * C + Cross.X * S + Axis.X * Dot * (1 - C)), float(V.Y * C + Cross.Y * S + Axis.Y * Dot * (1 - C)),
                               float(V.Z * C + Cross.Z * S + Axis.Z * Dot * (1 - C)));
        ASSERT_TRUE(Near(V.RotateAngleAxis(Angle, Axis), Expected, 1e-4f));
    }
    // The axis is not normalised: a longer axis scales the result.
    const FVector Scaled = FVector(1, 0, 0).RotateAngleAxis(90, FVector(0, 0, 2));
    EXPECT_GT(Scaled.Size(), 1.5f);
}

// Exact results (tolerance 0) for +Z and for the zero vector. The random unit vectors check only
// unit lengths and that N, A1 and A2 are at right angles.
TEST(VectorTest, FindPerpendicularAxes) {
    FVector A1, A2;
    FVector(0, 0, 1).FindPerpendicularAxes(A1, A2);
    EXPECT_TRUE(Near(A1, FVector(1, 0, 0), 0));
    EXPECT_TRUE(Near(A2, FVector(0, -1, 0), 0));
    FVector(0, 0, 0).FindPerpendicularAxes(A1, A2);
    EXPECT_TRUE(Near(A1, FVector(0, 0, 1), 0));
    EXPECT_TRUE(Near(A2, FVector(0, 0, 0), 0));
    // Any unit vector gets an orthonormal pair, with A2 = A1 x N.
    MathTest::FTestRandom Random(3);
    for (int I = 0; I < 300; ++I) {
        const FVector N = Random.UnitVector();
        N.FindPerpendicularAxes(A1, A2);
        ASSERT_NEAR(A1.Size(), 1.0f, 1e-5f);
        ASSERT_NEAR(A2.Size(), 1.0f, 1e-5f);
        ASSERT_NEAR(FVector::DotProduct(A1, N), 0.0f, 1e-5f);
        ASSERT_NEAR(FVector::DotProduct(A2, N), 0.0f, 1e-5f);
        ASSERT_NEAR(FVector::DotProduct(A1, A2), 0.0f, 1e-5f);
    }
}

// The normal need not be unit length: (0, 2, 0) mirrors Y and (-5, 0, 0) mirrors X. A zero normal
// returns the vector bit for bit unchanged.
TEST(VectorTest, MirrorVectorByNormal) {
    EXPECT_TRUE(Near(FMath::MirrorVectorByNormal(FVector(1, -1, 0), FVector(0, 2, 0)), FVector(1, 1, 0), 1e-6f));
    EXPECT_TRUE(BitEqual(FMath::MirrorVectorByNormal(FVector(1, -1, 3), FVector(0, 0, 0)), FVector(1, -1, 3)));
    EXPECT_TRUE(Near(FMath::MirrorVectorByNormal(FVector(1, 2, 3), FVector(-5, 0, 0)), FVector(-1, 2, 3), 1e-6f));
}

TEST(VectorTest, Vector4FromVectorIsAPoint) {
    // Built from an FVector, the FVector4 gets W = 1.
    const FVector4 P(FVector(1, 2, 3));
    EXPECT_EQ(P, FVector4(1, 2, 3, 1));
}
