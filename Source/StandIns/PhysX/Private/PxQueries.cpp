// Scene queries: Bullet's broadphase finds candidate actors, then every query shape of each
// candidate is tested on its own, so a hit names its shape and its triangle.
#include "PxInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace physx {
namespace {

bool Selected(const PxRigidActor& Actor, const PxShape& Shape, const PxQueryFilterData& Filter, PxQueryFilterCallback* Call) {
    if (!(Shape.Flags & PxShapeFlag::eSCENE_QUERY_SHAPE)) return false;
    const PxU32 Kind = Actor.Type == PxActorType::eRIGID_STATIC ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC;
    if (!(Filter.flags & Kind)) return false;
    if ((Filter.flags & PxQueryFlag::ePREFILTER) && Call && !Call->preFilter(Filter.data, &Shape, &Actor)) return false;
    return true;
}

// Keeps the nearest hit and the triangle it was on.
struct FClosestRay : btCollisionWorld::ClosestRayResultCallback {
    FClosestRay(const btVector3& From, const btVector3& To) : ClosestRayResultCallback(From, To) {}
    int Triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& Result, bool bNormalInWorld) override {
        Triangle = Result.m_localShapeInfo ? Result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(Result, bNormalInWorld);
    }
};

struct FClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    FClosestSweep(const btVector3& From, const btVector3& To) : ClosestConvexResultCallback(From, To) {}
    int Triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& Result, bool bNormalInWorld) override {
        Triangle = Result.m_localShapeInfo ? Result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(Result, bNormalInWorld);
    }
};

void FillHit(PxQueryHit& Hit, PxRigidActor* Actor, PxShape* Shape, int Triangle, const btVector3& Point, const btVector3& Normal,
             PxReal Distance, PxReal LengthScale) {
    Hit.actor = Actor;
    Hit.shape = Shape;
    Hit.faceIndex = Triangle >= 0 ? PxU32(Triangle) : 0xFFFFFFFFu;
    Hit.position = FromBt(Point, LengthScale);
    Hit.normal = FromBtDir(Normal.length2() > 0 ? Normal.normalized() : Normal);
    Hit.distance = Distance;
}

} // namespace

bool PxScene::raycast(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxQueryHit& Hit, const PxQueryFilterData& Filter,
                      PxQueryFilterCallback* FilterCall) const {
    if (!Origin.isFinite() || !IsUnitDirection(UnitDir) || !PxIsFinite(Distance) || Distance < 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "raycast: origin, unit direction and distance must be finite");
        return false;
    }
    const PxReal S = Physics->LengthScale;
    const btVector3 From = ToBt(Origin, S), To = ToBt(Origin + UnitDir * Distance, S);
    FPxCandidates Candidates;
    // The tree walk reads the ray's precomputed slab terms.
    const btVector3 Dir = (To - From).length2() > 0 ? (To - From).normalized() : btVector3(1, 0, 0);
    for (int Axis = 0; Axis < 3; ++Axis) {
        Candidates.m_rayDirectionInverse[Axis] = Dir[Axis] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / Dir[Axis];
        Candidates.m_signs[Axis] = Candidates.m_rayDirectionInverse[Axis] < 0;
    }
    Candidates.m_lambda_max = Dir.dot(To - From);
    World->World.getBroadphase()->rayTest(From, To, Candidates);
    const btTransform FromT(btQuaternion::getIdentity(), From), ToT(btQuaternion::getIdentity(), To);
    bool bHit = false;
    Hit.distance = PX_MAX_F32;
    for (PxRigidActor* Actor : Candidates.Actors) {
        for (PxShape* Shape : Actor->Shapes) {
            if (!Selected(*Actor, *Shape, Filter, FilterCall)) continue;
            FClosestRay Result(From, To);
            // The exact convex cast: the default one stops up to a margin short of the surface.
            Result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            btCollisionWorld::rayTestSingle(FromT, ToT, Actor->Object, Shape->BulletShape, ShapeWorldBt(*Actor, *Shape), Result);
            if (!Result.hasHit()) continue;
            const PxReal HitDistance = Result.m_closestHitFraction * Distance;
            if (HitDistance < Hit.distance) {
                FillHit(Hit, Actor, Shape, Result.Triangle, Result.m_hitPointWorld, Result.m_hitNormalWorld, HitDistance, S);
                bHit = true;
            }
        }
    }
    return bHit;
}

