// UActorComponent: the base of every component an actor owns. It holds what every component has
// regardless of geometry: its owner, the world it is registered with, its tick function, its
// tags, its activation, and how it came to exist. Its life cycle, each step guarded by its own
// flag so that every step may be called again: created, registered with a world (render and
// physics state, tick function), started up, playing, active; then stopped, shut down,
// unregistered and disposed. Game thread only; Owner and World are not owned.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Tick/TickFunction.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class AActor;
class ULevel;
class UWorld;
class UActorComponent;

// How a component came to exist (one byte, stored). Values 1 and 2 mean a construction script
// made it.
enum class EComponentCreationMethod : uint8 {
    Native = 0,
    SimpleConstructionScript = 1,
    UserConstructionScript = 2,
    // Added to this one actor instance.
    Instance = 3,
};
DECLARE_SCRIPT_ENUM(EComponentCreationMethod)

// The component's tick function: RunTick of Target.
struct FActorComponentTickFunction : FTickFunction {
    void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread,
                     const FTaskGraphEventRef& MyCompletionGraphEvent) override;
    // The target's full name, then "[TickComponent]".
    FString DiagnosticMessage() override;

    // Set when the component registers its tick; not owned.
    UActorComponent* Target = nullptr;
};

class UActorComponent : public UObject {
    DECLARE_OBJECT_CLASS(UActorComponent, UObject)
public:
    // A tick in TG_DuringPhysics that cannot tick but would start enabled.
    explicit UActorComponent(const FObjectInitializer& Initializer);

    // ---- Object operations ----
    // Finds Owner (the first actor among the outers) and joins its owned-component lists.
    void OnPropertiesInitialized() override;
    // Unregisters a registered component before it goes.
    void BeginDestroy() override;
    // World when registered; else the owner's world (not for a template owner); else the outer
    // when it is a world; else null.
    UWorld* GetWorld() const override;

    // ---- Registration ----
    // Registers with InWorld: stores it, runs the register events, registers the tick, then
    // starts up and begins play as the owner's state asks, and registers the construction-script
    // components nested inside this one. Silently nothing for a pending-kill or registered
    // component, a null world, or an owner whose class was superseded.
    void RegisterComponentWithWorld(UWorld* InWorld);
    // RegisterComponentWithWorld with the owner's world; nothing without owner or world.
    void RegisterWithOwnerWorld();
    // Tick, physics state, render state, OnUnregister, then World cleared. Nothing when not
    // registered. Start-up and play state are left as they are.
    void UnregisterComponentWorld();
    // Takes a registered component out of its world and puts it back (register events only: the
    // tick, start-up and play state are untouched). Nothing when not registered.
    void ReregisterNow();
    // OnRegister when not registered, render state when the world has a render scene, physics
    // state when the world has a physics scene and the component wants one.
    void ExecuteRegisterEvents();
    // Physics state, render state and OnUnregister, each only when present.
    void ExecuteUnregisterEvents();
    bool IsRegistered() const { return bRegistered; }

    // ---- Virtual operations ----
    // Sets the registered flag, then activates when bAutoActivate; overrides call this first.
    virtual void OnRegister();
    virtual void OnUnregister() { bRegistered = false; }
    virtual void CreateRenderState_Concurrent();
    virtual void DestroyRenderState_Concurrent() { bRenderStateCreated = false; }
    virtual void SendRenderTransform() { bRenderTransformDirty = false; }
    virtual void SendRenderDynamicData() { bRenderDynamicDataDirty = false; }
    virtual void CreatePhysicsState() { bPhysicsStateCreated = true; }
    virtual void DestroyPhysicsState() { bPhysicsStateCreated = false; }
    virtual bool ShouldCreatePhysicsState() const { return false; }
    // Registers PrimaryComponentTick (Target set) or unregisters it; components with further
    // tick functions register them here too.
    virtual void RegisterComponentTicks(bool bRegister);
    // Enables the tick, then marks active; with bReset even when already active.
    virtual void Activate(bool bReset = false);
    // Disables the tick and marks inactive; nothing when not active.
    virtual void Deactivate();
    void SetActive(bool bNewActive, bool bReset = false);
    void ToggleActive() { SetActive(!bIsActive); }
    bool IsActive() const { return bIsActive; }
    virtual bool ShouldActivate() const { return !bIsActive; }
    // Start-up and shut-down for play (the initialised bit).
    virtual void ComponentStartUp() { bStartedUp = true; }
    virtual void ComponentShutDown() { bStartedUp = false; }
    // Begin and end of play.
    virtual void StartComponentPlay() { bPlayBegun = true; }
    virtual void StopComponentPlay(uint8 EndPlayReason) { bPlayBegun = false; }
    // The per-frame work; DeltaSeconds is already dilated by the owner. The base does nothing.
    virtual void TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {}
    // The created and destroyed notifications (the created bit).
    virtual void OnComponentSpawned() { bCreated = true; }
    virtual void OnComponentDisposed() { bCreated = false; }
    // Ends play, shuts down, unregisters, leaves the owner's lists (and its root), runs the
    // destroyed notification and marks the component pending kill. The flag is for derived
    // components (scene components read it as promote-children).
    virtual void DisposeComponent(bool bPromoteChildren = false);

