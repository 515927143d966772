// Queries against one body's shapes, not the world: traces, sweeps, overlaps, the distance to a
// point and the bounds. They run the physics engine's single-geometry queries on the shapes
// under the read lock of the queried actor's scene, and create no physics-engine objects.
//
// Which shapes count: a welded body is queried on its weld root's actor through the shapes
// that name it; an unwelded body through its actor's own shapes (those naming no body), so a
// root's query never reports the children welded onto it.
#include "Physics/BodyInstance.h"

#include "Collision/CollisionConversion.h"
#include "Collision/WorldCollision.h"
#include "Components/PrimitiveComponent.h"
#include "Math/Box.h"
#include "Physics/CollisionFilter.h"
#include "PxGeometryQuery.h"
#include "PxPhysics.h"
#include "PxScene.h"

#include <cmath>

namespace {

// A trace or sweep whose length is at or below this value reports no hit.
constexpr float MinQueryLength = 0.0001f;

// An actor's shapes for one query: most bodies have a handful, so up to 16 stay in the query's
// frame and only more reach the heap.
class FQueryShapes {
public:
    // Up to 16 shapes fit in Inline. With 20 shapes, a 20-entry heap array is allocated instead
    // and Data points into it.
    explicit FQueryShapes(const physx::PxRigidActor& Actor) : Count(Actor.getNbShapes()) {
        if (Count > InlineCount) {
            Heap.AddUninitialized(int32(Count));
            Data = Heap.GetData();
        }
        Actor.getShapes(Data, Count);
    }
    // Copying is forbidden because Data may point at this object's own Inline array.
    FQueryShapes(const FQueryShapes&) = delete;
    FQueryShapes& operator=(const FQueryShapes&) = delete;
    physx::PxShape** begin() const { return Data; }
    physx::PxShape** end() const { return Data + Count; }

private:
    static constexpr uint32 InlineCount = 16;
    physx::PxShape* Inline[InlineCount];
    TArray<physx::PxShape*> Heap;
    physx::PxShape** Data = Inline;
    uint32 Count;
};

physx::PxRigidActor* OwnActor(const FBodyInstance& Body) { return Body.SyncActor != nullptr ? Body.SyncActor : Body.AsyncActor; }

// A welded body's shapes live on its weld root's actor, so that actor is the one queried.
physx::PxRigidActor* QueriedActor(const FBodyInstance& Body) { return OwnActor(Body.WeldRoot != nullptr ? *Body.WeldRoot : Body); }

bool IsSelectedShape(const FBodyInstance& Body, const physx::PxShape& Shape) {
    // GetBodyInstance reads the body named by a shape's userData; a welded body accepts only
    // shapes naming exactly this body.
    return Body.WeldRoot == nullptr ? Shape.userData == nullptr : FPhysicsUserData::GetBodyInstance(Shape.userData) == &Body;
}

bool PassesKindFilter(const physx::PxShape& Shape, bool bTraceComplex) {
    // word3 carries the shape's kind flags. A complex trace accepts shapes flagged
    // ComplexCollision and a simple trace accepts SimpleCollision; a shape carrying both passes
    // either.
    const uint32 Kind = Shape.getQueryFilterData().word3;
    return (Kind & uint32(bTraceComplex ? EFilterDataFlags::ComplexCollision : EFilterDataFlags::SimpleCollision)) != 0;
}

// The read lock of the scene an actor is in; nothing for an actor outside any scene.
class FActorReadLock {
public:
    // Locks on construction and unlocks on destruction, so every return path in a query releases
    // the lock.
    explicit FActorReadLock(const physx::PxRigidActor* Actor) : Scene(Actor != nullptr ? Actor->getScene() : nullptr) {
        if (Scene != nullptr) Scene->lockRead();
    }
    ~FActorReadLock() {
        if (Scene != nullptr) Scene->unlockRead();
    }
    FActorReadLock(const FActorReadLock&) = delete;
    FActorReadLock& operator=(const FActorReadLock&) = delete;

private:
    physx::PxScene* Scene;
};

// A hit on the body is always blocking: the query stands for every object type.
const physx::PxFilterData AnyObjectQuery(0, ~0u, 0, uint32(EFilterDataFlags::SimpleCollision) | uint32(EFilterDataFlags::ComplexCollision));

void ConvertBodyHit(const FBodyInstance& Body, physx::PxQueryHit Hit, physx::PxRigidActor& Actor, FHitResult& OutHit, float Length,
                    const FVector& Start, const FVector& End, const physx::PxGeometry* QueryGeometry, const physx::PxTransform& QueryPose,
                    bool bWantPhysicalMaterial) {
    // When the body shares shapes and has a sync actor, the hit is attributed to the sync actor;
    // otherwise it is attributed to the queried actor.
    Hit.actor = Body.bSharesShapes && Body.SyncActor != nullptr ? Body.SyncActor : &Actor;
    ConvertLocationHitToHitResult(Hit, OutHit, Length, AnyObjectQuery, Start, End, QueryGeometry, QueryPose, false, bWantPhysicalMaterial);
}

bool IsConvexKind(const physx::PxShape& Shape) { return Shape.getGeometry().isConvexKind(); }

} // namespace

