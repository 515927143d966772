/*
 * Tests the 4x4 matrix: building it from rotators, quaternions and one or two axes, products,
 * determinants, inverses, scale extraction and recovering a rotator. Most tests draw many inputs
 * from a seeded FTestRandom, so a failure repeats on every run. Results are checked against
 * independent references: a double-precision elimination for determinants, the product applied in
 * two steps, and the structural checks in IsOrthonormalRotation. Rows 0 to 2 hold the axes, row 3
 * holds the translation, and points are row vectors multiplied on the left.
 */
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using MathTest::Bits;
using MathTest::BitEqual;
using MathTest::Near;

namespace MatrixTests {

// Fills the matrix row by row with values in [-3, 3), so the same seed always yields the same
// sequence of matrices.
FMatrix RandomMatrix(MathTest::FTestRandom& Random) {
    FMatrix M;
    for (auto& Row : M.M)
        for (float& E : Row) E = Random.Range(-3, 3);
    return M;
}

// Reference determinant in double precision by elimination.
double ReferenceDeterminant(const FMatrix& In) {
    double A[4][4];
    for (int R = 0; R < 4; ++R)
        for (int C = 0; C < 4; ++C) A[R][C] = In.M[R][C];
    double Det = 1;
    for (int C = 0; C < 4; ++C) {
        int Pivot = C;
        for (int R = C + 1; R < 4; ++R)
            if (std::fabs(A[R][C]) > std::fabs(A[Pivot][C])) Pivot = R;
        // An exactly zero pivot means every remaining entry in the column is zero, so the matrix
        // is singular.
        if (A[Pivot][C] == 0) return 0;
        if (Pivot != C) {
            for (int K = 0; K < 4; ++K) std::swap(A[Pivot][K], A[C][K]);
            Det = -Det;
        }
        Det *= A[C][C];
        for (int R = C + 1; R < 4; ++R) {
            const double F = A[R][C] / A[C][C];
            // K starts at C because the columns to the left are already zero in every row below C.
            for (int K = C; K < 4; ++K) A[R][K] -= F * A[C][K];
        }
    }
    return Det;
}

// Accepts only a proper rotation: three unit-length, mutually perpendicular axis rows with
// determinant +1, which rules out reflections. The fourth column and the translation row must
// match the identity exactly.
bool IsOrthonormalRotation(const FMatrix& M, float Tolerance) {
    const FVector X = M.GetRow(0), Y = M.GetRow(1), Z = M.GetRow(2);
    return FMath::Abs(X.Size() - 1) < Tolerance && FMath::Abs(Y.Size() - 1) < Tolerance && FMath::Abs(Z.Size() - 1) < Tolerance &&
           FMath::Abs(FVector::DotProduct(X, Y)) < Tolerance && FMath::Abs(FVector::DotProduct(Y, Z)) < Tolerance &&
           FMath::Abs(FVector::DotProduct(Z, X)) < Tolerance && FMath::Abs(M.Determinant() - 1) < Tolerance && M.M[0][3] == 0 &&
           M.M[1][3] == 0 && M.M[2][3] == 0 && M.M[3][0] == 0 && M.M[3][1] == 0 && M.M[3][2] == 0 && M.M[3][3] == 1;
}

} // namespace MatrixTests

TEST(MatrixTest, FromRotatorRowsAreTheRotatedAxes) {
    const FMatrix M = FMatrix::FromRotator(FRotator(0, 90, 0));
    // The tolerance allows for cos(90°) not being exactly zero in float.
    EXPECT_TRUE(Near(M, FMatrix(FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1), FVector(0, 0, 0)), 2e-7f));
    MathTest::FTestRandom Random(1);
    for (int I = 0; I < 100; ++I) {
        const FRotator R = Random.Rotator();
        const FMatrix RM = FMatrix::FromRotator(R);
        ASSERT_TRUE(MatrixTests::IsOrthonormalRotation(RM, 1e-5f));
        for (int Axis = 0; Axis < 3; ++Axis) {
            FVector Unit(0, 0, 0);
            Unit[Axis] = 1;
            // The rows must match RotateVector bit for bit, not just within a tolerance.
            ASSERT_TRUE(BitEqual(RM.GetRow(Axis), R.RotateVector(Unit)));
        }
    }
}

