// Refinements of sweep hits: the struck face's own normal after sphere and capsule sweeps, and
// the push-out direction and depth of a sweep that starts inside a shape.
#include "CollisionConversion.h"

#include "PxGeometryQuery.h"

#include <cfloat>

using namespace physx;

namespace {

PxTransform ShapeWorldPose(const PxShape& Shape, const PxRigidActor& Actor) { return Actor.getGlobalPose().transform(Shape.getLocalPose()); }

// A mesh normal in mesh space to world space: the inverse transpose of the scale, then the
// shape's rotation.
FVector MeshNormalToWorld(const PxVec3& Local, const PxMeshScale& Scale, const PxTransform& Pose) {
    const PxVec3 Scaled(Local.x / Scale.scale.x, Local.y / Scale.scale.y, Local.z / Scale.scale.z);
    return ToEngine(Pose.q.rotate(Scaled.getNormalized()));
}

// The geometry grown by Inflation (sphere and capsule radius, box half extents); false for
// other kinds.
bool Inflate(const PxGeometry& Geometry, float Inflation, PxGeometry& OutGeometry) {
    OutGeometry = Geometry;
    switch (Geometry.getType()) {
    case PxGeometryType::eSPHERE:
    case PxGeometryType::eCAPSULE: OutGeometry.Radius += Inflation; return true;
    case PxGeometryType::eBOX: OutGeometry.HalfExtents = Geometry.HalfExtents + PxVec3(Inflation); return true;
    default: return false;
    }
}

bool ComputeInflatedMTD_Internal(bool bSucceeded, const PxVec3& Direction, float Depth, float Inflation, FHitResult& OutHit) {
    if (!bSucceeded || !Direction.isFinite()) return false;
    OutHit.ImpactNormal = ToEngine(Direction);
    OutHit.PenetrationDepth = FMath::Max(FMath::Abs(Depth) - Inflation, 0.0f) + 1e-4f;
    return true;
}

bool ComputeInflatedMTD(FHitResult& OutHit, const PxGeometry& Geometry, const PxTransform& QueryPose, const PxShape& Shape,
                        const PxRigidActor& Actor, float Inflation) {
    const PxTransform ShapePose = ShapeWorldPose(Shape, Actor);
    PxVec3 Direction;
    PxReal Depth = 0;
    PxGeometry Inflated;
    if (Inflate(Geometry, Inflation, Inflated)) {
        const bool bOk = PxGeometryQuery::computePenetration(Direction, Depth, Inflated, QueryPose, Shape.getGeometry(), ShapePose);
        return ComputeInflatedMTD_Internal(bOk, Direction, Depth, Inflation, OutHit);
    }
    if (Geometry.getType() != PxGeometryType::eCONVEXMESH) return false;
    // A convex cannot grow: the pose is nudged by the inflation instead, along and against the
    // travel, then along each axis.
    const FVector Travel = FVector(OutHit.TraceEnd) - FVector(OutHit.TraceStart);
    const float TravelLength = Travel.Size();
    const PxVec3 Along = TravelLength >= 1e-20f ? ToPx(Travel * (1.0f / TravelLength)) : PxVec3(0, 0, 0);
    const PxVec3 Nudges[] = {Along, -Along, PxVec3(0, 0, -1), PxVec3(0, 0, 1), PxVec3(0, -1, 0), PxVec3(0, 1, 0), PxVec3(-1, 0, 0), PxVec3(1, 0, 0)};
    for (const PxVec3& Nudge : Nudges) {
        const PxTransform Moved(QueryPose.p + Nudge * Inflation, QueryPose.q);
        const bool bOk = PxGeometryQuery::computePenetration(Direction, Depth, Geometry, Moved, Shape.getGeometry(), ShapePose);
        if (ComputeInflatedMTD_Internal(bOk, Direction, Depth, Inflation, OutHit)) return true;
    }
    return false;
}

// The direction from the struck shape's nearest point (or, from inside it, its bounds' centre)
// to the query position; zero when there is none.
FVector DirectionFromNearestPoint(const PxShape& Shape, const PxRigidActor& Actor, const FVector& Location) {
    const PxTransform ShapePose = ShapeWorldPose(Shape, Actor);
    PxVec3 Nearest;
    const PxReal SquaredDistance = PxGeometryQuery::pointDistance(ToPx(Location), Shape.getGeometry(), ShapePose, &Nearest);
    FVector Point = ToEngine(Nearest);
    if (SquaredDistance < 0 || FMath::Sqrt(FMath::Max(SquaredDistance, 0.0f)) < 1e-4f) {
        const PxBounds3 Bounds = PxGeometryQuery::getWorldBounds(Shape.getGeometry(), ShapePose, 1.01f);
        Point = ToEngine((Bounds.minimum + Bounds.maximum) * 0.5f);
    }
    return (Location - Point).SafeNormal(1e-8f);
}

} // namespace