bool FBodyInstance::LineTrace(FHitResult& OutHit, const FVector& Start, const FVector& End, bool bTraceComplex,
                              bool bReturnPhysicalMaterial) const {
    // The trace endpoints are filled in even when nothing is hit.
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    const FVector Delta = End - Start;
    const float Length = Delta.Size();
    // Start (0,0,0) and End (0,0,200) give length 200 and direction (0,0,1).
    if (Length <= MinQueryLength) return false;
    physx::PxRigidActor* Actor = QueriedActor(*this);
    if (Actor == nullptr) return false;
    FActorReadLock Lock(Actor);
    const FQueryShapes Shapes(*Actor);
    const physx::PxTransform ActorPose = Actor->getGlobalPose();
    const physx::PxVec3 Direction = ToPx(Delta * (1.0f / Length));
    physx::PxRaycastHit Best;
    bool bFound = false;
    for (physx::PxShape* Shape : Shapes) {
        if (!IsSelectedShape(*this, *Shape) || !PassesKindFilter(*Shape, bTraceComplex)) continue;
        physx::PxRaycastHit Hit;
        // Each shape is posed as the actor pose times the shape's local pose, and at most one hit
        // is requested per shape.
        if (physx::PxGeometryQuery::raycast(ToPx(Start), Direction, Shape->getGeometry(), ActorPose.transform(Shape->getLocalPose()), Length,
                                            physx::PxHitFlag::eDEFAULT, 1, &Hit) == 0)
            continue;
        // The nearest hit is kept; on equal distances the earlier shape wins.
        if (bFound && Hit.distance >= Best.distance) continue;
        // The single-geometry query knows nothing of the shape, so the hit is tagged with it here
        // for the conversion.
        Hit.shape = Shape;
        Best = Hit;
        bFound = true;
    }
    if (!bFound) return false;
    // No query geometry is passed, and the query pose is Start with identity rotation.
    ConvertBodyHit(*this, Best, *Actor, OutHit, Length, Start, End, nullptr, physx::PxTransform(ToPx(Start)), bReturnPhysicalMaterial);
    return true;
}

bool FBodyInstance::Sweep(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceShape& Shape, bool bTraceComplex) const {
    // A shape of nearly zero extent is handled as a line trace, which never asks for a physical
    // material.
    if (Shape.IsNearlyZero()) return LineTrace(OutHit, Start, End, bTraceComplex, false);
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    physx::PxRigidActor* Actor = QueriedActor(*this);
    // The owning component is required because target shapes are posed from its transform.
    if (Actor == nullptr || OwningComponent == nullptr) return false;
    const FVector Delta = End - Start;
    const float Length = Delta.Size();
    if (Length <= MinQueryLength) return false;
    FQuat PoseRotation;
    // MakePhysicsGeometry also yields the rotation the swept geometry is posed with, starting from
    // identity.
    const physx::PxGeometry Swept = MakePhysicsGeometry(Shape, FQuat::Identity, PoseRotation);
    const physx::PxTransform SweptPose(ToPx(Start), ToPx(PoseRotation));
    const physx::PxVec3 Direction = ToPx(Delta * (1.0f / Length));
    // Shapes stand where the owner component is now, which for a welded child is its own place.
    const physx::PxTransform ComponentPose = ToPx(OwningComponent->GetComponentTransform());
    FActorReadLock Lock(Actor);
    const FQueryShapes Shapes(*Actor);
    for (physx::PxShape* Target : Shapes) {
        if (!IsSelectedShape(*this, *Target) || !PassesKindFilter(*Target, bTraceComplex)) continue;
        physx::PxSweepHit Hit;
        // eMTD asks for penetration depth and direction when the swept shape starts out
        // overlapping a target.
        if (!physx::PxGeometryQuery::sweep(Direction, Length, Swept, SweptPose, Target->getGeometry(), ComponentPose.transform(Target->getLocalPose()),
                                           Hit, physx::PxHitFlag::eDEFAULT | physx::PxHitFlag::eMTD))
            continue;
        Hit.shape = Target;
        ConvertBodyHit(*this, Hit, *Actor, OutHit, Length, Start, End, &Swept, SweptPose, false);
        // The first selected shape the sweep touches is reported, in the actor's shape order.
        return true;
    }
    return false;
}