TEST(MatrixTest, ProductAppliesTheLeftMatrixFirst) {
    MathTest::FTestRandom Random(2);
    for (int I = 0; I < 50; ++I) {
        FMatrix A = MatrixTests::RandomMatrix(Random);
        FMatrix B = MatrixTests::RandomMatrix(Random);
        const FVector4 H(1, 2, 3, 4);
        // With row vectors, (A * B) applied to H must equal A applied first and then B.
        const FVector4 Viaboth = (A * B).TransformFVector4(H);
        const FVector4 Stepwise = B.TransformFVector4(A.TransformFVector4(H));
        for (int C = 0; C < 4; ++C) ASSERT_NEAR(Viaboth[C], Stepwise[C], 1e-3f);
        // Affine matrices carry points the same way.
        for (FMatrix* M : {&A, &B}) {
            // Sets the fourth column to (0,0,0,1) so both matrices are affine and
            // TransformPosition applies to them.
            for (int Row = 0; Row < 4; ++Row) M->M[Row][3] = Row == 3 ? 1.0f : 0.0f;
        }
        const FVector P = Random.Vector(5);
        ASSERT_TRUE(Near((A * B).TransformPosition(P), B.TransformPosition(A.TransformPosition(P)), 1e-3f));
    }
    EXPECT_EQ(FMatrix::Identity * FMatrix::Identity, FMatrix::Identity);
}

TEST(MatrixTest, Determinant) {
    EXPECT_EQ(FMatrix::Identity.Determinant(), 1.0f);
    // A diagonal of 2, 3, 4 gives 24; the translation row does not change the determinant while
    // the fourth column is (0,0,0,1).
    EXPECT_EQ(FMatrix(FVector4(2, 0, 0, 0), FVector4(0, 3, 0, 0), FVector4(0, 0, 4, 0), FVector4(9, 9, 9, 1)).Determinant(), 24.0f);
    // Swapping the X and Y axes is a reflection, so the determinant is -1.
    EXPECT_EQ(FMatrix(FVector(0, 1, 0), FVector(1, 0, 0), FVector(0, 0, 1), FVector(0, 0, 0)).Determinant(), -1.0f);
    MathTest::FTestRandom Random(3);
    for (int I = 0; I < 200; ++I) {
        const FMatrix M = MatrixTests::RandomMatrix(Random);
        // Entries of size up to 3 give determinants of a few hundred at most, which float can hold
        // within the 1e-3 absolute tolerance.
        ASSERT_NEAR(M.Determinant(), MatrixTests::ReferenceDeterminant(M), 1e-3);
    }
}

TEST(MatrixTest, InverseFallsBackToIdentityWhenNotInvertible) {
    // No axes at all, whatever the origin row holds.
    const FMatrix NoAxes(FVector4(1e-9f, 0, 0, 0), FVector4(0, -1e-9f, 0, 0), FVector4(0, 0, 0, 0), FVector4(5, 6, 7, 1));
    // The third axis row is zero, so the determinant is exactly 0 whatever the tiny entries and
    // the origin row hold.
    EXPECT_EQ(NoAxes.Inverse(), FMatrix::Identity);
    // Two equal axis rows: singular with a non-zero 3 x 3 part.
    const FMatrix Singular(FVector(1, 2, 3), FVector(1, 2, 3), FVector(0, 0, 1), FVector(4, 5, 6));
    EXPECT_EQ(Singular.Inverse(), FMatrix::Identity);
    FMatrix WithNaN = FMatrix::Identity;
    WithNaN.M[3][0] = std::numeric_limits<float>::quiet_NaN();
    WithNaN.M[0][3] = 1.0f;
    // A NaN entry also yields the identity rather than a matrix of NaNs.
    EXPECT_EQ(WithNaN.Inverse(), FMatrix::Identity);
    EXPECT_EQ(FMatrix::Identity.Inverse(), FMatrix::Identity);
}

TEST(MatrixTest, InverseTimesMatrixIsIdentity) {
    MathTest::FTestRandom Random(4);
    for (int I = 0; I < 200; ++I) {
        const FMatrix M = MatrixTests::RandomMatrix(Random);
        // Nearly singular draws are skipped, because their float inverse would not stay within
        // 2e-4 of the identity.
        if (std::fabs(MatrixTests::ReferenceDeterminant(M)) < 0.5) continue;
        ASSERT_TRUE(Near(M.Inverse() * M, FMatrix::Identity, 2e-4f));
        ASSERT_TRUE(Near(M * M.Inverse(), FMatrix::Identity, 2e-4f));
    }
    // A rigid transform with scale.
    FMatrix T = FMatrix::FromRotator(FRotator(10, 20, 30));
    for (int Row = 0; Row < 3; ++Row)
        for (int C = 0; C < 3; ++C) T.M[Row][C] *= float(Row + 2);
    T.M[3][0] = 100;
    T.M[3][1] = -50;
    T.M[3][2] = 7;
    EXPECT_TRUE(Near(T.Inverse().TransformPosition(T.TransformPosition(FVector(1, 2, 3))), FVector(1, 2, 3), 1e-4f));
}