    // ---- Ticking ----
    // The tick function's body: only while registered and not pending kill; in a frame that
    // ticks viewports only, only when this component or its owner wants such ticks. The delta
    // is scaled by the owner's CustomTimeDilation.
    void RunTick(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction);
    // Registers TickFunction with the owner's level (or the world's persistent level), enabled
    // as its bStartWithTickEnabled says. False for a function that can never tick, a template
    // component or a template owner, or when there is no level.
    bool SetupComponentTickFunction(FTickFunction& TickFunction);
    // Nothing for templates or a tick that can never tick.
    void SetComponentTickEnabled(bool bEnabled);
    bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
    void SetTickableWhenPaused(bool bTickableWhenPaused) { PrimaryComponentTick.bTickEvenWhenPaused = bTickableWhenPaused; }
    // This component ticks after the actor's (or the other component's) primary tick; nothing
    // when either side can never tick or the argument is null.
    void AddTickPrerequisiteActor(AActor* PrerequisiteActor);
    void AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);
    void RemoveTickPrerequisiteActor(AActor* PrerequisiteActor);
    void RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent);

    // ---- Render and physics state ----
    // Mark what changed; applied once by ApplyDeferredRenderUpdate. Nothing unless registered
    // with render state.
    void FlagRenderStateDirty();
    void FlagRenderTransformDirty();
    void FlagRenderDynamicDataDirty();
    // A dirty render state is recreated (which covers transform and dynamic data); otherwise the
    // dirty transform, then the dirty dynamic data are sent. Nothing unless registered.
    void ApplyDeferredRenderUpdate();
    void RecreateRenderState();
    void RecreatePhysicsState();
    bool HasRenderState() const { return bRenderStateCreated; }
    bool HasPhysicsState() const { return bPhysicsStateCreated; }

    // ---- Simple operations ----
    AActor* GetOwner() const { return Owner; }
    // The owner's level, else the outer when it is a level, else null.
    ULevel* GetComponentLevel() const;
    bool IsCreatedByConstructionScript() const {
        return CreationMethod == EComponentCreationMethod::SimpleConstructionScript ||
               CreationMethod == EComponentCreationMethod::UserConstructionScript;
    }
    // False for the none name; otherwise whether ComponentTags holds Tag.
    bool ComponentHasTag(FName Tag) const;
    bool ComponentReplicates() const { return bReplicates; }
    // Stores the switch and brings the owner's replicated-component list in step.
    void SetIsReplicated(bool bShouldReplicate);
    bool IsStartedUp() const { return bStartedUp; }
    bool HasBegunPlay() const { return bPlayBegun; }
    bool IsSpawnedNotified() const { return bCreated; }

    // ---- Record ----
    FActorComponentTickFunction PrimaryComponentTick;
    TArray<FName> ComponentTags;

    uint32 bRegistered : 1 = 0;
    uint32 bRenderStateCreated : 1 = 0;
    uint32 bPhysicsStateCreated : 1 = 0;
    uint32 bReplicates : 1 = 0;
    uint32 bNetAddressable : 1 = 0;
    uint32 bRenderStateDirty : 1 = 0;
    uint32 bRenderTransformDirty : 1 = 0;
    uint32 bRenderDynamicDataDirty : 1 = 0;
    // The owner registers this component when it registers its components.
    uint32 bAutoRegister : 1 = 1;
    uint32 bTicksWhenViewportsOnly : 1 = 0;
    // Activate during registration.
    uint32 bAutoActivate : 1 = 0;
    uint32 bIsActive : 1 = 0;
    // Registration into an initialised actor starts the component up.
    uint32 bWantsStartUp : 1 = 0;
    // Registration into an actor that has begun play begins the component's play.
    uint32 bWantsBeginPlay : 1 = 0;
    uint32 bCreated : 1 = 0;
    uint32 bStartedUp : 1 = 0;
    uint32 bPlayBegun : 1 = 0;

    EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;
    // The first actor among the outers, found when the component is constructed.
    AActor* Owner = nullptr;
    // The world the component is registered with; null while unregistered.
    UWorld* World = nullptr;

private:
    // Until the world keeps an end-of-frame list, queued render work is applied at once.
    void QueueEndOfFrameUpdate();
};
