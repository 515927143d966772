// Moves of the scene component: the setters that turn a wanted relative or world transform into
// one MoveComponent, the non-sweeping move itself, movement scopes, the base overlap update, the
// physics volume and the world-origin shift.
#include "Actors/PhysicsVolume.h"
#include "Components/SceneComponent.h"
#include "Components/SceneComponentMath.h"

#include "Actors/Actor.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "World/Level.h"
#include "World/World.h"

using namespace SceneComponentMath;

namespace {

// Blocking hits of a completed outermost scope go to the owner actor through the primitive
// component's move-hit dispatch, which comes with its sweeping move; until then a scope counts
// its blocking hits and nothing is dispatched.
void DispatchBlockingHits(USceneComponent&, const FScopedMovementUpdate&) {}

} // namespace

// ---- Relative setters ----

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit) {
    // The world transform must be current, because the delta below is measured from it.
    if (!bWorldToComponentUpdated) UpdateComponentToWorld(false);
    // The wanted relative pose is composed under the current parent to get the world target that
    // MoveComponent reaches by a delta.
    const FTransform Desired = ComputeNewComponentToWorld(FTransform(NewRotation, NewLocation), nullptr);
    // The move writes the relative members back from the world transform it reaches.
    MoveComponent(Desired.GetTranslation() - ComponentToWorld.GetTranslation(), Desired.GetRotation(), bSweep, OutHit);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit) {
    SetRelativeLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutHit);
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit) {
    // Only the location changes. The cached relative quaternion is passed back unchanged.
    SetRelativeLocationAndRotation(NewLocation, GetRelativeRotationQuat(), bSweep, OutHit);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit) {
    SetRelativeLocationAndRotation(RelativeLocation, NewRotation, bSweep, OutHit);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit) {
    // Location and rotation go through the move, which may sweep. Scale is applied afterwards
    // without sweeping.
    SetRelativeLocationAndRotation(NewTransform.GetTranslation(), NewTransform.GetRotation(), bSweep, OutHit);
    SetRelativeScale3D(NewTransform.GetScale3D());
}

void USceneComponent::SetRelativeScale3D(FVector NewScale3D) {
    // Equal scale returns early with no update. A scale with a NaN or infinite component becomes
    // (1,1,1); a NaN never compares equal, so it always reaches this fix.
    if (NewScale3D == RelativeScale3D) return;
    if (!IsFiniteVector(NewScale3D)) NewScale3D = FVector(1.0f, 1.0f, 1.0f);
    RelativeScale3D = NewScale3D;
    UpdateComponentToWorld(false);
    // Overlaps are refreshed only when registered, since an unregistered component is not in the
    // world.
    if (bRegistered) UpdateOverlaps(nullptr, true, nullptr);
}

void USceneComponent::ResetRelativeTransform() {
    SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator(), false, nullptr);
    SetRelativeScale3D(FVector(1.0f, 1.0f, 1.0f));
}

void USceneComponent::AddLocalOffset(const FVector& Delta, bool bSweep, FHitResult* OutHit) {
    const FQuat Rotation = GetRelativeRotationQuat();
    // The offset is expressed in the component's relative frame. With a relative yaw of 90, a
    // delta of (10,0,0) adds (0,10,0) to RelativeLocation.
    SetRelativeLocationAndRotation(RelativeLocation + Rotation.RotateVector(Delta), Rotation, bSweep, OutHit);
}

void USceneComponent::AddLocalRotation(const FQuat& Delta, bool bSweep, FHitResult* OutHit) {
    // Post-multiplying applies the delta about the component's own axes.
    SetRelativeLocationAndRotation(RelativeLocation, GetRelativeRotationQuat() * Delta, bSweep, OutHit);
}

void USceneComponent::AddLocalRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit) {
    AddLocalRotation(Delta.Quaternion(), bSweep, OutHit);
}

void USceneComponent::AddLocalTransform(const FTransform& Delta, bool bSweep, FHitResult* OutHit) {
    const FQuat Rotation = GetRelativeRotationQuat();
    // Translation is rotated into the relative frame and rotation is post-multiplied, as in
    // AddLocalOffset and AddLocalRotation.
    SetRelativeLocationAndRotation(RelativeLocation + Rotation.RotateVector(Delta.GetTranslation()), Rotation * Delta.GetRotation(), bSweep,
                                   OutHit);
    SetRelativeScale3D(Delta.GetScale3D());
}

