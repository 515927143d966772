#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Box2D.h"
#include "Math/BoxSphereBounds.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Math/Sphere.h"
#include "Math/Transform.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Near;

TEST(BoundsTest, BoxesFromPoints) {
    const FVector Points[] = {FVector(1, 5, -2), FVector(-3, 2, 0), FVector(2, -1, 4)};
    const FBox Box(Points, 3);
    EXPECT_EQ(Box.IsValid, 1);
    EXPECT_EQ(Box.Min, FVector(-3, -1, -2));
    EXPECT_EQ(Box.Max, FVector(2, 5, 4));
    TArray<FVector> Array;
    for (const FVector& P : Points) Array.Add(P);
    EXPECT_EQ(FBox(Array), Box);
    const FBox Empty(Points, 0);
    EXPECT_EQ(Empty.IsValid, 0);
    EXPECT_EQ(Empty.Min, FVector(0, 0, 0));
    EXPECT_EQ(Empty.Max, FVector(0, 0, 0));
    // A single point far from the origin: the invalid box's zero corners do not leak in.
    const FVector Far(10, 10, 10);
    EXPECT_EQ(FBox(&Far, 1).Min, Far);

    const FVector2D Points2D[] = {FVector2D(1, 5), FVector2D(-3, 2)};
    const FBox2D Box2D(Points2D, 2);
    EXPECT_EQ(Box2D.bIsValid, 1);
    EXPECT_EQ(Box2D.Min, FVector2D(-3, 2));
    EXPECT_EQ(Box2D.Max, FVector2D(1, 5));
    EXPECT_EQ(FBox2D(Points2D, 0).bIsValid, 0);
}

TEST(BoundsTest, SphereFromPoints) {
    const FVector Two[] = {FVector(0, 0, 0), FVector(2, 0, 0)};
    const FSphere Sphere(Two, 2);
    EXPECT_EQ(Sphere.Center, FVector(1, 0, 0));
    EXPECT_FLOAT_EQ(Sphere.W, 1.001f);
    const FSphere None(Two, 0);
    EXPECT_EQ(None.Center, FVector(0, 0, 0));
    EXPECT_EQ(None.W, 0.0f);
    MathTest::FTestRandom Random(41);
    FVector Cloud[50];
    for (FVector& P : Cloud) P = Random.Vector(10);
    const FSphere Around(Cloud, 50);
    for (const FVector& P : Cloud) ASSERT_LE(FVector::Dist(P, Around.Center), Around.W);
}

