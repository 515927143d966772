/*
 * Provides the reflection registrations for AActor and AInfo and the engine enums they use, the
 * tick function that drives an actor each frame, and the core of an actor's lifetime. A registered
 * FActorTickFunction calls TickActor with time dilation applied, and TickActor passes on to
 * PerFrameTick. Registration happens in OnPropertiesInitialized, and only for non-template actors
 * that have bCanEverTick set and sit in a level. The world is reached through the outer level, so
 * GetWorld and everything built on it return null for class defaults, actors outside a level and
 * levels being destroyed.
 */
#include "Actors/Actor.h"
#include "Actors/Info.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/GameInstance.h"
#include "Input/InputComponent.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/DelegateProperty.h"
#include "World/Level.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include "Registrations/EngineEnums.h"

// Each specialization looks up its reflected enum by name through FindEngineEnum.
UEnum* TNativeEnumOf<ENetRole>::Get() { return FindEngineEnum(TEXT("ENetRole")); }
UEnum* TNativeEnumOf<ENetDormancy>::Get() { return FindEngineEnum(TEXT("ENetDormancy")); }
UEnum* TNativeEnumOf<EAutoReceiveInput::Type>::Get() { return FindEngineEnum(TEXT("EAutoReceiveInput")); }
UEnum* TNativeEnumOf<EInputConsumeOptions>::Get() { return FindEngineEnum(TEXT("EInputConsumeOptions")); }
UEnum* TNativeEnumOf<EEndPlayReason::Type>::Get() { return FindEngineEnum(TEXT("EEndPlayReason")); }

