/*
 * Implements the actor component life cycle and its reflection. Registering with a world runs
 * OnRegister, which sets bRegistered, and then creates render and physics state where the world
 * supports them. Tick registration, start-up and begin-play come after that; unregistering undoes
 * these steps in reverse, and ReregisterNow leaves the ticks in place. Activation only switches
 * the tick function, and FActorComponentTickFunction reaches TickComponent through RunTick. The
 * render dirty flags are applied as soon as they are raised, through QueueEndOfFrameUpdate and
 * ApplyDeferredRenderUpdate. DisposeComponent tears everything down before marking the component
 * pending kill.
 */
#include "Components/ActorComponent.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Misc/App.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/UObjectHash.h"
#include "World/Level.h"
#include "World/World.h"

#include "Registrations/EngineEnums.h"

// Finds the reflected enum for EComponentCreationMethod by name among the engine's enum
// registrations.
UEnum* TNativeEnumOf<EComponentCreationMethod>::Get() { return FindEngineEnum(TEXT("EComponentCreationMethod")); }

// Reflected: the switches that stored components and scripts read. Registration, render and
// physics state, start-up and play state are run-time state nothing stores.
IMPLEMENT_OBJECT_CLASS(UActorComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ComponentTags", &UActorComponent::ComponentTags);
    Builder.Property(u"bReplicates", FW_BIT_FIELD(UActorComponent, bReplicates));
    Builder.Property(u"bNetAddressable", FW_BIT_FIELD(UActorComponent, bNetAddressable));
    Builder.Property(u"bAutoActivate", FW_BIT_FIELD(UActorComponent, bAutoActivate));
    Builder.Property(u"bIsActive", FW_BIT_FIELD(UActorComponent, bIsActive));
    Builder.Property(u"bWantsBeginPlay", FW_BIT_FIELD(UActorComponent, bWantsBeginPlay));
    Builder.Property(u"CreationMethod", &UActorComponent::CreationMethod);
    Builder.Function<&UActorComponent::Activate>(u"Activate", FNF_ScriptCallable, u"bReset");
    Builder.Function<&UActorComponent::Deactivate>(u"Deactivate", FNF_ScriptCallable);
    Builder.Function<&UActorComponent::SetActive>(u"SetActive", FNF_ScriptCallable, u"bNewActive", u"bReset");
    Builder.Function<&UActorComponent::ToggleActive>(u"ToggleActive", FNF_ScriptCallable);
    Builder.Function<&UActorComponent::IsActive>(u"IsActive", FNF_ScriptCallable);
    Builder.Function<&UActorComponent::ComponentHasTag>(u"ComponentHasTag", FNF_ScriptCallable, u"Tag");
    Builder.Function<&UActorComponent::GetOwner>(u"GetOwner", FNF_ScriptCallable);
    Builder.Function<&UActorComponent::SetComponentTickEnabled>(u"SetComponentTickEnabled", FNF_ScriptCallable, u"bEnabled");
    Builder.Function<&UActorComponent::IsComponentTickEnabled>(u"IsComponentTickEnabled", FNF_ScriptCallable);
    Builder.Function<&UActorComponent::SetTickableWhenPaused>(u"SetTickableWhenPaused", FNF_ScriptCallable, u"bTickableWhenPaused");
    Builder.Function<&UActorComponent::SetIsReplicated>(u"SetIsReplicated", FNF_ScriptCallable, u"ShouldReplicate");
    Builder.Function<&UActorComponent::AddTickPrerequisiteActor>(u"AddTickPrerequisiteActor", FNF_ScriptCallable, u"PrerequisiteActor");
    Builder.Function<&UActorComponent::AddTickPrerequisiteComponent>(u"AddTickPrerequisiteComponent", FNF_ScriptCallable, u"PrerequisiteComponent");
    Builder.Function<&UActorComponent::RemoveTickPrerequisiteActor>(u"RemoveTickPrerequisiteActor", FNF_ScriptCallable, u"PrerequisiteActor");
    Builder.Function<&UActorComponent::RemoveTickPrerequisiteComponent>(u"RemoveTickPrerequisiteComponent", FNF_ScriptCallable, u"PrerequisiteComponent");
}

namespace {

// Render state is created or recreated only when the world has a render scene.
bool WorldHasRenderScene(const UWorld& World) { return World.Scene != nullptr; }

// Components whose owner's class has a newer version are never registered.
bool IsSupersededClass(const UClass* Class) { return Class->HasAnyClassFlags(CLF_NewerVersionExists); }

} // namespace

// ---- Tick function ----

void FActorComponentTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType, int32, const FTaskGraphEventRef&) {
    // Tick functions that outlive their component, or whose component is unreachable, do nothing.
    // The frame index and completion event are not used.
    if (!Target || Target->IsPendingKill() || Target->HasAnyFlags(RF_Unreachable)) return;
    Target->RunTick(DeltaTime, TickType, *this);
}

FString FActorComponentTickFunction::DiagnosticMessage() {
    // With no target this yields "None[TickComponent]".
    FString Message = Target ? Target->GetClassAndPathName() : FString(u"None");
    Message += u"[TickComponent]";
    return Message;
}

// ---- Construction ----

UActorComponent::UActorComponent(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // Ticking stays off until a subclass sets bCanEverTick; bStartWithTickEnabled is applied only
    // when SetupComponentTickFunction registers the tick.
    PrimaryComponentTick.TickGroup = TG_DuringPhysics;
    PrimaryComponentTick.bCanEverTick = false;
    PrimaryComponentTick.bStartWithTickEnabled = true;
    // A component's tick counts as enabled only once registration or activation enables it: one
    // that can never tick answers "not enabled" for good.
    PrimaryComponentTick.SetTickFunctionEnable(false);
}

void UActorComponent::OnPropertiesInitialized() {
    UObject::OnPropertiesInitialized();
    // Walks up the outer chain to the nearest actor, so a component nested inside another object
    // under an actor still finds its owner.
    for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
        if (Outer->IsA(AActor::StaticClass())) {
            Owner = static_cast<AActor*>(Outer);
            break;
        }
    }
    if (Owner) Owner->TrackOwnedComponent(this);
}

void UActorComponent::BeginDestroy() {
    // The tick function must leave its level's list before the memory goes.
    if (bRegistered) UnregisterComponentWorld();
    UObject::BeginDestroy();
}

UWorld* UActorComponent::GetWorld() const {
    // Lookup order: the world cached at registration, then the owner's world (unless the owner is
    // a class default object), then an outer that is itself a UWorld, else null.
    if (World) return World;
    if (Owner && !Owner->HasAnyFlags(RF_ClassDefaultObject)) {
        if (UWorld* OwnerWorld = Owner->GetWorld()) return OwnerWorld;
    }
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(UWorld::StaticClass()) ? static_cast<UWorld*>(Outer) : nullptr;
}

ULevel* UActorComponent::GetComponentLevel() const {
    // The owner's level is preferred; an ownerless component uses an outer that is a ULevel, or
    // null.
    if (Owner) return Owner->GetLevel();
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(ULevel::StaticClass()) ? static_cast<ULevel*>(Outer) : nullptr;
}

// ---- Registration ----

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld) {
    // Repeated registration, pending-kill components and null worlds are ignored, so calling this
    // twice has no further effect.
    if (IsPendingKill() || bRegistered || !InWorld) return;
    if (Owner && IsSupersededClass(Owner->GetClass())) return;

    // World must be set before the register events, because render and physics creation check it.
    World = InWorld;
    ExecuteRegisterEvents();
    // bRegistered is set by OnRegister inside ExecuteRegisterEvents, so ticks are registered only
    // once that has happened.
    if (bRegistered) RegisterComponentTicks(true);
    // Start-up runs once, when there is no owner or the owner is initialized; a component
    // registered after its owner began play starts play at once.
    if ((!Owner || Owner->IsActorInitialized()) && !bStartedUp && bWantsStartUp) ComponentStartUp();
    if (Owner && Owner->HasActorBegunPlay() && bWantsBeginPlay) StartComponentPlay();

    // Components from a construction script also register every not-yet-registered component
    // nested under them, through a recursive registration of each.
    if (IsCreatedByConstructionScript()) {
        TArray<UObject*> Nested;
        CollectObjectsWithOuter(this, Nested, true, RF_PendingKill);
        for (UObject* Object : Nested) {
            if (!Object->IsA(UActorComponent::StaticClass())) continue;
            UActorComponent* Child = static_cast<UActorComponent*>(Object);
            if (!Child->bRegistered) Child->RegisterComponentWithWorld(InWorld);
        }
    }
}

void UActorComponent::RegisterWithOwnerWorld() {
    // Does nothing without an owner or when the owner has no world.
    if (!Owner) return;
    if (UWorld* OwnerWorld = Owner->GetWorld()) RegisterComponentWithWorld(OwnerWorld);
}

