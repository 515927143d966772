// Scene queries: Bullet's broadphase finds candidate actors, then every query shape of each
// candidate is tested on its own, so a hit names its shape and its triangle.
#include "PxInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace physx {
namespace {

// Decides whether a shape takes part in a closest-hit query or a buffer overlap. The shape needs
// eSCENE_QUERY_SHAPE, and the filter must ask for its actor's kind. The prefilter callback is
// asked only when ePREFILTER is set and a callback was given. Its false answer drops the shape
// before any geometry test runs.
bool Selected(const PxRigidActor& Actor, const PxShape& Shape, const PxQueryFilterData& Filter, PxQueryFilterCallback* Call) {
    if (!(Shape.Flags & PxShapeFlag::eSCENE_QUERY_SHAPE)) return false;
    // Every actor type other than static is matched against the eDYNAMIC flag.
    const PxU32 Kind = Actor.Type == PxActorType::eRIGID_STATIC ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC;
    if (!(Filter.flags & Kind)) return false;
    if ((Filter.flags & PxQueryFlag::ePREFILTER) && Call && !Call->preFilter(Filter.data, &Shape, &Actor)) return false;
    return true;
}

// Keeps the nearest hit and the triangle it was on.
struct FClosestRay : btCollisionWorld::ClosestRayResultCallback {
    FClosestRay(const btVector3& From, const btVector3& To) : ClosestRayResultCallback(From, To) {}
    // Stays -1 when Bullet reports no part information for the hit, as for shapes that are not
    // triangle meshes.
    int Triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& Result, bool bNormalInWorld) override {
        // Triangle is overwritten on every report, so it names the triangle of the last result
        // handed to the base class.
        Triangle = Result.m_localShapeInfo ? Result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(Result, bNormalInWorld);
    }
};

// Keeps the nearest hit of a convex sweep and its triangle, recorded in the same way as
// FClosestRay.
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
    // A hit without a triangle gets 0xFFFFFFFF as its face index.
    Hit.faceIndex = Triangle >= 0 ? PxU32(Triangle) : 0xFFFFFFFFu;
    // Bullet works in simulation units; FromBt divides by LengthScale back into caller units.
    Hit.position = FromBt(Point, LengthScale);
    // A zero normal is passed through unchanged rather than normalized, so no division by zero can
    // happen.
    Hit.normal = FromBtDir(Normal.length2() > 0 ? Normal.normalized() : Normal);
    // Distance arrives already in caller units, because callers scale a dimensionless fraction by
    // the caller's Distance.
    Hit.distance = Distance;
}

// The candidates of a segment query, from Bullet's broadphase.
void RayCandidates(btCollisionWorld& World, const btVector3& From, const btVector3& To, FPxCandidates& Candidates) {
    // The tree walk reads the ray's precomputed slab terms.
    const btVector3 Dir = (To - From).length2() > 0 ? (To - From).normalized() : btVector3(1, 0, 0);
    // A zero component gets BT_LARGE_FLOAT in place of 1/0, and the sign flag is set for negative
    // inverses. For example, From (0,0,0) and To (0,0,-4) give Dir (0,0,-1), inverses (large,
    // large, -1), signs (0,0,1) and m_lambda_max 4. A zero-length segment falls back to the +X
    // direction and gets m_lambda_max 0.
    for (int Axis = 0; Axis < 3; ++Axis) {
        Candidates.m_rayDirectionInverse[Axis] = Dir[Axis] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / Dir[Axis];
        Candidates.m_signs[Axis] = Candidates.m_rayDirectionInverse[Axis] < 0;
    }
    Candidates.m_lambda_max = Dir.dot(To - From);
    World.getBroadphase()->rayTest(From, To, Candidates);
}

// One ray against one shape; false when it misses.
bool RayShape(PxRigidActor& Actor, PxShape& Shape, const btTransform& FromT, const btTransform& ToT, PxReal Distance, PxReal S,
              PxQueryHit& Hit) {
    // The closest fraction is dimensionless. A hit at fraction 0.25 of a ray of Distance 10 is
    // reported at 2.5 caller units.
    FClosestRay Result(FromT.getOrigin(), ToT.getOrigin());
    // The exact convex cast: the default one stops up to a margin short of the surface.
    Result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    // Tests this one shape at its own world pose, so the result belongs to the shape and not to
    // the actor's whole collision object.
    btCollisionWorld::rayTestSingle(FromT, ToT, Actor.Object, Shape.BulletShape, ShapeWorldBt(Actor, Shape), Result);
    if (!Result.hasHit()) return false;
    FillHit(Hit, &Actor, &Shape, Result.Triangle, Result.m_hitPointWorld, Result.m_hitNormalWorld, Result.m_closestHitFraction * Distance, S);
    return true;
}