bool PxScene::sweep(const PxGeometry& Geometry, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance, PxQueryHit& Hit,
                    const PxQueryFilterData& Filter, PxQueryFilterCallback* FilterCall) const {
    if (!Pose.isValid() || !IsUnitDirection(UnitDir) || !PxIsFinite(Distance) || Distance < 0 || !Geometry.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "sweep: pose, unit direction, distance and geometry must be finite and valid");
        return false;
    }
    const PxReal S = Physics->LengthScale;
    FQueryShape Query(Geometry, S);
    if (!Query.IsConvex()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "sweep: only spheres, boxes, capsules and convex meshes can be swept");
        return false;
    }
    const btTransform FromT = ToBt(Pose, S);
    const btTransform ToT(FromT.getRotation(), FromT.getOrigin() + ToBt(UnitDir * Distance, S));
    btVector3 MinA, MaxA, MinB, MaxB;
    Query.Shape.BulletShape->getAabb(FromT, MinA, MaxA);
    Query.Shape.BulletShape->getAabb(ToT, MinB, MaxB);
    MinA.setMin(MinB);
    MaxA.setMax(MaxB);
    FPxCandidates Candidates;
    World->World.getBroadphase()->aabbTest(MinA, MaxA, Candidates);
    auto* Cast = static_cast<btConvexShape*>(Query.Shape.BulletShape);
    bool bHit = false;
    Hit.distance = PX_MAX_F32;
    for (PxRigidActor* Actor : Candidates.Actors) {
        for (PxShape* Shape : Actor->Shapes) {
            if (!Selected(*Actor, *Shape, Filter, FilterCall)) continue;
            const btTransform ShapePose = ShapeWorldBt(*Actor, *Shape);
            // Shapes the geometry starts in are hit at once, against the direction of travel.
            if (ConvexPenetration(*Cast, FromT, *Shape->BulletShape, ShapePose)) {
                FillHit(Hit, Actor, Shape, -1, FromT.getOrigin(), -ToBtDir(UnitDir), 0, S);
                return true;
            }
            FClosestSweep Result(FromT.getOrigin(), ToT.getOrigin());
            btCollisionWorld::objectQuerySingle(Cast, FromT, ToT, Actor->Object, Shape->BulletShape, ShapePose, Result, 0);
            if (!Result.hasHit()) continue;
            const PxReal HitDistance = Result.m_closestHitFraction * Distance;
            if (HitDistance < Hit.distance) {
                FillHit(Hit, Actor, Shape, Result.Triangle, Result.m_hitPointWorld, Result.m_hitNormalWorld, HitDistance, S);
                bHit = true;
            }
        }
    }
    return bHit;
}

bool PxScene::overlap(const PxGeometry& Geometry, const PxTransform& Pose, PxOverlapBuffer& Hits, const PxQueryFilterData& Filter,
                      PxQueryFilterCallback* FilterCall) const {
    Hits.touches.clear();
    if (!Pose.isValid() || !Geometry.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "overlap: pose and geometry must be finite and valid");
        return false;
    }
    const PxReal S = Physics->LengthScale;
    FQueryShape Query(Geometry, S);
    if (!Query.IsConvex()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "overlap: only spheres, boxes, capsules and convex meshes can be tested");
        return false;
    }
    const btTransform QueryPose = ToBt(Pose, S);
    const auto& QueryShape = *static_cast<const btConvexShape*>(Query.Shape.BulletShape);
    btVector3 Min, Max;
    QueryShape.getAabb(QueryPose, Min, Max);
    FPxCandidates Candidates;
    World->World.getBroadphase()->aabbTest(Min, Max, Candidates);
    for (PxRigidActor* Actor : Candidates.Actors) {
        for (PxShape* Shape : Actor->Shapes) {
            if (Hits.touches.size() >= Hits.maxHits) return true;
            if (!Selected(*Actor, *Shape, Filter, FilterCall)) continue;
            if (!ConvexPenetration(QueryShape, QueryPose, *Shape->BulletShape, ShapeWorldBt(*Actor, *Shape))) continue;
            PxQueryHit Hit;
            Hit.actor = Actor;
            Hit.shape = Shape;
            Hit.distance = 0;
            Hits.touches.push_back(Hit);
        }
    }
    return !Hits.touches.empty();
}

} // namespace physx