TEST(BoundsTest, BoxTransformBy) {
    FMatrix Translate = FMatrix::Identity;
    Translate.M[3][0] = 5;
    const FBox Invalid;
    const FBox Moved = Invalid.TransformBy(Translate);
    EXPECT_EQ(Moved.IsValid, 0);
    EXPECT_EQ(Moved.Min, FVector(0, 0, 0));
    EXPECT_EQ(Moved.Max, FVector(0, 0, 0));

    const FBox Unit(FVector(-1, -1, -1), FVector(1, 1, 1));
    const FBox Turned = Unit.TransformBy(FMatrix::FromRotator(FRotator(0, 45, 0)));
    EXPECT_NEAR(Turned.Max.X, 1.4142135f, 1e-5f);
    EXPECT_NEAR(Turned.Max.Y, 1.4142135f, 1e-5f);
    EXPECT_NEAR(Turned.Max.Z, 1.0f, 1e-6f);
    EXPECT_TRUE(Near(Turned.Min, -Turned.Max, 1e-6f));
    // The transform overload goes through the transform's matrix.
    const FTransform X(FRotator(0, 45, 0).Quaternion(), FVector(10, 0, 0), FVector(2, 1, 1));
    const FBox ViaTransform = Unit.TransformBy(X);
    const FBox ViaMatrix = Unit.TransformBy(X.ToMatrixWithScale());
    EXPECT_EQ(ViaTransform.Min, ViaMatrix.Min);
    EXPECT_EQ(ViaTransform.Max, ViaMatrix.Max);
    // Every transformed corner lies inside.
    MathTest::FTestRandom Random(42);
    for (int I = 0; I < 50; ++I) {
        const FBox Box(Random.Vector(5), Random.Vector(5) + FVector(6, 6, 6));
        const FMatrix M = FTransform(Random.Rotator().Quaternion(), Random.Vector(10), FVector(1, 2, 0.5f)).ToMatrixWithScale();
        const FBox Out = Box.TransformBy(M);
        for (int Corner = 0; Corner < 8; ++Corner) {
            const FVector C((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
            const FVector P = M.TransformPosition(C);
            for (int Axis = 0; Axis < 3; ++Axis) {
                ASSERT_GE(P[Axis], Out.Min[Axis] - 1e-4f);
                ASSERT_LE(P[Axis], Out.Max[Axis] + 1e-4f);
            }
        }
    }
}

TEST(BoundsTest, BoxSphereBoundsRadiusScalesByTheLongestColumn) {
    const FBoxSphereBounds Bounds(FVector(1, 2, 3), FVector(1, 1, 1), 2.0f);
    const FMatrix Stretch(FVector(2, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(10, 0, 0));
    const FBoxSphereBounds Stretched = Bounds.TransformBy(Stretch);
    EXPECT_EQ(Stretched.SphereRadius, 4.0f);
    EXPECT_EQ(Stretched.Origin, FVector(12, 2, 3));
    EXPECT_EQ(Stretched.BoxExtent, FVector(2, 1, 1));
    // Yaw 45 with X scale 2: the columns have length sqrt(2.5), not 2.
    const FTransform X(FRotator(0, 45, 0).Quaternion(), FVector(0, 0, 0), FVector(2, 1, 1));
    const FBoxSphereBounds Turned = Bounds.TransformBy(X);
    EXPECT_NEAR(Turned.SphereRadius, 2.0f * 1.5811388f, 1e-5f);
    EXPECT_EQ(Turned.SphereRadius, Bounds.TransformBy(X.ToMatrixWithScale()).SphereRadius);
}

TEST(BoundsTest, ClosestPointOnSegment) {
    const FVector A(0, 0, 0), B(10, 0, 0);
    EXPECT_EQ(FMath::ClosestPointOnSegment(FVector(20, 5, 0), A, B), B);
    EXPECT_EQ(FMath::ClosestPointOnSegment(FVector(-3, 5, 0), A, B), A);
    EXPECT_EQ(FMath::ClosestPointOnSegment(FVector(4, 5, 0), A, B), FVector(4, 0, 0));
    EXPECT_EQ(FMath::ClosestPointOnSegment(FVector(4, 5, 0), A, A), A);
    EXPECT_EQ(FMath::ClosestPointOnSegment2D(FVector2D(4, 5), FVector2D(0, 0), FVector2D(10, 0)), FVector2D(4, 0));
    EXPECT_EQ(FMath::ClosestPointOnSegment2D(FVector2D(14, 5), FVector2D(0, 0), FVector2D(10, 0)), FVector2D(10, 0));
    EXPECT_EQ(FMath::PointDistToSegmentSquared(FVector(4, 3, 4), A, B), 25.0f);
    EXPECT_EQ(FMath::PointDistToSegment(FVector(13, 4, 0), A, B), 5.0f);
}

TEST(BoundsTest, ClosestPointsOnSegmentsMatchABruteForceSearch) {
    MathTest::FTestRandom Random(43);
    for (int I = 0; I < 200; ++I) {
        const FVector A1 = Random.Vector(10), B1 = Random.Vector(10), A2 = Random.Vector(10), B2 = Random.Vector(10);
        FVector P1, P2;
        FMath::ClosestPointsOnSegments(A1, B1, A2, B2, P1, P2);
        double Best = 1e30;
        for (int S = 0; S <= 200; ++S) {
            const FVector Q1 = A1 + (B1 - A1) * (S / 200.0f);
            Best = std::fmin(Best, FMath::PointDistToSegment(Q1, A2, B2));
        }
        ASSERT_LE(FVector::Dist(P1, P2), Best + 1e-3) << I;
        ASSERT_NEAR(FMath::PointDistToSegment(P1, A1, B1), 0.0f, 1e-3f);
        ASSERT_NEAR(FMath::PointDistToSegment(P2, A2, B2), 0.0f, 1e-3f);
    }
    // Parallel and overlapping: A1 stays, and projects onto the second segment.
    FVector P1, P2;
    FMath::ClosestPointsOnSegments(FVector(2, 0, 0), FVector(8, 0, 0), FVector(0, 3, 0), FVector(10, 3, 0), P1, P2);
    EXPECT_EQ(P1, FVector(2, 0, 0));
    EXPECT_TRUE(Near(P2, FVector(2, 3, 0), 1e-6f));
}

TEST(BoundsTest, SweptBoxIntersection) {
    const FBox Box(FVector(0, 0, 0), FVector(10, 10, 10));
    const FVector Extent(1, 1, 1);
    FVector Location, Normal;
    float Time = -1;
    // Starting inside the grown box.
    ASSERT_TRUE(FMath::SweptBoxIntersection(Box, FVector(-0.5f, 5, 5), FVector(20, 5, 5), Extent, Location, Normal, Time));
    EXPECT_EQ(Time, 0.0f);
    EXPECT_EQ(Normal, FVector(0, 0, 1));
    EXPECT_EQ(Location, FVector(-0.5f, 5, 5));
    // Entering the -X face half way.
    ASSERT_TRUE(FMath::SweptBoxIntersection(Box, FVector(-11, 5, 5), FVector(9, 5, 5), Extent, Location, Normal, Time));
    EXPECT_EQ(Time, 0.5f);
    EXPECT_EQ(Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Location, FVector(-1, 5, 5));
    // Coming down onto the top.
    ASSERT_TRUE(FMath::SweptBoxIntersection(Box, FVector(5, 5, 21), FVector(5, 5, 1), Extent, Location, Normal, Time));
    EXPECT_EQ(Time, 0.5f);
    EXPECT_EQ(Normal, FVector(0, 0, 1));
    // Reaching the face exactly at the end hits; stopping short misses.
    EXPECT_TRUE(FMath::SweptBoxIntersection(Box, FVector(-11, 5, 5), FVector(-1, 5, 5), Extent, Location, Normal, Time));
    EXPECT_EQ(Time, 1.0f);
    EXPECT_FALSE(FMath::SweptBoxIntersection(Box, FVector(-11, 5, 5), FVector(-2, 5, 5), Extent, Location, Normal, Time));
    EXPECT_GT(Time, 1.0f);
    // Moving away, or parallel outside a slab.
    EXPECT_FALSE(FMath::SweptBoxIntersection(Box, FVector(-11, 5, 5), FVector(-20, 5, 5), Extent, Location, Normal, Time));
    EXPECT_FALSE(FMath::SweptBoxIntersection(Box, FVector(5, 20, 5), FVector(5, 20, 50), Extent, Location, Normal, Time));
    // Entering the X slab while climbing past the top: the entry point lies off the box, and
    // the outputs are written all the same.
    EXPECT_FALSE(FMath::SweptBoxIntersection(Box, FVector(-11, 5, 5), FVector(9, 5, 50), Extent, Location, Normal, Time));
    EXPECT_EQ(Time, 0.5f);
    EXPECT_EQ(Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Location, FVector(-1, 5, 27.5f));
}

TEST(BoundsTest, PointsAreCoplanar) {
    TArray<FVector> Points;
    Points.Add(FVector(0, 0, 0));
    Points.Add(FVector(1, 0, 0));
    Points.Add(FVector(0, 1, 5));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Points, 0.01f));
    Points.Add(FVector(1, 1, 5));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Points, 0.01f));
    Points.Add(FVector(1, 1, 5.1f));
    EXPECT_FALSE(FMath::PointsAreCoplanar(Points, 0.01f));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Points, 0.2f));
    // The first three collinear: no plane, so nothing is out of it.
    TArray<FVector> Collinear;
    Collinear.Add(FVector(0, 0, 0));
    Collinear.Add(FVector(1, 1, 1));
    Collinear.Add(FVector(2, 2, 2));
    Collinear.Add(FVector(7, -3, 9));
    EXPECT_TRUE(FMath::PointsAreCoplanar(Collinear, 0.01f));
}

