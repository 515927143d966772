/*
 * Checks FQuatRotationMatrix in four ways: against the identity, a quarter turn, a product formula
 * matched bit for bit, and rotation by the quaternion itself. Rows hold the images of the axes:
 * the quarter turn about Z puts (0,1,0) in row 0, so TransformVector turns X into Y.
 */
#include "Math/QuatRotationMatrix.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Bits;

namespace QuatRotationMatrixTests {

TEST(QuatRotationMatrixTests, IdentityQuaternionGivesTheIdentityMatrix) {
    const FQuatRotationMatrix M(FQuat(0.0f, 0.0f, 0.0f, 1.0f));
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column) EXPECT_EQ(M.M[Row][Column], Row == Column ? 1.0f : 0.0f);
}

TEST(QuatRotationMatrixTests, QuarterTurnAboutZTurnsXIntoY) {
    const float S = std::sqrt(0.5f);
    // For angle θ about axis a, the quaternion is (a·sin(θ/2), cos(θ/2)); a 90° turn gives sin 45°
    // = cos 45° = √0.5 in Z and W.
    const FQuatRotationMatrix M(FQuat(0.0f, 0.0f, S, S));
    const float Expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column) EXPECT_NEAR(M.M[Row][Column], Expected[Row][Column], 1e-6f);
    const FVector Turned = M.TransformVector(FVector(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Turned.Y, 1.0f, 1e-6f);
}

// Each element from the doubled products, summed in the engine's order, single precision throughout:
// the engine's results must match to the bit, and the quaternion is not normalised first.
TEST(QuatRotationMatrixTests, ElementsMatchTheProductFormulaBitForBit) {
    // The third quaternion is far from unit length, so its elements show no normalisation happens:
    // with Y = -2 and Z = 0.25, YY = 8 and ZZ = 0.125, so element [0][0] is 1 - 8.125 = -7.125.
    const FQuat Quats[] = {{0.1f, -0.7f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.5f}, {1.5f, -2.0f, 0.25f, 3.0f}, {-0.3f, 0.2f, -0.9f, 0.1f}};
    for (const FQuat& Q : Quats) {
        // Reading the components through volatile stops the compiler folding the expected products
        // at compile time.
        const volatile float X = Q.X, Y = Q.Y, Z = Q.Z, W = Q.W;
        const float X2 = X + X, Y2 = Y + Y, Z2 = Z + Z;
        const float XX = X * X2, YY = Y * Y2, ZZ = Z * Z2, XY = X * Y2, XZ = X * Z2, YZ = Y * Z2;
        const float WX = W * X2, WY = W * Y2, WZ = W * Z2;
        const float Expected[4][4] = {{1.0f - (YY + ZZ), XY + WZ, XZ - WY, 0.0f},
                                      {XY - WZ, 1.0f - (XX + ZZ), YZ + WX, 0.0f},
                                      {XZ + WY, YZ - WX, 1.0f - (XX + YY), 0.0f},
                                      {0.0f, 0.0f, 0.0f, 1.0f}};
        const FQuatRotationMatrix M(Q);
        for (int Row = 0; Row < 4; ++Row)
            for (int Column = 0; Column < 4; ++Column)
                EXPECT_EQ(Bits(M.M[Row][Column]), Bits(Expected[Row][Column])) << Row << "," << Column;
    }
}

// For a unit quaternion the matrix agrees with rotating by the quaternion itself.
TEST(QuatRotationMatrixTests, RotatesAsTheQuaternionDoes) {
    FQuat Q(0.2f, -0.4f, 0.1f, 0.9f);
    const float Length = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
    // Dividing by the length makes Q a unit quaternion, the case where matrix and RotateVector
    // must agree; the 1e-5 tolerance allows for rounding.
    Q = FQuat(Q.X / Length, Q.Y / Length, Q.Z / Length, Q.W / Length);
    const FQuatRotationMatrix M(Q);
    const FVector Point(3.0f, -1.0f, 2.0f);
    const FVector ByMatrix = M.TransformVector(Point);
    const FVector ByQuat = Q.RotateVector(Point);
    EXPECT_NEAR(ByMatrix.X, ByQuat.X, 1e-5f);
    EXPECT_NEAR(ByMatrix.Y, ByQuat.Y, 1e-5f);
    EXPECT_NEAR(ByMatrix.Z, ByQuat.Z, 1e-5f);
}

} // namespace QuatRotationMatrixTests
