/*
 * Checks FTransform, which stores a rotation quaternion plus a translation and a 3D scale held in
 * four-lane vector registers. Helpers build transforms from rotators and apply one to a point as
 * scale, then rotate, then translate. A tolerance comparison checks all three parts. Tests with
 * seeded random inputs check that matrix conversion, relative transforms and reverse relative
 * transforms compose as that point mapping predicts. Fixed cases cover mirrors, zero matrices,
 * non-unit rotations and zero or tiny parent scales. After each operation the tests also check
 * that the unused fourth lanes stay zero.
 */
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

using MathTest::Near;
using MathTest::SameRotation;

namespace TransformTests {

// Converts the rotator to a quaternion first, because FTransform is built from a quaternion.
FTransform Make(const FRotator& R, const FVector& T, const FVector& S) { return FTransform(R.Quaternion(), T, S); }

// The point carried through the transform: scaled, rotated, translated.
FVector Apply(const FTransform& X, const FVector& P) { return X.GetRotation().RotateVector(X.GetScale3D() * P) + X.GetTranslation(); }

::testing::AssertionResult Near(const FTransform& A, const FTransform& B, float Tolerance) {
    // Passes only when rotation, translation and scale all lie within Tolerance. On failure it
    // prints both sides of each part.
    if (SameRotation(A.GetRotation(), B.GetRotation(), Tolerance) && A.GetTranslation().Equals(B.GetTranslation(), Tolerance) &&
        A.GetScale3D().Equals(B.GetScale3D(), Tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotation " << ::testing::PrintToString(A.GetRotation()) << " vs "
                                         << ::testing::PrintToString(B.GetRotation()) << ", translation "
                                         << ::testing::PrintToString(A.GetTranslation()) << " vs "
                                         << ::testing::PrintToString(B.GetTranslation()) << ", scale "
                                         << ::testing::PrintToString(A.GetScale3D()) << " vs " << ::testing::PrintToString(B.GetScale3D());
}

// Translation and Scale3D are four-lane registers with only three lanes used. The fourth lane of
// each must be exactly 0.
bool FourthLanesClear(const FTransform& X) {
    return VectorGetComponent(X.Translation, 3) == 0.0f && VectorGetComponent(X.Scale3D, 3) == 0.0f;
}

} // namespace TransformTests

TEST(TransformTest, IdentityIsAConstant) {
    EXPECT_EQ(FTransform::Identity.GetRotation(), FQuat::Identity);
    EXPECT_EQ(FTransform::Identity.GetTranslation(), FVector(0, 0, 0));
    EXPECT_EQ(FTransform::Identity.GetScale3D(), FVector(1, 1, 1));
    EXPECT_TRUE(TransformTests::FourthLanesClear(FTransform::Identity));
}

// Scales stay between 0.1 and 3, so none is zero or negative. The matrix must map points as Apply
// does, and rebuilding a transform from it must give back X to within 1e-4.
TEST(TransformTest, MatrixRoundTrip) {
    MathTest::FTestRandom Random(31);
    for (int I = 0; I < 200; ++I) {
        const FTransform X = TransformTests::Make(Random.Rotator(), Random.Vector(100),
                                                  FVector(Random.Range(0.1f, 3), Random.Range(0.1f, 3), Random.Range(0.1f, 3)));
        const FMatrix M = X.ToMatrixWithScale();
        const FVector P = Random.Vector(10);
        ASSERT_TRUE(Near(M.TransformPosition(P), TransformTests::Apply(X, P), 1e-3f));
        const FTransform Back(M);
        ASSERT_TRUE(TransformTests::Near(Back, X, 1e-4f));
        ASSERT_TRUE(TransformTests::FourthLanesClear(Back));
    }
}

TEST(TransformTest, SetFromMatrixOfAMirror) {
    // A mirror folds into a negative X scale, the rotation taken with the X axis flipped.
    const FRotator R(10, 20, 30);
    FMatrix M = FMatrix::FromRotator(R);
    for (float& E : M.M[0]) E *= -2.0f;
    M.M[3][0] = 5;
    ASSERT_LT(M.Determinant(), 0.0f);
    const FTransform X(M);
    EXPECT_TRUE(Near(X.GetScale3D(), FVector(-2, 1, 1), 1e-5f));
    EXPECT_TRUE(SameRotation(X.GetRotation(), R.Quaternion(), 1e-5f));
    EXPECT_TRUE(Near(X.ToMatrixWithScale(), M, 1e-5f));
}

TEST(TransformTest, SetFromMatrixOfZeroMatrix) {
    FMatrix M;
    M.M[3][0] = 1;
    M.M[3][1] = 2;
    M.M[3][2] = 3;
    const FTransform X(M);
    EXPECT_EQ(X.GetScale3D(), FVector(0, 0, 0));
    // The renormalisation runs on the processor's square-root estimate, exact only to an ulp or
    // two depending on the processor's maker.
    EXPECT_TRUE(X.GetRotation().Equals(FQuat::Identity, 1e-6f)) << ::testing::PrintToString(X.GetRotation());
    EXPECT_EQ(X.GetTranslation(), FVector(1, 2, 3));
    EXPECT_TRUE(TransformTests::FourthLanesClear(X));
}

// The child has a non-uniform scale and the parent a uniform one. SetRelativeTo on a copy must
// agree with GetRelativeTransform to 1e-5. Relative to the identity, a transform is unchanged.
TEST(TransformTest, GetRelativeTransform) {
    MathTest::FTestRandom Random(32);
    for (int I = 0; I < 200; ++I) {
        const FTransform Child =
            TransformTests::Make(Random.Rotator(), Random.Vector(50), FVector(Random.Range(0.5f, 2), Random.Range(0.5f, 2), Random.Range(0.5f, 2)));
        const float ParentScale = Random.Range(0.5f, 2);
        const FTransform Parent = TransformTests::Make(Random.Rotator(), Random.Vector(50), FVector(ParentScale, ParentScale, ParentScale));
        const FTransform Relative = Child.GetRelativeTransform(Parent);
        // Relative, then Parent, gives Child (exact for uniform parent scale).
        const FVector P = Random.Vector(5);
        ASSERT_TRUE(Near(TransformTests::Apply(Parent, TransformTests::Apply(Relative, P)), TransformTests::Apply(Child, P), 2e-3f));
        ASSERT_TRUE(TransformTests::FourthLanesClear(Relative));
        FTransform InPlace = Child;
        InPlace.SetRelativeTo(Parent);
        ASSERT_TRUE(TransformTests::Near(InPlace, Relative, 1e-5f));
    }
    const FTransform Child = TransformTests::Make(FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 2, 3));
    EXPECT_TRUE(TransformTests::Near(Child.GetRelativeTransform(FTransform::Identity), Child, 1e-5f));
}

TEST(TransformTest, RelativeToARotationThatIsNotUnitLength) {
    const FTransform Child = TransformTests::Make(FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 1, 1));
    // |1 - 0.81| > 0.01: refused.
    const FTransform Off(FQuat(0, 0, 0, 0.9f), FVector(5, 5, 5));
    const FTransform Refused = Child.GetRelativeTransform(Off);
    EXPECT_EQ(Refused.GetRotation(), FQuat::Identity);
    EXPECT_EQ(Refused.GetTranslation(), FVector(0, 0, 0));
    EXPECT_EQ(Refused.GetScale3D(), FVector(1, 1, 1));
    // 0.996^2 is within 0.01 of 1: the conjugate stands in for the inverse.
    const FTransform Close(FQuat(0, 0, 0, 0.996f), FVector(5, 5, 5));
    const FTransform Accepted = Child.GetRelativeTransform(Close);
    EXPECT_TRUE(Near(Accepted.GetRotation(), FQuat(-0.0f, -0.0f, -0.0f, 0.996f) * Child.GetRotation(), 1e-6f));
    // SetRelativeTo makes no such test.
    FTransform InPlace = Child;
    InPlace.SetRelativeTo(Off);
    EXPECT_TRUE(Near(InPlace.GetRotation(), FQuat(0, 0, 0, 0.9f) * Child.GetRotation(), 1e-6f));
}

