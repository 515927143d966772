/*
 * Checks FConvexVolume's box and sphere tests against a cube and against planes taken from a
 * view-projection matrix. Each plane keeps the points whose dot product with its normal is at most
 * W, and a volume with no planes lets everything in. Init rebuilds groups of four planes from
 * Planes, padding the last group with the final plane, so the tests call Init again after editing
 * Planes and before querying.
 */
#include "Math/ConvexVolume.h"

#include "Math/Matrix.h"
#include "Math/Vector.h"

#include <gtest/gtest.h>

namespace {

// The cube [-1, 1]^3 as six outward planes.
FConvexVolume UnitCube() {
    // Each FPlane is (normal X, Y, Z, W): the first keeps x ≤ 1, and the second keeps −x ≤ 1, that
    // is, x ≥ −1.
    TArray<FPlane> Planes;
    Planes.Add(FPlane(1.0f, 0.0f, 0.0f, 1.0f));
    Planes.Add(FPlane(-1.0f, 0.0f, 0.0f, 1.0f));
    Planes.Add(FPlane(0.0f, 1.0f, 0.0f, 1.0f));
    Planes.Add(FPlane(0.0f, -1.0f, 0.0f, 1.0f));
    Planes.Add(FPlane(0.0f, 0.0f, 1.0f, 1.0f));
    Planes.Add(FPlane(0.0f, 0.0f, -1.0f, 1.0f));
    return FConvexVolume(Planes);
}

FMatrix Identity() {
    FMatrix M;
    // Only the diagonal is written; the other entries are whatever a default FMatrix holds.
    for (int32 Index = 0; Index < 4; ++Index) M.M[Index][Index] = 1.0f;
    return M;
}

} // namespace