TEST(MatrixTest, ExtractAndRemoveScale) {
    FMatrix M(FVector4(2, 0, 0, 7), FVector4(0, 0, 0, 8), FVector4(0, 0, 3, 9), FVector4(4, 5, 6, 10));
    const FVector Scale = M.ExtractAndRemoveScale();
    // The scale is each axis row's length over its first three entries. The zero row gets scale 0
    // and is left as it is.
    EXPECT_EQ(Scale, FVector(2, 0, 3));
    // Only the first three entries of each axis row are divided; the fourth column and the
    // translation row stay unchanged.
    EXPECT_EQ(M, FMatrix(FVector4(1, 0, 0, 7), FVector4(0, 0, 0, 8), FVector4(0, 0, 1, 9), FVector4(4, 5, 6, 10)));
    // The true square root: a 3-4-0 row has length exactly 5.
    FMatrix N(FVector(3, 4, 0), FVector(0, 0, 0.5f), FVector(0, 1e-5f, 0), FVector(0, 0, 0));
    EXPECT_EQ(N.ExtractAndRemoveScale(), FVector(5, 0.5f, 0)); // 1e-10 is not above the tolerance
    // The 3-4-0 row divided by its length 5 gives (0.6, 0.8, 0). Row 1 has length 0.5 and becomes
    // (0, 0, 1).
    EXPECT_EQ(N.GetRow(0), FVector(0.6f, 0.8f, 0));
    EXPECT_EQ(N.GetRow(2), FVector(0, 1e-5f, 0));
}

TEST(MatrixTest, MakeFromSingleAxis) {
    // A tolerance of 0 demands an exact match.
    EXPECT_TRUE(Near(FMatrix::MakeFromX(FVector(1, 0, 0)), FMatrix::Identity, 0));
    // With X along +Z, the other rows are Y = (0,-1,0) and Z = (1,0,0), whose determinant is +1,
    // so this is still a proper rotation.
    EXPECT_EQ(FMatrix::MakeFromX(FVector(0, 0, 1)), FMatrix(FVector(0, 0, 1), FVector(0, -1, 0), FVector(1, 0, 0), FVector(0, 0, 0)));
    const FMatrix Zero = FMatrix::MakeFromX(FVector(0, 0, 0));
    for (int Row = 0; Row < 3; ++Row) EXPECT_EQ(Zero.GetRow(Row), FVector(0, 0, 0));
    // A zero input gives zero axes, but the homogeneous corner stays 1.
    EXPECT_EQ(Zero.M[3][3], 1.0f);
    MathTest::FTestRandom Random(6);
    // One maker per axis, indexed so that Makers[Axis] puts the input on row Axis.
    FMatrix (*const Makers[3])(const FVector&) = {&FMatrix::MakeFromX, &FMatrix::MakeFromY, &FMatrix::MakeFromZ};
    for (int I = 0; I < 100; ++I) {
        const FVector V = Random.Vector(10);
        for (int Axis = 0; Axis < 3; ++Axis) {
            const FMatrix M = Makers[Axis](V);
            ASSERT_TRUE(MatrixTests::IsOrthonormalRotation(M, 1e-5f));
            // The named axis is the input's SafeNormal bit for bit, not merely parallel to it.
            ASSERT_TRUE(BitEqual(M.GetRow(Axis), V.SafeNormal()));
        }
    }
}

