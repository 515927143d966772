/*
 * Checks the math library's vector, rotator, transform and colour natives, mostly at their
 * degenerate inputs. Division by zero, projection onto a zero vector and zero scale give zero
 * components rather than infinities, and colour conversion clamps channels outside 0..1.
 * ExpectVectorNear compares vectors component by component with a tolerance wherever float
 * rounding makes exact equality fragile.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <gtest/gtest.h>

using MathLib = UDeroreMathLibrary;

namespace {
void ExpectVectorNear(const FVector& Got, const FVector& Expected, float Tolerance = 1e-4f) {
    EXPECT_NEAR(Got.X, Expected.X, Tolerance);
    EXPECT_NEAR(Got.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Got.Z, Expected.Z, Tolerance);
}
} // namespace

TEST(VectorNatives, DivisionsAndProjectionsFallBackToZero) {
    // A single zero in the divisor makes the whole result zero: (1, 2, 3) / (1, 0, 1) gives (0, 0,
    // 0), not (1, inf, 3).
    EXPECT_EQ(MathLib::Divide_VectorVector(FVector(1, 2, 3), FVector(1, 0, 1)), FVector(0, 0, 0));
    EXPECT_EQ(MathLib::Divide_VectorVector(FVector(2, 4, 6), FVector(2, 2, 2)), FVector(1, 2, 3));
    EXPECT_EQ(MathLib::Divide_VectorFloat(FVector(1, 2, 3), 0.0f), FVector(0, 0, 0));
    EXPECT_EQ(MathLib::Divide_Vector2DFloat(FVector2D(1, 2), 0.0f), FVector2D(0, 0));
    EXPECT_EQ(MathLib::ProjectVectorOnToVector(FVector(1, 2, 3), FVector(0, 0, 0)), FVector(0, 0, 0));
    // Projecting onto (0, 0, 2) keeps only z, giving (0, 0, 3) whatever the target's length.
    ExpectVectorNear(MathLib::ProjectVectorOnToVector(FVector(1, 2, 3), FVector(0, 0, 2)), FVector(0, 0, 3));
    EXPECT_EQ(MathLib::Normal(FVector(0, 0, 0)), FVector(0, 0, 0));
    ExpectVectorNear(MathLib::Normal(FVector(0, 0, 5)), FVector(0, 0, 1));
    const FVector Unit(0.6f, 0.8f, 0.0f);
    // 0.6² + 0.8² need not be exactly 1 in float, so exact equality is checked only when it is.
    if (Unit.SizeSquared() == 1.0f) {
        EXPECT_EQ(MathLib::Normal(Unit), Unit);
    }
    // Length 5 is below the minimum of 10, so the vector is scaled to length 10, giving (6, 8, 0).
    // A zero vector has no direction and stays zero.
    ExpectVectorNear(MathLib::ClampVectorSize(FVector(3, 4, 0), 10.0f, 20.0f), FVector(6, 8, 0));
    EXPECT_EQ(MathLib::ClampVectorSize(FVector(0, 0, 0), 1.0f, 2.0f), FVector(0, 0, 0));
}

TEST(VectorNatives, RotatorsComposeNegateAndBuildFromAxes) {
    const FRotator Composed = MathLib::ComposeRotators(FRotator(0, 90, 0), FRotator(0, 90, 0));
    // 90 + 90 can come out as +180 or -180, hence the absolute value.
    EXPECT_NEAR(std::fabs(Composed.Yaw), 180.0f, 1e-3f);
    const FRotator Negated = MathLib::NegateRotator(FRotator(0, 90, 0));
    EXPECT_NEAR(Negated.Yaw, -90.0f, 1e-3f);
    // The inverse of a pitched, yawed rotation undoes it; the componentwise negation does not.
    const FRotator Tilted(30, 90, 0);
    const FVector Forward = Tilted.RotateVector(FVector(1, 0, 0));
    ExpectVectorNear(MathLib::NegateRotator(Tilted).RotateVector(Forward), FVector(1, 0, 0));
    EXPECT_NEAR(MathLib::MakeRotFromX(FVector(0, 0, 1)).Pitch, 90.0f, 1e-3f);
    const FRotator Looking = MathLib::FindLookAtRotation(FVector(0, 0, 0), FVector(0, 5, 0));
    EXPECT_NEAR(Looking.Yaw, 90.0f, 1e-3f);
    EXPECT_NEAR(Looking.Pitch, 0.0f, 1e-3f);
    // Every MakeRotFrom form puts its primary axis where it says.
    const FVector Dir = MathLib::Normal(FVector(1, 2, 0.5f));
    ExpectVectorNear(MathLib::GetForwardVector(MathLib::MakeRotFromXZ(Dir, FVector(0, 0, 1))), Dir);
    ExpectVectorNear(MathLib::GetRightVector(MathLib::MakeRotFromY(Dir)), Dir);
    ExpectVectorNear(MathLib::GetUpVector(MathLib::MakeRotFromZ(Dir)), Dir);
    ExpectVectorNear(MathLib::GetUpVector(MathLib::MakeRotFromZX(Dir, FVector(1, 0, 0))), Dir);
    ExpectVectorNear(MathLib::GetRightVector(MathLib::MakeRotFromYX(Dir, FVector(1, 0, 0))), Dir);
    // 179 and -179 are 2 degrees apart across the wrap, so a tolerance of 2.5 counts them equal
    // and 1.5 does not.
    EXPECT_TRUE(MathLib::EqualEqual_RotatorRotator(FRotator(0, 179, 0), FRotator(0, -179, 0), 2.5f));
    EXPECT_TRUE(MathLib::NotEqual_RotatorRotator(FRotator(0, 179, 0), FRotator(0, -179, 0), 1.5f));
}

TEST(VectorNatives, TransformsComposeAndInvertWithoutDividingByZeroScale) {
    const FTransform A = MathLib::MakeTransform(FVector(1, 0, 0), FRotator(0, 90, 0), FVector(2, 2, 2));
    const FTransform B = MathLib::MakeTransform(FVector(0, 0, 5), FRotator(0, 0, 0), FVector(1, 1, 1));
    const FVector Point(1, 0, 0);
    // Composing A then B must place a point where applying A and then B does.
    ExpectVectorNear(MathLib::TransformLocation(MathLib::ComposeTransforms(A, B), Point),
                     MathLib::TransformLocation(B, MathLib::TransformLocation(A, Point)));
    ExpectVectorNear(MathLib::InverseTransformLocation(A, MathLib::TransformLocation(A, FVector(3, 4, 5))), FVector(3, 4, 5));
    // With zero x scale, the inverse gives 0 for x instead of dividing by zero: (5, 5, 5) becomes
    // (0, 5, 5).
    EXPECT_EQ(MathLib::InverseTransformLocation(MathLib::MakeTransform(FVector(0, 0, 0), FRotator(0, 0, 0), FVector(0, 1, 1)),
                                          FVector(5, 5, 5)),
              FVector(0, 5, 5));
    const FTransform Relative = MathLib::ConvertTransformToRelative(
        MathLib::MakeTransform(FVector(0, 0, 0), FRotator(0, 0, 0), FVector(2, 2, 2)),
        MathLib::MakeTransform(FVector(0, 0, 0), FRotator(0, 0, 0), FVector(0, 1, 4)));
    // The scale is the first transform's scale over the second's, zero where the second is zero:
    // 2/0 → 0, 2/1 = 2, 2/4 = 0.5.
    EXPECT_EQ(Relative.GetScale3D(), FVector(0, 2, 0.5f));
}

TEST(VectorNatives, ColoursTruncateAndConvertThroughHSV) {
    // A channel of 0.5 comes out as 186 rather than 127 or 128, so the conversion is not a plain
    // scaling by 255.
    const FColor Color = MathLib::Conv_LinearColorToColor(FLinearColor(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Color.R, 255);
    EXPECT_EQ(Color.G, 186);
    EXPECT_EQ(Color.B, 0);
    EXPECT_EQ(Color.A, 255);
    // Out-of-range channels clamp: -1 becomes 0, and 4 and an alpha of 2 become 255.
    const FColor Clamped = MathLib::Conv_LinearColorToColor(FLinearColor(-1.0f, 4.0f, 0.0f, 2.0f));
    EXPECT_EQ(Clamped.R, 0);
    EXPECT_EQ(Clamped.G, 255);
    EXPECT_EQ(Clamped.A, 255);
    EXPECT_EQ(MathLib::Conv_ColorToLinearColor(FColor(255, 255, 255, 255)).R, 1.0f);
    EXPECT_EQ(MathLib::HSVToRGB(0.0f, 1.0f, 1.0f, 1.0f), FLinearColor(1, 0, 0, 1));
    // The outputs start at values other than the expected ones, so the checks show they were
    // written. Black gives hue, saturation and value 0, and alpha passes through.
    float H = 1, S = 1, V = 1, A = 0;
    MathLib::RGBToHSV(FLinearColor(0, 0, 0, 1), H, S, V, A);
    EXPECT_EQ(H, 0.0f);
    EXPECT_EQ(S, 0.0f);
    EXPECT_EQ(V, 0.0f);
    EXPECT_EQ(A, 1.0f);
    FLinearColor Hsv;
    // Pure blue has hue 240, carried in R, and converting back gives blue again exactly.
    MathLib::RGBToHSV_Vector(FLinearColor(0, 0, 1, 1), Hsv);
    EXPECT_EQ(Hsv.R, 240.0f);
    FLinearColor Back;
    MathLib::HSVToRGB_Vector(Hsv, Back);
    EXPECT_EQ(Back, FLinearColor(0, 0, 1, 1));
}