// ---- World setters ----

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit) {
    FVector NewRelative = NewLocation;
    // Absolute location or no parent means the world location is stored as the relative one.
    if (AttachParent && !bAbsoluteLocation) {
        // Example: a parent at (100,0,0) with scale 2 and no rotation, and a target of (140,0,0),
        // give (40,0,0)/2 = (20,0,0).
        NewRelative = WorldToParentSpace(NewLocation, AttachParent->GetSocketTransform(AttachSocketName, RTS_World));
    }
    SetRelativeLocationAndRotation(NewRelative, GetRelativeRotationQuat(), bSweep, OutHit);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutHit) {
    FQuat NewRelative = NewRotation;
    // The relative rotation is the parent socket's inverse rotation times the wanted world
    // rotation.
    if (AttachParent && !bAbsoluteRotation) NewRelative = AttachParent->GetSocketQuaternion(AttachSocketName).Inverse() * NewRotation;
    SetRelativeLocationAndRotation(RelativeLocation, NewRelative, bSweep, OutHit);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit) {
    SetWorldRotation(NewRotation.Quaternion(), bSweep, OutHit);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit) {
    FVector NewRelativeLocation = NewLocation;
    FQuat NewRelativeRotation = NewRotation;
    if (AttachParent) {
        // The socket transform is fetched once and serves both location and rotation.
        const FTransform ParentToWorld = AttachParent->GetSocketTransform(AttachSocketName, RTS_World);
        if (!bAbsoluteLocation) NewRelativeLocation = WorldToParentSpace(NewLocation, ParentToWorld);
        if (!bAbsoluteRotation) NewRelativeRotation = ParentToWorld.GetRotation().Inverse() * NewRotation;
    }
    SetRelativeLocationAndRotation(NewRelativeLocation, NewRelativeRotation, bSweep, OutHit);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit) {
    SetWorldLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutHit);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale) {
    FVector NewRelative = NewScale;
    if (AttachParent && !bAbsoluteScale) {
        // A parent axis with scale 0 yields 0 on that axis instead of infinity. A target of
        // (2,2,2) under a parent scale of (4,0,1) gives (0.5,0,2).
        NewRelative = NewScale * SafeScaleReciprocal(AttachParent->GetSocketTransform(AttachSocketName, RTS_World).GetScale3D());
    }
    SetRelativeScale3D(NewRelative);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit) {
    // Without a parent, the world transform is the relative one.
    if (!AttachParent) {
        SetRelativeLocationAndRotation(NewTransform.GetTranslation(), NewTransform.GetRotation(), bSweep, OutHit);
        SetRelativeScale3D(NewTransform.GetScale3D());
        return;
    }
    const FTransform Relative = NewTransform.GetRelativeTransform(AttachParent->GetSocketTransform(AttachSocketName, RTS_World));
    // Absolute parts take the world value directly, and the others take the value relative to the
    // socket.
    SetRelativeLocationAndRotation(bAbsoluteLocation ? NewTransform.GetTranslation() : Relative.GetTranslation(),
                                   bAbsoluteRotation ? NewTransform.GetRotation() : Relative.GetRotation(), bSweep, OutHit);
    SetRelativeScale3D(bAbsoluteScale ? NewTransform.GetScale3D() : Relative.GetScale3D());
}

void USceneComponent::AddWorldOffset(const FVector& Delta, bool bSweep, FHitResult* OutHit) {
    SetWorldLocation(ComponentToWorld.GetTranslation() + Delta, bSweep, OutHit);
}

void USceneComponent::AddWorldRotation(const FQuat& Delta, bool bSweep, FHitResult* OutHit) {
    // Pre-multiplying applies the delta about world axes.
    SetWorldRotation(Delta * ComponentToWorld.GetRotation(), bSweep, OutHit);
}

void USceneComponent::AddWorldRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit) {
    AddWorldRotation(Delta.Quaternion(), bSweep, OutHit);
}

void USceneComponent::AddWorldTransform(const FTransform& Delta, bool bSweep, FHitResult* OutHit) {
    // The rotation delta is pre-multiplied, as in AddWorldRotation, and the translation is added
    // in world space.
    SetWorldTransform(FTransform(Delta.GetRotation() * ComponentToWorld.GetRotation(),
                                 Delta.GetTranslation() + ComponentToWorld.GetTranslation()),
                      bSweep, OutHit);
}

// ---- Moves ----

