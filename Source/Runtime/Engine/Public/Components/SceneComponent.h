// USceneComponent: a component with a place in the world. It keeps a transform relative to its
// attach parent's socket (or to the world, per location, rotation and scale), derives its world
// transform ComponentToWorld and world Bounds from it, and forms the attachment tree of
// components inside and across actors. Every change of transform ends in MoveComponent, which
// primitives override to sweep; the scene component's own move never sweeps.
// FScopedMovementUpdate defers the follow-up work of a series of moves to the end of the
// outermost scope. Game thread only; pointers held here are not owned.
#pragma once

#include "Collision/OverlapInfo.h"
#include "Components/ActorComponent.h"
#include "Containers/Array.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

enum ECollisionEnabled : uint8;

class APhysicsVolume;
class FScopedMovementUpdate;
// The hit record belongs to the collision queries; moves only pass it on and reset it.
struct FHitResult;

// Whether a component may move once play has begun (one byte, stored).
namespace EComponentMobility {
enum Type : uint8 {
    Static = 0,
    Stationary = 1,
    Movable = 2,
};
} // namespace EComponentMobility

// The lowest detail setting at which the component exists (one byte, stored).
enum EDetailMode : uint8 {
    DM_Low = 0,
    DM_Medium = 1,
    DM_High = 2,
};

// How attaching treats the component's current relative transform.
namespace EAttachLocation {
enum Type : uint8 {
    KeepRelativeOffset = 0,
    // The world transform stays; the relative one is recomputed against the new parent.
    KeepWorldPosition = 1,
    // Location and rotation go to the socket's; the world scale stays.
    SnapToTarget = 2,
    SnapToTargetIncludingScale = 3,
};
} // namespace EAttachLocation

enum ERelativeTransformSpace : uint8 {
    RTS_World = 0,
    // Relative to the owner actor's transform.
    RTS_Actor = 1,
    RTS_Component = 2,
};

// Flags of MoveComponent; the scene component's own move ignores them.
enum EMoveComponentFlags : uint32 {
    MOVECOMP_NoFlags = 0,
    // Leave the physics body where it is (the component follows its simulated body).
    MOVECOMP_SkipPhysicsMove = 2,
};

// Whether a movement scope defers transform propagation and overlap updates.
enum class EScopedUpdate : uint8 {
    ImmediateUpdates = 0,
    DeferredUpdates = 1,
};

// A socket the component offers: its name and kind.
struct FComponentSocketDescription {
    FName Name;
    uint8 Type = 0;
};

using FPhysicsVolumeChanged = TMulticastScriptDelegate<void(APhysicsVolume* NewVolume)>;

class USceneComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(USceneComponent, UActorComponent)
public:
    // Movable, visible, unit scale; does not activate on registration.
    explicit USceneComponent(const FObjectInitializer& Initializer);

    // ---- Object and component operations ----
    // Clears PhysicsVolumeChangedDelegate first.
    void BeginDestroy() override;
    // Completes a stored attachment (AttachParent set, not yet in its children), then registers.
    void OnRegister() override;
    // Fix-up for packages of file version 217 or lower: the older translation members.
    void ApplyLoadFixups(int32 PackageFileVersion);
    // A cinematic track changed PropertyName; a scale change recomputes the world transform.
    void OnInterpolatedPropertyChanged(FName PropertyName);

    // ---- Virtual operations ----
    // Exact-equal scales do nothing; a NaN or infinite component makes it (1, 1, 1). Never sweeps.
    virtual void SetRelativeScale3D(FVector NewScale3D);
    virtual bool IsSimulatingPhysics(FName BoneName = FName()) const { return false; }
    virtual bool IsAnySimulatingPhysics() const { return IsSimulatingPhysics(); }
    virtual void DetachFromParent(bool bMaintainWorldPosition = false, bool bCallModify = true);
    // The base ignores SocketName: RTS_World is ComponentToWorld, RTS_Actor relative to the
    // owner's transform, RTS_Component the identity.
    virtual FTransform GetSocketTransform(FName SocketName, ERelativeTransformSpace TransformSpace = RTS_World) const;
    virtual FVector GetSocketLocation(FName SocketName) const;
    virtual FRotator GetSocketRotation(FName SocketName) const;
    virtual FQuat GetSocketQuaternion(FName SocketName) const;
    virtual bool DoesSocketExist(FName SocketName) const { return false; }
    virtual bool HasSockets() const { return false; }
    virtual void ListSupportedSockets(TArray<FComponentSocketDescription>& OutSockets) const {}
    virtual FVector GetComponentVelocity() const { return ComponentVelocity; }
    // Primitives move their physics bodies here.
    virtual void OnWorldTransformChanged(bool bSkipPhysicsMove) {}
    // The base refreshes the physics volume (when tracked) and then every child's overlaps.
    // Nothing while movement updates are deferred.
    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps = nullptr, bool bDoNotifies = true,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr);
    // Moves by Delta to NewRotation (world). False when the move is refused for mobility; OutHit,
    // when given, is reset to an empty hit at time 1. Never sweeps here.
    virtual bool MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
                               uint32 MoveFlags = MOVECOMP_NoFlags);
    virtual void OnAttachParentChanged() {}
    virtual FVector GetOverrideLocation() const { return ComponentToWorld.GetTranslation(); }
    // The base: the bounds of a point at LocalToWorld's translation.
    virtual FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const;
    virtual void ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const;
    // The parent's Bounds with bUseAttachParentBound and a parent; else ComputeBounds(ComponentToWorld).
    virtual void RefreshBounds();
    virtual bool CollidesWhenPlacing() const { return false; }
    virtual void RefreshPhysicsVolume(bool bTriggerNotifiers);
    virtual bool GetVisibleFlag() const { return bVisible; }
    // ComponentToWorld for RelativeTransform under Parent (AttachParent when null), honouring the
    // absolute flags part by part.
    virtual FTransform ComputeNewComponentToWorld(const FTransform& RelativeTransform, const USceneComponent* Parent = nullptr) const;
    virtual bool IsStaticWorldGeometry() const { return false; }
    // Collision answers of a component without collision: none, ignore, world-dynamic (1).
    virtual ECollisionEnabled GetCollisionEnabled() const { return ECollisionEnabled(0); }
    virtual uint8 GetResponseToChannel(uint8 Channel) const { return 0; }
    virtual uint8 GetObjectChannel() const { return 1; }
    virtual bool AcceptsChild(const USceneComponent* ChildComponent, FName SocketName) const { return true; }
    virtual FBoxSphereBounds ComputeLocalBounds() const { return ComputeBounds(FTransform::Identity); }
    virtual void OnChildAdded(USceneComponent* ChildComponent) {}
    virtual void OnChildRemoved(USceneComponent* ChildComponent) {}
    // Tells the navigation system about the new place (game worlds that are not clients only).
    virtual void RefreshNavigationData();

    // ---- World transform ----
    void UpdateComponentToWorld(bool bSkipPhysicsMove = false);
    // Computes uncomputed ancestors first, then this transform; an unchanged one (within 1e-8)
    // refreshes only bounds, children and the render transform.
    void UpdateComponentToWorldFromParent(USceneComponent* Parent, bool bSkipPhysicsMove, const FQuat& RelativeRotationQuat);
    void UpdateChildTransforms();
    // Nothing while deferring movement updates.
    void PushTransformChange(bool bTransformChanged, bool bSkipPhysicsMove);
    FTransform GetRelativeTransform() const;
    // RelativeRotation as a quaternion; the conversion is cached, as it is the costliest step of
    // propagating a move down a tree.
    FQuat GetRelativeRotationQuat() const;
    const FTransform& GetComponentTransform() const { return ComponentToWorld; }
    FVector GetComponentLocation() const { return ComponentToWorld.GetTranslation(); }
    FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
    FRotator GetComponentRotation() const { return ComponentToWorld.GetRotation().Rotator(); }
    FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
    FVector GetForwardVector() const;
    FVector GetRightVector() const;
    FVector GetUpVector() const;
    TArray<FName> GetAllSocketNames() const;

    // ---- Relative and world setters (each ends in MoveComponent; scale changes never sweep) ----
    void SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRelativeLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRelativeRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    void ResetRelativeTransform();
    void AddLocalOffset(const FVector& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddLocalRotation(const FQuat& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddLocalRotation(const FRotator& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    // The previous relative scale is replaced by Delta's.
    void AddLocalTransform(const FTransform& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetWorldLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetWorldRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    // A parent scale of 0 on an axis gives relative scale 0 on that axis.
    void SetWorldScale3D(const FVector& NewScale);
    void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddWorldOffset(const FVector& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddWorldRotation(const FQuat& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddWorldRotation(const FRotator& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);
    // The world scale becomes 1.
    void AddWorldTransform(const FTransform& Delta, bool bSweep = false, FHitResult* OutHit = nullptr);

    // ---- Moves ----
    // Stores the relative members for a world location and rotation; false when nothing changed
    // (within 1e-4 per component, rotations compared axis by axis modulo 360).
    bool ApplyWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bNoPhysics);
    // Not movable, registered in a world that has begun play, in a visible level.
    bool IsMoveRefusedForMobility() const;
    bool IsDeferringMoves() const { return MovementScopeStack.Num() > 0; }
    FScopedMovementUpdate* GetInnermostMovementScope() const { return IsDeferringMoves() ? MovementScopeStack.Last() : nullptr; }
    // Pops the innermost scope; the outermost one applies the accumulated work.
    void CloseMovementScope(FScopedMovementUpdate* CompletedScope);

    // ---- Attachment ----
    // Refused (nothing changes) for a null parent, this component, a descendant, a parent that
    // refuses the child, a static child under a non-static parent outside the construction
    // script, and a template/instance mix; the reported refusals warn on the "PIE" log.
    void AttachTo(USceneComponent* Parent, FName SocketName = FName(),
                  EAttachLocation::Type AttachType = EAttachLocation::KeepRelativeOffset, bool bWeldSimulatedBodies = false);
    void SnapTo(USceneComponent* Parent, FName SocketName = FName());
    bool IsDescendantOf(const USceneComponent* Component) const;
    USceneComponent* GetAttachmentRootComponent() const;
    AActor* GetRootAttachmentOwner() const;
    // Nearest first.
    void GetParentComponents(TArray<USceneComponent*>& OutParents) const;
    // With descendants: each node's children as one block, before that node's deeper ones.
    void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& OutChildren) const;
    // Null outside 0 .. count - 1.
    USceneComponent* GetChildComponent(int32 ChildIndex) const;
    int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }

    // ---- Physics volume ----
    // Without notifiers only stores; with them, leaving a valid volume broadcasts
    // PhysicsVolumeChangedDelegate with NewVolume.
    void AssignPhysicsVolume(APhysicsVolume* NewVolume, bool bTriggerNotifiers);
    // The stored volume while valid, else the world's default volume; null without a world.
    APhysicsVolume* GetPhysicsVolume() const;

    // ---- Visibility ----
    // Stores bVisible; a change flags the render state dirty. With bPropagateToChildren every
    // descendant gets the same value (Components/SceneComponentScript.cpp).
    virtual void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
    void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
    // As SetVisibility for bHiddenInGame, but propagation changes only the primitive
    // descendants; other scene components pass it on to their children unchanged.
    virtual void SetHiddenInGame(bool NewHidden, bool bPropagateToChildren = false);
    bool IsVisible() const { return bVisible && !bHiddenInGame; }
    // Stores the three flags, then recomputes the world transform.
    void SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale);

    // ---- Replication (Components/SceneComponentScript.cpp) ----
    // A received transform is applied after the update, from the parent, without moving physics.
    void OnRep_Transform() { bReplicatedTransformPending = 1; }
    // A received bVisible goes through SetVisibility, so the render state is flagged only on a
    // real change. OldValue is the value before the update.
    void OnRep_Visibility(bool OldValue);
    // Bracket every network update of this component: the attachment before the update is kept,
    // and a received change of parent or socket (or a lost parent) re-attaches afterwards.
    void PreNetReceive();
    void PostNetReceive();

    // ---- World origin ----
    void ApplyOriginShift(const FVector& InOffset, bool bWorldShift);

    // ---- Record ----
    // Reflected members in declaration order (the bits of one flag word).
    USceneComponent* AttachParent = nullptr;
    TArray<USceneComponent*> AttachChildren;
    FName AttachSocketName;
    uint32 bRequiresCustomLocation : 1 = 0;
    uint32 bAbsoluteLocation : 1 = 0;
    // Older name of bAbsoluteLocation; read only by the load fix-up.
    uint32 bAbsoluteTranslation : 1 = 0;
    uint32 bAbsoluteRotation : 1 = 0;
    uint32 bAbsoluteScale : 1 = 0;
    uint32 bVisible : 1 = 1;
    uint32 bHiddenInGame : 1 = 0;
    uint32 bShouldUpdatePhysicsVolume : 1 = 0;
    uint32 bBoundsChangeTriggersStreamingDataRebuild : 1 = 0;
    uint32 bUseAttachParentBound : 1 = 0;
    // Set the first time the world transform is computed; nothing here clears it.
    uint32 bWorldToComponentUpdated : 1 = 0;
    // Set while AttachTo detaches from the old parent, so that the detach skips overlaps.
    uint32 bDetachingForAttach : 1 = 0;
    FWeakObjectPtr PhysicsVolume;
    // Older name of RelativeLocation; read only by the load fix-up.
    FVector RelativeTranslation;
    FVector RelativeLocation;
    FRotator RelativeRotation;
    EComponentMobility::Type Mobility = EComponentMobility::Movable;
    EDetailMode DetailMode = DM_Low;
    FVector RelativeScale3D = FVector(1.0f, 1.0f, 1.0f);
    // Written by movement code; reported by GetComponentVelocity.
    FVector ComponentVelocity;
    FPhysicsVolumeChanged PhysicsVolumeChangedDelegate;

    FTransform ComponentToWorld;
    FBoxSphereBounds Bounds;
    // Open movement scopes, innermost last; not owned (they live on their callers' stacks).
    TArray<FScopedMovementUpdate*> MovementScopeStack;
    // Network update bracket: the attachment as it was before the update, and a received
    // transform waiting for PostNetReceive.
    USceneComponent* PreReceiveAttachParent = nullptr;
    FName PreReceiveAttachSocketName;
    uint32 bReplicatedTransformPending : 1 = 0;

private:
    // The actor's attachment-replication record is filled from here once the actor keeps one.
    void RefreshOwnerAttachmentReplication();
    // Stores RelativeRotation together with the quaternion it came from.
    void SetRelativeRotationCached(const FRotator& Rotation, const FQuat& Quat);

    mutable FRotator CachedRelativeRotator;
    mutable FQuat CachedRelativeQuat = FQuat(0.0f, 0.0f, 0.0f, 1.0f);
};

// A movement scope: placed around a series of moves of one component, it defers transform
// propagation, overlap updates and blocking-hit dispatch to the close of the outermost deferring
// scope, and can undo the moves made since it opened. Lives on the caller's stack; scopes are
// destroyed in reverse order of construction. A null or pending-kill component makes it inert.
class FScopedMovementUpdate {
public:
    explicit FScopedMovementUpdate(USceneComponent* Component, EScopedUpdate ScopeBehavior = EScopedUpdate::DeferredUpdates);
    ~FScopedMovementUpdate();
    FScopedMovementUpdate(const FScopedMovementUpdate&) = delete;
    FScopedMovementUpdate& operator=(const FScopedMovementUpdate&) = delete;

    bool IsDeferringUpdates() const { return bDeferUpdates; }
    // Restores the transform captured at construction (and, when not deferring, pushes it).
    void UndoMoves();
    // False for an inert scope; else whether ComponentToWorld moved from the initial one (1e-4).
    bool HasTransformChanged() const;
    void TakeInnerScopeResults(const FScopedMovementUpdate& InnerScope);
    // With OverlapsAtEndLocation null the end overlaps count as unknown.
    void AddMoveOverlaps(const TArray<FOverlapInfo>& NewPendingOverlaps, const TArray<FOverlapInfo>* OverlapsAtEndLocation);
    // Counts a blocking hit for dispatch when the outermost scope closes.
    void AppendBlockingHit() { ++BlockingHitCount; }

    const TArray<FOverlapInfo>& GetPendingOverlaps() const { return PendingOverlaps; }
    const TArray<FOverlapInfo>* GetOverlapsAtEnd() const { return bHasValidOverlapsAtEnd ? &OverlapsAtEnd : nullptr; }
    int32 GetBlockingHitCount() const { return BlockingHitCount; }
    USceneComponent* GetOwner() const { return Owner; }

private:
    friend class USceneComponent;
    bool IsOwnerValid() const { return Owner && !Owner->IsPendingKill(); }

    USceneComponent* Owner = nullptr;
    bool bDeferUpdates = false;
    bool bHasValidOverlapsAtEnd = false;
    FTransform InitialTransform;
    FVector InitialRelativeLocation;
    FRotator InitialRelativeRotation;
    FVector InitialRelativeScale;
    TArray<FOverlapInfo> PendingOverlaps;
    TArray<FOverlapInfo> OverlapsAtEnd;
    // The hit records themselves join the scope with the collision queries' hit record; until
    // then only their number is kept.
    int32 BlockingHitCount = 0;
};
