// The primitive component's sweeping move: the body's shapes are swept through the world, the
// component stops short of the first blocking surface, the overlaps met on the way become pending
// overlaps, and the blocking hit is dispatched to both actors. Also the answers that let a move
// keep its cached overlaps (rotation symmetry, relative descendants).
#include "Components/PrimitiveComponent.h"

#include "Actors/Actor.h"
#include "Collision/CollisionConversion.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/WorldCollision.h"
#include "HAL/ConsoleManager.h"
#include "PxGeometryQuery.h"
#include "PxPhysics.h"
#include "World/World.h"

static_assert(uint32(EMoveOption::NoBodyUpdate) == uint32(MOVECOMP_SkipPhysicsMove), "one flag word serves both moves");

namespace PrimitiveMovementDetail {

// 0.0004 units squared, as a float: a swept move shorter than this is no move.
constexpr float MinMovementDistSq = 1.5999998e-7f;
// Per-component tolerance for QuatsNearlyEqual: two rotations whose components all differ by less
// than this count as the same rotation.
constexpr float RotationTolerance = 1e-4f;
// Starting value for the dot-product search in MoveComponent. It sits above any dot product of a
// unit normal with an ordinary move, so the first touching hit examined is taken.
constexpr float NoNormalDotYet = 3.4e38f;
// World seconds a negative descendants answer is trusted.
constexpr float DescendantRecheckSeconds = 1.0f;

// If the variable is not registered, cached overlaps are allowed. Otherwise any nonzero integer
// allows them.
bool CachedOverlapsAllowed() {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"p.AllowCachedOverlaps");
    return Variable == nullptr || Variable->GetInt() != 0;
}

// If the variable is not registered, the tolerance is 0, so any start-penetrating hit whose normal
// points even slightly along the move is ignored.
float InitialOverlapTolerance() {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"p.InitialOverlapTolerance");
    return Variable != nullptr ? Variable->GetFloat() : 0.0f;
}

// A quaternion and its negation describe the same rotation, so the test passes if every component
// matches within tolerance in either sign. For example, (0,0,0,1) and (0,0,0,-1) are equal here.
bool QuatsNearlyEqual(const FQuat& A, const FQuat& B, float Tolerance) {
    const auto Near = [Tolerance](float X, float Y) { return FMath::Abs(X - Y) < Tolerance; };
    return (Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z) && Near(A.W, B.W)) ||
           (Near(A.X, -B.X) && Near(A.Y, -B.Y) && Near(A.Z, -B.Z) && Near(A.W, -B.W));
}

// Every hit is pulled back in time so the component stops a little short of what it meets:
// 0.1 units of travel, but never less than 0.1 nor more than 1 percent of the move; plus 0.001.
float PullBackTime(float DeltaSize) {
    const float Distance = FMath::Clamp(0.1f, 0.1f / DeltaSize, 1.0f / DeltaSize);
    return Distance + 0.001f;
}

// One shape of a body: its geometry, its pose in the body and the body's pose in the world.
struct FBodyShape {
    // The geometry is held by value, so it can be used after the scene lock is released.
    physx::PxGeometry Geometry;
    physx::PxTransform Local;
    // The actor's global pose composed with the shape's local pose. Queries against the body as it
    // now stands use this pose.
    physx::PxTransform World;
};

// The body's shapes in its synchronous scene, read under the scene's lock; used after the lock
// is released (the geometry stays valid while the body lives).
TArray<FBodyShape> GatherBodyShapes(const FBodyInstance& Body) {
    TArray<FBodyShape> Out;
    Body.RunUnderSceneReadLock([&] {
        TArray<physx::PxShape*> Shapes;
        // Only the first NumSyncShapes entries are read; any others the call returns are left out.
        const int32 NumSyncShapes = Body.GetAllShapes(Shapes);
        // With no sync actor the identity pose is used, so World equals Local.
        const physx::PxTransform ActorPose = Body.SyncActor ? Body.SyncActor->getGlobalPose() : physx::PxTransform();
        for (int32 Index = 0; Index < NumSyncShapes; ++Index) {
            const physx::PxTransform Local = Shapes[Index]->getLocalPose();
            Out.Add({Shapes[Index]->getGeometry(), Local, ActorPose.transform(Local)});
        }
    });
    return Out;
}