bool FBodyInstance::OverlapShape(const FVector& Position, const FQuat& Rotation, const FTraceShape& Shape, FMTDResult* OutMTD) const {
    // The lock taken here is on this body's own actor's scene; OverlapGeometry then picks the
    // queried actor and filters its shapes.
    physx::PxRigidActor* Actor = OwnActor(*this);
    if (Actor == nullptr) return false;
    FActorReadLock Lock(Actor);
    FQuat PoseRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, PoseRotation);
    return OverlapGeometry(Geometry, physx::PxTransform(ToPx(Position), ToPx(PoseRotation)), OutMTD);
}

bool FBodyInstance::OverlapGeometry(const physx::PxGeometry& Geometry, const physx::PxTransform& Pose, FMTDResult* OutMTD) const {
    physx::PxRigidActor* Actor = QueriedActor(*this);
    // An actor with no shapes cannot overlap anything.
    if (Actor == nullptr || Actor->getNbShapes() == 0) return false;
    FActorReadLock Lock(Actor);
    const FQueryShapes Shapes(*Actor);
    const physx::PxTransform ActorPose = Actor->getGlobalPose();
    for (physx::PxShape* Shape : Shapes) {
        // No simple/complex filter applies here, so every selected shape is tested.
        if (!IsSelectedShape(*this, *Shape)) continue;
        physx::PxVec3 Direction;
        physx::PxReal Depth = 0;
        if (!physx::PxGeometryQuery::computePenetration(Direction, Depth, Geometry, Pose, Shape->getGeometry(),
                                                        ActorPose.transform(Shape->getLocalPose())))
            continue;
        if (OutMTD != nullptr) {
            OutMTD->Direction = ToEngine(Direction);
            // Depth is stored as a positive distance. Only the first penetrating shape fills the
            // result, and the method returns true at once.
            OutMTD->Distance = FMath::Abs(Depth);
        }
        return true;
    }
    return false;
}

bool FBodyInstance::OverlapsAnyBody(const FVector& Position, const FQuat& Rotation, const TArray<FBodyInstance*>& Bodies) const {
    // Tests this actor's convex shapes, placed at Position and Rotation, against each listed body.
    // Null entries are skipped and the method returns true at the first overlap.
    physx::PxRigidActor* Actor = OwnActor(*this);
    if (Actor == nullptr) return false;
    FActorReadLock Lock(Actor);
    const FQueryShapes Shapes(*Actor);
    const physx::PxTransform Placed(ToPx(Position), ToPx(Rotation));
    for (physx::PxShape* Shape : Shapes) {
        if (!IsConvexKind(*Shape)) continue;
        const physx::PxTransform Pose = Placed.transform(Shape->getLocalPose());
        for (const FBodyInstance* Other : Bodies)
            if (Other != nullptr && Other->OverlapGeometry(Shape->getGeometry(), Pose)) return true;
    }
    return false;
}