// One swept convex against one shape; a shape it starts in is hit at distance 0, against the
// direction of travel.
bool SweepShape(PxRigidActor& Actor, PxShape& Shape, const btConvexShape& Cast, const btTransform& FromT, const btTransform& ToT,
                const PxVec3& UnitDir, PxReal Distance, PxReal S, PxQueryHit& Hit) {
    // The start-overlap check comes first; a cast that begins inside the shape would otherwise
    // report no hit or a misleading one.
    const btTransform ShapePose = ShapeWorldBt(Actor, Shape);
    if (ConvexPenetration(Cast, FromT, *Shape.BulletShape, ShapePose)) {
        // A start overlap has no triangle. Its point is the cast's start origin, and its normal
        // points back along UnitDir.
        FillHit(Hit, &Actor, &Shape, -1, FromT.getOrigin(), -ToBtDir(UnitDir), 0, S);
        return true;
    }
    FClosestSweep Result(FromT.getOrigin(), ToT.getOrigin());
    // The last argument is the allowed penetration, here 0.
    btCollisionWorld::objectQuerySingle(&Cast, FromT, ToT, Actor.Object, Shape.BulletShape, ShapePose, Result, 0);
    if (!Result.hasHit()) return false;
    FillHit(Hit, &Actor, &Shape, Result.Triangle, Result.m_hitPointWorld, Result.m_hitNormalWorld, Result.m_closestHitFraction * Distance, S);
    return true;
}

bool OverlapShape(PxRigidActor& Actor, PxShape& Shape, const btConvexShape& Query, const btTransform& QueryPose, PxQueryHit& Hit) {
    if (!ConvexPenetration(Query, QueryPose, *Shape.BulletShape, ShapeWorldBt(Actor, Shape))) return false;
    // Resetting Hit gives position, normal and face index their default values, since an overlap
    // has no contact point.
    Hit = PxQueryHit();
    Hit.actor = &Actor;
    Hit.shape = &Shape;
    Hit.distance = 0;
    return true;
}

// The hit type of a shape before its test: filtered out, or what the callback says.
PxQueryHitType::Enum PreType(const PxRigidActor& Actor, const PxShape& Shape, const PxQueryFilterData& Filter,
                             PxQueryHitFilterCallback* Call) {
    if (!(Shape.Flags & PxShapeFlag::eSCENE_QUERY_SHAPE)) return PxQueryHitType::eNONE;
    const PxU32 Kind = Actor.Type == PxActorType::eRIGID_STATIC ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC;
    if (!(Filter.flags & Kind)) return PxQueryHitType::eNONE;
    if ((Filter.flags & PxQueryFlag::ePREFILTER) && Call) return Call->preFilter(Filter.data, &Shape, &Actor);
    // Without a prefilter, every kept shape counts as blocking until a postfilter says otherwise.
    return PxQueryHitType::eBLOCK;
}