bool USceneComponent::IsMoveRefusedForMobility() const {
    // A move is refused only for a component that is not movable, is registered, is in a world
    // that has begun play, and is in a visible level. Every other case may move.
    if (Mobility == EComponentMobility::Movable || !bRegistered) return false;
    UWorld* CurrentWorld = GetWorld();
    if (!CurrentWorld || !CurrentWorld->HasBegunPlay()) return false;
    ULevel* Level = GetComponentLevel();
    return Level && Level->bIsVisible;
}

// The sweep flag is ignored and every move teleports. The hit is reset to "no hit, time 1" before
// any early return. The result is false only when mobility refuses the move.
bool USceneComponent::MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool, FHitResult* OutHit, uint32) {
    ResetHit(OutHit);
    if (IsMoveRefusedForMobility()) return false;
    if (!bWorldToComponentUpdated) UpdateComponentToWorld(false);
    // No translation and the same rotation within KINDA_SMALL_NUMBER count as success with nothing
    // done. q and -q are treated as equal.
    if (Delta == FVector::ZeroVector && RotationsEqual(NewRotation, ComponentToWorld.GetRotation(), KINDA_SMALL_NUMBER)) return true;
    // A component with a custom location measures the delta from that location rather than from
    // its transform.
    const FVector Start = bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation();
    ApplyWorldLocationAndRotation(Start + Delta, NewRotation, false);
    // Inside a deferring scope, overlaps wait for the outermost scope to close.
    if (!IsDeferringMoves()) UpdateOverlaps(nullptr, true, nullptr);
    return true;
}

bool USceneComponent::ApplyWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bNoPhysics) {
    FVector NewRelativeLocation = NewLocation;
    FQuat NewRelativeQuat = NewRotation;
    // The world target is brought into the parent socket's space unless a part is absolute,
    // matching how ComposeUnderParent combines the parts.
    if (AttachParent) {
        const FTransform ParentToWorld = AttachParent->GetSocketTransform(AttachSocketName, RTS_World);
        if (!bAbsoluteLocation) NewRelativeLocation = WorldToParentSpace(NewLocation, ParentToWorld);
        if (!bAbsoluteRotation) NewRelativeQuat = ParentToWorld.GetRotation().Inverse() * NewRotation;
    }
    const FRotator NewRelativeRotation = NewRelativeQuat.Rotator();
    // Location within KINDA_SMALL_NUMBER and rotators equal modulo 360 count as no change, so yaw
    // 180 and -180 do not trigger an update. The result is then false.
    if (NewRelativeLocation.Equals(RelativeLocation, KINDA_SMALL_NUMBER) && RotatorsEqual(NewRelativeRotation, RelativeRotation)) return false;
    RelativeLocation = NewRelativeLocation;
    // The rotator and quaternion are stored together, and the exact quaternion is used for the
    // world update below.
    SetRelativeRotationCached(NewRelativeRotation, NewRelativeQuat);
    UpdateComponentToWorldFromParent(AttachParent, bNoPhysics, NewRelativeQuat);
    return true;
}

// ---- Movement scopes ----

FScopedMovementUpdate::FScopedMovementUpdate(USceneComponent* Component, EScopedUpdate ScopeBehavior)
    : bDeferUpdates(ScopeBehavior == EScopedUpdate::DeferredUpdates) {
    // For a null or dying component, Owner is never assigned, so the destructor does nothing.
    if (!Component || Component->IsPendingKill()) return;
    Owner = Component;
    // This snapshot is what HasTransformChanged compares against and what UndoMoves restores.
    InitialTransform = Component->ComponentToWorld;
    InitialRelativeLocation = Component->RelativeLocation;
    InitialRelativeRotation = Component->RelativeRotation;
    InitialRelativeScale = Component->RelativeScale3D;
    // An immediate scope inside a deferring one cannot apply anything before the outer closes.
    if (!bDeferUpdates && Component->IsDeferringMoves()) bDeferUpdates = true;
    // Only deferring scopes are stacked. An immediate scope is not pushed, and its destructor
    // returns at once.
    if (bDeferUpdates) Component->MovementScopeStack.Add(this);
}

FScopedMovementUpdate::~FScopedMovementUpdate() {
    if (!bDeferUpdates || !Owner) return;
    if (IsOwnerValid()) {
        // CloseMovementScope pops the top of the stack, so scopes must end in the reverse order of
        // their creation.
        Owner->CloseMovementScope(this);
    } else {
        // A destroyed component applies nothing, but must not keep a scope that is gone.
        Owner->MovementScopeStack.Remove(this);
    }
}