TEST(ConvexVolume, BoxAndSphereTestsAgainstEveryPlaneGroup) {
    const FConvexVolume Cube = UnitCube();
    // Six planes fill two groups of four.
    EXPECT_EQ(Cube.NumPermutedGroups(), 2);
    struct FCase {
        FVector Origin;
        FVector Extent;
        bool bIntersects;
        bool bInside;
    } const Cases[] = {
        {FVector(0.0f, 0.0f, 0.0f), FVector(0.5f, 0.5f, 0.5f), true, true},
        {FVector(1.0f, 0.0f, 0.0f), FVector(0.0f, 0.0f, 0.0f), true, true},  // on a plane: comparisons are strict
        {FVector(2.0f, 0.0f, 0.0f), FVector(1.0f, 0.0f, 0.0f), true, false}, // touches: push-out equals distance
        {FVector(2.0f, 0.0f, 0.0f), FVector(0.99f, 5.0f, 5.0f), false, false},
        {FVector(0.0f, 0.0f, -3.0f), FVector(1.0f, 1.0f, 1.0f), false, false}, // only the second group rejects
        {FVector(0.0f, 0.0f, 1.5f), FVector(1.0f, 1.0f, 1.0f), true, false},
        {FVector(0.0f, 0.0f, 0.0f), FVector(-0.5f, -0.5f, -0.5f), true, true}, // extents count by size
    };
    // The box at z = 1.5 spans 0.5 to 2.5 and crosses z = 1, so it intersects without being
    // inside.
    for (const FCase& Case : Cases) {
        FOutcode Outcode;
        EXPECT_EQ(Cube.IntersectBox(Case.Origin, Case.Extent), Case.bIntersects) << Case.Origin.X << " " << Case.Origin.Z;
        EXPECT_EQ(Cube.IntersectBox(Case.Origin, Case.Extent, Outcode), Case.bIntersects);
        // A box that fails the test is marked outside, and only a box within every plane is marked
        // inside.
        EXPECT_EQ(Outcode.GetOutside(), !Case.bIntersects);
        EXPECT_EQ(Outcode.GetInside(), Case.bInside) << Case.Origin.X << " " << Case.Origin.Z;
        // Shifting the origin back by 3 while passing (3, 0, 0) as the middle argument is expected
        // to give the same answer as the plain box test.
        EXPECT_EQ(Cube.IntersectBox(Case.Origin - FVector(3.0f, 0.0f, 0.0f), FVector(3.0f, 0.0f, 0.0f), Case.Extent),
                  Case.bIntersects);
    }
    // A center at 1.5 with radius 0.5 reaches exactly x = 1, which counts; radius 0.49 stops
    // short, and a center at z = 1.6 stays 0.1 beyond z = 1.
    EXPECT_TRUE(Cube.IntersectSphere(FVector(1.5f, 0.0f, 0.0f), 0.5f));
    EXPECT_FALSE(Cube.IntersectSphere(FVector(1.5f, 0.0f, 0.0f), 0.49f));
    EXPECT_FALSE(Cube.IntersectSphere(FVector(0.0f, 0.0f, 1.6f), 0.5f));

    const FConvexVolume Everything;
    // An empty volume has no plane with which to reject even a far-off point.
    EXPECT_TRUE(Everything.IntersectBox(FVector(1e30f, 0.0f, 0.0f), FVector(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Everything.IntersectSphere(FVector(1e30f, 0.0f, 0.0f), 0.0f));
}

TEST(ConvexVolume, PermutedGroupsPadWithTheLastPlaneAndMoveToTheHeap) {
    FConvexVolume Volume = UnitCube();
    // Dropping z ≥ −1 leaves five planes, and Init pads the three spare lanes of the second group
    // with z ≤ 1.
    Volume.Planes.SetNum(5);
    Volume.Init();
    EXPECT_EQ(Volume.NumPermutedGroups(), 2);
    // The padded lanes repeat z <= 1: nothing beyond it is let in or kept out by padding.
    EXPECT_TRUE(Volume.IntersectBox(FVector(0.0f, 0.0f, -50.0f), FVector(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Volume.IntersectBox(FVector(0.0f, 0.0f, 1.5f), FVector(0.0f, 0.0f, 0.0f)));

    // Six planes from z ≤ 10 to z ≤ 15, plus one keeping x ≥ −0.5, make twelve planes in three
    // groups; that last plane rejects x = −0.9.
    for (int32 Extra = 0; Extra < 6; ++Extra) Volume.Planes.Add(FPlane(0.0f, 0.0f, 1.0f, 10.0f + float(Extra)));
    Volume.Planes.Add(FPlane(-1.0f, 0.0f, 0.0f, 0.5f));
    Volume.Init();
    EXPECT_EQ(Volume.NumPermutedGroups(), 3);
    EXPECT_FALSE(Volume.IntersectBox(FVector(-0.9f, 0.0f, 0.0f), FVector(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Volume.IntersectBox(FVector(0.0f, 0.0f, 0.0f), FVector(0.0f, 0.0f, 0.0f)));
    // A copy is expected to give the same answer as the volume it was copied from.
    const FConvexVolume Copy = Volume;
    EXPECT_FALSE(Copy.IntersectBox(FVector(-0.9f, 0.0f, 0.0f), FVector(0.0f, 0.0f, 0.0f)));
}

TEST(ConvexVolume, FrustumPlanesFromAViewProjectionMatrix) {
    // The identity's clip space: |x|, |y| <= w and 0 <= z <= w with w = 1.
    FConvexVolume Frustum;
    // With w = 1, the first plane, (0, 0, −1, 0), keeps z ≥ 0.
    GetViewFrustumBounds(Frustum, Identity(), true);
    ASSERT_EQ(Frustum.Planes.Num(), 6);
    EXPECT_NEAR(Frustum.Planes[0].Z, -1.0f, 1e-6f);
    EXPECT_NEAR(Frustum.Planes[0].W, 0.0f, 1e-6f);
    const struct {
        FVector Point;
        bool bInside;
    } Points[] = {{FVector(0.0f, 0.0f, 0.5f), true},  {FVector(0.0f, 0.0f, -0.1f), false}, {FVector(0.99f, -0.99f, 0.99f), true},
                  {FVector(1.1f, 0.0f, 0.5f), false}, {FVector(0.0f, -1.1f, 0.5f), false}, {FVector(0.0f, 0.0f, 1.1f), false}};
    for (const auto& Case : Points) {
        EXPECT_EQ(Frustum.IntersectBox(Case.Point, FVector(0.0f, 0.0f, 0.0f)), Case.bInside)
            << Case.Point.X << " " << Case.Point.Y << " " << Case.Point.Z;
    }

    // Passing false leaves out z ≥ 0, so five planes remain and z = −5 is let in.
    GetViewFrustumBounds(Frustum, Identity(), false);
    EXPECT_EQ(Frustum.Planes.Num(), 5);
    EXPECT_TRUE(Frustum.IntersectBox(FVector(0.0f, 0.0f, -5.0f), FVector(0.0f, 0.0f, 0.0f)));

    // Degenerate normals are skipped; an override far plane is taken as given.
    const FPlane Far(0.0f, 0.0f, 2.0f, 8.0f);
    // Every plane the default matrix yields is skipped, so the override far plane is the only one,
    // kept as (0, 0, 2, 8) without scaling.
    GetViewFrustumBounds(Frustum, FMatrix(), Far, true, true);
    ASSERT_EQ(Frustum.Planes.Num(), 1);
    EXPECT_EQ(Frustum.Planes[0], Far);
}