// Runs Test on every candidate shape the filter keeps and sorts the hits into Hits.
template <typename FTest>
bool GatherTypedHits(const std::vector<PxRigidActor*>& Candidates, PxHitBuffer& Hits, const PxQueryFilterData& Filter,
                     PxQueryHitFilterCallback* Call, FTest&& Test) {
    // Resetting here means a buffer from an earlier query never leaks stale hits into this answer.
    Hits.hasBlock = false;
    Hits.nbTouches = 0;
    PxReal BlockDistance = PX_MAX_F32;
    for (PxRigidActor* Actor : Candidates) {
        for (PxShape* Shape : Actor->Shapes) {
            PxQueryHitType::Enum Type = PreType(*Actor, *Shape, Filter, Call);
            if (Type == PxQueryHitType::eNONE) continue;
            PxQueryHit Hit;
            if (!Test(*Actor, *Shape, Hit)) continue;
            // The postfilter sees the finished hit and may change its type. An eNONE answer drops
            // the hit, since neither branch below takes it.
            if ((Filter.flags & PxQueryFlag::ePOSTFILTER) && Call) Type = Call->postFilter(Filter.data, Hit);
            // With eNO_BLOCK, blocking hits are demoted to touches.
            if (Type == PxQueryHitType::eBLOCK && (Filter.flags & PxQueryFlag::eNO_BLOCK)) Type = PxQueryHitType::eTOUCH;
            if (Type == PxQueryHitType::eBLOCK) {
                // Only a strictly nearer block replaces the current one; at equal distance the
                // shape met first stays.
                if (Hits.hasBlock && Hit.distance >= BlockDistance) continue;
                Hits.block = Hit;
                Hits.hasBlock = true;
                BlockDistance = Hit.distance;
                // With eANY_HIT the query ends at the first block, before the pruning below runs.
                if (Filter.flags & PxQueryFlag::eANY_HIT) return true;
            } else if (Type == PxQueryHitType::eTOUCH && Hits.nbTouches < Hits.maxNbTouches) {
                Hits.touches[Hits.nbTouches++] = Hit;
            }
        }
    }
    if (Hits.hasBlock) {
        // Touches behind the block are not part of the answer; order is not kept.
        for (PxU32 Index = 0; Index < Hits.nbTouches;) {
            // Swap-remove: the last touch takes this slot, and Index does not advance, so the
            // moved touch is checked too. With distances [5,1,9] and a block at 4, the steps are
            // [9,1], then [1], and 1 stays.
            if (Hits.touches[Index].distance > BlockDistance) Hits.touches[Index] = Hits.touches[--Hits.nbTouches];
            else ++Index;
        }
    }
    return Hits.hasAnyHits();
}

// The nearest hit of Test over the shapes the filter keeps.
template <typename FTest>
bool ClosestHit(const std::vector<PxRigidActor*>& Candidates, PxQueryHit& Hit, const PxQueryFilterData& Filter,
                PxQueryFilterCallback* Call, FTest&& Test) {
    bool bHit = false;
    // Hit.distance starts at PX_MAX_F32 so that any real hit is nearer. On a miss only the
    // distance field of Hit has been changed.
    Hit.distance = PX_MAX_F32;
    for (PxRigidActor* Actor : Candidates) {
        for (PxShape* Shape : Actor->Shapes) {
            if (!Selected(*Actor, *Shape, Filter, Call)) continue;
            PxQueryHit Candidate;
            // Ties keep the shape met first.
            if (!Test(*Actor, *Shape, Candidate) || Candidate.distance >= Hit.distance) continue;
            Hit = Candidate;
            bHit = true;
            // Nothing is nearer than a shape the query starts in.
            if (Hit.distance <= 0) return true;
        }
    }
    return bHit;
}

// The segment of a query in simulation units, with the candidates it passes.
struct FRayQuery {
    // Both transforms carry the identity rotation; only their origins, the segment ends, matter.
    btTransform FromT, ToT;
    FPxCandidates Candidates;
};

// The swept query shape, its two poses and the candidates between them; Cast null when the
// geometry cannot be swept.
struct FSweepQuery {
    // The query shape is built from the geometry at scale S. PrepareSweep later points Cast at the
    // Bullet shape held in Query.
    FSweepQuery(const PxGeometry& Geometry, PxReal S) : Query(Geometry, S) {}
    FQueryShape Query;
    const btConvexShape* Cast = nullptr;
    btTransform FromT, ToT;
    FPxCandidates Candidates;
};

} // namespace

