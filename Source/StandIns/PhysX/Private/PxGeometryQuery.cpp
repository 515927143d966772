// Queries against one geometry: overlap and penetration by GJK and EPA on the shapes' Bullet
// forms (triangle by triangle for meshes and height fields), rays and sweeps by Bullet's
// single-object casts. Nothing here touches a collision world, so queries run in parallel.
#include "PxGeometryQuery.h"
#include "PxInternal.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace physx {
namespace {

// Signed distance between two convex shapes (negative when they overlap), the unit normal
// pointing from B towards A, and the point on B.
btPointCollector ConvexDistance(const btConvexShape& A, const btTransform& PoseA, const btConvexShape& B, const btTransform& PoseB) {
    // GJK with an EPA solver for overlapping shapes; the input keeps its default maximum distance,
    // so separated shapes also get a distance.
    btVoronoiSimplexSolver Simplex;
    btGjkEpaPenetrationDepthSolver Epa;
    btGjkPairDetector Gjk(&A, &B, &Simplex, &Epa);
    btGjkPairDetector::ClosestPointInput Input;
    Input.m_transformA = PoseA;
    Input.m_transformB = PoseB;
    btPointCollector Result;
    Gjk.getClosestPoints(Input, Result, nullptr);
    return Result;
}

// The deepest overlap of a convex shape with the triangles of a concave one.
struct FDeepestTriangle : btTriangleCallback {
    const btConvexShape& Convex;
    btTransform ConvexPose, ConcavePose;
    // bOverlap stays false until a triangle touches or overlaps; Distance holds the most negative
    // distance so far and Normal its direction from that triangle.
    bool bOverlap = false;
    btScalar Distance = BT_LARGE_FLOAT;
    btVector3 Normal{0, 0, 1};
    FDeepestTriangle(const btConvexShape& InConvex, const btTransform& InConvexPose, const btTransform& InConcavePose)
        : Convex(InConvex), ConvexPose(InConvexPose), ConcavePose(InConcavePose) {}
    // Called for each triangle Bullet finds in the query box; the corners are in the concave
    // shape's local frame, which is why the triangle is measured at ConcavePose.
    void processTriangle(btVector3* Corners, int, int) override {
        btTriangleShape Triangle(Corners[0], Corners[1], Corners[2]);
        // A zero margin keeps the triangle exactly flat, so distances are not offset by a margin.
        Triangle.setMargin(0);
        const btPointCollector Result = ConvexDistance(Convex, ConvexPose, Triangle, ConcavePose);
        // Separated triangles are ignored and only a deeper overlap replaces the current one; a
        // distance of exactly 0 counts as touching.
        if (!Result.m_hasResult || Result.m_distance > 0 || Result.m_distance >= Distance) return;
        bOverlap = true;
        Distance = Result.m_distance;
        Normal = Result.m_normalOnBInWorld;
    }
};


// Returns true after reporting when the geometry or pose is invalid, so callers can bail out in
// one line.
bool RefuseGeometry(const char* Who, const PxGeometry& Geometry, const PxTransform& Pose) {
    if (Geometry.isValid() && Pose.isValid()) return false;
    FW_PX_ERROR(eINVALID_PARAMETER, "%s: the geometry is not valid or its pose not finite", Who);
    return true;
}

// The first or moving shape goes through GJK as a btConvexShape, so anything else is refused here.
bool RefuseNonConvex(const char* Who, const FQueryShape& Query) {
    if (Query.IsConvex()) return false;
    FW_PX_ERROR(eINVALID_PARAMETER, "%s: the first geometry must be a sphere, box, capsule or convex mesh", Who);
    return true;
}
} // namespace