// Reflected in declaration order. Not reflected: DormancyState, SpawnTimeSeconds, the life-span
// timer handle, bInUserConstructionScript, bSpawningFinished, bActorInitDone, bPlayBegun and the
// detach fence (run-time state nothing stores or edits), and the owned and replicated component
// lists (rebuilt from the objects inside the actor; reported to the collector by hand).
IMPLEMENT_OBJECT_CLASS(AActor, u"/Script/Engine", CLF_None) {
    Builder.GetClass()->ReferenceCollectorFn = &AActor::CollectComponentReferences;
    Builder.Property(u"CustomTimeDilation", &AActor::CustomTimeDilation);
    // A pointer to member cannot name a bit-field member, so each bit field goes through
    // FW_BIT_FIELD.
    Builder.Property(u"bHidden", FW_BIT_FIELD(AActor, bHidden));
    Builder.Property(u"bNetTemporary", FW_BIT_FIELD(AActor, bNetTemporary));
    Builder.Property(u"bNetStartup", FW_BIT_FIELD(AActor, bNetStartup));
    Builder.Property(u"bOnlyRelevantToOwner", FW_BIT_FIELD(AActor, bOnlyRelevantToOwner));
    Builder.Property(u"bAlwaysRelevant", FW_BIT_FIELD(AActor, bAlwaysRelevant));
    Builder.Property(u"bReplicateMovement", FW_BIT_FIELD(AActor, bReplicateMovement));
    Builder.Property(u"bTearOff", FW_BIT_FIELD(AActor, bTearOff));
    Builder.Property(u"bExchangedRoles", FW_BIT_FIELD(AActor, bExchangedRoles));
    Builder.Property(u"bPendingNetUpdate", FW_BIT_FIELD(AActor, bPendingNetUpdate));
    Builder.Property(u"bNetLoadOnClient", FW_BIT_FIELD(AActor, bNetLoadOnClient));
    Builder.Property(u"bNetUseOwnerRelevancy", FW_BIT_FIELD(AActor, bNetUseOwnerRelevancy));
    Builder.Property(u"bBlockInput", FW_BIT_FIELD(AActor, bBlockInput));
    Builder.Property(u"bActorEnableCollision", FW_BIT_FIELD(AActor, bActorEnableCollision));
    Builder.Property(u"bReplicates", FW_BIT_FIELD(AActor, bReplicates));
    Builder.Property(u"RemoteRole", &AActor::RemoteRole);
    Builder.Property(u"Owner", &AActor::Owner);
    Builder.Property(u"Role", &AActor::Role);
    Builder.Property(u"AutoReceiveInput", &AActor::AutoReceiveInput);
    Builder.Property(u"InputPriority", &AActor::InputPriority);
    Builder.Property(u"InputConsumeOption", &AActor::InputConsumeOption);
    Builder.Property(u"NetCullDistanceSquared", &AActor::NetCullDistanceSquared);
    Builder.Property(u"NetTag", &AActor::NetTag);
    Builder.Property(u"NetUpdateTime", &AActor::NetUpdateTime);
    Builder.Property(u"NetUpdateFrequency", &AActor::NetUpdateFrequency);
    Builder.Property(u"NetPriority", &AActor::NetPriority);
    Builder.Property(u"LastNetUpdateTime", &AActor::LastNetUpdateTime);
    Builder.Property(u"NetDriverName", &AActor::NetDriverName);
    Builder.Property(u"bAutoDestroyWhenFinished", FW_BIT_FIELD(AActor, bAutoDestroyWhenFinished));
    Builder.Property(u"bCanBeDamaged", FW_BIT_FIELD(AActor, bCanBeDamaged));
    Builder.Property(u"bPendingKillPending", FW_BIT_FIELD(AActor, bPendingKillPending));
    Builder.Property(u"bCollideWhenPlacing", FW_BIT_FIELD(AActor, bCollideWhenPlacing));
    Builder.Property(u"bFindCameraComponentWhenViewTarget", FW_BIT_FIELD(AActor, bFindCameraComponentWhenViewTarget));
    Builder.Property(u"bRelevantForNetworkReplays", FW_BIT_FIELD(AActor, bRelevantForNetworkReplays));
    Builder.Property(u"Children", &AActor::Children);
    Builder.Property(u"InitialLifeSpan", &AActor::InitialLifeSpan);
    Builder.Property(u"bAllowReceiveTickEventOnDedicatedServer", FW_BIT_FIELD(AActor, bAllowReceiveTickEventOnDedicatedServer));
    Builder.Property(u"Layers", &AActor::Layers);
    Builder.Property(u"RootComponent", &AActor::RootComponent);
    // CPF_Transient keeps the input component out of what is stored with the actor.
    Builder.Property(u"InputComponent", &AActor::InputComponent, CPF_Transient);
    Builder.Property(u"ParentComponentActor", &AActor::ParentComponentActor);
    Builder.Property(u"bActorSeamlessTraveled", FW_BIT_FIELD(AActor, bActorSeamlessTraveled));
    Builder.Property(u"bIgnoresOriginShifting", FW_BIT_FIELD(AActor, bIgnoresOriginShifting));
    Builder.Property(u"bEnableAutoLODGeneration", FW_BIT_FIELD(AActor, bEnableAutoLODGeneration));
    Builder.Property(u"Tags", &AActor::Tags);
    Builder.Property(u"HiddenEditorViews", &AActor::HiddenEditorViews);
    Builder.Property(u"OnActorBeginOverlap", &AActor::OnActorBeginOverlap);
    Builder.Property(u"OnActorEndOverlap", &AActor::OnActorEndOverlap);
    Builder.Property(u"OnBeginCursorOver", &AActor::OnBeginCursorOver);
    Builder.Property(u"OnEndCursorOver", &AActor::OnEndCursorOver);
    Builder.Property(u"OnClicked", &AActor::OnClicked);
    Builder.Property(u"OnReleased", &AActor::OnReleased);
    Builder.Property(u"OnInputTouchBegin", &AActor::OnInputTouchBegin);
    Builder.Property(u"OnInputTouchEnd", &AActor::OnInputTouchEnd);
    Builder.Property(u"OnInputTouchEnter", &AActor::OnInputTouchEnter);
    Builder.Property(u"OnInputTouchLeave", &AActor::OnInputTouchLeave);
    Builder.Property(u"OnDestroyed", &AActor::OnDestroyed);
    Builder.Property(u"OnEndPlay", &AActor::OnEndPlay);
    Builder.Property(u"BlueprintCreatedComponents", &AActor::BlueprintCreatedComponents);
    Builder.Property(u"InstanceComponents", &AActor::InstanceComponents);
    // The strings after the function flags name the parameters in order; GetComponentsByTag takes
    // two.
    Builder.Function<&AActor::ActorHasTag>(u"ActorHasTag", FNF_ScriptCallable, u"Tag");
    Builder.Function<&AActor::SetActorHiddenInGame>(u"SetActorHiddenInGame", FNF_ScriptCallable, u"bNewHidden");
    Builder.Function<&AActor::K2_DestroyActor>(u"K2_DestroyActor", FNF_ScriptCallable);
    Builder.Function<&AActor::SetActorTickEnabled>(u"SetActorTickEnabled", FNF_ScriptCallable, u"bEnabled");
    Builder.Function<&AActor::IsActorTickEnabled>(u"IsActorTickEnabled", FNF_ScriptCallable);
    Builder.Function<&AActor::GetComponentByClass>(u"GetComponentByClass", FNF_ScriptCallable, u"ComponentClass");
    Builder.Function<&AActor::GetComponentsByClass>(u"GetComponentsByClass", FNF_ScriptCallable, u"ComponentClass");
    Builder.Function<&AActor::GetComponentsByTag>(u"GetComponentsByTag", FNF_ScriptCallable, u"ComponentClass", u"Tag");
    Builder.Function<&AActor::K2_DestroyComponent>(u"K2_DestroyComponent", FNF_ScriptCallable, u"Component");
    Builder.Function<&AActor::SetLifeSpan>(u"SetLifeSpan", FNF_ScriptCallable, u"InLifespan");
    Builder.Function<&AActor::GetLifeSpan>(u"GetLifeSpan", FNF_ScriptCallable);
    Builder.Function<&AActor::SetTickableWhenPaused>(u"SetTickableWhenPaused", FNF_ScriptCallable, u"bTickableWhenPaused");
    Builder.Function<&AActor::GetActorTimeDilation>(u"GetActorTimeDilation", FNF_ScriptCallable);
    Builder.Function<&AActor::SetActorEnableCollision>(u"SetActorEnableCollision", FNF_ScriptCallable, u"bNewActorEnableCollision");
    Builder.Function<&AActor::GetActorEnableCollision>(u"GetActorEnableCollision", FNF_ScriptCallable);
    Builder.Function<&AActor::HasAuthority>(u"HasAuthority", FNF_ScriptCallable);
    Builder.Function<&AActor::SetReplicates>(u"SetReplicates", FNF_ScriptCallable, u"bInReplicates");
    Builder.Function<&AActor::SetOwner>(u"SetOwner", FNF_ScriptCallable, u"NewOwner");
    Builder.Function<&AActor::FlushNetDormancy>(u"FlushNetDormancy", FNF_ScriptCallable);
    Builder.Function<&AActor::ForceNetUpdate>(u"ForceNetUpdate", FNF_ScriptCallable);
}
IMPLEMENT_OBJECT_CLASS(AInfo, u"/Script/Engine", CLF_None) {}