bool FScopedMovementUpdate::HasTransformChanged() const {
    if (!IsOwnerValid()) return false;
    // The comparison uses the same tolerant test as the transform update, with q and -q equal.
    return !TransformsEqual(InitialTransform, Owner->ComponentToWorld, KINDA_SMALL_NUMBER);
}

void FScopedMovementUpdate::UndoMoves() {
    if (!IsOwnerValid()) return;
    // Overlaps and hits gathered so far are discarded even when the transform never changed.
    bHasValidOverlapsAtEnd = false;
    PendingOverlaps.Reset();
    BlockingHitCount = 0;
    if (!HasTransformChanged()) return;
    Owner->ComponentToWorld = InitialTransform;
    Owner->RelativeLocation = InitialRelativeLocation;
    Owner->RelativeRotation = InitialRelativeRotation;
    Owner->RelativeScale3D = InitialRelativeScale;
    // In a deferring scope, nothing is pushed now. At close, the restored transform equals the
    // snapshot, so no move is reported.
    if (!bDeferUpdates) {
        Owner->PushTransformChange(true, false);
        Owner->UpdateOverlaps(nullptr, true, nullptr);
    }
}

void FScopedMovementUpdate::AddMoveOverlaps(const TArray<FOverlapInfo>& NewPendingOverlaps, const TArray<FOverlapInfo>* OverlapsAtEndLocation) {
    PendingOverlaps.Append(NewPendingOverlaps);
    // The end-location overlaps come from the latest move only. A move without them marks them
    // invalid rather than keeping stale ones.
    bHasValidOverlapsAtEnd = OverlapsAtEndLocation != nullptr;
    if (OverlapsAtEndLocation) OverlapsAtEnd = *OverlapsAtEndLocation;
}

void FScopedMovementUpdate::TakeInnerScopeResults(const FScopedMovementUpdate& InnerScope) {
    if (!IsOwnerValid()) return;
    // An inner scope's overlaps and hit count pass to the outer scope, which is the only one that
    // applies them.
    AddMoveOverlaps(InnerScope.PendingOverlaps, InnerScope.GetOverlapsAtEnd());
    BlockingHitCount += InnerScope.BlockingHitCount;
}

void USceneComponent::CloseMovementScope(FScopedMovementUpdate* CompletedScope) {
    if (MovementScopeStack.Num() == 0) return;
    // The popped scope is assumed to be the completed one. The results read below are
    // CompletedScope's.
    FScopedMovementUpdate* Top = MovementScopeStack.Pop(false);
    if (!Top || !CompletedScope) return;
    // While outer scopes remain, the results move up one level and nothing is applied.
    if (MovementScopeStack.Num() > 0) {
        if (FScopedMovementUpdate* Outer = MovementScopeStack.Last()) Outer->TakeInnerScopeResults(*CompletedScope);
        return;
    }
    const TArray<FOverlapInfo>* AtEnd = CompletedScope->GetOverlapsAtEnd();
    // A changed transform pushes the move and updates overlaps. An unchanged transform with
    // pending or end overlaps updates overlaps only. Otherwise nothing runs.
    if (CompletedScope->HasTransformChanged()) {
        PushTransformChange(true, false);
        UpdateOverlaps(&CompletedScope->PendingOverlaps, true, AtEnd);
    } else if (CompletedScope->PendingOverlaps.Num() > 0 || AtEnd) {
        UpdateOverlaps(&CompletedScope->PendingOverlaps, true, AtEnd);
    }
    DispatchBlockingHits(*this, *CompletedScope);
}

// ---- Overlaps, volumes, navigation ----

void USceneComponent::UpdateOverlaps(const TArray<FOverlapInfo>*, bool bDoNotifies, const TArray<FOverlapInfo>*) {
    // While deferring, both the volume refresh and the children's updates wait for the scope to
    // close.
    if (IsDeferringMoves()) return;
    if (bShouldUpdatePhysicsVolume) RefreshPhysicsVolume(bDoNotifies);
    // The update recurses by index over the children, skipping null entries.
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index) {
        if (USceneComponent* Child = AttachChildren[Index]) Child->UpdateOverlaps(nullptr, bDoNotifies, nullptr);
    }
}