// A hit of this component's own body: always blocking, naming the component and its owner.
void FillComponentHit(FHitResult& OutHit, const UPrimitiveComponent& Component, const physx::PxQueryHit& Hit, float Length) {
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = Hit.distance <= 0.0f;
    // Time is the hit distance as a fraction of the trace. For example, distance 30 on a trace of
    // length 120 gives 0.25, and Location lands a quarter of the way along. A zero-length trace
    // gives 0.
    OutHit.Time = Length > 0.0f ? FMath::Clamp(Hit.distance / Length, 0.0f, 1.0f) : 0.0f;
    const FVector Start = OutHit.TraceStart;
    OutHit.Location = Start + (FVector(OutHit.TraceEnd) - Start) * OutHit.Time;
    OutHit.ImpactPoint = FVector(Hit.position.x, Hit.position.y, Hit.position.z);
    OutHit.Normal = FVector(Hit.normal.x, Hit.normal.y, Hit.normal.z);
    OutHit.ImpactNormal = OutHit.Normal;
    OutHit.Component = const_cast<UPrimitiveComponent*>(&Component);
    OutHit.Actor = Component.GetOwner();
    // Item carries the body index of this component's own body instance.
    OutHit.Item = Component.BodyInstance.BodyIndex;
}

// One side of a blocking hit: the actor's handler, its hit event and the component's. The actor
// reverses the normals for the side that did not move.
void DispatchBlockingHitThroughActor(AActor& Actor, UPrimitiveComponent& MyComp, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                                     const FHitResult& Hit) {
    // Neither side hears about the hit once the actor or the component is pending kill.
    if (Actor.IsPendingKill() || MyComp.IsPendingKill()) return;
    Actor.RouteBlockingHit(&MyComp, OtherComp, bSelfMoved, Hit);
}

} // namespace PrimitiveMovementDetail

using namespace PrimitiveMovementDetail;

// ---- The sweep ----

bool UPrimitiveComponent::SweepComponentThroughWorld(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                                     const FQuat& Rotation, const FTraceQueryParams& Params) const {
    // Reset first, so a false return on the next line leaves no stale hits.
    OutHits.Reset();
    UWorld* const MyWorld = GetWorld();
    if (MyWorld == nullptr || !BodyInstance.HasPhysicsBody()) return false;
    const TArray<FBodyShape> Poses = GatherBodyShapes(BodyInstance);
    const FTraceResponseParams Responses(GetCollisionResponseToChannels());
    const uint8 Channel = uint8(GetCollisionObjectType());
    bool bBlockingHit = false;
    TArray<FHitResult> ShapeHits;
    for (const FBodyShape& Shape : Poses) {
        // Each shape is swept at the requested rotation, not its current pose, by rotating its
        // local offset and rotation. This keeps the shapes' arrangement inside the body for a body
        // turned to Rotation.
        const FVector Offset = Rotation.RotateVector(FVector(Shape.Local.p.x, Shape.Local.p.y, Shape.Local.p.z));
        const FQuat ShapeRotation = Rotation * FQuat(Shape.Local.q.x, Shape.Local.q.y, Shape.Local.q.z, Shape.Local.q.w);
        // The result is true if any one shape's sweep reports a blocking hit.
        bBlockingHit |= GeomSweepMulti(MyWorld, Shape.Geometry, ShapeRotation, ShapeHits, Start + Offset, End + Offset, Channel, Params,
                                       Responses, FTraceObjectParams::Default());
        // Callers place the component, not the shape, from these hits.
        for (FHitResult& Hit : ShapeHits) {
            Hit.TraceStart = Start;
            Hit.TraceEnd = End;
            // Subtracting the shape's offset turns a shape location into the component location
            // that produced it.
            Hit.Location = FVector(Hit.Location) - Offset;
        }
        OutHits.Append(ShapeHits);
    }
    return bBlockingHit;
}