// Tests a convex shape against another shape and reports whether they touch or overlap, giving the
// unit direction from B towards A and a non-negative depth. Planes, convex shapes and concave
// shapes each take their own path; other shape types and separated pairs return false with outputs
// untouched. Either out pointer may be null.
bool ConvexPenetration(const btConvexShape& A, const btTransform& PoseA, const btCollisionShape& B, const btTransform& PoseB,
                       btVector3* Direction, btScalar* Depth) {
    btVector3 Normal(0, 0, 1);
    btScalar Distance = 0;
    if (B.getShapeType() == STATIC_PLANE_PROXYTYPE) {
        // A half-space: how far A's lowest point reaches under the plane.
        const auto& Plane = static_cast<const btStaticPlaneShape&>(B);
        Normal = PoseB.getBasis() * Plane.getPlaneNormal();
        // The support vertex of A along -Normal, found in A's local frame and brought back to
        // world, is A's point furthest below the plane.
        const btVector3 Lowest = PoseA(A.localGetSupportingVertex(PoseA.getBasis().transpose() * -Normal));
        // Signed height of that point above the plane: normal (0, 1, 0), plane constant 0, B at
        // the origin and lowest point at y = -0.2 give -0.2, so depth 0.2.
        Distance = Normal.dot(Lowest - PoseB.getOrigin()) - Plane.getPlaneConstant();
    } else if (B.isConvex()) {
        const btPointCollector Result = ConvexDistance(A, PoseA, static_cast<const btConvexShape&>(B), PoseB);
        if (!Result.m_hasResult) return false;
        Normal = Result.m_normalOnBInWorld;
        Distance = Result.m_distance;
    } else if (B.isConcave()) {
        btVector3 Min, Max;
        // A's box is taken in B's local frame, as processAllTriangles expects, so only triangles
        // near A are tested.
        A.getAabb(PoseB.inverseTimes(PoseA), Min, Max);
        FDeepestTriangle Deepest(A, PoseA, PoseB);
        static_cast<const btConcaveShape&>(B).processAllTriangles(&Deepest, Min, Max);
        if (!Deepest.bOverlap) return false;
        Normal = Deepest.Normal;
        Distance = Deepest.Distance;
    } else {
        return false;
    }
    // A distance of exactly 0 counts as a contact with depth 0.
    if (Distance > 0) return false;
    if (Direction) *Direction = Normal;
    if (Depth) *Depth = -Distance;
    return true;
}

// Casts one ray against one geometry and writes at most one hit into Hits[0], whatever MaxHits is;
// returns the hit count. The hit distance is the hit fraction times MaxDistance.
PxU32 PxGeometryQuery::raycast(const PxVec3& Origin, const PxVec3& UnitDir, const PxGeometry& Geometry, const PxTransform& Pose,
                               PxReal MaxDistance, PxHitFlags, PxU32 MaxHits, PxRaycastHit* Hits) {
    if (RefuseGeometry("PxGeometryQuery::raycast", Geometry, Pose)) return 0;
    if (!Origin.isFinite() || !IsUnitDirection(UnitDir) || !PxIsFinite(MaxDistance) || MaxDistance < 0 || !Hits || MaxHits == 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxGeometryQuery::raycast: origin, unit direction, distance and hit buffer must be valid");
        return 0;
    }
    const PxReal S = SdkLengthScale();
    const FQueryShape Target(Geometry, S);
    // A geometry with no Bullet form yields no hit.
    if (!Target.Shape.BulletShape) return 0;
    const btTransform TargetPose = Target.At(Pose);
    PxRaycastHit& Hit = Hits[0];
    // Reset first so a miss leaves a default hit behind.
    Hit = PxRaycastHit();
    if (Target.IsConvex()) {
        // Bullet's rays see only surfaces they enter; one that starts inside hits at once.
        btSphereShape Point(0);
        // A zero-radius sphere at the origin acts as a point; if it touches or lies inside the
        // convex target, the hit is at the origin with distance 0.
        if (ConvexPenetration(Point, btTransform(btQuaternion::getIdentity(), ToBt(Origin, S)), *Target.Shape.BulletShape, TargetPose)) {
            Hit.position = Origin;
            Hit.normal = -UnitDir;
            Hit.distance = 0;
            return 1;
        }
    }
    const btTransform From(btQuaternion::getIdentity(), ToBt(Origin, S));
    const btTransform To(btQuaternion::getIdentity(), ToBt(Origin + UnitDir * MaxDistance, S));
    btCollisionObject Object;
    Object.setCollisionShape(Target.Shape.BulletShape);
    Object.setWorldTransform(TargetPose);
    btCollisionWorld::ClosestRayResultCallback Result(From.getOrigin(), To.getOrigin());
    // Triangle meshes and height fields then use Bullet's GJK-based convex cast for each triangle.
    Result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(From, To, &Object, Target.Shape.BulletShape, TargetPose, Result);
    if (!Result.hasHit()) return 0;
    Hit.position = FromBt(Result.m_hitPointWorld, S);
    Hit.normal = FromBtDir(Result.m_hitNormalWorld.length2() > 0 ? Result.m_hitNormalWorld.normalized() : Result.m_hitNormalWorld);
    // The fraction is along the full segment: fraction 0.25 with MaxDistance 8 gives distance 2.
    Hit.distance = Result.m_closestHitFraction * MaxDistance;
    return 1;
}