// ---- Tick function ----

void FActorTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType, int32, const FTaskGraphEventRef&) {
    // Actors that are pending kill or unreachable are not ticked. The time step is scaled by
    // CustomTimeDilation: 0.016 seconds at a dilation of 0.5 ticks the actor with 0.008.
    if (Target && !Target->IsPendingKill() && !Target->HasAnyFlags(RF_Unreachable)) {
        Target->TickActor(DeltaTime * Target->CustomTimeDilation, TickType, *this);
    }
}

// Produces the target's class and path name followed by [TickActor], or None[TickActor] when there
// is no target.
FString FActorTickFunction::DiagnosticMessage() {
    FString Message = Target ? Target->GetClassAndPathName() : FString(u"None");
    Message += u"[TickActor]";
    return Message;
}

// ---- Actor ----

AActor::AActor(const FObjectInitializer& Initializer) : UObject(Initializer) {
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    // Actors do not tick by default. A subclass sets bCanEverTick in its constructor, because the
    // registration in OnPropertiesInitialized checks it.
    PrimaryActorTick.bCanEverTick = false;
    PrimaryActorTick.bStartWithTickEnabled = true;
    NetDriverName = FName(u"GameNetDriver");
}

void AActor::OnPropertiesInitialized() {
    UObject::OnPropertiesInitialized();
    // Templates such as class default objects never register a tick.
    if (!IsTemplate()) RegisterPrimaryTick(true);
    RebuildOwnedComponentArrays();
    // This runs after the properties are set, so RemoteRole follows the final bReplicates and
    // overwrites whatever role was stored.
    RemoteRole = bReplicates ? ROLE_SimulatedProxy : ROLE_None;
}