void UPrimitiveComponent::PrepareSweepQuery(FTraceQueryParams& OutParams, FTraceResponseParams& OutResponseParams) const {
    // The response table comes from the body, replacing whatever response the caller constructed
    // with.
    OutResponseParams.CollisionResponse = BodyInstance.CollisionResponses.ResponseToChannels;
    // Actors and components in MoveIgnoreActors are excluded from the sweep.
    OutParams.IgnoreWeakActorsComponents(MoveIgnoreActors);
    OutParams.bQueryAsyncScene = bCheckAsyncSceneOnMove;
    OutParams.bTraceComplex = bTraceComplexOnMove;
    OutParams.bWantPhysicalMaterial = bReturnMaterialOnMove;
}

FTraceShape UPrimitiveComponent::GetCollisionShape(float Inflation) const {
    // The trace box is the bounds box grown by Inflation on each axis. For example, extent
    // (10,10,10) with Inflation 2 gives (12,12,12).
    const FVector Extent = Bounds.BoxExtent + FVector(Inflation, Inflation, Inflation);
    return FTraceShape::MakeBox(Extent);
}

// ---- Queries against the component's own body ----

bool UPrimitiveComponent::LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceQueryParams&) {
    // Init runs before the length check, so even a rejected trace leaves OutHit holding its two
    // ends.
    OutHit.Init(Start, End);
    const FVector Delta = End - Start;
    const float Length = Delta.Size();
    // A trace no longer than MinExtent has no usable direction and is reported as a miss.
    if (Length <= FTraceShape::MinExtent) return false;
    const physx::PxVec3 Direction = ToPx(Delta * (1.0f / Length));
    physx::PxQueryHit Nearest;
    for (const FBodyShape& Shape : GatherBodyShapes(BodyInstance)) {
        physx::PxRaycastHit Hit;
        // Each shape of this body is raycast in its world pose, and only the nearest hit over all
        // shapes is kept.
        if (physx::PxGeometryQuery::raycast(ToPx(Start), Direction, Shape.Geometry, Shape.World, Length, physx::PxHitFlag::eDEFAULT, 1, &Hit) &&
            Hit.distance < Nearest.distance)
            Nearest = Hit;
    }
    // A distance still at PX_MAX_F32 means no shape reported a nearer hit, so the trace missed.
    if (Nearest.distance == physx::PX_MAX_F32) return false;
    FillComponentHit(OutHit, *this, Nearest, Length);
    return true;
}

bool UPrimitiveComponent::SweepComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& ShapeRotation,
                                         const FTraceShape& Shape, bool bTraceComplex) {
    // A shape with nearly zero extent falls back to a line trace, carrying the complex-trace
    // choice in the query params.
    if (Shape.IsNearlyZero()) {
        FTraceQueryParams Params;
        Params.bTraceComplex = bTraceComplex;
        return LineTraceComponent(OutHit, Start, End, Params);
    }
    OutHit.Init(Start, End);
    const FVector Delta = End - Start;
    const float Length = Delta.Size();
    if (Length <= FTraceShape::MinExtent) return false;
    FQuat PoseRotation;
    // The swept geometry is posed with the rotation MakePhysicsGeometry returns through
    // PoseRotation, not with ShapeRotation directly.
    const physx::PxGeometry Swept = MakePhysicsGeometry(Shape, ShapeRotation, PoseRotation);
    const physx::PxTransform SweptPose(ToPx(Start), ToPx(PoseRotation));
    const physx::PxVec3 Direction = ToPx(Delta * (1.0f / Length));
    physx::PxQueryHit Nearest;
    for (const FBodyShape& Body : GatherBodyShapes(BodyInstance)) {
        physx::PxSweepHit Hit;
        // The query shape travels from Start along Direction for Length against each body shape in
        // world pose, keeping the nearest hit.
        if (physx::PxGeometryQuery::sweep(Direction, Length, Swept, SweptPose, Body.Geometry, Body.World, Hit) && Hit.distance < Nearest.distance)
            Nearest = Hit;
    }
    if (Nearest.distance == physx::PX_MAX_F32) return false;
    FillComponentHit(OutHit, *this, Nearest, Length);
    return true;
}

