// AActor: the base of every object placed in or spawned into a level. Its outer is its level and
// the level's world is its world; it has no transform of its own (that of its root component).
// It carries its primary tick function, its network roles and settings, its input settings, its
// life span, its tags and the events scripts bind to. Game thread only.
//
// A game class declares itself in one line in its header and one in its source:
//
//   class ADoor : public AActor {
//       DECLARE_OBJECT_CLASS(ADoor, AActor)
//   public:
//       explicit ADoor(const FObjectInitializer& Initializer) : AActor(Initializer) {
//           PrimaryActorTick.bCanEverTick = true;
//       }
//       void PerFrameTick(float DeltaSeconds) override;
//   };
//   IMPLEMENT_OBJECT_CLASS(ADoor, u"/Script/Fencewatch", CLF_None) {}
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Delegates/Delegate.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "RenderingThread.h"
#include "Tick/TickFunction.h"
#include "Tick/TimerManager.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class APawn;
class AWorldSettings;
struct FRotator;
struct FTransform;
struct FVector;
class FReferenceCollector;
class UActorComponent;
class UCanvas;
class UClass;
class USceneComponent;
struct FHitResult;
class UGameInstance;
class UInputComponent;
class ULevel;
class UWorld;

// The role one side of a connection plays for an actor (one byte). Reflected from the engine's
// enumeration table, as are the enumerations below.
enum ENetRole : uint8 {
    ROLE_None = 0,
    ROLE_SimulatedProxy = 1,
    ROLE_AutonomousProxy = 2,
    ROLE_Authority = 3,
    ROLE_MAX = 4,
};
DECLARE_SCRIPT_ENUM(ENetRole)

// Whether and how an actor stops replicating while nothing about it changes (one byte).
enum ENetDormancy : uint8 {
    DORM_Never = 0,
    DORM_Awake = 1,
    DORM_DormantAll = 2,
    DORM_DormantPartial = 3,
    DORM_Initial = 4,
};
DECLARE_SCRIPT_ENUM(ENetDormancy)

// The local player whose controller an actor takes input from on its own (one byte).
namespace EAutoReceiveInput {
enum Type : uint8 {
    Disabled = 0,
    Player0 = 1,
    Player1 = 2,
    Player2 = 3,
    Player3 = 4,
    Player4 = 5,
    Player5 = 6,
    Player6 = 7,
    Player7 = 8,
    EAutoReceiveInput_MAX = 9,
};
} // namespace EAutoReceiveInput
DECLARE_SCRIPT_ENUM(EAutoReceiveInput::Type)

// Which input an actor's input component keeps from the components below it (one byte).
enum EInputConsumeOptions : uint8 {
    ICO_ConsumeAll = 0,
    ICO_ConsumeBoundKeys = 1,
    ICO_ConsumeNone = 2,
    ICO_MAX = 3,
};
DECLARE_SCRIPT_ENUM(EInputConsumeOptions)

// Why an actor's play ends (one byte).
namespace EEndPlayReason {
enum Type : uint8 {
    Destroyed = 0,
    LevelTransition = 1,
    EndPlayInEditor = 2,
    RemovedFromWorld = 3,
    Quit = 4,
    EEndPlayReason_MAX = 5,
};
} // namespace EEndPlayReason
DECLARE_SCRIPT_ENUM(EEndPlayReason::Type)

// A plain damage event: the damage type (a damage-type class; null for the plain one). Point and
// radial events (Actors/ActorDamageEvents.h) derive from it and report their own kind.
struct FDamageEvent {
    static constexpr int32 ClassID = 0;
    FDamageEvent() = default;
    explicit FDamageEvent(UClass* InDamageTypeClass) : DamageTypeClass(InDamageTypeClass) {}
    FDamageEvent(const FDamageEvent&) = default;
    FDamageEvent& operator=(const FDamageEvent&) = default;
    virtual ~FDamageEvent() = default;
    // 0 plain, 1 point, 2 radial.
    virtual int32 GetTypeID() const { return ClassID; }
    bool IsOfType(int32 InID) const { return GetTypeID() == InID; }

    UClass* DamageTypeClass = nullptr;
};
struct FPointDamageEvent;
struct FRadialDamageEvent;
class AController;
class APlayerController;
class UPrimitiveComponent;
class UNetDriver;
enum ENetMode : uint8;
enum ECollisionChannel : uint8;
enum ECollisionResponse : uint8;

// The actor's tick function: runs TickActor of Target with the delta scaled by the target's
// CustomTimeDilation.
struct FActorTickFunction : FTickFunction {
    void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread,
                     const FTaskGraphEventRef& MyCompletionGraphEvent) override;
    // The target's class and path, then "[TickActor]".
    FString DiagnosticMessage() override;

    // The actor this function ticks; set when the actor registers it.
    AActor* Target = nullptr;
};

