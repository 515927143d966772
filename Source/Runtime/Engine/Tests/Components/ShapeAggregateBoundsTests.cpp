// Bounds of the aggregate geometry behind shape and brush body setups: each element kind alone,
// the primitives' single scale factor against the hulls' full scale, mirrored scale, and the
// sphere radius rules of the box-sphere bounds.
#include "Physics/BodySetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Builds the 8 corners of an axis-aligned cube of side 2 * Half: bits 0, 1 and 2 of the corner
// index pick the sign on X, Y and Z. For example, Corner 5 (binary 101) gives (Half, -Half, Half).
FKConvexElem CubeHull(float Half) {
    FKConvexElem Hull;
    for (int32 Corner = 0; Corner < 8; ++Corner)
        Hull.VertexData.Add(FVector(Corner & 1 ? Half : -Half, Corner & 2 ? Half : -Half, Corner & 4 ? Half : -Half));
    // Fills the hull's ElemBox from the points just added, before the hull is copied into an
    // aggregate.
    Hull.UpdateElemBox();
    return Hull;
}

FKAggregateGeom WithSphere(float Radius, const FVector& Center = FVector(0, 0, 0)) {
    FKAggregateGeom Geom;
    FKSphereElem Sphere;
    Sphere.Radius = Radius;
    Sphere.Center = Center;
    Geom.SphereElems.Add(Sphere);
    return Geom;
}

// Box sizes are full lengths, so the expected bounds use half of each: 20 gives an extent of 10.
FKAggregateGeom WithBox(float X, float Y, float Z) {
    FKAggregateGeom Geom;
    FKBoxElem Box;
    Box.X = X;
    Box.Y = Y;
    Box.Z = Z;
    Geom.BoxElems.Add(Box);
    return Geom;
}

// The expected Z reach is Radius + Length / 2. With 22 and 44 that is 22 + 22 = 44.
FKAggregateGeom WithCapsule(float Radius, float Length) {
    FKAggregateGeom Geom;
    FKSphylElem Capsule;
    Capsule.Radius = Radius;
    Capsule.Length = Length;
    Geom.SphylElems.Add(Capsule);
    return Geom;
}

FKAggregateGeom WithHull(float Half) {
    FKAggregateGeom Geom;
    Geom.ConvexElems.Add(CubeHull(Half));
    return Geom;
}

} // namespace

// Worked cases. "sphere doubled": the radius becomes 20 and the centre (0,0,5) becomes (0,0,10),
// so Z runs from -10 to 30. Under (1,1,3) the sphere and capsule keep their unscaled size because
// their single factor is 1, while the hull stretches per axis to Z ±15.
TEST(AggregateGeomBounds, EachElementKindGivesItsWorldBox) {
    struct FCase {
        std::string Name;
        FKAggregateGeom Geom;
        FTransform Transform;
        FVector Min, Max;
    };
    const FTransform Identity = FTransform::Identity;
    const FTransform Double(FQuat::Identity, FVector(0, 0, 0), FVector(2, 2, 2));
    // Scales only Z, so it separates the primitives' single factor from the hulls' per-axis scale.
    const FTransform TallZ(FQuat::Identity, FVector(0, 0, 0), FVector(1, 1, 3));
    const FTransform Moved(FQuat::Identity, FVector(100, 0, 0));
    const FCase Cases[] = {
        {"sphere", WithSphere(10), Identity, FVector(-10, -10, -10), FVector(10, 10, 10)},
        {"box", WithBox(20, 40, 60), Identity, FVector(-10, -20, -30), FVector(10, 20, 30)},
        {"capsule", WithCapsule(22, 44), Identity, FVector(-22, -22, -44), FVector(22, 22, 44)},
        {"hull", WithHull(5), Identity, FVector(-5, -5, -5), FVector(5, 5, 5)},
        {"sphere doubled", WithSphere(10, FVector(0, 0, 5)), Double, FVector(-20, -20, -10), FVector(20, 20, 30)},
        {"box doubled", WithBox(20, 40, 60), Double, FVector(-20, -40, -60), FVector(20, 40, 60)},
        {"capsule doubled", WithCapsule(22, 44), Double, FVector(-44, -44, -88), FVector(44, 44, 88)},
        {"sphere under (1,1,3)", WithSphere(10), TallZ, FVector(-10, -10, -10), FVector(10, 10, 10)},
        {"capsule under (1,1,3)", WithCapsule(22, 44), TallZ, FVector(-22, -22, -44), FVector(22, 22, 44)},
        {"hull under (1,1,3)", WithHull(5), TallZ, FVector(-5, -5, -15), FVector(5, 5, 15)},
        {"moved box", WithBox(20, 40, 60), Moved, FVector(90, -20, -30), FVector(110, 20, 30)},
        // Mirrored: the factor is -1, so the sphere's centre mirrors but its size stays.
        {"mirrored sphere", WithSphere(10, FVector(0, 0, 5)), FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(-1, 2, -3)),
         FVector(-10, -10, -15), FVector(10, 10, 5)},
    };
    for (const FCase& Case : Cases) {
        // Labels any failure with the case name, because all cases run in one test.
        SCOPED_TRACE(Case.Name);
        const FBox Box = Case.Geom.CalcAABB(Case.Transform);
        // ASSERT returns from the whole test, so an invalid box skips the remaining cases.
        ASSERT_TRUE(Box.IsValid);
        for (int32 Axis = 0; Axis < 3; ++Axis) {
            EXPECT_NEAR(Box.Min[Axis], Case.Min[Axis], 1e-3f);
            EXPECT_NEAR(Box.Max[Axis], Case.Max[Axis], 1e-3f);
        }
    }
}