// Returns at the first body shape the tested shape overlaps. A body with no shapes gives false.
bool UPrimitiveComponent::OverlapComponent(const FVector& Position, const FQuat& Rotation, const FTraceShape& Shape) {
    FQuat PoseRotation;
    const physx::PxGeometry Tested = MakePhysicsGeometry(Shape, Rotation, PoseRotation);
    const physx::PxTransform Pose(ToPx(Position), ToPx(PoseRotation));
    for (const FBodyShape& Body : GatherBodyShapes(BodyInstance))
        if (physx::PxGeometryQuery::overlap(Tested, Pose, Body.Geometry, Body.World)) return true;
    return false;
}

bool UPrimitiveComponent::ComputeShapePenetration(FMTDResult& OutMTD, const FTraceShape& Shape, const FVector& Position, const FQuat& Rotation) {
    // A welded component answers with the body it is welded into.
    const FBodyInstance& Body = BodyInstance.WeldRoot != nullptr ? *BodyInstance.WeldRoot : BodyInstance;
    FQuat PoseRotation;
    const physx::PxGeometry Tested = MakePhysicsGeometry(Shape, Rotation, PoseRotation);
    const physx::PxTransform Pose(ToPx(Position), ToPx(PoseRotation));
    bool bOverlapping = false;
    for (const FBodyShape& BodyShape : GatherBodyShapes(Body)) {
        physx::PxVec3 Direction;
        physx::PxReal Depth = 0;
        // Shapes that do not interpenetrate the tested shape are skipped and leave OutMTD
        // untouched.
        if (!physx::PxGeometryQuery::computePenetration(Direction, Depth, Tested, Pose, BodyShape.Geometry, BodyShape.World)) continue;
        // The first overlap overwrites whatever OutMTD held; after that, only a deeper one
        // replaces it. For example, depths 2 then 5 leave Distance at 5 with the second direction.
        if (!bOverlapping || Depth > OutMTD.Distance) {
            OutMTD.Direction = FVector(Direction.x, Direction.y, Direction.z);
            OutMTD.Distance = Depth;
        }
        bOverlapping = true;
    }
    return bOverlapping;
}

// ---- Cached-overlap answers ----

bool UPrimitiveComponent::IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector&) const {
    // Answers yes only for rotations nearly equal in either sign; the scale argument is not
    // consulted.
    return QuatsNearlyEqual(A, B, RotationTolerance);
}

bool UPrimitiveComponent::AreCollideableDescendantsRelative(bool bAllowCachedValue) {
    // A component with no attached children has nothing that could break its cached overlaps.
    if (AttachChildren.Num() == 0) {
        bDescendantsRelativeCached = true;
        return true;
    }
    UWorld* const MyWorld = GetWorld();
    const float Now = MyWorld ? MyWorld->GetTimeSeconds() : 0.0f;
    // A negative answer is reused for DescendantRecheckSeconds of world time; a positive one is
    // always rechecked. For example, false at t=10.0 is returned unchanged at 10.5, but at 11.0
    // the tree is walked again.
    if (bAllowCachedValue && !bDescendantsRelativeCached && Now - LastDescendantCheckTime < DescendantRecheckSeconds) return false;

    const ECollisionChannel MyType = GetCollisionObjectType();
    TArray<USceneComponent*> Stack;
    Stack.Reserve(24);
    Stack.Append(AttachChildren);
    // Depth-first walk over every descendant, using an explicit stack instead of recursion.
    while (Stack.Num() > 0) {
        USceneComponent* const Child = Stack.Pop(false);
        if (Child == nullptr) continue;
        // Only primitives with absolute location or rotation matter here: they do not follow this
        // component, so overlaps cached for it could not stand for them.
        if ((Child->bAbsoluteLocation || Child->bAbsoluteRotation) && Child->IsA<UPrimitiveComponent>()) {
            const UPrimitiveComponent* const Primitive = static_cast<UPrimitiveComponent*>(Child);
            // Such a child counts only if it has collision enabled and does not ignore this
            // component's object type.
            if (Primitive->IsCollisionEnabled() && Primitive->GetCollisionResponseToChannel(MyType) != ECR_Ignore) {
                bDescendantsRelativeCached = false;
                LastDescendantCheckTime = Now;
                return false;
            }
        }
        // Children of every descendant are searched, including descendants that are not
        // primitives.
        Stack.Append(Child->AttachChildren);
    }
    bDescendantsRelativeCached = true;
    return true;
}