bool FBodyInstance::OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UWorld* World, const FTransform* WorldToComponent,
                                 const FVector& Position, const FQuat& Rotation, uint8 TestChannel, const FTraceQueryParams& Params,
                                 const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams) const {
    const FBodyInstance& Root = WeldRoot != nullptr ? *WeldRoot : *this;
    // Fails only when neither this body nor its weld root has a physics body.
    if (!HasPhysicsBody() && !Root.HasPhysicsBody()) return false;
    const physx::PxTransform Placed(ToPx(Position), ToPx(Rotation));
    physx::PxTransform PxPose = Placed;
    if (WorldToComponent != nullptr) {
        // With WorldToComponent, the root's world transform is first moved into component space,
        // giving Placed × (WorldToComponent × RootWorld).
        const physx::PxTransform BodyInComponent = ToPx(*WorldToComponent).transform(ToPx(Root.GetWorldTransform()));
        PxPose = Placed.transform(BodyInComponent);
    }
    // A welded body's shapes sit in the root's frame; take its own offset in that frame away.
    if (WeldRoot != nullptr && OwningComponent != nullptr) {
        // The relative offset is scaled per axis by Scale3D: an offset (10,0,0) with Scale3D
        // (2,1,1) gives (20,0,0), which is removed together with the relative rotation through the
        // inverse.
        const FVector Offset = OwningComponent->RelativeLocation;
        const physx::PxTransform Relative(physx::PxVec3(Offset.X * Scale3D.X, Offset.Y * Scale3D.Y, Offset.Z * Scale3D.Z),
                                          ToPx(OwningComponent->RelativeRotation.Quaternion()));
        PxPose = PxPose.transform(Relative.getInverse());
    }
    physx::PxRigidActor* Actor = QueriedActor(*this);
    if (Actor == nullptr) return false;
    FActorReadLock Lock(Actor);
    const FQueryShapes Shapes(*Actor);
    bool bBlocking = false;
    TArray<FOverlapResult> ShapeOverlaps;
    for (physx::PxShape* Shape : Shapes) {
        // Only this body's convex shapes are tested. Each shape's overlaps are appended, and the
        // result is true if any shape reports a blocking overlap.
        if (!IsSelectedShape(*this, *Shape) || !IsConvexKind(*Shape)) continue;
        bBlocking |= GeomOverlapMulti(World, Shape->getGeometry(), PxPose.transform(Shape->getLocalPose()), ShapeOverlaps, TestChannel, Params,
                                      ResponseParams, ObjectParams);
        OutOverlaps.Append(ShapeOverlaps);
    }
    return bBlocking;
}

float FBodyInstance::GetDistanceToBody(const FVector& Location, FVector& OutClosest) const {
    // OutClosest starts as Location, and -1 is returned whenever nothing could be measured.
    OutClosest = Location;
    physx::PxRigidActor* Actor = OwnActor(*this);
    if (Actor == nullptr) return -1.0f;
    FActorReadLock Lock(Actor);
    if (Actor->getNbShapes() == 0 || OwningComponent == nullptr) return -1.0f;
    const FQueryShapes Shapes(*Actor);
    const physx::PxTransform ActorPose = Actor->getGlobalPose();
    float Best = 3.4e38f;
    bool bMeasured = false;
    for (physx::PxShape* Shape : Shapes) {
        // Triangle meshes are skipped; a body made only of them yields -1.
        if (Shape->getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH) continue;
        bMeasured = true;
        physx::PxVec3 Closest;
        const float DistanceSquared =
            physx::PxGeometryQuery::pointDistance(ToPx(Location), Shape->getGeometry(), ActorPose.transform(Shape->getLocalPose()), &Closest);
        // A squared distance of zero means the point is inside or touching a shape, so 0 is
        // returned and OutClosest stays Location.
        if (DistanceSquared == 0.0f) {
            Best = 0.0f;
            break;
        }
        // The smallest squared distance is kept and its root taken at the end; for example 25
        // becomes 5.
        if (DistanceSquared > 0.0f && DistanceSquared < Best) {
            Best = DistanceSquared;
            OutClosest = ToEngine(Closest);
        }
    }
    return bMeasured ? std::sqrt(Best) : -1.0f;
}

FBox FBodyInstance::GetBounds() const {
    FBox Bounds;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            // Bounds are inflated by a factor of 1.01, that is 1% larger; without a body, Bounds
            // keeps its default-constructed value.
            const physx::PxBounds3 World = Body.getWorldBounds(1.01f);
            Bounds = FBox(ToEngine(World.minimum), ToEngine(World.maximum));
        },
        false);
    return Bounds;
}
