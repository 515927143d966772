/*
 * Tests the geometry queries: penetration depth, overlap, point distance, raycast, sweep and world
 * bounds. Each expected value is worked out from simple shapes placed at known poses. The
 * penetration cases are table-driven through a parameterised test. That test also checks that the
 * reported separation works, by moving the first shape just past, and just short of, the reported
 * depth. Cases that use the floor mesh get it cooked through CookFloor(0) when they run, and
 * release it afterwards.
 */
#include "PxGeometryQuery.h"
#include "PxTestWorld.h"

using namespace physx;

namespace {
// One penetration case: two geometries with their poses, and the expected overlap result, depth
// and direction. Depth and Direction are only checked when bOverlap is true.
struct FPenetrationCase {
    const char* Name;
    PxGeometry Moving;
    PxTransform MovingPose;
    PxGeometry Fixed;  // a triangle-mesh case fills in the floor mesh at run time
    PxTransform FixedPose;
    bool bOverlap;
    PxReal Depth;
    PxVec3 Direction;
};
// Lets gtest print a case by its name in failure output.
void PrintTo(const FPenetrationCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Stands for the 200 x 200 mesh floor at height 0, cooked when the case runs.
PxGeometry MeshFloor() {
    // Only the type is set. The test body recognises eTRIANGLEMESH and replaces Fixed with a floor
    // cooked by CookFloor(0).
    PxGeometry Geometry;
    Geometry.Type = PxGeometryType::eTRIANGLEMESH;
    return Geometry;
}
// Turning by −90° about Y carries the plane's +X normal onto +Z, so the solid half-space lies
// below z = 0.
const PxTransform PlaneFacingUp(PxQuat(-1.5707963f, PxVec3(0, 1, 0)));

class Penetration : public ::testing::TestWithParam<FPenetrationCase> {};
} // namespace

// The separation reported must actually separate: moving the first geometry by Direction x
// Depth (and a little) ends the overlap, moving it less does not.
TEST_P(Penetration, DirectionAndDepthSeparateTheGeometries) {
    FPenetrationCase Case = GetParam();
    PxTriangleMesh* Floor = nullptr;
    if (Case.Fixed.Type == PxGeometryType::eTRIANGLEMESH) {
        Floor = CookFloor(0);
        ASSERT_NE(Floor, nullptr);
        Case.Fixed = PxTriangleMeshGeometry(Floor);
    }
    PxVec3 Direction;
    PxReal Depth = -1;
    const bool bOverlap = PxGeometryQuery::computePenetration(Direction, Depth, Case.Moving, Case.MovingPose, Case.Fixed, Case.FixedPose);
    EXPECT_EQ(bOverlap, Case.bOverlap);
    EXPECT_EQ(PxGeometryQuery::overlap(Case.Moving, Case.MovingPose, Case.Fixed, Case.FixedPose), Case.bOverlap);
    // Separation is only checked when both the query and the case agree that the shapes overlap.
    if (bOverlap && Case.bOverlap) {
        EXPECT_NEAR(Depth, Case.Depth, 0.6f);
        EXPECT_NEAR(Direction.dot(Case.Direction), 1.0f, 1e-2f);
        PxTransform Out = Case.MovingPose;
        // Moving the shape one unit past the reported depth must end the overlap, and moving it
        // one unit short of the depth must not.
        Out.p = Out.p + Direction * (Depth + 1.0f);
        EXPECT_FALSE(PxGeometryQuery::overlap(Case.Moving, Out, Case.Fixed, Case.FixedPose));
        PxTransform Short = Case.MovingPose;
        Short.p = Short.p + Direction * (Depth - 1.0f);
        EXPECT_TRUE(PxGeometryQuery::overlap(Case.Moving, Short, Case.Fixed, Case.FixedPose));
    }
    // The floor is released only when this case cooked one.
    if (Floor) Floor->release();
}

// Worked depths: SphereIntoBoxTop has its sphere bottom at 80 − 50 = 30 against a box top at 50,
// so the depth is 20. The turned box reaches y = 50√2 ≈ 70.71 along its edge, and the capsule's
// bottom is at 80 − 20 = 60, so the depth is ≈ 10.71. BoxIntoPlane has its box bottom at 4 − 10 =
// −6. BoxFarBelowAPlaneStillOverlaps has its bottom at −510, inside the half-space.
// SphereIntoMeshFloor has its sphere bottom at 25 − 30 = −5.
INSTANTIATE_TEST_SUITE_P(
    PhysXGeometryQuery, Penetration,
    ::testing::Values(
        FPenetrationCase{"SphereIntoBoxTop", PxSphereGeometry(50), PxTransform(PxVec3(0, 0, 80)), PxBoxGeometry(50, 50, 50), PxTransform(),
                         true, 20, PxVec3(0, 0, 1)},
        // The box stands on an edge towards +Y; the capsule lies across it.
        FPenetrationCase{"CapsuleOnTurnedBoxEdge", PxCapsuleGeometry(20, 40), PxTransform(PxVec3(0, 80, 0)), PxBoxGeometry(50, 50, 50),
                         PxTransform(PxQuat(0.7853982f, PxVec3(0, 0, 1))), true, 20 - (80 - 70.710678f), PxVec3(0, 1, 0)},
        FPenetrationCase{"BoxIntoPlane", PxBoxGeometry(10, 10, 10), PxTransform(PxVec3(0, 0, 4)), PxPlaneGeometry(), PlaneFacingUp, true, 6,
                         PxVec3(0, 0, 1)},
        FPenetrationCase{"BoxFarBelowAPlaneStillOverlaps", PxBoxGeometry(10, 10, 10), PxTransform(PxVec3(0, 0, -500)), PxPlaneGeometry(),
                         PlaneFacingUp, true, 510, PxVec3(0, 0, 1)},
        FPenetrationCase{"SphereIntoMeshFloor", PxSphereGeometry(30), PxTransform(PxVec3(20, 10, 25)), MeshFloor(), PxTransform(), true, 5,
                         PxVec3(0, 0, 1)},
        FPenetrationCase{"SphereAboveMeshFloor", PxSphereGeometry(30), PxTransform(PxVec3(20, 10, 31)), MeshFloor(), PxTransform(), false, 0,
                         PxVec3()},
        FPenetrationCase{"SeparateBoxes", PxBoxGeometry(10, 10, 10), PxTransform(PxVec3(25, 0, 0)), PxBoxGeometry(10, 10, 10), PxTransform(),
                         false, 0, PxVec3()}),
    [](const ::testing::TestParamInfo<FPenetrationCase>& Info) { return std::string(Info.param.Name); });

TEST(PhysXGeometryQuery, PointDistanceMeasuresToTheSurfaceAndIsZeroInside) {
    TestErrors().Messages.clear();
    const PxTransform BoxPose(PxVec3(100, 0, 0), PxQuat(0.7853982f, PxVec3(0, 0, 1)));
    PxVec3 Closest;
    // Straight out from the face on the box's own +X axis, which the turn points along (1, 1, 0).
    const PxVec3 FaceNormal(0.7071068f, 0.7071068f, 0);
    const PxVec3 Outside = BoxPose.p + FaceNormal * 80;
    // The box is turned 45°, so its +X face points along (1, 1, 0)/√2 and lies 50 from the centre.
    // A point 80 out is 30 away, and the call returns the squared distance, 900.
    EXPECT_NEAR(PxGeometryQuery::pointDistance(Outside, PxBoxGeometry(50, 50, 50), BoxPose, &Closest), 30.0f * 30.0f, 2.0f);
    EXPECT_NEAR((Closest - (BoxPose.p + FaceNormal * 50)).magnitude(), 0.0f, 0.2f);
    const PxVec3 Inside = BoxPose.p + PxVec3(10, -5, 20);
    // For a point inside the box, the distance is 0 and the closest point is the point itself.
    EXPECT_EQ(PxGeometryQuery::pointDistance(Inside, PxBoxGeometry(50, 50, 50), BoxPose, &Closest), 0.0f);
    EXPECT_NEAR((Closest - Inside).magnitude(), 0.0f, 1e-4f);
    // The capsule's axis lies along X, so the nearest surface to (0, 0, 100) is 100 − 10 = 90
    // away, and the squared distance is 8100.
    EXPECT_NEAR(PxGeometryQuery::pointDistance(PxVec3(0, 0, 100), PxCapsuleGeometry(10, 50), PxTransform(), &Closest), 90.0f * 90.0f, 2.0f);
    EXPECT_TRUE(TestErrors().Messages.empty());
    PxTriangleMesh* Floor = CookFloor(0);
    // Point distance to a triangle mesh gives −1 and reports an error, which is why the messages
    // were cleared and checked empty beforehand.
    EXPECT_EQ(PxGeometryQuery::pointDistance(PxVec3(0, 0, 10), PxTriangleMeshGeometry(Floor), PxTransform()), -1.0f);
    EXPECT_FALSE(TestErrors().Messages.empty());
    Floor->release();
}

TEST(PhysXGeometryQuery, RaycastHitsOneGeometryOrStartsInsideIt) {
    PxRaycastHit Hit;
    const PxTransform BoxPose(PxVec3(0, 0, 100));
    ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0, 500), PxVec3(0, 0, -1), PxBoxGeometry(50, 50, 50), BoxPose, 1000, PxHitFlag::eDEFAULT, 1, &Hit), 1u);
    // The box top is at 100 + 50 = 150, so a ray from z = 500 travels 350 before it hits.
    EXPECT_NEAR(Hit.distance, 350.0f, 0.5f);
    EXPECT_NEAR(Hit.position.z, 150.0f, 0.5f);
    EXPECT_NEAR(Hit.normal.z, 1.0f, 1e-3f);
    // A maximum distance of 300 is shorter than 350, so the ray finds no hit.
    EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0, 500), PxVec3(0, 0, -1), PxBoxGeometry(50, 50, 50), BoxPose, 300, PxHitFlag::eDEFAULT, 1, &Hit), 0u);
    ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0, 120), PxVec3(1, 0, 0), PxSphereGeometry(50), BoxPose, 100, PxHitFlag::eDEFAULT, 1, &Hit), 1u);
    // The ray starts inside the sphere centred at z = 100, so the hit is reported at distance 0.
    EXPECT_EQ(Hit.distance, 0.0f);
    PxTriangleMesh* Floor = CookFloor(0);
    ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(50, 50, 40), PxVec3(0, 0, -1), PxTriangleMeshGeometry(Floor), PxTransform(), 100, PxHitFlag::eDEFAULT, 1, &Hit), 1u);
    EXPECT_NEAR(Hit.distance, 40.0f, 0.5f);
    Floor->release();
}