// A copy of an actor's owned components to loop over while callees add or remove components.
// Up to 24 entries live inline, so most actors are walked without a heap allocation.
class FComponentSnapshot {
public:
    explicit FComponentSnapshot(const TArray<UActorComponent*>& Components);
    FComponentSnapshot(const FComponentSnapshot&) = delete;
    FComponentSnapshot& operator=(const FComponentSnapshot&) = delete;

    int32 Num() const { return Count; }
    UActorComponent* operator[](int32 Index) const { return Data[Index]; }
    UActorComponent* const* begin() const { return Data; }
    UActorComponent* const* end() const { return Data + Count; }

private:
    static constexpr int32 InlineCount = 24;
    UActorComponent* Inline[InlineCount];
    TArray<UActorComponent*> Spilled;
    UActorComponent* const* Data = nullptr;
    int32 Count = 0;
};

// The actor's replicated movement: where its root is and how it moves.
struct FRepMovement {
    FVector LinearVelocity = FVector(0.0f, 0.0f, 0.0f);
    FVector AngularVelocity = FVector(0.0f, 0.0f, 0.0f);
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
    FRotator Rotation = FRotator(0.0f, 0.0f, 0.0f);
    uint8 bSimulatedPhysicSleep : 1 = 0;
    // The record carries rigid-body state.
    uint8 bRepPhysics : 1 = 0;
};

// The actor's replicated attachment: its root's parent and place under it.
struct FRepAttachment {
    AActor* AttachParent = nullptr;
    FVector LocationOffset = FVector(0.0f, 0.0f, 0.0f);
    FVector RelativeScale3D = FVector(0.0f, 0.0f, 0.0f);
    FRotator RotationOffset = FRotator(0.0f, 0.0f, 0.0f);
    FName AttachSocket;
    // Null: the parent actor's root component.
    USceneComponent* AttachComponent = nullptr;
};

// Which optional sections of the actors' debug blocks the HUD shows: a section appears when its
// name ("net", "physics", "collision", "Animation", "Bones") is displayed.
struct FDebugDisplaySelection {
    TArray<FName> DisplayNames;
    TArray<FName> ToggledCategories;
    bool IsDisplayOn(FName Name) const { return DisplayNames.Contains(Name); }
};

// One line of an actor's debug block, as drawn.
struct FDebugTextLine {
    FString Text;
    FColor Color;
    float Y = 0.0f;
};

// Script events of the actor, by their argument lists.
using FActorOverlapEvent = TMulticastScriptDelegate<void(AActor* OtherActor)>;
using FActorNotifyEvent = TMulticastScriptDelegate<void()>;
using FActorTouchEvent = TMulticastScriptDelegate<void(uint8 FingerIndex)>;
using FActorEndPlayEvent = TMulticastScriptDelegate<void(EEndPlayReason::Type EndPlayReason)>;
using FActorHitEvent = TMulticastScriptDelegate<void(AActor* SelfActor, AActor* OtherActor, FVector NormalImpulse, const FHitResult& Hit)>;
using FActorTakeAnyDamageEvent =
    TMulticastScriptDelegate<void(AActor* DamagedActor, float Damage, const UObject* DamageType, AController* InstigatedBy, AActor* DamageCauser)>;
using FActorTakePointDamageEvent =
    TMulticastScriptDelegate<void(AActor* DamagedActor, float Damage, AController* InstigatedBy, FVector HitLocation,
                                  UPrimitiveComponent* FHitComponent, FName BoneName, FVector ShotFromDirection, const UObject* DamageType,
                                  AActor* DamageCauser)>;

class AActor : public UObject {
    DECLARE_OBJECT_CLASS(AActor, UObject)
public:
    // The record's defaults: authority with no remote role, a primary tick in TG_PrePhysics that
    // cannot tick but would start enabled.
    explicit AActor(const FObjectInitializer& Initializer);

    // ---- Object operations ----
    // Registers the primary tick (not for templates) and derives RemoteRole from bReplicates.
    void OnPropertiesInitialized() override;
    // Null for templates and outside a level; otherwise the owning world of the actor's level
    // while that level is neither being destroyed nor unreachable.
    UWorld* GetWorld() const override;
    // True once the components' detach fence has completed.
    bool CanFinishDestroy() override;
    // Unregisters every component.
    void BeginDestroy() override;
    // The class's reference reporting: every owned component (derived classes chain to it).
    static void CollectComponentReferences(UObject* Object, FReferenceCollector& Collector);

