#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::BitEqual;
using MathTest::Near;
using MathTest::SameRotation;

namespace QuatTests {

FQuat RandomUnitQuat(MathTest::FTestRandom& Random) { return Random.Rotator().Quaternion(); }

} // namespace QuatTests

TEST(QuatTest, ProductIsTheDefinitionSummedLeftToRight) {
    MathTest::FTestRandom Random(21);
    for (int I = 0; I < 500; ++I) {
        const FQuat A(Random.Range(-2, 2), Random.Range(-2, 2), Random.Range(-2, 2), Random.Range(-2, 2));
        const FQuat B(Random.Range(-2, 2), Random.Range(-2, 2), Random.Range(-2, 2), Random.Range(-2, 2));
        const FQuat Expected(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
                             A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
        ASSERT_TRUE(BitEqual(A * B, Expected));
    }
}

TEST(QuatTest, ProductComposesRotationsRightFirst) {
    MathTest::FTestRandom Random(22);
    for (int I = 0; I < 200; ++I) {
        const FQuat A = QuatTests::RandomUnitQuat(Random);
        const FQuat B = QuatTests::RandomUnitQuat(Random);
        const FVector V = Random.Vector(10);
        ASSERT_TRUE(Near((A * B).RotateVector(V), A.RotateVector(B.RotateVector(V)), 1e-4f));
        ASSERT_TRUE(Near(A.Inverse().RotateVector(A.RotateVector(V)), V, 1e-4f));
    }
}

TEST(QuatTest, FromMatrix) {
    EXPECT_EQ(FQuat(FMatrix()), FQuat::Identity);
    // One axis row all below 0.0001 is enough.
    FMatrix SmallAxis = FMatrix::Identity;
    SmallAxis.M[1][0] = 0.00009f;
    SmallAxis.M[1][1] = -0.00009f;
    SmallAxis.M[1][2] = 0;
    EXPECT_EQ(FQuat(SmallAxis), FQuat::Identity);
    EXPECT_TRUE(Near(FQuat(FMatrix::Identity), FQuat::Identity, 1e-6f));
    // Every branch: the trace, and each of the three diagonal elements largest (half turns).
    const FRotator Rotators[] = {FRotator(10, 20, 30), FRotator(0, 0, 180), FRotator(180, 0, 0), FRotator(0, 180, 0),
                                 FRotator(0, 90, 180), FRotator(-45, 135, 170)};
    for (const FRotator& R : Rotators) {
        EXPECT_TRUE(SameRotation(FQuat(FMatrix::FromRotator(R)), R.Quaternion(), 2e-6f)) << ::testing::PrintToString(R);
    }
    MathTest::FTestRandom Random(23);
    for (int I = 0; I < 300; ++I) {
        const FQuat Q = QuatTests::RandomUnitQuat(Random);
        ASSERT_TRUE(SameRotation(FQuat(FMatrix::FromQuat(Q)), Q, 2e-6f));
    }
}

TEST(QuatTest, EulerVector) {
    const FQuat Q = FRotator(10, 20, 30).Quaternion();
    EXPECT_TRUE(Near(Q.Euler(), FVector(30, 10, 20), 1e-4f));
    EXPECT_TRUE(BitEqual(FQuat::MakeFromEuler(FVector(30, 10, 20)), Q));
}

TEST(QuatTest, Slerp) {
    const FQuat A = FRotator(10, 20, 30).Quaternion();
    const FQuat B = FRotator(-40, 100, 5).Quaternion();
    EXPECT_TRUE(Near(FQuat::Slerp(A, A, 0.3f), A, 1e-6f));
    EXPECT_TRUE(Near(FQuat::Slerp(A, B, 0.0f), A, 1e-6f));
    EXPECT_TRUE(Near(FQuat::Slerp(A, B, 1.0f), B, 1e-6f));
    // Opposite hemispheres: the shorter arc ends at -B.
    EXPECT_TRUE(Near(FQuat::Slerp(A, -B, 1.0f), B, 1e-6f));
    // Q with -Q: the linear branch with the second scale negated gives Q back at any alpha.
    EXPECT_TRUE(Near(FQuat::Slerp(A, -A, 0.5f), A, 1e-6f));
    // Halfway between two yaws about the same axis is the middle yaw, at constant speed.
    const FQuat Mid = FQuat::Slerp(FRotator(0, 0, 0).Quaternion(), FRotator(0, 90, 0).Quaternion(), 0.5f);
    EXPECT_TRUE(SameRotation(Mid, FRotator(0, 45, 0).Quaternion(), 1e-6f));
    const FQuat Quarter = FQuat::Slerp(FRotator(0, 0, 0).Quaternion(), FRotator(0, 120, 0).Quaternion(), 0.25f);
    EXPECT_TRUE(SameRotation(Quarter, FRotator(0, 30, 0).Quaternion(), 1e-6f));
}

TEST(QuatTest, FromTwoVectors) {
    EXPECT_TRUE(Near(FQuat::FromTwoVectors(FVector(1, 0, 0), FVector(0, 1, 0)), FQuat(0, 0, 0.70710677f, 0.70710677f), 1e-7f));
    EXPECT_EQ(FQuat::FromTwoVectors(FVector(0.6f, 0.8f, 0), FVector(0.6f, 0.8f, 0)), FQuat::Identity);
    // Opposite: a half turn about the perpendicular of the second vector (ties take it).
    EXPECT_TRUE(Near(FQuat::FromTwoVectors(FVector(1, 0, 0), FVector(-1, 0, 0)), FQuat(0, 0, 1, 0), 1e-7f));
    EXPECT_TRUE(Near(FQuat::FromTwoVectors(FVector(0, 0, 1), FVector(0, 0, -1)), FQuat(1, 0, 0, 0), 1e-7f));
    // Obtuse angles use pi minus the arc sine.
    MathTest::FTestRandom Random(24);
    for (int I = 0; I < 300; ++I) {
        const FVector A = Random.UnitVector();
        const FVector B = Random.UnitVector();
        const FQuat Q = FQuat::FromTwoVectors(A, B);
        ASSERT_NEAR(Q.SizeSquared(), 1.0f, 1e-5f);
        ASSERT_TRUE(Near(Q.RotateVector(A), B, 2e-4f));
    }
}