TEST(AggregateGeomBounds, RotatedCapsuleReachesAlongItsAxis) {
    FKAggregateGeom Geom = WithCapsule(10, 100);
    // sqrt(0.5) is both sin and cos of 45 degrees, which is half of the 90 degree turn.
    const float Half = std::sqrt(0.5f);
    Geom.SphylElems[0].Orientation = FQuat(0, Half, 0, Half);  // Z axis turned onto X
    // Along X the box reaches Radius + Length / 2 = 10 + 50 = 60. Across the turned axis only the
    // radius 10 remains, around the translation Z of 1000.
    const FBox Box = Geom.CalcAABB(FTransform(FQuat::Identity, FVector(0, 0, 1000)));
    EXPECT_NEAR(Box.Min.X, -60.0f, 1e-3f);
    EXPECT_NEAR(Box.Max.X, 60.0f, 1e-3f);
    EXPECT_NEAR(Box.Min.Z, 990.0f, 1e-3f);
    EXPECT_NEAR(Box.Max.Z, 1010.0f, 1e-3f);
}

// The box spans ±10 and the sphere reaches 100 + 5, so the union runs from -10 to 105 in X. Y
// keeps the box's 10, since the sphere adds only 5 there.
TEST(AggregateGeomBounds, ElementsCombineIntoOneBox) {
    FKAggregateGeom Geom = WithBox(20, 20, 20);
    FKSphereElem Far;
    Far.Center = FVector(100, 0, 0);
    Far.Radius = 5;
    Geom.SphereElems.Add(Far);
    const FBox Box = Geom.CalcAABB(FTransform::Identity);
    EXPECT_NEAR(Box.Min.X, -10.0f, 1e-4f);
    EXPECT_NEAR(Box.Max.X, 105.0f, 1e-4f);
    EXPECT_NEAR(Box.Max.Y, 10.0f, 1e-4f);
}

TEST(AggregateGeomBounds, SphereRadiusIsTightForALoneSphereAndForHulls) {
    const FBoxSphereBounds Sphere = WithSphere(10).CalcBoxSphereBounds(FTransform::Identity);
    // A lone sphere gets its exact radius, not the corner distance of its box (10 * sqrt(3)).
    EXPECT_FLOAT_EQ(Sphere.SphereRadius, 10.0f);

    const FBoxSphereBounds Box = WithBox(20, 40, 60).CalcBoxSphereBounds(FTransform::Identity);
    // The extents are 10, 20 and 30, so the corner distance is sqrt(100 + 400 + 900) = sqrt(1400),
    // about 37.4.
    EXPECT_NEAR(Box.SphereRadius, std::sqrt(1400.0f), 1e-3f);

    // Hull points on a circle of radius 10 in the XY plane: the box's corner is farther away.
    FKAggregateGeom Ring;
    FKConvexElem Hull;
    for (int32 Step = 0; Step < 8; ++Step) {
        // Steps of pi / 4 put the 8 points at 45 degree intervals around the full circle.
        const float Angle = float(Step) * 3.14159265f / 4.0f;
        Hull.VertexData.Add(FVector(10 * std::cos(Angle), 10 * std::sin(Angle), 0));
    }
    Hull.UpdateElemBox();
    Ring.ConvexElems.Add(Hull);
    const FBoxSphereBounds RingBounds = Ring.CalcBoxSphereBounds(FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(2, 2, 2)));
    // Scale 2 puts the points at radius 20. The box's corner would be sqrt(20^2 + 20^2), about
    // 28.3, so the radius comes from the hull points.
    EXPECT_NEAR(RingBounds.SphereRadius, 20.0f, 1e-3f);
}

TEST(AggregateGeomBounds, EmptyAggregateHasNoBoxAndZeroBounds) {
    const FKAggregateGeom Empty;
    EXPECT_FALSE(Empty.CalcAABB(FTransform::Identity).IsValid);
    // Even with a non-zero translation, an empty aggregate gives zero radius and extent.
    const FBoxSphereBounds Bounds = Empty.CalcBoxSphereBounds(FTransform(FQuat::Identity, FVector(5, 5, 5)));
    EXPECT_EQ(Bounds.SphereRadius, 0.0f);
    EXPECT_EQ(Bounds.BoxExtent.X, 0.0f);

    FKConvexElem NoPoints;
    // With no points, UpdateElemBox leaves an invalid box whose Min is zero.
    NoPoints.UpdateElemBox();
    EXPECT_FALSE(NoPoints.ElemBox.IsValid);
    EXPECT_EQ(NoPoints.ElemBox.Min.X, 0.0f);
}