    // ---- Level and world ----
    // The level the actor was spawned into or loaded with (its outer), or null.
    ULevel* GetLevel() const;
    // Whether the actor's outer is Level.
    bool IsInLevel(const ULevel* Level) const;
    // Whether the actor's outer is its world's persistent level.
    bool IsInPersistentLevel() const;
    // The world settings of the world's persistent level, or null without a world.
    AWorldSettings* GetWorldSettings() const;
    AWorldSettings* FindWorldSettings() const { return GetWorldSettings(); }
    // The game instance that plays the actor's world, or null.
    UGameInstance* GetGameInstance() const;
    // The timer manager of the world's game instance, else the world's own; null without world.
    FTimerManager* ResolveTimerManager() const;

    // ---- Life cycle the world drives ----
    // Steps the level runs once per actor when the world initialises its actors for play; an
    // override calls its super first (the actor's PostInitializeComponents marks the actor
    // initialised).
    virtual void PreInitializeComponents() {}
    virtual void PostInitializeComponents() { bActorInitDone = true; }
    bool IsActorInitialized() const { return bActorInitDone; }

    // The actor's start of play, once; an override calls its super first.
    // Starts the life span the class or instance gives the actor.
    virtual void BeginPlay() {
        bPlayBegun = true;
        SetLifeSpan(InitialLifeSpan);
    }
    bool HasActorBegunPlay() const { return bPlayBegun; }
    // The actor's end of play; an override calls its super last.
    virtual void EndPlay(EEndPlayReason::Type Reason) { bPlayBegun = false; }
    // Ends play of an actor that was initialised for play (others never began it).
    void RouteEndPlay(EEndPlayReason::Type Reason) {
        if (IsActorInitialized()) EndPlay(Reason);
    }

    // Takes the actor out of its world (UWorld::DestroyActor with both flags). True when the actor
    // is being destroyed afterwards (also when it was already); false without a world or when the
    // world refused.
    bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
    // Set once destruction has started: the actor no longer counts as part of its world.
    bool IsPendingKillPending() const { return bPendingKillPending || IsPendingKill(); }
    // Called by the world while the actor is being removed, before it leaves the actor list.
    virtual void Destroyed() {}

    // ---- Virtual operations ----
    virtual AActor* GetActorSelf() { return this; }
    // Sets bHidden; when it changes, the render state of every registered component is dirtied.
    virtual void SetActorHiddenInGame(bool bNewHidden);
    // Script's destroy: the world's destroy-actor operation.
    virtual void K2_DestroyActor() { Destroy(); }
    // The primary tick's entry: PerFrameTick unless the frame ticks viewports only (and the actor
    // does not want such ticks), the actor is pending kill or it has no world.
    virtual void TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
    // Hook, empty; called during post-spawn initialisation.
    virtual void AfterActorCreated() {}
    // The per-frame body: destroys an actor with bAutoDestroyWhenFinished once none of its
    // components is still busy. DeltaSeconds is already dilated.
    virtual void PerFrameTick(float DeltaSeconds);
    // Whether the actor also ticks in frames that tick viewports only.
    virtual bool WantsViewportOnlyTick() const { return false; }
    virtual AActor* GetOwner() const { return Owner; }
    // Hooks, empty; called after every component was registered / unregistered.
    virtual void AfterAllComponentsRegistered() {}
    virtual void AfterAllComponentsUnregistered() {}
    // Hook, empty; the last step of construction.
    virtual void OnConstructed() {}
    // Registers PrimaryActorTick with the actor's level (when it can ever tick; enabled as
    // bStartWithTickEnabled says), or unregisters it.
    virtual void RegisterPrimaryTick(bool bRegister);
    // The object's name.
    virtual FString DescribeForDebug() const;

    // ---- Components (list upkeep: called by components as they are created and disposed) ----
    // Adds Component once to the owned list and, as it replicates and was created, to the
    // replicated, construction-script or instance list.
    void TrackOwnedComponent(UActorComponent* Component);
    // Takes Component out of the lists; when it was not listed, purges the null entries the
    // garbage collector left instead.
    void UntrackOwnedComponent(UActorComponent* Component);
    // Makes Component an instance component for good and lists it as such.
    void AddToInstanceComponents(UActorComponent* Component);
    void RemoveFromInstanceComponents(UActorComponent* Component);
    // Rebuilds the owned and replicated lists from the objects inside the actor (nested ones
    // too, pending-kill ones skipped).
    void RebuildOwnedComponentArrays();
    void RebuildReplicatedComponents();
    // Lists or unlists Component in ReplicatedComponentArray as it replicates (once each).
    void UpdateReplicatedComponent(UActorComponent* Component);
    const TArray<UActorComponent*>& GetReplicatedComponents() const { return ReplicatedComponentArray; }
    // Accepts null or a component this actor owns; false (nothing changes) for any other.
    bool AssignRootComponent(USceneComponent* NewRootComponent);
    // A copy of OwnedComponentArray to loop over.
    FComponentSnapshot SnapshotOwnedComponents() const { return FComponentSnapshot(OwnedComponentArray); }