namespace {
bool ValidRay(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance) {
    // A distance of 0 is accepted; the segment then has zero length.
    if (Origin.isFinite() && IsUnitDirection(UnitDir) && PxIsFinite(Distance) && Distance >= 0) return true;
    FW_PX_ERROR(eINVALID_PARAMETER, "raycast: origin, unit direction and distance must be finite");
    return false;
}

bool PrepareRay(btCollisionWorld& World, const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxReal S, FRayQuery& Ray) {
    if (!ValidRay(Origin, UnitDir, Distance)) return false;
    // The far end is computed in caller units and converted with the rest, so Distance needs no
    // scaling of its own.
    const btVector3 From = ToBt(Origin, S), To = ToBt(Origin + UnitDir * Distance, S);
    RayCandidates(World, From, To, Ray.Candidates);
    Ray.FromT = btTransform(btQuaternion::getIdentity(), From);
    Ray.ToT = btTransform(btQuaternion::getIdentity(), To);
    return true;
}

bool PrepareSweep(btCollisionWorld& World, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance, const PxGeometry& Geometry,
                  PxReal S, FSweepQuery& Sweep) {
    // All refused inputs share one error, and the query then reports no hit.
    if (!Pose.isValid() || !IsUnitDirection(UnitDir) || !PxIsFinite(Distance) || Distance < 0 || !Geometry.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "sweep: pose, unit direction, distance and geometry must be finite and valid");
        return false;
    }
    if (!Sweep.Query.IsConvex()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "sweep: only spheres, boxes, capsules and convex meshes can be swept");
        return false;
    }
    Sweep.FromT = Sweep.Query.At(Pose);
    // The end pose keeps the start rotation, so the sweep is a pure translation by UnitDir times
    // Distance, converted to simulation units.
    Sweep.ToT = btTransform(Sweep.FromT.getRotation(), Sweep.FromT.getOrigin() + ToBt(UnitDir * Distance, S));
    Sweep.Cast = static_cast<const btConvexShape*>(Sweep.Query.Shape.BulletShape);
    // The broadphase box encloses the start and end bounds. A sphere of radius 1 swept from
    // (0,0,0) to (10,0,0) gives the box (-1,-1,-1) to (11,1,1). On a diagonal sweep this box
    // covers more than the swept volume. The extra candidates are then dropped by the exact test
    // in SweepShape.
    btVector3 MinA, MaxA, MinB, MaxB;
    Sweep.Cast->getAabb(Sweep.FromT, MinA, MaxA);
    Sweep.Cast->getAabb(Sweep.ToT, MinB, MaxB);
    MinA.setMin(MinB);
    MaxA.setMax(MaxB);
    World.getBroadphase()->aabbTest(MinA, MaxA, Sweep.Candidates);
    return true;
}

// The overlap query shape at its pose and the candidates its bounds touch; null when the
// geometry cannot be tested.
const btConvexShape* PrepareOverlap(btCollisionWorld& World, const PxTransform& Pose, const PxGeometry& Geometry, const FQueryShape& Query,
                                    btTransform& QueryPose, FPxCandidates& Candidates) {
    if (!Pose.isValid() || !Geometry.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "overlap: pose and geometry must be finite and valid");
        return nullptr;
    }
    if (!Query.IsConvex()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "overlap: only spheres, boxes, capsules and convex meshes can be tested");
        return nullptr;
    }
    // QueryPose and Candidates are outputs. The caller later tests each candidate shape against
    // the shape returned here at this pose.
    QueryPose = Query.At(Pose);
    const auto* Shape = static_cast<const btConvexShape*>(Query.Shape.BulletShape);
    btVector3 Min, Max;
    Shape->getAabb(QueryPose, Min, Max);
    World.getBroadphase()->aabbTest(Min, Max, Candidates);
    return Shape;
}
} // namespace

bool PxScene::raycast(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxQueryHit& Hit, const PxQueryFilterData& Filter,
                      PxQueryFilterCallback* FilterCall) const {
    // LengthScale converts caller units into Bullet's simulation units; every query hands it down
    // to the conversions.
    const PxReal S = Physics->LengthScale;
    FRayQuery Ray;
    // An invalid ray returns false and leaves Hit untouched.
    if (!PrepareRay(World->World, Origin, UnitDir, Distance, S, Ray)) return false;
    return ClosestHit(Ray.Candidates.Actors, Hit, Filter, FilterCall, [&](PxRigidActor& Actor, PxShape& Shape, PxQueryHit& Out) {
        return RayShape(Actor, Shape, Ray.FromT, Ray.ToT, Distance, S, Out);
    });
}

bool PxScene::raycast(const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, PxHitBuffer& Hits, const PxQueryFilterData& Filter,
                      PxQueryHitFilterCallback* FilterCall) const {
    // Cleared before validation, so a refused ray still leaves an empty buffer behind.
    Hits.hasBlock = false;
    Hits.nbTouches = 0;
    const PxReal S = Physics->LengthScale;
    FRayQuery Ray;
    if (!PrepareRay(World->World, Origin, UnitDir, Distance, S, Ray)) return false;
    return GatherTypedHits(Ray.Candidates.Actors, Hits, Filter, FilterCall, [&](PxRigidActor& Actor, PxShape& Shape, PxQueryHit& Out) {
        return RayShape(Actor, Shape, Ray.FromT, Ray.ToT, Distance, S, Out);
    });
}