namespace BoundsTests {

// A view looking down +X (view space: X right, Y up, Z forward) and a simple perspective
// projection with a 90-degree field of view: clip = (x, y, z, z) for row vectors.
FMatrix LookDownX() { return FMatrix(FVector(0, 0, 1), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 0)); }
FMatrix Perspective() { return FMatrix(FVector4(1, 0, 0, 0), FVector4(0, 1, 0, 0), FVector4(0, 0, 0, 1), FVector4(0, 0, 1, 0)); }

} // namespace BoundsTests

TEST(BoundsTest, ProjectedSphereScissorRect) {
    const FIntRect Screen(0, 0, 1000, 1000);
    FIntRect Rect = Screen;
    // The eye inside, or exactly on the surface: untouched.
    EXPECT_EQ(FMath::ProjectedSphereScissorRect(Rect, FVector(3, 4, 0), 5, FVector(0, 0, 0), BoundsTests::LookDownX(), BoundsTests::Perspective()), 2u);
    EXPECT_EQ(FMath::ProjectedSphereScissorRect(Rect, FVector(1, 1, 0), 5, FVector(0, 0, 0), BoundsTests::LookDownX(), BoundsTests::Perspective()), 2u);
    EXPECT_EQ(Rect, Screen);
    // A sphere straight ahead: a centred rectangle, symmetric about the middle.
    Rect = Screen;
    EXPECT_EQ(FMath::ProjectedSphereScissorRect(Rect, FVector(100, 0, 0), 10, FVector(0, 0, 0), BoundsTests::LookDownX(), BoundsTests::Perspective()), 1u);
    EXPECT_GT(Rect.Min.X, 400);
    EXPECT_LT(Rect.Max.X, 600);
    EXPECT_EQ(Rect.Min.X + Rect.Max.X, 1000);
    EXPECT_EQ(Rect.Min.Y + Rect.Max.Y, 1000);
    // tan of the half angle is 10 / sqrt(100^2 - 10^2): about 50.25 pixels either side.
    EXPECT_NEAR(Rect.Max.X - 500, 51, 1);
    // Far off to the right: the left edge moves past the right one.
    Rect = Screen;
    EXPECT_EQ(FMath::ProjectedSphereScissorRect(Rect, FVector(100, 1000, 0), 10, FVector(0, 0, 0), BoundsTests::LookDownX(), BoundsTests::Perspective()), 0u);
    EXPECT_GT(Rect.Min.X, Rect.Max.X);
    // Behind the eye every tangent point has Pz <= 0: no side is tightened.
    Rect = Screen;
    EXPECT_EQ(FMath::ProjectedSphereScissorRect(Rect, FVector(-100, 0, 0), 10, FVector(0, 0, 0), BoundsTests::LookDownX(), BoundsTests::Perspective()), 1u);
    EXPECT_EQ(Rect, Screen);
}