TEST(MatrixTest, MakeFromTwoAxes) {
    struct FMaker {
        // The function to test, paired with the row indices of its first-named and second-named
        // axes.
        FMatrix (*Make)(const FVector&, const FVector&);
        int First, Second;
    } Makers[] = {
        {&FMatrix::MakeFromXY, 0, 1}, {&FMatrix::MakeFromXZ, 0, 2}, {&FMatrix::MakeFromYX, 1, 0},
        {&FMatrix::MakeFromYZ, 1, 2}, {&FMatrix::MakeFromZX, 2, 0}, {&FMatrix::MakeFromZY, 2, 1},
    };
    MathTest::FTestRandom Random(8);
    for (int I = 0; I < 100; ++I) {
        const FVector P = Random.Vector(10);
        const FVector S = Random.Vector(10);
        for (const FMaker& Maker : Makers) {
            const FMatrix M = Maker.Make(P, S);
            // The two axis indices are streamed so a failure message names the maker that failed.
            ASSERT_TRUE(MatrixTests::IsOrthonormalRotation(M, 1e-5f)) << Maker.First << Maker.Second;
            // The first-named axis is the first argument normalised, bit for bit.
            ASSERT_TRUE(BitEqual(M.GetRow(Maker.First), P.SafeNormal()));
            // The second-named axis lies in the plane of both arguments, on the second's side.
            const FVector Second = M.GetRow(Maker.Second);
            // Being perpendicular to the normal of the P-S plane means the second axis lies in
            // that plane.
            ASSERT_NEAR(FVector::DotProduct(Second, FVector::CrossProduct(P, S).SafeNormal()), 0.0f, 1e-5f);
            // The positive dot product places the second axis on S's side of the first axis rather
            // than the opposite side.
            ASSERT_GT(FVector::DotProduct(Second, S), 0.0f);
        }
    }
    // Parallel arguments fall back to +Z as the secondary direction, or +X near vertical. The
    // parallel test is exact to 1e-8, and normalising a non-unit vector goes through the
    // processor's square-root estimate, whose last bits differ between processor makers: the
    // parallel arguments are unit length so that every machine takes the fallback.
    EXPECT_TRUE(Near(FMatrix::MakeFromXY(FVector(1, 0, 0), FVector(1, 0, 0)), FMatrix::MakeFromXY(FVector(1, 0, 0), FVector(0, 0, 1)), 0));
    // An opposite direction counts as parallel too. Since the first argument is vertical, the
    // fallback is +X.
    EXPECT_TRUE(Near(FMatrix::MakeFromXY(FVector(0, 0, 1), FVector(0, 0, -1)), FMatrix::MakeFromXY(FVector(0, 0, 1), FVector(1, 0, 0)), 0));
    // A zero second argument leaves the other two axes zero.
    const FMatrix Degenerate = FMatrix::MakeFromXY(FVector(0, 1, 0), FVector(0, 0, 0));
    EXPECT_EQ(Degenerate.GetRow(0), FVector(0, 1, 0));
    // With a zero secondary, the cross products that build the remaining axes are zero as well.
    EXPECT_EQ(Degenerate.GetRow(1), FVector(0, 0, 0));
    EXPECT_EQ(Degenerate.GetRow(2), FVector(0, 0, 0));
}

TEST(MatrixTest, QuaternionAndRotatorMatricesAgree) {
    MathTest::FTestRandom Random(10);
    for (int I = 0; I < 200; ++I) {
        const FRotator R = Random.Rotator();
        // Quaternion and rotator construction round differently, so they are compared within 2e-6
        // rather than bit for bit.
        ASSERT_TRUE(Near(FMatrix::FromQuat(R.Quaternion()), FMatrix::FromRotator(R), 2e-6f));
    }
}

TEST(MatrixTest, RotatorOfAMatrix) {
    MathTest::FTestRandom Random(12);
    for (int I = 0; I < 200; ++I) {
        // Pitch stays away from ±90°, where yaw and roll cannot be told apart. Yaw and roll stay
        // inside ±179° because Near does not wrap angles, so a result crossing ±180 would fail.
        const FRotator R(Random.Range(-85, 85), Random.Range(-179, 179), Random.Range(-179, 179));
        const FRotator Back = FMatrix::FromRotator(R).Rotator();
        ASSERT_TRUE(Near(Back, R, 2e-3f)) << ::testing::PrintToString(R);
    }
    // Scaling the X axis, or the Y and Z axes alike, does not disturb the angles.
    FMatrix Scaled = FMatrix::FromRotator(FRotator(20, 30, 40));
    // The X row is scaled by 3 and the Y and Z rows both by 2, so only the lengths change, never
    // the directions.
    for (float& E : Scaled.M[0]) E *= 3.0f;
    for (float& E : Scaled.M[1]) E *= 2.0f;
    for (float& E : Scaled.M[2]) E *= 2.0f;
    EXPECT_TRUE(Near(Scaled.Rotator(), FRotator(20, 30, 40), 2e-3f));
}
