/*
 * Tests the geometry natives of the math library: whether points lie in one plane within a
 * tolerance, where a segment meets a plane and what the outputs hold when it does not, the average
 * of an empty array, the minimum-area rectangle around points projected along a normal, and the 2D
 * convex hull of points on one line.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include <gtest/gtest.h>

using MathLib = UDeroreMathLibrary;

TEST(GeometryNatives, CoplanarityAndLinePlaneIntersections) {
    // Any three points lie in a plane. The next case adds a fourth point 0.2 off the plane z = 0,
    // which is beyond the 0.1 tolerance.
    EXPECT_TRUE(MathLib::PointsAreCoplanar({FVector(0, 0, 0), FVector(3, 1, 7), FVector(-2, 5, 1)}, 0.1f));
    EXPECT_FALSE(MathLib::PointsAreCoplanar({FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(1, 1, 0.2f)}, 0.1f));
    // The first three points lie on one line, so they fix no plane, and the set counts as
    // coplanar.
    EXPECT_TRUE(MathLib::PointsAreCoplanar({FVector(0, 0, 0), FVector(1, 0, 0), FVector(2, 0, 0), FVector(5, 5, 5)}, 0.1f));

    float T = 0.0f;
    FVector Hit(9, 9, 9);
    // The segment runs from z = -1 to z = 3 and the plane is z = 1. So T = (1 - (-1)) / (3 - (-1))
    // = 0.5, and the hit is at (0,0,1).
    EXPECT_TRUE(MathLib::LinePlaneIntersection(FVector(0, 0, -1), FVector(0, 0, 3), FPlane(0, 0, 1, 1), T, Hit));
    EXPECT_EQ(T, 0.5f);
    EXPECT_EQ(Hit, FVector(0, 0, 1));
    // This segment runs parallel to the plane. On a miss T becomes -1 and Hit is zeroed, which
    // overwrites the values left by the previous call.
    EXPECT_FALSE(MathLib::LinePlaneIntersection(FVector(0, 0, 0), FVector(1, 0, 0), FPlane(0, 0, 1, 1), T, Hit));
    EXPECT_EQ(T, -1.0f);
    EXPECT_EQ(Hit, FVector(0, 0, 0));
    // The plane at z = 4 lies beyond the end of the segment, which reaches z = 1. T still reports
    // 4, the point along the line, but the call returns false and Hit is zeroed.
    EXPECT_FALSE(MathLib::LinePlaneIntersection_OriginNormal(FVector(0, 0, 0), FVector(0, 0, 1), FVector(0, 0, 4), FVector(0, 0, 1), T,
                                                       Hit));
    EXPECT_EQ(T, 4.0f);
    EXPECT_EQ(Hit, FVector(0, 0, 0));
    // An empty array averages to the zero vector.
    EXPECT_EQ(MathLib::GetVectorArrayAverage({}), FVector(0, 0, 0));
}

// Rotation starts at (1,1,1), so any value left over from before would fail the zero-rotation
// checks below.
TEST(GeometryNatives, MinimumAreaRectangleOfARectangle) {
    const TArray<FVector> Corners = {FVector(0, 0, 0), FVector(10, 0, 0), FVector(10, 4, 0), FVector(0, 4, 0)};
    FVector Center;
    FRotator Rotation(1, 1, 1);
    float SideX = 0.0f, SideY = 0.0f;
    MathLib::MinimumAreaRectangle(nullptr, Corners, FVector(0, 0, 1), Center, Rotation, SideX, SideY, false);
    EXPECT_NEAR(SideX, 10.0f, 1e-4f);
    EXPECT_NEAR(SideY, 4.0f, 1e-4f);
    EXPECT_EQ(Center, FVector(5, 2, 0));
    EXPECT_NEAR(Rotation.Pitch, 0.0f, 1e-4f);
    EXPECT_NEAR(Rotation.Yaw, 0.0f, 1e-4f);
    EXPECT_NEAR(Rotation.Roll, 0.0f, 1e-4f);

    // Repeating a corner moves the reported center away from (5,2,0). The center therefore depends
    // on the points given, not only on the rectangle they span.
    TArray<FVector> WithDuplicate = Corners;
    WithDuplicate.Add(FVector(10, 4, 0));
    MathLib::MinimumAreaRectangle(nullptr, WithDuplicate, FVector(0, 0, 1), Center, Rotation, SideX, SideY, false);
    EXPECT_NE(Center, FVector(5, 2, 0));

    TArray<int32> Hull;
    // For points on one line only the two extremes stay in the hull: index 0 at x = 0 and index 3
    // at x = 9.
    MathLib::ConvexHull2D({FVector(0, 0, 0), FVector(5, 0, 0), FVector(2, 0, 0), FVector(9, 0, 0)}, Hull);
    EXPECT_EQ(Hull, (TArray<int32>{0, 3}));
    // Collinear vertices leave no edge to try: zero sides, never a stale or infinite value.
    MathLib::MinimumAreaRectangle(nullptr, {FVector(0, 0, 0), FVector(1, 1, 0), FVector(2, 2, 0)}, FVector(0, 0, 1), Center, Rotation,
                            SideX, SideY, false);
    EXPECT_EQ(SideX, 0.0f);
    EXPECT_EQ(SideY, 0.0f);
}