TEST(PhysXGeometryQuery, SweepReportsTheFirstContactOrTheStartingOverlap) {
    PxSweepHit Hit;
    const PxTransform WallPose(PxVec3(500, 0, 0));
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 1000, PxSphereGeometry(25), PxTransform(), PxBoxGeometry(50, 50, 50), WallPose, Hit));
    // The wall face is at 500 − 50 = 450, and a sphere of radius 25 touches it when its centre
    // reaches 425.
    EXPECT_NEAR(Hit.distance, 425.0f, 1.0f);
    EXPECT_NEAR(Hit.normal.x, -1.0f, 1e-2f);
    EXPECT_NEAR(Hit.position.x, 450.0f, 1.0f);
    // A sweep of 400 stops short of 425, so there is no contact.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 400, PxSphereGeometry(25), PxTransform(), PxBoxGeometry(50, 50, 50), WallPose, Hit));
    // Starting 10 deep in the wall's face: distance 0 against the direction, or with eMTD the
    // depth and the way out.
    const PxTransform Deep(PxVec3(435, 0, 0));
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, 1, 0), 100, PxSphereGeometry(25), Deep, PxBoxGeometry(50, 50, 50), WallPose, Hit));
    EXPECT_EQ(Hit.distance, 0.0f);
    // Without eMTD, a sweep that starts overlapping reports distance 0 with the normal against the
    // sweep direction.
    EXPECT_NEAR(Hit.normal.y, -1.0f, 1e-4f);
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, 1, 0), 100, PxSphereGeometry(25), Deep, PxBoxGeometry(50, 50, 50), WallPose, Hit,
                                       PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    // With eMTD, the sphere's front at 435 + 25 = 460 is 10 past the face at 450, giving distance
    // −10 and a way out along −X.
    EXPECT_NEAR(Hit.distance, -10.0f, 0.5f);
    EXPECT_NEAR(Hit.normal.x, -1.0f, 1e-2f);
}

TEST(PhysXGeometryQuery, WorldBoundsFollowThePoseAndInflation) {
    const PxBounds3 Bounds = PxGeometryQuery::getWorldBounds(PxBoxGeometry(10, 20, 30), PxTransform(PxVec3(100, 0, 0)), 1.0f);
    // The box at x = 100 with half-extent 10 spans x from 90 to 110. An inflation of 1.0 leaves
    // the extents unchanged.
    EXPECT_NEAR(Bounds.minimum.x, 90.0f, 0.1f);
    EXPECT_NEAR(Bounds.maximum.y, 20.0f, 0.1f);
    EXPECT_NEAR(Bounds.maximum.z, 30.0f, 0.1f);
    const PxBounds3 Grown = PxGeometryQuery::getWorldBounds(PxSphereGeometry(10), PxTransform(), 2.0f);
    // The inflation scales the extents, so a radius of 10 with inflation 2.0 reaches 20.
    EXPECT_NEAR(Grown.maximum.x, 20.0f, 0.1f);
}
