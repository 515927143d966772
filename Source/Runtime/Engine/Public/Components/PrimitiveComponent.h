// UPrimitiveComponent: the scene component that has geometry. It owns a physics body instance
// (its collision settings and, while registered, its body), keeps the list of the components it
// overlaps (always symmetric: an entry (B, body) on A has an entry (A, -1) on B), raises hit,
// overlap, cursor and touch events, and carries the rendering and shadow settings its scene proxy
// copies. Game thread only; events are broadcast synchronously, component events before actor
// events.
#pragma once

#include "Components/SceneComponent.h"
#include "Containers/Array.h"
#include "Math/Vector.h"
#include "Physics/BodyInstance.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

#include "Collision/HitResult.h"
#include "Collision/OverlapInfo.h"

class AActor;
class UWorld;
class UPrimitiveComponent;
struct FTraceQueryParams;
struct FTraceResponseParams;
struct FTraceShape;

enum ESceneDepthPriorityGroup : uint8 { SDPG_World = 0, SDPG_Foreground = 1 };
enum EIndirectLightingCacheQuality : uint8 { ILCQ_Off = 0, ILCQ_Point = 1, ILCQ_Volume = 2 };
namespace EHasCustomNavigableGeometry {
enum Type : uint8 { No = 0, Yes = 1, EvenIfNotCollidable = 2, DontExport = 3 };
}
enum ECanBeCharacterBase : uint8 { ECB_No = 0, ECB_Yes = 1, ECB_Owner = 2 };


// Options of a primitive's MoveComponent (the MoveFlags word); NoBodyUpdate is the scene
// component's MOVECOMP_SkipPhysicsMove.
namespace EMoveOption {
enum Type : uint32 {
    None = 0,
    // A blocking hit on an actor the mover is based on, or that is based on the mover, is skipped.
    IgnoreBasedActors = 1,
    NoBodyUpdate = 2,
    // A blocking hit the sweep starts inside is never skipped for moving out of it.
    KeepInitialBlockingOverlaps = 4,
};
} // namespace EMoveOption

// How far and which way a shape must move to stop penetrating (ComputeShapePenetration).
struct FMTDResult {
    FVector Direction = FVector::ZeroVector;  // unit
    float Distance = 0.0f;
};

// The component's events; parameter blocks are laid out as the listed arguments.
using FComponentHitSignature = TMulticastScriptDelegate<void(AActor* OtherActor, UPrimitiveComponent* OtherComp, FVector NormalImpulse, const FHitResult& Hit)>;
using FComponentBeginOverlapSignature = TMulticastScriptDelegate<void(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex, bool bFromSweep, const FHitResult& SweepResult)>;
using FComponentEndOverlapSignature = TMulticastScriptDelegate<void(AActor* OtherActor, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex)>;
using FComponentCursorSignature = TMulticastScriptDelegate<void(UPrimitiveComponent* TouchedComponent)>;
using FComponentTouchSignature = TMulticastScriptDelegate<void(uint8 FingerIndex, UPrimitiveComponent* TouchedComponent)>;

// Runs the target's PostPhysicsTick in TG_PostPhysics, after the component's and owner's ticks.
struct FPrimitiveComponentPostPhysicsTickFunction : FTickFunction {
    FPrimitiveComponentPostPhysicsTickFunction();
    void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread,
                     const FTaskGraphEventRef& MyCompletionGraphEvent) override;
    // The target's class and path, then "[UPrimitiveComponent::PostPhysicsTick]".
    FString DiagnosticMessage() override;

    UPrimitiveComponent* Target = nullptr;  // not owned
};

class UPrimitiveComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UPrimitiveComponent, USceneComponent)
public:
    // The defaults below, then the profile "BlockAll".
    explicit UPrimitiveComponent(const FObjectInitializer& Initializer);

    // ---- Actor-component operations ----
    void OnRegister() override;
    void CreateRenderState_Concurrent() override;
    void CreatePhysicsState() override;
    void DestroyPhysicsState() override;
    // Registered and (bAlwaysCreatePhysicsState or collision enabled).
    bool ShouldCreatePhysicsState() const override;
    void RegisterComponentTicks(bool bRegister) override;
    // Sends the new world transform to the body (a kinematic body gets it as its target).
    void OnWorldTransformChanged(bool bSkipPhysicsMove) override;
    // Whether the body simulates; bone bodies have no component type yet, so BoneName is unused.
    bool IsSimulatingPhysics(FName BoneName = FName()) const override;

    // ---- Collision settings (the body instance's, as this component reads them) ----
    // NoCollision whenever the owner has its collision switched off.
    virtual ECollisionEnabled GetCollisionEnabled() const;
    virtual ECollisionChannel GetCollisionObjectType() const { return BodyInstance.GetObjectType(); }
    virtual ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const {
        return BodyInstance.GetResponseToChannel(Channel);
    }
    virtual const FCollisionResponseContainer& GetCollisionResponseToChannels() const {
        return BodyInstance.CollisionResponses.ResponseToChannels;
    }
    bool IsCollisionEnabled() const { return GetCollisionEnabled() != NoCollision; }
    // The scene component's collision answers, from the body's settings.
    uint8 GetObjectChannel() const override { return GetCollisionObjectType(); }
    uint8 GetResponseToChannel(uint8 Channel) const override { return GetCollisionResponseToChannel(ECollisionChannel(Channel)); }
    FName GetCollisionProfileName() const { return BodyInstance.GetCollisionProfileName(); }

    void SetCollisionEnabled(ECollisionEnabled NewType);
    void SetCollisionProfileName(FName InCollisionProfileName);
    void SetCollisionObjectType(ECollisionChannel Channel);
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
    void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
    // Recreates the physics state when having one no longer matches wanting one.
    void SyncPhysicsStateWithCollision();
    // Re-evaluates overlaps (with events) and navigation relevance; nothing for templates or
    // unregistered components.
    virtual void OnCollisionSettingsChanged();
    // Refreshes the body's filter data, then OnCollisionSettingsChanged.
    virtual void UpdateCollisionProfile();

    // ---- Overlaps ----
    // Recomputes the overlaps: PendingOverlaps begin first; the overlaps now are
    // OverlapsAtEndLocation when given (and cached overlaps are allowed), else the world's answer
    // at the component's place. What is no longer found ends, what is new begins.
    virtual void UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps = nullptr, bool bDoNotifies = true,
                                const TArray<FOverlapInfo>* OverlapsAtEndLocation = nullptr);
    void BeginComponentOverlap(const FOverlapInfo& OtherOverlap, bool bDoNotifies) { BeginOverlapWith(OtherOverlap, bDoNotifies); }
    void BeginOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies);
    // bNoNotifySelf suppresses only this component's own end event.
    void EndOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies, bool bNoNotifySelf = false);
    static int32 FindOverlap(const TArray<FOverlapInfo>& List, const FOverlapInfo& Entry) { return List.IndexOfByKey(Entry); }
    // Appends this component's overlaps with components of Actor; true when Out grew.
    bool CollectOverlapsWithActor(AActor* Actor, TArray<FOverlapInfo>& Out) const;
    // Whether an overlap between the two components must not be kept.
    static bool IsOverlapIgnored(UWorld* World, const AActor* ThisActor, const UPrimitiveComponent* ThisComponent,
                                 const AActor* OtherActor, const UPrimitiveComponent* OtherComponent);

    bool IsOverlappingActor(const AActor* Other) const;
    bool IsOverlappingComponent(const UPrimitiveComponent* OtherComp) const;
    // Each valid owner once, in order of first appearance; ClassFilter null for all.
    void GetOverlappingActors(TArray<AActor*>& OverlappingActors, UClass* ClassFilter = nullptr) const;
    // One entry per overlap whose component still resolves (pending kill included).
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;
    const TArray<FOverlapInfo>& GetOverlapInfos() const { return OverlappingComponents; }

    // ---- Sweeping moves (PrimitiveComponentMovement.cpp) ----
    // Moves by Delta to NewRotation; with bSweep and collision enabled the body's shapes are swept
    // through the world and the move stops short of the first blocking hit (which is dispatched,
    // and returned in OutHit), gathering the overlaps met on the way. True when the transform
    // changed or there was nothing to do; false for a pending-kill component or a refused move.
    bool MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
                       uint32 MoveFlags = MOVECOMP_NoFlags) override;
    // Whether the move may pass through Hit: based-on actors with IgnoreBasedActors, and a
    // penetration the move leaves (beyond "p.InitialOverlapTolerance").
    static bool IsMoveHitIgnored(UWorld* InWorld, const FHitResult& Hit, const FVector& MoveDelta, const AActor* MovingActor,
                                 uint32 MoveFlags);
    // The owner's blocking-hit dispatch, then the struck actor's (with the mirrored hit).
    void DispatchMoveBlockingHit(AActor& Owner, const FHitResult& BlockingHit);
    // Options and responses of the move's sweep: the body's responses, MoveIgnoreActors and the
    // async-scene, complex and material switches.
    virtual void PrepareSweepQuery(FTraceQueryParams& OutParams, FTraceResponseParams& OutResponseParams) const;
    // Whether the collision shape is the same under both rotations (quaternion or its negation
    // within 1e-4 per component); the base ignores the scale.
    virtual bool IsRotationSymmetric(const FQuat& A, const FQuat& B, const FVector& Scale3D) const;
    // Whether no descendant with collision toward this component keeps an absolute location or
    // rotation. A negative answer is kept for one second of world time when cached answers are
    // allowed.
    virtual bool AreCollideableDescendantsRelative(bool bAllowCachedValue = true);
    // The shape the movers test places with: the base is a box of the bounds' extent, grown by
    // Inflation on every side.
    virtual FTraceShape GetCollisionShape(float Inflation = 0.0f) const;
    // The world's sweep of every shape of this component's body from Start to End at Rotation,
    // on the component's own channel and responses: each shape's hits in time order ending at its
    // block, shape after shape. Hits are given in component terms (trace start and end, location).
    // False, with no hits, without a world or a body.
    bool SweepComponentThroughWorld(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation,
                                    const FTraceQueryParams& Params) const;

    // ---- Queries against this component's own body (not the world); false without a body ----
    // The nearest hit of the segment on the body's shapes.
    virtual bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceQueryParams& Params);
    // The nearest hit of Shape (at ShapeRotation) swept from Start to End on the body's shapes; a
    // nearly zero shape is a line trace.
    virtual bool SweepComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& ShapeRotation,
                                const FTraceShape& Shape, bool bTraceComplex = false);
    // Whether Shape at Position and Rotation overlaps any of the body's shapes.
    virtual bool OverlapComponent(const FVector& Position, const FQuat& Rotation, const FTraceShape& Shape);
    // Whether Shape overlaps the body; OutMTD gets the deepest separation.
    virtual bool ComputeShapePenetration(FMTDResult& OutMTD, const FTraceShape& Shape, const FVector& Position, const FQuat& Rotation);

    // ---- Physics of the component's body (Physics/PrimitiveComponentPhysics.cpp) ----
    // Component when it is a primitive component, else null.
    static UPrimitiveComponent* AsPrimitive(USceneComponent* Component) {
        return Component != nullptr && Component->IsA<UPrimitiveComponent>() ? static_cast<UPrimitiveComponent*>(Component) : nullptr;
    }
    // Kilograms of the body for BoneName (components without bones: their own body); 0 without
    // a rigid body.
    float GetMass(FName BoneName = FName());
    // Force (kg cm/s^2) at a world location; a non-finite force or location is refused with a
    // warning.
    void AddForceAtLocation(const FVector& Force, const FVector& Location, FName BoneName = FName());
    // Switches simulation of the component's body; turning it on re-welds the bodies welded
    // into it.
    void SetSimulatePhysics(bool bSimulate);
    // Attaches to Parent at SocketName (keeping the world position) unless attached there
    // already, then welds with WeldToImplementation.
    void WeldTo(USceneComponent* Parent, FName SocketName = FName());
    // Moves this component's body into the body of the welded root above it; false when it
    // keeps (or goes back to) a body of its own and the caller sets that body up.
    virtual bool WeldToImplementation(USceneComponent* Parent, FName ParentSocketName = FName(), bool bWeldSimulatedChild = true);
    // Takes this component's shapes back off the root it is welded into and gives it its own
    // body again.
    virtual void UnWeldFromParent();
    // The primitive whose body the attachment chain above welds into (the nearest ancestor whose
    // body is not welded), or null; OutSocket (optional) the socket reached.
    UPrimitiveComponent* GetRootWelded(FName ParentSocketName, FName* OutSocket, bool bAboutToWeld) const;

    // ---- Actors sweeps ignore ----
    void IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore);
    void ClearMoveIgnoreActors() { MoveIgnoreActors.Empty(); }
    TArray<AActor*> GetMoveIgnoreActors();

    // ---- Navigation ----
    void SetCanEverAffectNavigation(bool bRelevant);
    // Collision that blocks pawns or vehicles, or geometry exported even without collision.
    bool IsNavigationRelevant() const;

    // ---- Input events (the player controller's input handling calls them) ----
    void RaiseClicked();
    void RaiseReleased();
    void RaiseTouchBegin(uint8 FingerIndex);
    void RaiseTouchEnd(uint8 FingerIndex);
    static void SwitchCursorOver(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent);
    static void SwitchTouchOver(uint8 FingerIndex, UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent);

    // ---- Rendering settings (a change marks the render state dirty) ----
    void SetCastShadow(bool bNewCastShadow);
    void SetOnlyOwnerSee(bool bNewOnlyOwnerSee);
    void SetOwnerNoSee(bool bNewOwnerNoSee);
    void SetRenderCustomDepth(bool bValue);
    void SetRenderInMainPass(bool bValue);
    void SetTranslucentSortPriority(int32 NewTranslucentSortPriority);
    void SetDepthPriorityGroup(ESceneDepthPriorityGroup NewDepthPriorityGroup);
    // Ignored unless positive; only a smaller distance reaches CachedMaxDrawDistance at once.
    void SetCullDistance(float NewCullDistance);
    void SetCachedMaxDrawDistance(float NewCachedMaxDrawDistance);
    UPrimitiveComponent* GetLODParentPrimitive() const { return LODParentPrimitive; }
    // Clears the cached static lighting; with bInvalidateBuildEnqueuedLighting also an enqueued build.
    virtual void InvalidateLightingCache(bool bInvalidateBuildEnqueuedLighting = false);

    // ---- Loading ----
    bool NeedsLoadForServer() const;
    void MarkEditorOnly() { AlwaysLoadOnClient = false; AlwaysLoadOnServer = false; }
    bool IsEditorOnly() const { return !AlwaysLoadOnClient && !AlwaysLoadOnServer; }

    // ---- Operations subclasses fill ----
    virtual void PostPhysicsTick(FPrimitiveComponentPostPhysicsTickFunction& ThisTickFunction) {}
    virtual class UBodySetup* GetBodySetup() { return nullptr; }
    virtual class UMaterialInterface* GetMaterial(int32 ElementIndex) const { return nullptr; }
    virtual void SetMaterial(int32 ElementIndex, class UMaterialInterface* Material) {}
    virtual int32 GetNumMaterials() const { return 0; }
    virtual bool CanCharacterStepUp(class APawn* Pawn) const;
    virtual bool HasValidPhysicsState() const { return BodyInstance.HasPhysicsBody(); }
    // The body of a bone, or null; components without bones answer their own body for any name.
    virtual FBodyInstance* GetBodyForBone(FName BoneName, bool bGetWelded = true) { return &BodyInstance; }
    // Where the component uses which textures, for texture streaming (none by default).
    virtual void GetStreamingTextureInfo(TArray<struct FStreamingTexturePrimitiveInfo>& OutInfo) const {}

    // ---- Record ----
    float MinDrawDistance = 0.0f;
    float LDMaxDrawDistance = 0.0f;
    float CachedMaxDrawDistance = 0.0f;
    ESceneDepthPriorityGroup DepthPriorityGroup = SDPG_World;
    ESceneDepthPriorityGroup ViewOwnerDepthPriorityGroup = SDPG_World;
    uint32 bAlwaysCreatePhysicsState : 1 = 0;
    uint32 bGenerateOverlapEvents : 1 = 1;
    uint32 bMultiBodyOverlap : 1 = 0;
    uint32 bCheckAsyncSceneOnMove : 1 = 0;
    uint32 bTraceComplexOnMove : 1 = 0;
    uint32 bReturnMaterialOnMove : 1 = 0;
    uint32 bUseViewOwnerDepthPriorityGroup : 1 = 0;
    uint32 bAllowCullDistanceVolume : 1 = 1;
    uint32 bHasMotionBlurVelocityMeshes : 1 = 0;
    uint32 bRenderCustomDepth : 1 = 0;
    uint32 bRenderInMainPass : 1 = 1;
    uint32 bReceivesDecals : 1 = 1;
    uint32 bOwnerNoSee : 1 = 0;
    uint32 bOnlyOwnerSee : 1 = 0;
    uint32 bTreatAsBackgroundForOcclusion : 1 = 0;
    uint32 bUseAsOccluder : 1 = 0;
    uint32 bSelectable : 1 = 1;
    uint32 bForceMipStreaming : 1 = 0;
    uint32 bHasPerInstanceHitProxies : 1 = 0;
    uint32 CastShadow : 1 = 0;
    uint32 bAffectDynamicIndirectLighting : 1 = 1;
    uint32 bAffectDistanceFieldLighting : 1 = 1;
    uint32 bCastDynamicShadow : 1 = 1;
    uint32 bCastStaticShadow : 1 = 1;
    uint32 bCastVolumetricTranslucentShadow : 1 = 0;
    uint32 bSelfShadowOnly : 1 = 0;
    uint32 bCastFarShadow : 1 = 0;
    uint32 bCastInsetShadow : 1 = 0;
    uint32 bCastCinematicShadow : 1 = 0;
    uint32 bCastHiddenShadow : 1 = 0;
    uint32 bCastShadowAsTwoSided : 1 = 0;
    uint32 bLightAsIfStatic : 1 = 0;
    uint32 bLightAttachmentsAsGroup : 1 = 0;
    EIndirectLightingCacheQuality IndirectLightingCacheQuality = ILCQ_Point;
    bool bHasCachedStaticLighting = false;
    bool bStaticLightingBuildEnqueued = false;
    uint32 bIgnoreRadialImpulse : 1 = 0;
    uint32 bIgnoreRadialForce : 1 = 0;
    uint32 AlwaysLoadOnClient : 1 = 1;
    uint32 AlwaysLoadOnServer : 1 = 1;
    uint32 bUseEditorCompositing : 1 = 0;
    int32 TranslucencySortPriority = 0;
    int32 VisibilityId = -1;
    // From a process-wide counter; the first primitive gets 1. Names the primitive to the renderer.
    int32 PrimitiveComponentId = 0;
    float LpvBiasMultiplier = 1.0f;
    FBodyInstance BodyInstance;
    uint32 bCanEverAffectNavigation : 1 = 0;
    uint32 bNavigationRelevanceCached : 1 = 0;
    uint32 bDescendantsRelativeCached : 1 = 0;
    float LastDescendantCheckTime = 0.0f;
    EHasCustomNavigableGeometry::Type bHasCustomNavigableGeometry = EHasCustomNavigableGeometry::No;
    float BoundsScale = 1.0f;
    float LastSubmitTime = 0.0f;
    float LastRenderTime = -1000.0f;
    ECanBeCharacterBase CanBeCharacterBase = ECB_Yes;
    ECanBeCharacterBase CanCharacterStepUpOn = ECB_Yes;
    TArray<FWeakObjectPtr> MoveIgnoreActors;
    TArray<FOverlapInfo> OverlappingComponents;

    FComponentHitSignature OnComponentHit;
    FComponentBeginOverlapSignature OnComponentBeginOverlap;
    FComponentEndOverlapSignature OnComponentEndOverlap;
    FComponentCursorSignature OnBeginCursorOver;
    FComponentCursorSignature OnEndCursorOver;
    FComponentCursorSignature OnClicked;
    FComponentCursorSignature OnReleased;
    FComponentTouchSignature OnInputTouchBegin;
    FComponentTouchSignature OnInputTouchEnd;
    FComponentTouchSignature OnInputTouchEnter;
    FComponentTouchSignature OnInputTouchLeave;

    UPrimitiveComponent* LODParentPrimitive = nullptr;
    FPrimitiveComponentPostPhysicsTickFunction PostPhysicsComponentTick;
};