void USceneComponent::RefreshNavigationData() {
    // The navigation system's octree update goes here once worlds keep a navigation system;
    // only registered components of game worlds that are not clients qualify.
    UWorld* CurrentWorld = GetWorld();
    if (!bRegistered || !CurrentWorld || !CurrentWorld->IsGameWorld() || CurrentWorld->GetNetMode() >= NM_Client) return;
}

namespace {

// Checked before the world's overlap query: bounds that cannot touch need no query.
bool BoundsMayTouch(const FBoxSphereBounds& A, const FBoxSphereBounds& B) {
    // The cheap sphere test runs first, then the boxes per axis. Example: origins 10 apart with
    // radii 4 and 5 give 81 plus a small margin, which is under 100, so they cannot touch.
    const float RadiusSum = A.SphereRadius + B.SphereRadius;
    if (FVector::DistSquared(A.Origin, B.Origin) > RadiusSum * RadiusSum + KINDA_SMALL_NUMBER) return false;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        if (FMath::Abs(A.Origin[Axis] - B.Origin[Axis]) > A.BoxExtent[Axis] + B.BoxExtent[Axis]) return false;
    }
    return true;
}

// Whether a volume the query found takes in a primitive at Location. Volumes that act on contact,
// or have no primitive root, take in whatever touches them; otherwise the location must lie in
// the volume, judged by its root's bounds box (the body's distance query is not built).
bool VolumeTakesIn(const APhysicsVolume& Volume, const FVector& Location) {
    const USceneComponent* Root = Volume.RootComponent;
    // Any of these three conditions accepts the volume without the location test.
    if (Volume.bPhysicsOnContact || !Root || !Root->IsA<UPrimitiveComponent>()) return true;
    // A point on the box face counts as inside, because the comparisons use <=.
    const FVector Offset = Location - Root->Bounds.Origin;
    return FMath::Abs(Offset.X) <= Root->Bounds.BoxExtent.X && FMath::Abs(Offset.Y) <= Root->Bounds.BoxExtent.Y &&
           FMath::Abs(Offset.Z) <= Root->Bounds.BoxExtent.Z;
}

// The physics volumes the world's overlap query finds for the component at Location: a primitive
// with its own shapes at its rotation, any other component as a point. The physics engine takes no
// sphere of radius 0, so the point is a sphere far smaller than any collision tolerance.
constexpr float PointProbeRadius = 1e-4f;

void CollectOverlappedVolumes(UWorld& World, const USceneComponent& Component, const FVector& Location, TArray<APhysicsVolume*>& Out) {
    const FTraceQueryParams Params(FName(u"PhysicsVolumeTrace"), false, Component.GetOwner());
    const ECollisionChannel Channel = ECollisionChannel(Component.GetObjectChannel());
    // A primitive is queried with its own shapes and filtered by VolumeTakesIn. Any other
    // component is a tiny sphere at the identity rotation, and every volume it finds is kept.
    const UPrimitiveComponent* Primitive = Component.IsA<UPrimitiveComponent>() ? static_cast<const UPrimitiveComponent*>(&Component) : nullptr;
    TArray<FOverlapResult> Overlaps;
    if (Primitive)
        World.ComponentOverlapMulti(Overlaps, Primitive, Location, Primitive->GetComponentQuat(), Channel, Params, FTraceObjectParams::Default());
    else
        World.OverlapMultiChannel(Overlaps, Location, FQuat::Identity, Channel, FTraceShape::MakeSphere(PointProbeRadius), Params,
                                  FTraceResponseParams::Default());
    for (const FOverlapResult& Overlap : Overlaps) {
        AActor* Actor = Overlap.GetActor();
        if (!Actor || !Actor->IsA<APhysicsVolume>()) continue;
        APhysicsVolume* Volume = static_cast<APhysicsVolume*>(Actor);
        if (Primitive && !VolumeTakesIn(*Volume, Location)) continue;
        // AddUnique keeps one entry per volume, even when several overlap results name the same
        // actor.
        Out.AddUnique(Volume);
    }
}

} // namespace

// This caps how many volumes are bounds-tested before falling back to the full overlap query.
int32 GPhysicsVolumeBoundsTestLimit = 100;