// ---- Hit filtering and dispatch ----

bool UPrimitiveComponent::IsMoveHitIgnored(UWorld*, const FHitResult& Hit, const FVector& MoveDelta, const AActor* MovingActor,
                                           uint32 MoveFlags) {
    // Overlap hits are never filtered here; only blocking hits can be ignored.
    if (!Hit.bBlockingHit) return false;
    // With IgnoreBasedActors set, a hit on an actor the mover rests on, or one resting on the
    // mover, is dropped in either direction.
    if ((MoveFlags & EMoveOption::IgnoreBasedActors) && MovingActor != nullptr) {
        const AActor* const HitActor = Hit.GetActor();
        if (HitActor != nullptr && (MovingActor->RestsOnActor(HitActor) || HitActor->RestsOnActor(MovingActor))) return true;
    }
    // Hits that did not start penetrating always block. Starting penetrations always block too
    // when KeepInitialBlockingOverlaps is set.
    if (!Hit.bStartPenetrating || (MoveFlags & EMoveOption::KeepInitialBlockingOverlaps)) return false;
    // Leaving the penetrated surface is allowed; pushing further into it is not.
    const FVector Direction = MoveDelta.SafeNormal(1e-8f);
    // For example, a move of (0,0,10) out of a surface with normal (0,0,1) has dot 1, above a
    // tolerance of 0, so the hit is ignored. With normal (0,0,-1) the dot is -1 and the hit
    // blocks.
    return FVector::DotProduct(Direction, Hit.ImpactNormal) > InitialOverlapTolerance();
}

void UPrimitiveComponent::DispatchMoveBlockingHit(AActor& Owner, const FHitResult& BlockingHit) {
    UPrimitiveComponent* const OtherComp = BlockingHit.GetComponent();
    // The mover's side is dispatched first, with bSelfMoved true.
    DispatchBlockingHitThroughActor(Owner, *this, OtherComp, true, BlockingHit);
    AActor* const OtherActor = BlockingHit.GetActor();
    // The struck side is told only when the hit names both an actor and a component.
    if (OtherActor != nullptr && OtherComp != nullptr) {
        // The struck side names the mover as what it hit; its actor turns the normals round.
        FHitResult Struck = BlockingHit;
        Struck.Actor = &Owner;
        Struck.Component = this;
        DispatchBlockingHitThroughActor(*OtherActor, *OtherComp, this, false, Struck);
    }
}

// ---- The move ----