// Sweeps a convex geometry along UnitDir for Distance against another geometry and fills Hit with
// the first contact. Starting in overlap returns at once: with eMTD the normal is the separation
// direction and the distance the negative depth, otherwise the normal opposes the sweep and the
// distance is 0.
bool PxGeometryQuery::sweep(const PxVec3& UnitDir, PxReal Distance, const PxGeometry& Geometry0, const PxTransform& Pose0,
                            const PxGeometry& Geometry1, const PxTransform& Pose1, PxSweepHit& Hit, PxHitFlags Flags, PxReal) {
    if (RefuseGeometry("PxGeometryQuery::sweep", Geometry0, Pose0) || RefuseGeometry("PxGeometryQuery::sweep", Geometry1, Pose1)) return false;
    if (!IsUnitDirection(UnitDir) || !PxIsFinite(Distance) || Distance < 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxGeometryQuery::sweep: the direction must be unit and the distance finite");
        return false;
    }
    const PxReal S = SdkLengthScale();
    const FQueryShape Moving(Geometry0, S), Target(Geometry1, S);
    if (RefuseNonConvex("PxGeometryQuery::sweep", Moving) || !Target.Shape.BulletShape) return false;
    const auto& Cast = *static_cast<const btConvexShape*>(Moving.Shape.BulletShape);
    const btTransform From = ToBt(Pose0, S), TargetPose = Target.At(Pose1);
    Hit = PxSweepHit();
    btVector3 Separation;
    btScalar Depth = 0;
    if (ConvexPenetration(Cast, From, *Target.Shape.BulletShape, TargetPose, &Separation, &Depth)) {
        const bool bMtd = (Flags & PxHitFlag::eMTD) != 0;
        Hit.position = Pose0.p;
        Hit.normal = bMtd ? FromBtDir(Separation) : -UnitDir;
        // The depth is divided by the length scale to give SDK units and negated to mark an
        // initial overlap.
        Hit.distance = bMtd ? -Depth / S : 0;
        return true;
    }
    // The cast keeps its rotation and only translates, by the sweep vector converted to Bullet
    // units.
    const btTransform To(From.getRotation(), From.getOrigin() + ToBt(UnitDir * Distance, S));
    btCollisionObject Object;
    Object.setCollisionShape(Target.Shape.BulletShape);
    Object.setWorldTransform(TargetPose);
    btCollisionWorld::ClosestConvexResultCallback Result(From.getOrigin(), To.getOrigin());
    // Allowed penetration 0: any contact along the path stops the cast.
    btCollisionWorld::objectQuerySingle(&Cast, From, To, &Object, Target.Shape.BulletShape, TargetPose, Result, 0);
    if (!Result.hasHit()) return false;
    Hit.position = FromBt(Result.m_hitPointWorld, S);
    Hit.normal = FromBtDir(Result.m_hitNormalWorld.length2() > 0 ? Result.m_hitNormalWorld.normalized() : Result.m_hitNormalWorld);
    // As in raycast, the hit distance is the fraction times the full sweep distance.
    Hit.distance = Result.m_closestHitFraction * Distance;
    return true;
}

// computePenetration with its outputs discarded, so touching shapes count as overlapping and the
// first geometry must be convex.
bool PxGeometryQuery::overlap(const PxGeometry& Geometry0, const PxTransform& Pose0, const PxGeometry& Geometry1, const PxTransform& Pose1) {
    PxVec3 Direction;
    PxReal Depth;
    return computePenetration(Direction, Depth, Geometry0, Pose0, Geometry1, Pose1);
}