void UActorComponent::ExecuteRegisterEvents() {
    // Each step is guarded by its own flag, so this can run again after ExecuteUnregisterEvents
    // without doubling any state. Render state is skipped in commandlets, and physics state needs
    // a physics scene and ShouldCreatePhysicsState.
    if (!bRegistered) OnRegister();
    if (!GIsRunningCommandlet && !bRenderStateCreated && World && WorldHasRenderScene(*World)) CreateRenderState_Concurrent();
    if (!bPhysicsStateCreated && World && World->PhysicsScene && ShouldCreatePhysicsState()) CreatePhysicsState();
}

void UActorComponent::ExecuteUnregisterEvents() {
    // Tears down in the reverse order of ExecuteRegisterEvents: physics, then render, then
    // OnUnregister.
    if (bPhysicsStateCreated) DestroyPhysicsState();
    if (bRenderStateCreated) DestroyRenderState_Concurrent();
    if (bRegistered) OnUnregister();
}

void UActorComponent::UnregisterComponentWorld() {
    if (!bRegistered) return;
    // Ticks leave the level first, so no tick runs against half-destroyed state; World is cleared
    // last, after which GetWorld falls back to the owner or the outer.
    RegisterComponentTicks(false);
    ExecuteUnregisterEvents();
    World = nullptr;
}

void UActorComponent::ReregisterNow() {
    if (!bRegistered) return;
    // Tick registration is left as it is; only the register events are re-run, with World set to
    // the world found before unregistering.
    UWorld* CurrentWorld = GetWorld();
    if (!CurrentWorld || IsPendingKill()) return;
    ExecuteUnregisterEvents();
    World = CurrentWorld;
    ExecuteRegisterEvents();
}

void UActorComponent::OnRegister() {
    // Auto-activation passes bReset true, so ShouldActivate is not consulted here.
    bRegistered = true;
    if (bAutoActivate) Activate(true);
}

void UActorComponent::CreateRenderState_Concurrent() {
    // A freshly created state already holds the latest data, so all three dirty flags are cleared.
    bRenderStateCreated = true;
    bRenderStateDirty = false;
    bRenderTransformDirty = false;
    bRenderDynamicDataDirty = false;
}

// ---- Activation ----

void UActorComponent::Activate(bool bReset) {
    // bReset forces activation. Enabling the tick has no effect on components that can never tick,
    // but bIsActive is still set.
    if (!bReset && !ShouldActivate()) return;
    SetComponentTickEnabled(true);
    bIsActive = true;
}

void UActorComponent::Deactivate() {
    // Uses the same ShouldActivate test with the opposite sense and has no reset override.
    if (ShouldActivate()) return;
    SetComponentTickEnabled(false);
    bIsActive = false;
}

void UActorComponent::SetActive(bool bNewActive, bool bReset) {
    if (bNewActive) {
        Activate(bReset);
    } else {
        Deactivate();
    }
}

// ---- Life cycle ----

void UActorComponent::DisposeComponent(bool) {
    // A second call does nothing, because the first one marks the component pending kill. The
    // order is end play, shut down, unregister, leave the owner (clearing RootComponent if it
    // pointed here), notify, then mark pending kill. The bool argument is unused.
    if (IsPendingKill()) return;
    if (bPlayBegun) StopComponentPlay(EEndPlayReason::Destroyed);
    if (bStartedUp) ComponentShutDown();
    UnregisterComponentWorld();
    if (Owner) {
        Owner->UntrackOwnedComponent(this);
        if (Owner->RootComponent == this) Owner->RootComponent = nullptr;
    }
    OnComponentDisposed();
    MarkPendingKill();
}

// ---- Ticking ----

void UActorComponent::RunTick(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    if (!bRegistered || IsPendingKill()) return;
    // Viewport-only ticks run only when the component or its owner opts in.
    if (TickType == LEVELTICK_ViewportsOnly && !bTicksWhenViewportsOnly && !(Owner && Owner->WantsViewportOnlyTick())) return;
    // The delta is scaled by the owner's CustomTimeDilation: 0.016 s at a dilation of 0.5 reaches
    // TickComponent as 0.008 s.
    TickComponent(DeltaSeconds * (Owner ? Owner->CustomTimeDilation : 1.0f), TickType, ThisTickFunction);
}

void UActorComponent::RegisterComponentTicks(bool bRegister) {
    if (bRegister) {
        // Target is set only when setup registered the tick; unregistering touches only a tick
        // that is registered.
        if (SetupComponentTickFunction(PrimaryComponentTick)) PrimaryComponentTick.Target = this;
    } else if (PrimaryComponentTick.IsTickFunctionRegistered()) {
        PrimaryComponentTick.UnRegisterTickFunction();
    }
}