bool PxScene::sweep(const PxGeometry& Geometry, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance, PxQueryHit& Hit,
                    const PxQueryFilterData& Filter, PxQueryFilterCallback* FilterCall) const {
    const PxReal S = Physics->LengthScale;
    FSweepQuery Sweep(Geometry, S);
    // Geometry is validated inside PrepareSweep; FSweepQuery has already built its query shape
    // from it before that check.
    if (!PrepareSweep(World->World, Pose, UnitDir, Distance, Geometry, S, Sweep)) return false;
    return ClosestHit(Sweep.Candidates.Actors, Hit, Filter, FilterCall, [&](PxRigidActor& Actor, PxShape& Shape, PxQueryHit& Out) {
        return SweepShape(Actor, Shape, *Sweep.Cast, Sweep.FromT, Sweep.ToT, UnitDir, Distance, S, Out);
    });
}

bool PxScene::sweep(const PxGeometry& Geometry, const PxTransform& Pose, const PxVec3& UnitDir, PxReal Distance, PxHitBuffer& Hits,
                    const PxQueryFilterData& Filter, PxQueryHitFilterCallback* FilterCall) const {
    Hits.hasBlock = false;
    Hits.nbTouches = 0;
    const PxReal S = Physics->LengthScale;
    FSweepQuery Sweep(Geometry, S);
    if (!PrepareSweep(World->World, Pose, UnitDir, Distance, Geometry, S, Sweep)) return false;
    return GatherTypedHits(Sweep.Candidates.Actors, Hits, Filter, FilterCall, [&](PxRigidActor& Actor, PxShape& Shape, PxQueryHit& Out) {
        return SweepShape(Actor, Shape, *Sweep.Cast, Sweep.FromT, Sweep.ToT, UnitDir, Distance, S, Out);
    });
}

bool PxScene::overlap(const PxGeometry& Geometry, const PxTransform& Pose, PxOverlapBuffer& Hits, const PxQueryFilterData& Filter,
                      PxQueryFilterCallback* FilterCall) const {
    // The buffer is cleared up front so a refused query leaves it empty.
    Hits.touches.clear();
    FQueryShape Query(Geometry, Physics->LengthScale);
    btTransform QueryPose;
    FPxCandidates Candidates;
    const btConvexShape* Shape = PrepareOverlap(World->World, Pose, Geometry, Query, QueryPose, Candidates);
    if (!Shape) return false;
    for (PxRigidActor* Actor : Candidates.Actors) {
        for (PxShape* Candidate : Actor->Shapes) {
            // The capacity check runs before each candidate shape, so a full buffer ends the query
            // early with true.
            if (Hits.touches.size() >= Hits.maxHits) return true;
            if (!Selected(*Actor, *Candidate, Filter, FilterCall)) continue;
            PxQueryHit Hit;
            if (OverlapShape(*Actor, *Candidate, *Shape, QueryPose, Hit)) Hits.touches.push_back(Hit);
        }
    }
    return !Hits.touches.empty();
}

bool PxScene::overlap(const PxGeometry& Geometry, const PxTransform& Pose, PxHitBuffer& Hits, const PxQueryFilterData& Filter,
                      PxQueryHitFilterCallback* FilterCall) const {
    Hits.hasBlock = false;
    Hits.nbTouches = 0;
    FQueryShape Query(Geometry, Physics->LengthScale);
    btTransform QueryPose;
    FPxCandidates Candidates;
    const btConvexShape* Shape = PrepareOverlap(World->World, Pose, Geometry, Query, QueryPose, Candidates);
    if (!Shape) return false;
    // Every overlap hit has distance 0. The pruning of touches behind a block therefore removes
    // none, and the first block found stays.
    return GatherTypedHits(Candidates.Actors, Hits, Filter, FilterCall, [&](PxRigidActor& Actor, PxShape& Candidate, PxQueryHit& Out) {
        return OverlapShape(Actor, Candidate, *Shape, QueryPose, Out);
    });
}

} // namespace physx
