// Queries against one body: traces and sweeps give the right hit, normal and distance (and a
// sweep the first shape in shape order), overlaps report their separation, the distance to a
// point is 0 inside, and bounds come from rigid bodies only.
#include "SingleBodyTestScene.h"

#include "Collision/CollisionQueryParams.h"

namespace {

using BodyQueryTest = SingleBodyTest;

TEST_F(BodyQueryTest, LineTraceReportsTheNearestFaceWithItsNormalAndDistance) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0));
    FHitResult Hit;
    ASSERT_TRUE(Box.LineTrace(Hit, FVector(0, 0, 200), FVector(0, 0, -200), false));
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_NEAR(Hit.ImpactPoint.Z, 50.0f, 0.1f);
    EXPECT_NEAR(Hit.ImpactNormal.Z, 1.0f, 1e-3f);
    EXPECT_NEAR(Hit.Time, 150.0f / 400.0f, 1e-3f);
    EXPECT_NEAR(Hit.Location.Z, 50.0f, 0.1f);

    FHitResult Sideways;
    ASSERT_TRUE(Box.LineTrace(Sideways, FVector(-300, 0, 0), FVector(300, 0, 0), false));
    EXPECT_NEAR(Sideways.ImpactPoint.X, -50.0f, 0.1f);
    EXPECT_NEAR(Sideways.ImpactNormal.X, -1.0f, 1e-3f);

    FHitResult None;
    EXPECT_FALSE(Box.LineTrace(None, FVector(0, 0, 200), FVector(0, 0, 200), false));
    EXPECT_FALSE(Box.LineTrace(None, FVector(200, 0, 200), FVector(200, 0, -200), false));
    // Simple shapes do not answer complex traces.
    EXPECT_FALSE(Box.LineTrace(None, FVector(0, 0, 200), FVector(0, 0, -200), true));
}

TEST_F(BodyQueryTest, SweepStopsAtTheFirstShapeInShapeOrder) {
    // Shape 0 is the lower box, shape 1 the upper one, which a downward sweep meets first.
    UBodySetup* Setup = BoxSetup(100, FVector(0, 0, -300));
    FKBoxElem Upper;
    Upper.X = Upper.Y = Upper.Z = 100;
    Setup->AggGeom.BoxElems.Add(Upper);
    FBodyInstance& Stack = Make(Setup, At(0, 0, 0), false, false, OwnerAt(At(0, 0, 0)));

    FHitResult Hit;
    ASSERT_TRUE(Stack.Sweep(Hit, FVector(0, 0, 500), FVector(0, 0, -1000), FTraceShape::MakeSphere(10), false));
    EXPECT_NEAR(Hit.ImpactPoint.Z, -250.0f, 0.5f);
    EXPECT_NEAR(Hit.Location.Z, -240.0f, 0.5f);
    EXPECT_NEAR(Hit.ImpactNormal.Z, 1.0f, 1e-3f);

    // A sphere of radius 0 is a line trace, nearest hit first.
    FHitResult Line, ZeroSphere;
    ASSERT_TRUE(Stack.LineTrace(Line, FVector(0, 0, 500), FVector(0, 0, -1000), false));
    ASSERT_TRUE(Stack.Sweep(ZeroSphere, FVector(0, 0, 500), FVector(0, 0, -1000), FTraceShape::MakeSphere(0), false));
    EXPECT_NEAR(ZeroSphere.ImpactPoint.Z, 50.0f, 0.1f);
    EXPECT_EQ(ZeroSphere.ImpactPoint, Line.ImpactPoint);
    EXPECT_EQ(ZeroSphere.Time, Line.Time);
}

TEST_F(BodyQueryTest, OverlapsReportHowFarToSeparate) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0));
    FMTDResult MTD;
    ASSERT_TRUE(Box.OverlapShape(FVector(0, 0, 70), FQuat::Identity, FTraceShape::MakeSphere(30), &MTD));
    EXPECT_NEAR(MTD.Direction.Z, 1.0f, 1e-2f);
    EXPECT_NEAR(MTD.Distance, 10.0f, 0.5f);
    EXPECT_FALSE(Box.OverlapShape(FVector(0, 0, 100), FQuat::Identity, FTraceShape::MakeSphere(30)));

    FBodyInstance& Other = Make(SphereSetup(30), At(500, 0, 0));
    const TArray<FBodyInstance*> Others = {&Other};
    EXPECT_TRUE(Box.OverlapsAnyBody(FVector(440, 0, 0), FQuat::Identity, Others));
    EXPECT_FALSE(Box.OverlapsAnyBody(FVector(300, 0, 0), FQuat::Identity, Others));
}

TEST_F(BodyQueryTest, DistanceToBodyIsZeroInsideAndMeasuredToTheSurfaceOutside) {
    FBodyInstance& Box = Make(BoxSetup(100), At(0, 0, 0), false, false, OwnerAt(At(0, 0, 0)));
    FVector Closest;
    EXPECT_EQ(Box.GetDistanceToBody(FVector(10, 10, 10), Closest), 0.0f);
    EXPECT_EQ(Closest, FVector(10, 10, 10));
    EXPECT_NEAR(Box.GetDistanceToBody(FVector(0, 0, 150), Closest), 100.0f, 0.1f);
    EXPECT_NEAR(Closest.Z, 50.0f, 0.1f);
    FBodyInstance Unmade;
    EXPECT_EQ(Unmade.GetDistanceToBody(FVector(0, 0, 0), Closest), -1.0f);
}

TEST_F(BodyQueryTest, BoundsComeFromRigidBodiesOnly) {
    FBodyInstance& Moving = Make(BoxSetup(100), At(0, 0, 500), true, true);
    FBodyInstance& Fixed = Make(BoxSetup(100), At(0, 0, 0));
    const FBox Bounds = Moving.GetBounds();
    ASSERT_TRUE(Bounds.IsValid);
    EXPECT_NEAR(Bounds.Min.Z, 449.5f, 0.6f);
    EXPECT_NEAR(Bounds.Max.Z, 550.5f, 0.6f);
    EXPECT_FALSE(Fixed.GetBounds().IsValid);
}

} // namespace