bool UPrimitiveComponent::MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, uint32 MoveFlags) {
    // A pending-kill component, or one whose mobility refuses the move, does not move and reports
    // an empty hit.
    if (IsPendingKill() || IsMoveRefusedForMobility()) {
        if (OutHit) OutHit->Init();
        return false;
    }
    // Refresh the world transform first, so TraceStart and InitialRotation are current.
    if (!bWorldToComponentUpdated) UpdateComponentToWorld(false);

    FHitResult BlockingHit;
    const FVector TraceStart = bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation();
    const FVector TraceEnd = TraceStart + Delta;
    const FQuat InitialRotation = ComponentToWorld.GetRotation();
    // A move without a sweep has no minimum distance, so only an exactly zero delta counts as no
    // movement.
    const float MinDistSq = bSweep ? MinMovementDistSq : 0.0f;
    float DeltaSizeSq = Delta.SizeSquared();
    if (DeltaSizeSq <= MinDistSq) {
        // Too little movement and no rotation change ends the call as success, with an empty hit
        // and nothing moved.
        if (QuatsNearlyEqual(NewRotation, InitialRotation, RotationTolerance)) {
            if (OutHit) *OutHit = BlockingHit;
            return true;
        }
        // Too little movement but a changed rotation is handled as a pure rotation in place.
        DeltaSizeSq = 0.0f;
    }

    AActor* const MovingActor = GetOwner();
    UWorld* const MyWorld = GetWorld();
    TArray<FOverlapInfo> PendingOverlaps;
    TArray<FOverlapInfo> OverlapsAtEnd;
    bool bHasOverlapsAtEnd = false;
    // Cached overlaps can be kept only when the console variable allows it, this component is its
    // owner's root, and moves are not being deferred.
    const bool bCanKeepCachedOverlaps =
        CachedOverlapsAllowed() && MovingActor != nullptr && MovingActor->RootComponent == this && !IsDeferringMoves();
    FVector NewLocation = TraceEnd;

    // Without a world there is nothing to sweep against: the move goes through unswept.
    if (!bSweep || MyWorld == nullptr) {
        NewLocation = TraceEnd;
    } else if (!IsCollisionEnabled()) {
        // With collision off there is nothing to sweep; a sub-threshold delta is discarded so the
        // component stays exactly at TraceStart.
        NewLocation = DeltaSizeSq == 0.0f ? TraceStart : TraceEnd;
    } else if (DeltaSizeSq == 0.0f) {
        // A rotation in place is not swept. Current overlaps are reused only when the rotation
        // counts as symmetric and no absolute descendant could be affected.
        NewLocation = TraceStart;
        if (bCanKeepCachedOverlaps && IsRotationSymmetric(NewRotation, InitialRotation, GetComponentScale()) &&
            AreCollideableDescendantsRelative(true)) {
            OverlapsAtEnd = OverlappingComponents;
            bHasOverlapsAtEnd = true;
        }
    } else {
        FTraceQueryParams Params(FName(u"MoveComponent"), false, MovingActor);
        FTraceResponseParams ResponseParams(ECR_Block);
        PrepareSweepQuery(Params, ResponseParams);
        TArray<FHitResult> Hits;
        // The body is swept at its starting rotation; the new rotation is applied only at the end.
        const bool bHadBlockingHit = SweepComponentThroughWorld(Hits, TraceStart, TraceEnd, InitialRotation, Params);

        const float PullBack = PullBackTime(Delta.Size());
        // After the pull-back, a hit close enough to the start reaches Time 0 and is treated below
        // as already touching.
        for (FHitResult& Hit : Hits) Hit.Time = FMath::Clamp(Hit.Time - PullBack, 0.0f, 1.0f);

        int32 FirstNonInitialOverlap = INDEX_NONE;
        // Hits are examined only when something blocked or this component wants overlap events.
        if (bHadBlockingHit || bGenerateOverlapEvents) {
            int32 BlockingIndex = INDEX_NONE;
            float BestNormalDot = NoNormalDotYet;
            for (int32 Index = 0; Index < Hits.Num(); ++Index) {
                const FHitResult& Hit = Hits[Index];
                if (IsMoveHitIgnored(MyWorld, Hit, Delta, MovingActor, MoveFlags)) continue;
                if (!Hit.bBlockingHit) {
                    UPrimitiveComponent* const OtherComp = Hit.GetComponent();
                    if (!bGenerateOverlapEvents || OtherComp == nullptr || !OtherComp->bGenerateOverlapEvents ||
                        IsOverlapIgnored(MyWorld, MovingActor, this, Hit.GetActor(), OtherComp))
                        continue;
                    // Overlaps reached after the chosen blocking hit are not collected, since the
                    // component stops before them.
                    if (BlockingIndex != INDEX_NONE && Hits[BlockingIndex].Time < Hit.Time) break;
                    if (FirstNonInitialOverlap == INDEX_NONE && Hit.Time > 0.0f) FirstNonInitialOverlap = PendingOverlaps.Num();
                    const FOverlapInfo Entry(Hit);
                    // Duplicate overlap entries are dropped, so each overlap is recorded once.
                    if (FindOverlap(PendingOverlaps, Entry) == INDEX_NONE) PendingOverlaps.Add(Entry);
                } else if (Hit.Time == 0.0f) {
                    // Already touching: the surface the move pushes into most directly wins.
                    const float NormalDot = FVector::DotProduct(Hit.ImpactNormal, Delta);
                    // The lowest dot wins. For example, with Delta (10,0,0), a normal (-1,0,0)
                    // gives -10 and beats a normal (0,0,1) giving 0.
                    if (NormalDot < BestNormalDot) {
                        BestNormalDot = NormalDot;
                        BlockingIndex = Index;
                    }
                } else if (BlockingIndex == INDEX_NONE) {
                    BlockingIndex = Index;
                    break;
                }
            }
            if (BlockingIndex != INDEX_NONE) BlockingHit = Hits[BlockingIndex];
        }

        if (BlockingHit.bBlockingHit) {
            // For example, a trace from (0,0,0) to (100,0,0) with Time 0.4 stops at (40,0,0).
            NewLocation = TraceStart + (TraceEnd - TraceStart) * BlockingHit.Time;
            // If the allowed travel is below the minimum, the component stays put with Time 0, and
            // overlaps reached along the way are dropped.
            if (FVector::DistSquared(TraceStart, NewLocation) <= MinMovementDistSq) {
                NewLocation = TraceStart;
                BlockingHit.Time = 0.0f;
                if (FirstNonInitialOverlap != INDEX_NONE) PendingOverlaps.SetNum(FirstNonInitialOverlap, true);
            }
        } else {
            NewLocation = TraceEnd;
        }

        // Overlaps at the end are gathered here only when the sweep found none pending and the
        // same caching conditions as the rotation case hold.
        if (PendingOverlaps.Num() == 0 && bCanKeepCachedOverlaps &&
            IsRotationSymmetric(NewRotation, InitialRotation, GetComponentScale()) && AreCollideableDescendantsRelative(true)) {
            CollectOverlapsWithActor(MovingActor, OverlapsAtEnd);
            bHasOverlapsAtEnd = true;
        }
    }

    // NoBodyUpdate moves the transform without moving the physics body.
    const bool bMoved = ApplyWorldLocationAndRotation(NewLocation, NewRotation, (MoveFlags & EMoveOption::NoBodyUpdate) != 0);
    // A null pointer leaves the overlap update to work out the end overlaps itself.
    const TArray<FOverlapInfo>* const AtEnd = bHasOverlapsAtEnd ? &OverlapsAtEnd : nullptr;
    if (bMoved) {
        // Inside a deferred movement scope, overlaps are stored in the innermost scope instead of
        // being updated now.
        if (IsDeferringMoves()) {
            GetInnermostMovementScope()->AddMoveOverlaps(PendingOverlaps, AtEnd);
        } else {
            UpdateOverlaps(&PendingOverlaps, true, AtEnd);
        }
    }
    if (BlockingHit.bBlockingHit) {
        if (IsDeferringMoves()) {
            // Inside a deferred scope the blocking hit is only recorded in the innermost scope,
            // not dispatched.
            GetInnermostMovementScope()->AppendBlockingHit();
        } else if (MovingActor != nullptr) {
            // A component without an owner has no one to tell.
            DispatchMoveBlockingHit(*MovingActor, BlockingHit);
        }
    }
    // OutHit receives the blocking hit, or an empty hit when the move was not blocked.
    if (OutHit) *OutHit = BlockingHit;
    // The result reports whether the transform changed, not whether the move was blocked.
    return bMoved;
}