    // ---- Component registration ----
    // Registers the root, then at most MaxCount further components (0: no limit) that are not
    // registered, want automatic registration and are not pending kill; an unregistered scene
    // parent of the same owner goes before its child. True once every component was dealt with
    // (AfterAllComponentsRegistered has then run); call again, typically next frame, until then.
    // False also when the attachment chain has a cycle.
    bool RegisterComponentsInBatches(int32 MaxCount);
    void RegisterAllActorComponents() { RegisterComponentsInBatches(0); }
    // Unregisters every registered component, then AfterAllComponentsUnregistered.
    void UnregisterAllActorComponents();
    void ReregisterAllActorComponents();
    // Each component's destroyed notification, then the pending-kill flag.
    void MarkAllComponentsPendingKill();
    void FlagAllComponentsRenderStateDirty();
    // The created notification of every component that has not had it.
    void NotifyComponentsCreated();

    // ---- Component queries (null entries are skipped) ----
    // The first owned component of ComponentClass, or null (also for a null or non-component class).
    UActorComponent* GetComponentByClass(UClass* ComponentClass) const;
    // The owned components of ComponentClass, in list order; empty for a null or non-component class.
    TArray<UActorComponent*> GetComponentsByClass(UClass* ComponentClass) const;
    // GetComponentsByClass, kept to those with Tag.
    TArray<UActorComponent*> GetComponentsByTag(UClass* ComponentClass, FName Tag) const;
    // Empties Out, then appends every owned component of class T, in list order.
    template <typename T>
    void GetComponentsOfClass(TArray<T*>& Out) const {
        Out.Reset();
        for (UActorComponent* Component : OwnedComponentArray) {
            if (IsComponentOfClass(Component, T::StaticClass())) Out.Add(static_cast<T*>(Component));
        }
    }
    // Whether Component is not null and of Class (this header sees components only declared).
    static bool IsComponentOfClass(const UActorComponent* Component, const UClass* Class);
    // Script's destroy of a component: disposes Component when this actor owns it, else nothing.
    void K2_DestroyComponent(UActorComponent* Component);