void USceneComponent::RefreshPhysicsVolume(bool bTriggerNotifiers) {
    UWorld* CurrentWorld = GetWorld();
    if (!bShouldUpdatePhysicsVolume || IsPendingKill() || !CurrentWorld) return;

    // The default volume stands whenever the world has no other volumes, or none could touch.
    APhysicsVolume* Chosen = CurrentWorld->GetDefaultPhysicsVolume();
    if (CurrentWorld->GetNonDefaultPhysicsVolumeCount() > 0) {
        bool bStopped = false;
        int32 Examined = 0;
        for (const FWeakObjectPtr& Entry : CurrentWorld->PhysicsVolumes) {
            // With a limit of 100, entries 0 to 99 are tested. Reaching a 101st entry stops the
            // scan and forces the query, as a touching bound does.
            if (Examined++ >= GPhysicsVolumeBoundsTestLimit) {
                bStopped = true;
                break;
            }
            APhysicsVolume* Volume = static_cast<APhysicsVolume*>(Entry.Get());
            if (!Volume || !Volume->RootComponent) continue;
            if (BoundsMayTouch(Volume->RootComponent->Bounds, Bounds)) {
                bStopped = true;
                break;
            }
        }
        if (bStopped) {
            const FVector Location = bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation();
            TArray<APhysicsVolume*> Overlapped;
            CollectOverlappedVolumes(*CurrentWorld, *this, Location, Overlapped);
            for (APhysicsVolume* Volume : Overlapped) {
                // The strictly highest Priority wins, and ties keep the earlier choice. A null
                // default is replaced by the first volume found.
                if (!Chosen || Volume->Priority > Chosen->Priority) Chosen = Volume;
            }
        }
    }
    // Assignment and its notifications run only when the chosen volume differs from the stored
    // one.
    if (!PhysicsVolume.EqualsObject(Chosen)) AssignPhysicsVolume(Chosen, bTriggerNotifiers);
}

void USceneComponent::AssignPhysicsVolume(APhysicsVolume* NewVolume, bool bTriggerNotifiers) {
    // Without notifiers, the volume is stored silently and no volume is told.
    if (!bTriggerNotifiers) {
        PhysicsVolume = NewVolume;
        return;
    }
    if (PhysicsVolume.EqualsObject(NewVolume)) return;
    // The leave notice and the change delegate fire only when an old volume was set. A first
    // assignment sends just the enter notice.
    if (APhysicsVolume* OldVolume = static_cast<APhysicsVolume*>(PhysicsVolume.Get())) {
        OldVolume->ActorLeavingVolume(Owner);
        struct {
            APhysicsVolume* NewVolume;
        } Params{NewVolume};
        PhysicsVolumeChangedDelegate.InvokeAll(&Params);
    }
    PhysicsVolume = NewVolume;
    if (NewVolume) NewVolume->ActorEnteredVolume(Owner);
}

APhysicsVolume* USceneComponent::GetPhysicsVolume() const {
    // The stored reference can be empty or no longer resolve. The world's default volume is then
    // reported instead.
    if (UObject* Volume = PhysicsVolume.Get()) return static_cast<APhysicsVolume*>(Volume);
    UWorld* CurrentWorld = GetWorld();
    return CurrentWorld ? CurrentWorld->GetDefaultPhysicsVolume() : nullptr;
}

// ---- World origin ----

void USceneComponent::ApplyOriginShift(const FVector& InOffset, bool bWorldShift) {
    // The world transform is first rebuilt from the relative members, so the shift starts from a
    // transform that matches them.
    ComponentToWorld = ComputeNewComponentToWorld(GetRelativeTransform(), nullptr);
    Bounds.Origin += InOffset;
    const FVector Current = bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation();

    FVector NewLocation = Current + InOffset;
    if (AttachParent && !bAbsoluteLocation) {
        NewLocation = WorldToParentSpace(Current, AttachParent->GetSocketTransform(AttachSocketName, RTS_World));
    }
    RelativeLocation = NewLocation;
    ComponentToWorld = ComputeNewComponentToWorld(GetRelativeTransform(), nullptr);

    // A shift counts as real only for a world shift with a non-zero offset. That decides whether
    // the physics move is skipped and whether the render transform is flagged dirty.
    const bool bShifted = bWorldShift && InOffset != FVector::ZeroVector;
    OnWorldTransformChanged(!bPhysicsStateCreated || bShifted);
    if (!bShifted) FlagRenderTransformDirty();
    // Volumes are re-evaluated only for a shift that does not move the whole world.
    if (bShouldUpdatePhysicsVolume && !bWorldShift) RefreshPhysicsVolume(true);
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index) {
        // Children are shifted with the same offset and flag, recursively.
        if (USceneComponent* Child = AttachChildren[Index]) Child->ApplyOriginShift(InOffset, bWorldShift);
    }
}