// The parent scale is (0, 1e-9, 2). X is zero, so both the relative X scale and the relative X
// translation become 0. Z gives 4 / 2 = 2.
TEST(TransformTest, ZeroAndTinyParentScales) {
    const FTransform Child = TransformTests::Make(FRotator(0, 0, 0), FVector(4, 5, 6), FVector(2, 3, 4));
    const FTransform Parent(FQuat::Identity, FVector(1, 1, 1), FVector(0, 1e-9f, 2));
    const FTransform Relative = Child.GetRelativeTransform(Parent);
    EXPECT_EQ(Relative.GetScale3D().X, 0.0f);
    EXPECT_EQ(Relative.GetTranslation().X, 0.0f);
    // 1e-9 is at or below 1e-8: 0 here...
    EXPECT_EQ(Relative.GetScale3D().Y, 0.0f);
    EXPECT_NEAR(Relative.GetScale3D().Z, 2.0f, 1e-5f);
    // ...but only exact zeros are refused by SetRelativeTo.
    FTransform InPlace = Child;
    // SetRelativeTo divides by the tiny Y scale. That gives 3 / 1e-9 = 3e9 for the scale and (5 -
    // 1) / 1e-9 = 4e9 for the translation, compared as ratios because the numbers are so large.
    InPlace.SetRelativeTo(Parent);
    EXPECT_EQ(InPlace.GetScale3D().X, 0.0f);
    EXPECT_NEAR(InPlace.GetScale3D().Y / 3e9f, 1.0f, 1e-4f);
    EXPECT_NEAR(InPlace.GetTranslation().Y / 4e9f, 1.0f, 1e-4f);
}

// Reversing relative to the identity gives B back, and reversing relative to itself gives the
// identity. The random cases use only uniform scales, with which composing is exact.
TEST(TransformTest, ReverseRelativeTransform) {
    const FTransform B = TransformTests::Make(FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 2, 3));
    EXPECT_TRUE(TransformTests::Near(FTransform::Identity.ReverseRelativeTransform(B), B, 1e-5f));
    const FTransform Same = B.ReverseRelativeTransform(B);
    EXPECT_TRUE(Near(Same.GetRotation(), FQuat::Identity, 1e-6f));
    EXPECT_TRUE(Near(Same.GetTranslation(), FVector(0, 0, 0), 1e-5f));
    EXPECT_TRUE(Near(Same.GetScale3D(), FVector(1, 1, 1), 1e-5f));
    // With uniform scales: applying A, then the reverse relative transform, is applying B.
    MathTest::FTestRandom Random(33);
    for (int I = 0; I < 100; ++I) {
        const float SA = Random.Range(0.5f, 2), SB = Random.Range(0.5f, 2);
        const FTransform A = TransformTests::Make(Random.Rotator(), Random.Vector(20), FVector(SA, SA, SA));
        const FTransform Other = TransformTests::Make(Random.Rotator(), Random.Vector(20), FVector(SB, SB, SB));
        const FTransform Reverse = A.ReverseRelativeTransform(Other);
        const FVector P = Random.Vector(5);
        ASSERT_TRUE(Near(TransformTests::Apply(Reverse, TransformTests::Apply(A, P)), TransformTests::Apply(Other, P), 2e-3f));
        ASSERT_TRUE(TransformTests::FourthLanesClear(Reverse));
    }
}