    // ---- Transform and attachment (Actors/ActorTransform.cpp) ----
    // The actor's transform is its root component's: without a root, queries answer zero,
    // identity or (1, 1, 1), and operations that take an out hit reset it to an empty hit (those
    // with a result return false).
    bool HasAuthority() const { return Role == ROLE_Authority; }
    FTransform GetTransform() const;
    FVector K2_GetActorLocation() const;
    FRotator K2_GetActorRotation() const;
    FVector GetActorScale3D() const;
    FVector GetActorRelativeScale3D() const;
    virtual FVector GetVelocity() const;
    FVector GetActorForwardVector() const;
    FVector GetActorRightVector() const;
    FVector GetActorUpVector() const;
    bool HasStaticRoot() const;
    // Moves the root by the difference to NewLocation, keeping its world rotation.
    bool MoveActorTo(const FVector& NewLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    bool MoveActorToWithRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    // Always sweeps.
    bool SetActorRotation(const FRotator& NewRotation);
    void SetRootRelativeLocation(const FVector& NewRelativeLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRootRelativeRotation(const FRotator& NewRelativeRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetRootRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    // A transform with a NaN component leaves the root alone; true whenever there is a root.
    bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddRootLocalOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddRootLocalRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddRootLocalTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddRootWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutHit = nullptr);
    void AddRootWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutHit = nullptr);
    // Passes no hit on.
    void AddRootWorldTransform(const FTransform& DeltaTransform, bool bSweep = false, FHitResult* OutHit = nullptr);
    void SetActorScale3D(const FVector& NewScale3D);
    // A scale with a NaN or infinite component is not applied; a warning goes to the "Blueprint" log.
    void SetActorRelativeScale3D(const FVector& NewRelativeScale);
    // False for a static root once the world's actors are initialised.
    virtual bool TeleportToLocation(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false, bool bNoCheck = false);
    bool K2_TeleportTo(const FVector& DestLocation, const FRotator& DestRotation) { return TeleportToLocation(DestLocation, DestRotation); }
    // Hook, empty; after a successful teleport.
    virtual void OnTeleported(bool bIsATest) {}
    // Whether the root is attached, directly or through parents, to Other's root.
    bool IsRootAttachedTo(const AActor* Other) const;
    virtual bool RestsOnActor(const AActor* Other) const { return IsRootAttachedTo(Other); }
    // The owner of the first component up from the root's parent that this actor does not own.
    virtual AActor* FindAttachParentActor() const;
    // The socket of the first component up from the root that this actor does not own.
    virtual FName FindAttachParentSocket() const;
    // The other actors attached below the root, each once; actors attached to those are not walked.
    virtual void CollectAttachedActors(TArray<AActor*>& OutActors) const;
    // Detaches the root when its parent lives in another outermost package.
    virtual void DropCrossPackageAttachment();
    void DetachComponentsAttachedTo(USceneComponent* ParentComponent, bool bKeepWorldPosition);
    void K2_AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, uint8 AttachLocationType, bool bWeldSimulatedBodies);
    void K2_AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, uint8 AttachLocationType, bool bWeldSimulatedBodies);
    void SnapRootComponentTo(AActor* InParentActor, FName InSocketName);
    void DetachRootComponentFromParent(bool bMaintainWorldPosition = true);
    // The bounds boxes of the registered primitive components (colliding ones only unless
    // bIncludeNonColliding); an invalid box without any.
    virtual FBox ComputeComponentsBoundingBox(bool bIncludeNonColliding = false) const;
    // Zero origin and extent without such components.
    void GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const;
    // Whether a primitive component in the attachment tree below the root (other actors' attached
    // components included) overlaps Other; false without a root.
    bool IsOverlappingActor(const AActor* Other) const;
    // Null OtherActor: distances are 0, dot products -2.
    float GetDistanceTo(const AActor* OtherActor) const;
    float GetHorizontalDistanceTo(const AActor* OtherActor) const;
    float GetVerticalDistanceTo(const AActor* OtherActor) const;
    float GetDotProductTo(const AActor* OtherActor) const;
    float GetHorizontalDotProductTo(const AActor* OtherActor) const;

    // ---- Simple operations ----
    // False for the none name; otherwise whether Tags holds Tag.
    bool ActorHasTag(FName Tag) const;
    // Enables or disables the primary tick; nothing for templates or an actor that cannot tick.
    void SetActorTickEnabled(bool bEnabled);
    bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }

    // ---- Spawning, construction and ownership (Actors/ActorConstruction.cpp) ----
    // The world's post-spawn initialisation: spawn time, role exchange for remotely owned actors,
    // component registration, owner and instigator; then, unless the actor was destroyed meanwhile
    // (and bNoFail is clear), AfterActorCreated and, unless bDeferConstruction, construction.
    void InitializeSpawned(const FVector& Location, const FRotator& Rotation, AActor* InOwner, APawn* InInstigator,
                           bool bOwnedRemotely, bool bNoFail, bool bDeferConstruction);
    // Completes a construction the spawn deferred; later calls do nothing.
    void FinishDeferredSpawning(const FTransform& Transform, bool bIsDefaultTransform = false);
    // Places the root at Transform (unless bIsDefaultTransform) and runs construction.
    void RunActorConstruction(const FTransform& Transform, bool bIsDefaultTransform);
    // After construction: components start up and the actor is initialised (and begins play) when
    // its world's actors are initialised (and play has begun).
    void CompleteActorConstruction();
    // Makes NewOwner the owner, moving the actor between the old and new owner's Children. An
    // owner chain that would lead back to this actor is refused (the owner stays as it was).
    void SetOwner(AActor* NewOwner);
    // Swaps Role and RemoteRole when bRemoteOwned, once per actor.
    void SwapNetRoles(bool bRemoteOwned);

    // The pawn responsible for what this actor does (damage, noise); not owned.
    APawn* Instigator = nullptr;

    // ---- Tick and life span (Actors/ActorTick.cpp) ----
    // Nothing for templates; the primary tick, and with bIncludeComponents every registered
    // component's ticks, join or leave the tick lists.
    void SetTickRegistration(bool bRegister, bool bIncludeComponents);
    void SetTickableWhenPaused(bool bTickableWhenPaused) { PrimaryActorTick.bTickEvenWhenPaused = bTickableWhenPaused; }
    bool GetTickableWhenPaused() const { return PrimaryActorTick.bTickEvenWhenPaused; }
    // Makes this actor's tick wait for Other's (or Component's) primary tick. Nothing for null or
    // when either side can never tick; removing one that is not there changes nothing.
    void AddTickPrerequisiteActor(AActor* Other);
    void AddTickPrerequisiteComponent(UActorComponent* Component);
    void RemoveTickPrerequisiteActor(AActor* Other);
    void RemoveTickPrerequisiteComponent(UActorComponent* Component);
    // The world's, cinematic and replay dilation times CustomTimeDilation; CustomTimeDilation
    // alone without world settings.
    float GetActorTimeDilation() const;
    // Sets InitialLifeSpan and, on authority or a torn-off copy, (re)arms or (for <= 0) clears the
    // one-shot timer that destroys the actor.
    virtual void SetLifeSpan(float InLifespan);
    // Seconds left before the life span ends; -1 without an armed life span.
    virtual float GetLifeSpan() const;
    // The life-span timer's callback: the actor asks to be destroyed.
    virtual void OnLifeSpanExpired() { Destroy(); }

    // ---- Input, view target and world limits (Actors/ActorInput.cpp) ----
    // Creates InputComponent on first use and puts it on top of Controller's input stack.
    virtual void EnableInput(APlayerController* Controller);
    // Takes InputComponent off Controller's stack, or off every player controller's with null.
    virtual void DisableInput(APlayerController* Controller);
    // 0 (or the zero vector) without an input component.
    float GetInputAxisValue(FName InputAxisName) const;
    float GetInputAxisKeyValue(const struct FKey& InputAxisKey) const;
    FVector GetInputVectorAxisValue(const struct FKey& InputAxisKey) const;
    virtual void OnViewTargetGained(APlayerController* Controller) {}
    virtual void OnViewTargetLost(APlayerController* Controller) {}
    // The root's world location and rotation; zero without a root.
    virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    // Once per frame: false (and the actor is on its way out) below the world settings' KillZ or
    // with root bounds outside the world cube of half size 2^20.
    virtual bool CheckStillInWorld();
    // DamageTypeObject is the class default of a damage-type class; pawns use it.
    virtual void OnBelowKillHeight(UObject* DamageTypeObject);
    virtual void OnOutsideWorldBounds() { Destroy(); }
    void DisableComponentsPhysics();
    // An unattached root applies Offset; attached roots move with their parents.
    virtual void ShiftForWorldOrigin(const FVector& Offset, bool bWorldShift);
    static constexpr float WorldBoundsHalfSize = 1048576.0f;

    // ---- Collision, overlaps and hits (Actors/ActorCollision.cpp) ----
    // Notification handlers; the actor's own do nothing, derived classes react.
    virtual void HandleBeginOverlap(AActor* OtherActor) {}
    virtual void HandleEndOverlap(AActor* OtherActor) {}
    virtual void HandleHit(UPrimitiveComponent* MyComp, AActor* Other, UPrimitiveComponent* OtherComp, bool bSelfMoved,
                           FVector HitLocation, FVector HitNormal, FVector NormalImpulse, const FHitResult& Hit) {}
    // Tells every owned component when the switch changes.
    void SetActorEnableCollision(bool bNewActorEnableCollision);
    bool GetActorEnableCollision() const { return bActorEnableCollision; }
    // Largest radius and half height over the registered (colliding unless bIncludeNonColliding)
    // primitive components, offsets between them ignored; 0 and 0 without any.
    virtual void ComputeComponentsBoundingCylinder(float& OutRadius, float& OutHalfHeight, bool bIncludeNonColliding = false) const;
    // The root's cylinder while root collision is active, else the colliding components'.
    virtual void ComputeCollisionCylinder(float& OutRadius, float& OutHalfHeight) const;
    virtual bool IsRootCollisionActive() const;
    // ECR_Ignore without colliding primitive components.
    virtual ECollisionResponse MaxCollisionResponseToChannel(ECollisionChannel Channel) const;
    virtual bool AcceptsCharacterBase(UPrimitiveComponent* Component) const { return true; }
    // Over the attachment tree below the root; never this actor, each other actor once.
    void GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter = nullptr) const;
    void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const;
    // A sweep of MyComp stopped at OtherComp: HandleHit, OnActorHit and MyComp's hit event, with
    // the hit seen from this side (normals reversed unless MyComp moved itself).
    void RouteBlockingHit(UPrimitiveComponent* MyComp, UPrimitiveComponent* OtherComp, bool bSelfMoved, const FHitResult& Hit);
    // Ends every overlap of the owned primitive components; stops once the actor is pending kill.
    void EndAllComponentOverlaps();
    void RefreshOverlaps(bool bDoNotifies);
    // False for null, pending-kill and superseded-class actors.
    static bool IsValidForNotify(const AActor* Actor);

    // ---- Damage and noise (Actors/ActorDamage.cpp) ----
    // The actor takes DamageAmount (scaled for point and radial events), tells its events, the
    // hit components and the instigator; returns the damage actually taken.
    virtual float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator, AActor* DamageCauser);
    virtual float ScalePointDamage(float DamageAmount, const FPointDamageEvent& DamageEvent, AController* EventInstigator,
                                   AActor* DamageCauser) {
        return DamageAmount;
    }
    // Falls off with the distance from the origin to the nearest component hit, down to MinimumDamage.
    virtual float ScaleRadialDamage(float DamageAmount, const FRadialDamageEvent& DamageEvent, AController* EventInstigator,
                                    AActor* DamageCauser);
    // Hands a noise to the process-wide noise handler; nothing on a client or without instigator.
    // A zero NoiseLocation means the actor's own location.
    void MakeNoise(float Loudness = 1.0f, APawn* NoiseInstigator = nullptr, FVector NoiseLocation = FVector(0.0f, 0.0f, 0.0f));
    using FNoiseHandler = TDelegate<void(AActor* NoiseMaker, float Loudness, APawn* NoiseInstigator, const FVector& NoiseLocation)>;
    // An unbound handler is ignored.
    static void SetNoiseHandler(const FNoiseHandler& NewHandler);
    // Tells the instigator's noise emitter component, when it has one (for now: none exists).
    static void DefaultNoiseHandler(AActor* NoiseMaker, float Loudness, APawn* NoiseInstigator, const FVector& NoiseLocation);

    // ---- Network ownership, relevancy, priority and dormancy (Actors/ActorNetwork.cpp) ----
    // Whether a connection whose viewer is RealViewer looking through ViewTarget at SrcLocation
    // should receive this actor.
    virtual bool IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const;
    virtual bool IsOwnerForRelevancy(const AActor* ReplicatedActor, const AActor* ActorOwner, const AActor* ConnectionActor) const {
        return ActorOwner == this;
    }
    // NetPriority scaled by how long since the last update and where the actor is in the view.
    virtual float ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer, AActor* ViewTarget,
                                     float Time, bool bLowBandwidth);
    virtual bool WantsDormancy(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer, AActor* ViewTarget, float Time,
                               bool bLowBandwidth) {
        return false;
    }
    // Standalone without world or driver.
    ENetMode GetActorNetMode() const;
    UNetDriver* GetActorNetDriver() const;
    void FlushNetDormancy();
    // Makes the next replication pass consider the actor.
    void ForceNetUpdate();
    void ForceNetRelevant();
    void ScheduleNetUpdateAt(float Time) { NetUpdateTime = Time; }
    // Whether Other is this actor or one of its owners.
    bool IsInOwnerChainOf(const AActor* Other) const;

    // ---- Replicated state (Actors/ActorReplication.cpp) ----
    // Refused on a non-authority copy asked to replicate.
    void SetReplicates(bool bInReplicates);
    // Only for a replicating actor.
    void SetAutonomousProxy(bool bInAutonomousProxy);
    void CopyRemoteRoleFrom(const AActor* Template);
    ENetRole ReadRemoteRole() const { return RemoteRole; }
    bool IsStartupNetActor() const { return bNetStartup; }
    // Fills ReplicatedMovement (or the attachment offsets of an attached root) before a send.
    virtual void CaptureReplicatedMovement();
    // Receiving side: puts the root where ReplicatedMovement says.
    virtual void OnRep_ReplicatedMovement();
    virtual void ApplyReplicatedLocationAndRotation();
    virtual void ApplyReplicatedVelocity(const FVector& Velocity) {}
    // Bracket a receipt: a received change of bHidden or Owner runs the same side effects as a
    // local one. One receipt at a time (the previous values sit in one process-wide pair).
    virtual void BeforeNetReceive();
    virtual void AfterNetReceive();
    virtual void OnTornOff() {}

    // ---- Debug display (Actors/ActorDebug.cpp) ----
    // The HUD's debug block for this actor: name, roles, location, velocity, collision, owner.
    // Draws on Canvas with the engine's small font when there is one; each line also goes to
    // OutLines when given (a canvas-less caller reads them there). YPos advances by YL per line.
    virtual void WriteDebugLines(UCanvas* Canvas, const FDebugDisplaySelection& Selection, float& YL, float& YPos,
                                 TArray<FDebugTextLine>* OutLines = nullptr);

    // ---- Record ----
    FActorTickFunction PrimaryActorTick;
    // Multiplies the actor's tick delta and its reported time dilation.
    float CustomTimeDilation = 1.0f;

    uint32 bHidden : 1 = 0;
    uint32 bNetTemporary : 1 = 0;
    uint32 bNetStartup : 1 = 0;
    uint32 bOnlyRelevantToOwner : 1 = 0;
    uint32 bAlwaysRelevant : 1 = 0;
    uint32 bReplicateMovement : 1 = 0;
    uint32 bTearOff : 1 = 0;
    uint32 bExchangedRoles : 1 = 0;
    uint32 bPendingNetUpdate : 1 = 0;
    uint32 bNetLoadOnClient : 1 = 1;
    uint32 bNetUseOwnerRelevancy : 1 = 0;
    uint32 bBlockInput : 1 = 0;
    // Set while the user construction script runs.
    uint32 bInUserConstructionScript : 1 = 0;
    // Construction has run once for this actor.
    uint32 bSpawningFinished : 1 = 0;
    uint32 bActorEnableCollision : 1 = 1;
    uint32 bReplicates : 1 = 0;

    ENetRole RemoteRole = ROLE_None;
    // The owning actor (networking, relevancy, damage).
    AActor* Owner = nullptr;
    ENetRole Role = ROLE_Authority;
    ENetDormancy DormancyState = DORM_Awake;
    EAutoReceiveInput::Type AutoReceiveInput = EAutoReceiveInput::Disabled;
    int32 InputPriority = 0;
    // The actor's input bindings while its input is enabled; one of its owned components, or null.
    UInputComponent* InputComponent = nullptr;
    // Read when old data is converted on load.
    EInputConsumeOptions InputConsumeOption = ICO_ConsumeBoundKeys;
    // Squared distance beyond which the actor is not relevant (15000 squared).
    float NetCullDistanceSquared = 225000000.0f;
    int32 NetTag = 0;
    float NetUpdateTime = 0.0f;
    // Replication checks per second.
    float NetUpdateFrequency = 100.0f;
    float NetPriority = 1.0f;
    float LastNetUpdateTime = 0.0f;
    FName NetDriverName;

    uint32 bAutoDestroyWhenFinished : 1 = 0;
    uint32 bCanBeDamaged : 1 = 1;
    // Destruction requested and under way.
    uint32 bPendingKillPending : 1 = 0;
    uint32 bCollideWhenPlacing : 1 = 0;
    uint32 bFindCameraComponentWhenViewTarget : 1 = 1;
    uint32 bRelevantForNetworkReplays : 1 = 1;

    // The world's game time when the actor was spawned.
    float SpawnTimeSeconds = 0.0f;
    // Actors whose Owner is this actor.
    TArray<AActor*> Children;
    // Life span in seconds; 0 means forever.
    float InitialLifeSpan = 0.0f;
    FTimerHandle LifeSpanTimerHandle;

    uint32 bAllowReceiveTickEventOnDedicatedServer : 1 = 1;

    // Editor layers the actor belongs to.
    TArray<FName> Layers;
    // The component that carries the actor's transform; null or a component the actor owns.
    USceneComponent* RootComponent = nullptr;
    // The actor whose child-actor component spawned this one.
    FWeakObjectPtr ParentComponentActor;

    FRepMovement ReplicatedMovement;
    FRepAttachment AttachmentReplication;
    // Called when the actor's components hit something.
    FActorHitEvent OnActorHit;
    FActorTakeAnyDamageEvent OnTakeAnyDamage;
    FActorTakePointDamageEvent OnTakePointDamage;

    // Post-initialisation of components has run.
    uint32 bActorInitDone : 1 = 0;
    // Between begin of play and end of play.
    uint32 bPlayBegun : 1 = 0;
    uint32 bActorSeamlessTraveled : 1 = 0;
    uint32 bIgnoresOriginShifting : 1 = 0;
    uint32 bEnableAutoLODGeneration : 1 = 0;

    // Free tags for gameplay lookups.
    TArray<FName> Tags;
    // Per-editor-view hide bits.
    uint64 HiddenEditorViews = 0;

    FActorOverlapEvent OnActorBeginOverlap;
    FActorOverlapEvent OnActorEndOverlap;
    FActorNotifyEvent OnBeginCursorOver;
    FActorNotifyEvent OnEndCursorOver;
    FActorNotifyEvent OnClicked;
    FActorNotifyEvent OnReleased;
    FActorTouchEvent OnInputTouchBegin;
    FActorTouchEvent OnInputTouchEnd;
    FActorTouchEvent OnInputTouchEnter;
    FActorTouchEvent OnInputTouchLeave;
    FActorNotifyEvent OnDestroyed;
    FActorEndPlayEvent OnEndPlay;

    // Every component inside the actor, once each; kept alive by the actor's reference
    // reporting. The replicated ones again, then those a construction script made and those
    // added to this instance.
    TArray<UActorComponent*> OwnedComponentArray;
    TArray<UActorComponent*> ReplicatedComponentArray;
    TArray<UActorComponent*> BlueprintCreatedComponents;
    TArray<UActorComponent*> InstanceComponents;

    // Begun when components are detached; destruction finishes only once it has completed.
    FRenderCommandFence ComponentDetachFence;
};