// The first geometry must be convex; the second may be anything with a Bullet form. Direction
// points from the second shape towards the first, and Depth is divided by the length scale into
// SDK units. Outputs are left untouched on false.
bool PxGeometryQuery::computePenetration(PxVec3& Direction, PxReal& Depth, const PxGeometry& Geometry0, const PxTransform& Pose0,
                                         const PxGeometry& Geometry1, const PxTransform& Pose1) {
    if (RefuseGeometry("PxGeometryQuery::computePenetration", Geometry0, Pose0) ||
        RefuseGeometry("PxGeometryQuery::computePenetration", Geometry1, Pose1))
        return false;
    const PxReal S = SdkLengthScale();
    const FQueryShape A(Geometry0, S), B(Geometry1, S);
    if (RefuseNonConvex("PxGeometryQuery::computePenetration", A) || !B.Shape.BulletShape) return false;
    btVector3 Separation;
    btScalar SimDepth = 0;
    if (!ConvexPenetration(*static_cast<const btConvexShape*>(A.Shape.BulletShape), A.At(Pose0), *B.Shape.BulletShape, B.At(Pose1),
                           &Separation, &SimDepth))
        return false;
    Direction = FromBtDir(Separation);
    Depth = SimDepth / S;
    return true;
}

// Returns the squared distance from Point to a convex geometry, 0 when the point is inside or on
// it, or -1 on refused input. ClosestPoint, if given, receives the nearest surface point, or Point
// itself when inside.
PxReal PxGeometryQuery::pointDistance(const PxVec3& Point, const PxGeometry& Geometry, const PxTransform& Pose, PxVec3* ClosestPoint) {
    if (RefuseGeometry("PxGeometryQuery::pointDistance", Geometry, Pose)) return -1;
    if (!Point.isFinite()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxGeometryQuery::pointDistance: the point is not finite");
        return -1;
    }
    const PxReal S = SdkLengthScale();
    const FQueryShape Target(Geometry, S);
    if (!Target.IsConvex()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxGeometryQuery::pointDistance: only spheres, boxes, capsules and convex meshes are measured");
        return -1;
    }
    const btSphereShape Probe(0);
    const btPointCollector Result = ConvexDistance(Probe, btTransform(btQuaternion::getIdentity(), ToBt(Point, S)),
                                                   *static_cast<const btConvexShape*>(Target.Shape.BulletShape), Target.At(Pose));
    if (!Result.m_hasResult || Result.m_distance <= 0) {
        if (ClosestPoint) *ClosestPoint = Point;
        return 0;
    }
    if (ClosestPoint) *ClosestPoint = FromBt(Result.m_pointInWorld, S);
    // Converted to SDK units before squaring: a Bullet distance 0.03 with scale 0.01 is 3 units,
    // returned as 9.
    const PxReal Distance = Result.m_distance / S;
    return Distance * Distance;
}

// Returns the inverted box, minimum 1 above maximum -1, when the input is refused or has no Bullet
// form.
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& Geometry, const PxTransform& Pose, PxReal Inflation) {
    PxBounds3 Bounds{PxVec3(1), PxVec3(-1)};  // empty
    if (RefuseGeometry("PxGeometryQuery::getWorldBounds", Geometry, Pose)) return Bounds;
    const PxReal S = SdkLengthScale();
    const FQueryShape Target(Geometry, S);
    if (!Target.Shape.BulletShape) return Bounds;
    btVector3 Min, Max;
    Target.Shape.BulletShape->getAabb(Target.At(Pose), Min, Max);
    // Inflation scales the half-extents about the centre: 1 keeps the box, 1.1 widens each
    // half-size by 10 percent, 0 collapses it to the centre.
    const btVector3 Centre = (Min + Max) * 0.5f, Half = (Max - Min) * 0.5f * Inflation;
    return PxBounds3{FromBt(Centre - Half, S), FromBt(Centre + Half, S)};
}

} // namespace physx