bool FindOpposingSurfaceNormal(PxGeometryType::Enum QueryKind, const PxQueryHit& Hit, const FVector& TraceDirection, FVector& InOutImpactNormal) {
    if ((QueryKind != PxGeometryType::eSPHERE && QueryKind != PxGeometryType::eCAPSULE) || !Hit.shape || !Hit.actor) return false;
    const PxGeometry& Struck = Hit.shape->getGeometry();
    const PxTransform Pose = ShapeWorldPose(*Hit.shape, *Hit.actor);
    switch (Struck.getType()) {
    case PxGeometryType::eBOX: {
        const PxVec3 LocalNormal = Pose.q.rotateInv(ToPx(InOutImpactNormal));
        const PxVec3 LocalTravel = Pose.q.rotateInv(ToPx(TraceDirection));
        // Of the faces the contact normal leans towards, the one the travel runs most against.
        float Best = FLT_MAX;
        PxVec3 Face(0, 0, 0);
        for (int32 Axis = 0; Axis < 3; ++Axis) {
            const float N = (&LocalNormal.x)[Axis], T = (&LocalTravel.x)[Axis];
            PxVec3 Candidate(0, 0, 0);
            if (N > 1e-4f && T < Best) {
                (&Candidate.x)[Axis] = 1;
                Best = T;
                Face = Candidate;
            } else if (N < -1e-4f && -T < Best) {
                (&Candidate.x)[Axis] = -1;
                Best = -T;
                Face = Candidate;
            }
        }
        if (Best == FLT_MAX) return false;
        InOutImpactNormal = ToEngine(Pose.q.rotate(Face));
        return true;
    }
    case PxGeometryType::eCONVEXMESH: {
        PxHullPolygon Polygon;
        if (!Struck.ConvexMesh || Hit.faceIndex == 0xFFFFFFFFu || !Struck.ConvexMesh->getPolygonData(Hit.faceIndex, Polygon)) return false;
        InOutImpactNormal = MeshNormalToWorld(PxVec3(Polygon.mPlane[0], Polygon.mPlane[1], Polygon.mPlane[2]).getNormalized(), Struck.Scale, Pose);
        return true;
    }
    case PxGeometryType::eTRIANGLEMESH: {
        const PxTriangleMesh* Mesh = Struck.TriangleMesh;
        if (!Mesh || Hit.faceIndex >= Mesh->getNbTriangles()) return false;
        const PxU32* Corners = Mesh->getTriangles() + Hit.faceIndex * 3;
        const PxVec3* Vertices = Mesh->getVertices();
        const PxVec3 A = Vertices[Corners[0]], B = Vertices[Corners[1]], C = Vertices[Corners[2]];
        InOutImpactNormal = MeshNormalToWorld((B - A).cross(C - A).getNormalized(), Struck.Scale, Pose);
        return true;
    }
    default:
        return false;
    }
}

bool ConvertOverlappedShapeToImpactHit(const PxQueryHit& Hit, const FVector& Start, const FVector& End, FHitResult& OutHit,
                                       const PxGeometry& QueryGeometry, const PxTransform& QueryPose, const PxFilterData& QueryFilter,
                                       bool bWantPhysicalMaterial) {
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    FillHitOwnerFields(Hit, OutHit, bWantPhysicalMaterial);
    OutHit.bStartPenetrating = true;
    OutHit.Time = 0;
    OutHit.bBlockingHit = IsBlockingResponse(QueryFilter, Hit.shape->getQueryFilterData());
    OutHit.Location = ToEngine(QueryPose.p);
    OutHit.ImpactPoint = OutHit.Location;
    const bool bFiniteNormal = Hit.normal.isFinite();
    if (bFiniteNormal) {
        OutHit.ImpactNormal = ToEngine(Hit.normal);
        OutHit.PenetrationDepth = FMath::Abs(Hit.distance);
    } else {
        OutHit.ImpactNormal = FVector(0, 0, 1);
        OutHit.PenetrationDepth = 0;
    }
    if (Hit.distance == 0 || !bFiniteNormal) {
        const bool bFound = ComputeInflatedMTD(OutHit, QueryGeometry, QueryPose, *Hit.shape, *Hit.actor, 0.25f) ||
                            ComputeInflatedMTD(OutHit, QueryGeometry, QueryPose, *Hit.shape, *Hit.actor, 1.75f);
        // Triangle meshes and height fields answer the penetration by their deepest triangle, so
        // the overlapped-triangle normal adds nothing here.
        if (!bFound) OutHit.ImpactNormal = DirectionFromNearestPoint(*Hit.shape, *Hit.actor, OutHit.Location);
    }
    OutHit.Normal = OutHit.ImpactNormal;
    return OutHit.bBlockingHit;
}