bool UActorComponent::SetupComponentTickFunction(FTickFunction& TickFunction) {
    // Templates and components that can never tick get no tick function; an ownerless component
    // uses its world's persistent level, and no level means no tick.
    if (!TickFunction.bCanEverTick || IsTemplate() || (Owner && Owner->IsTemplate())) return false;
    ULevel* Level = Owner ? Owner->GetLevel() : nullptr;
    if (!Owner) {
        UWorld* CurrentWorld = GetWorld();
        Level = CurrentWorld ? CurrentWorld->PersistentLevel : nullptr;
    }
    if (!Level) return false;
    Level->EnsureTickList();
    // Each registration resets the enable state to bStartWithTickEnabled, overriding any earlier
    // SetComponentTickEnabled call.
    TickFunction.SetTickFunctionEnable(TickFunction.bStartWithTickEnabled);
    TickFunction.RegisterTickFunction(Level);
    return true;
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled) {
    // Templates and components that can never tick ignore this, so their tick stays disabled.
    if (IsTemplate() || !PrimaryComponentTick.bCanEverTick) return;
    PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

void UActorComponent::AddTickPrerequisiteActor(AActor* PrerequisiteActor) {
    // A prerequisite is added only when both sides can tick; otherwise the call is silently
    // ignored, whereas removal has no such check.
    if (!PrimaryComponentTick.bCanEverTick || !PrerequisiteActor || !PrerequisiteActor->PrimaryActorTick.bCanEverTick) return;
    PrimaryComponentTick.AddPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
}

void UActorComponent::AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
    if (!PrimaryComponentTick.bCanEverTick || !PrerequisiteComponent ||
        !PrerequisiteComponent->PrimaryComponentTick.bCanEverTick) {
        return;
    }
    PrimaryComponentTick.AddPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
}

void UActorComponent::RemoveTickPrerequisiteActor(AActor* PrerequisiteActor) {
    if (PrerequisiteActor) PrimaryComponentTick.RemovePrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
}

void UActorComponent::RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
    if (PrerequisiteComponent) {
        PrimaryComponentTick.RemovePrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
    }
}

// ---- Render and physics state ----

void UActorComponent::FlagRenderStateDirty() {
    // A flag already raised while a world exists needs nothing more; an unregistered component or
    // one without render state has nothing to rebuild.
    if (bRenderStateDirty && GetWorld()) return;
    if (!bRegistered || !bRenderStateCreated) return;
    bRenderStateDirty = true;
    QueueEndOfFrameUpdate();
}

void UActorComponent::FlagRenderTransformDirty() {
    if (!bRegistered || !bRenderStateCreated) return;
    bRenderTransformDirty = true;
    QueueEndOfFrameUpdate();
}

void UActorComponent::FlagRenderDynamicDataDirty() {
    if (!bRegistered || !bRenderStateCreated) return;
    bRenderDynamicDataDirty = true;
    QueueEndOfFrameUpdate();
}

void UActorComponent::QueueEndOfFrameUpdate() {
    // Unreachable components are skipped; any other component gets the pending update applied at
    // once rather than deferred.
    if (HasAnyFlags(RF_Unreachable)) return;
    ApplyDeferredRenderUpdate();
}

void UActorComponent::ApplyDeferredRenderUpdate() {
    // A dirty render state wins: it is recreated, and the transform and dynamic-data sends are
    // skipped, because the new state is built from current data.
    if (!bRegistered) return;
    if (bRenderStateDirty) {
        RecreateRenderState();
        return;
    }
    if (bRenderTransformDirty) SendRenderTransform();
    if (bRenderDynamicDataDirty) SendRenderDynamicData();
}

void UActorComponent::RecreateRenderState() {
    // Any existing state is destroyed first; a new one is made only while registered in a world
    // with a render scene, so an unregistered component ends with none.
    if (bRenderStateCreated) DestroyRenderState_Concurrent();
    if (bRegistered && World && WorldHasRenderScene(*World)) CreateRenderState_Concurrent();
}

void UActorComponent::RecreatePhysicsState() {
    // Mirrors RecreateRenderState: destroy whatever exists, then create only if registered with a
    // physics scene and ShouldCreatePhysicsState agrees.
    if (bPhysicsStateCreated) DestroyPhysicsState();
    if (bRegistered && World && World->PhysicsScene && ShouldCreatePhysicsState()) CreatePhysicsState();
}

// ---- Simple operations ----

bool UActorComponent::ComponentHasTag(FName Tag) const { return !Tag.IsNone() && ComponentTags.Contains(Tag); }

void UActorComponent::SetIsReplicated(bool bShouldReplicate) {
    // The owner is told, so its set of replicated components follows the new setting.
    bReplicates = bShouldReplicate;
    if (Owner) Owner->UpdateReplicatedComponent(this);
}