ULevel* AActor::GetLevel() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(ULevel::StaticClass()) ? static_cast<ULevel*>(Outer) : nullptr;
}

UWorld* AActor::GetWorld() const {
    // Class default objects have no world. Neither do actors whose outer is not a level, or whose
    // level is being destroyed or is unreachable.
    if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
    ULevel* Level = GetLevel();
    if (!Level || Level->HasAnyFlags(RF_BeginDestroyed | RF_Unreachable)) return nullptr;
    return Level->OwningWorld;
}

// Destruction cannot finish until the component detach fence completes.
bool AActor::CanFinishDestroy() { return UObject::CanFinishDestroy() && ComponentDetachFence.IsFenceComplete(); }

void AActor::BeginDestroy() {
    // Components are unregistered before the base object starts its own destruction.
    UnregisterAllActorComponents();
    UObject::BeginDestroy();
}

// Compares the direct outer, so a null Level matches only an actor with no outer.
bool AActor::IsInLevel(const ULevel* Level) const { return GetOuter() == Level; }

bool AActor::IsInPersistentLevel() const {
    UWorld* World = GetWorld();
    // Only an actor whose direct outer is the world's persistent level counts; actors in streamed
    // levels do not.
    return World && GetOuter() == World->PersistentLevel;
}

AWorldSettings* AActor::GetWorldSettings() const {
    UWorld* World = GetWorld();
    return World ? World->GetWorldSettings() : nullptr;
}

UGameInstance* AActor::GetGameInstance() const {
    UWorld* World = GetWorld();
    return World ? World->OwningGameInstance : nullptr;
}

FTimerManager* AActor::ResolveTimerManager() const {
    UWorld* World = GetWorld();
    return World ? &World->ResolveTimerManager() : nullptr;
}

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel) {
    // An actor already pending destruction counts as success without asking the world again.
    // Without a world nothing happens and false is returned. Otherwise the result is whether the
    // world's DestroyActor left the actor pending kill.
    if (IsPendingKillPending()) return true;
    UWorld* World = GetWorld();
    if (!World) return false;
    World->DestroyActor(this, bNetForce, bShouldModifyLevel);
    return IsPendingKillPending();
}

void AActor::SetActorHiddenInGame(bool bNewHidden) {
    // bool() turns the bit field into a bool for the comparison. An unchanged value returns early,
    // so the components' render state is not dirtied.
    if (bool(bHidden) == bNewHidden) return;
    bHidden = bNewHidden;
    FlagAllComponentsRenderStateDirty();
}

void AActor::TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction&) {
    // Viewport-only ticks reach only actors that ask for them, and a dying or world-less actor
    // does not run PerFrameTick.
    if (TickType == LEVELTICK_ViewportsOnly && !WantsViewportOnlyTick()) return;
    if (IsPendingKill() || !GetWorld()) return;
    PerFrameTick(DeltaSeconds);
}

void AActor::RegisterPrimaryTick(bool bRegister) {
    // Unregistering does nothing unless the tick is currently registered.
    if (!bRegister) {
        if (PrimaryActorTick.IsTickFunctionRegistered()) PrimaryActorTick.UnRegisterTickFunction();
        return;
    }
    ULevel* Level = GetLevel();
    // Registration needs bCanEverTick and a level to hold the tick. The target and the level's
    // tick list are set up before registering, and the enabled state then comes from
    // bStartWithTickEnabled.
    if (!PrimaryActorTick.bCanEverTick || !Level) return;
    PrimaryActorTick.Target = this;
    Level->EnsureTickList();
    PrimaryActorTick.RegisterTickFunction(Level);
    PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled);
}

FString AActor::DescribeForDebug() const { return GetFName().ToString(); }

// The None tag never matches, even if Tags contains it.
bool AActor::ActorHasTag(FName Tag) const { return !Tag.IsNone() && Tags.Contains(Tag); }

void AActor::SetActorTickEnabled(bool bEnabled) {
    // Templates and actors that can never tick ignore the request.
    if (IsTemplate() || !PrimaryActorTick.bCanEverTick) return;
    PrimaryActorTick.SetTickFunctionEnable(bEnabled);
}
