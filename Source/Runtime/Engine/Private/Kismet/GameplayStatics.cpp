/*
 * Script-facing gameplay helpers, each of which resolves a world context object to its world
 * through the engine and returns null, zero, false or a neutral default when that fails. They
 * cover finding players and the game instance, mode and state; world time, time dilation and
 * pausing; actor queries; two-step deferred spawning; plain, point and radial damage; and level
 * streaming and travel. Radial damage collects sphere overlaps, optionally keeps only components
 * visible from the origin, groups the hits per actor and sends each actor one event whose
 * FRadialDamageParams hold the falloff. The registration block exposes a subset of these helpers
 * to script.
 */
#include "Kismet/GameplayStatics.h"

#include "Actors/Character.h"
#include "Actors/GameMode.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Collision/CollisionProfile.h"
#include "Registrations/EngineEnums.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Containers/Map.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "HAL/PlatformTime.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "UObject/NativeClass.h"
#include "UObject/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/ActorSpawnOptions.h"
#include "World/LevelStreaming.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <cmath>
#include <limits>

// Each listed function is registered as script-callable and public, followed by its parameter
// names in order. Helpers not listed here, such as the damage and spawning ones, get no
// registration in this block.
IMPLEMENT_OBJECT_CLASS(UGameplayStatics, u"/Script/Engine", 0) {
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UGameplayStatics::GetPlayerController>(u"GetPlayerController", Flags, u"WorldContextObject", u"PlayerIndex");
    Builder.Function<&UGameplayStatics::GetPlayerPawn>(u"GetPlayerPawn", Flags, u"WorldContextObject", u"PlayerIndex");
    Builder.Function<&UGameplayStatics::GetPlayerCharacter>(u"GetPlayerCharacter", Flags, u"WorldContextObject", u"PlayerIndex");
    Builder.Function<&UGameplayStatics::GetGameInstance>(u"GetGameInstance", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::GetGameMode>(u"GetGameMode", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::GetRealTimeSeconds>(u"GetRealTimeSeconds", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::GetAudioTimeSeconds>(u"GetAudioTimeSeconds", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::GetWorldDeltaSeconds>(u"GetWorldDeltaSeconds", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::GetGlobalTimeDilation>(u"GetGlobalTimeDilation", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::SetGlobalTimeDilation>(u"SetGlobalTimeDilation", Flags, u"WorldContextObject", u"TimeDilation");
    Builder.Function<&UGameplayStatics::IsGamePaused>(u"IsGamePaused", Flags, u"WorldContextObject");
    Builder.Function<&UGameplayStatics::SetGamePaused>(u"SetGamePaused", Flags, u"WorldContextObject", u"bPaused");
    Builder.Function<&UGameplayStatics::GetPlatformName>(u"GetPlatformName", Flags);
}

// Negative radii and distances are clamped, and Outer is kept at least Inner, so the division only
// runs when Outer > Inner. With Inner 100, Outer 500 and Distance 300, Falloff 1 gives 1 - 200/400
// = 0.5, and Falloff 2 gives 0.25. Falloff 0 gives full scale anywhere inside Outer.
float FRadialDamageParams::GetDamageScale(float Distance) const {
    const float Inner = FMath::Max(InnerRadius, 0.0f);
    const float Outer = FMath::Max(OuterRadius, Inner);
    const float D = FMath::Max(Distance, 0.0f);
    if (D >= Outer) return 0.0f;
    if (DamageFalloff == 0.0f || D <= Inner) return 1.0f;
    return std::pow(1.0f - (D - Inner) / (Outer - Inner), DamageFalloff);
}

float FRadialDamageParams::GetDamageAt(float Distance) const {
    // Interpolates from MinimumDamage up to BaseDamage, so beyond Outer the result is
    // MinimumDamage, not zero; Base 100, Min 10 and scale 0.5 give 55.
    return (BaseDamage - MinimumDamage) * FMath::Max(GetDamageScale(Distance), 0.0f) + MinimumDamage;
}

float FRadialDamageEvent::NearestHitDistance() const {
    float Nearest = std::numeric_limits<float>::max();
    for (const FHitResult& Hit : ComponentHits) Nearest = FMath::Min(Nearest, (FVector(Hit.ImpactPoint) - Origin).Size());
    // The distance is measured from Origin to each impact point; with no hits the result is 0, not
    // the float maximum.
    return ComponentHits.Num() ? Nearest : 0.0f;
}

UWorld* UGameplayStatics::WorldOf(const UObject* WorldContextObject) {
    // A missing engine or context object gives null without asking the engine.
    return GEngine && WorldContextObject ? GEngine->GetWorldFromContextObject(WorldContextObject, false) : nullptr;
}

// ---- Players and the game ----

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex) {
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World) return nullptr;
    int32 Index = 0;
    // PlayerIndex counts controllers in iterator order, so a negative or too-large index finds
    // none and returns null.
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It, ++Index) {
        if (Index == PlayerIndex) return static_cast<APlayerController*>(*It);
    }
    return nullptr;
}

APawn* UGameplayStatics::GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex) {
    APlayerController* const Controller = GetPlayerController(WorldContextObject, PlayerIndex);
    if (!Controller) return nullptr;
    // Falls back to the spectator pawn when the controller has no pawn.
    return Controller->GetPawn() ? Controller->GetPawn() : Controller->GetSpectatorPawn();
}

ACharacter* UGameplayStatics::GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex) {
    APlayerController* const Controller = GetPlayerController(WorldContextObject, PlayerIndex);
    APawn* const Pawn = Controller ? Controller->GetPawn() : nullptr;
    // Unlike GetPlayerPawn, there is no spectator fallback; any pawn that is not a character gives
    // null.
    return Pawn && Pawn->IsA(ACharacter::StaticClass()) ? static_cast<ACharacter*>(Pawn) : nullptr;
}

APlayerCameraManager* UGameplayStatics::GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex) {
    APlayerController* const Controller = GetPlayerController(WorldContextObject, PlayerIndex);
    return Controller ? Controller->PlayerCameraManager : nullptr;
}

APlayerController* UGameplayStatics::CreatePlayer(const UObject* WorldContextObject, int32 ControllerId, bool bSpawnPawn) {
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World || !World->OwningGameInstance) return nullptr;
    FString Error;
    // The error text is discarded; callers only see null when there is no game instance or
    // creation fails.
    ULocalPlayer* const Player = World->OwningGameInstance->CreateLocalPlayer(ControllerId, Error, bSpawnPawn);
    return Player ? Player->PlayerController : nullptr;
}

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    return World ? World->OwningGameInstance : nullptr;
}

AGameMode* UGameplayStatics::GetGameMode(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    return World ? World->AuthorityGameMode : nullptr;
}

AGameState* UGameplayStatics::GetGameState(const UObject* WorldContextObject) {
    // Goes through the authority game mode, so the result is null wherever AuthorityGameMode is
    // null.
    AGameMode* const GameMode = GetGameMode(WorldContextObject);
    return GameMode ? GameMode->GameState : nullptr;
}

UClass* UGameplayStatics::GetObjectClass(const UObject* Object) { return Object ? Object->GetClass() : nullptr; }

// ---- Time ----

float UGameplayStatics::GetRealTimeSeconds(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    // Each time getter returns 0 when the context resolves to no world.
    return World ? World->GetRealTimeSeconds() : 0.0f;
}

float UGameplayStatics::GetAudioTimeSeconds(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    return World ? World->GetAudioTimeSeconds() : 0.0f;
}

float UGameplayStatics::GetWorldDeltaSeconds(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    return World ? World->GetDeltaSeconds() : 0.0f;
}

void UGameplayStatics::GetAccurateRealTime(const UObject*, int32& Seconds, float& PartialSeconds) {
    SplitAccurateTime(FPlatformTime::Seconds(), Seconds, PartialSeconds);
}

void UGameplayStatics::SplitAccurateTime(double Time, int32& Seconds, float& PartialSeconds) {
    const double Whole = std::floor(Time);
    const bool bFits = Whole >= double(std::numeric_limits<int32>::min()) && Whole <= double(std::numeric_limits<int32>::max());
    Seconds = bFits ? int32(Whole) : std::numeric_limits<int32>::min();
    PartialSeconds = float(Time - double(Seconds));
}

float UGameplayStatics::GetGlobalTimeDilation(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    AWorldSettings* const Settings = World ? World->GetWorldSettings() : nullptr;
    // Without world settings, normal speed 1 is reported.
    return Settings ? Settings->TimeDilation : 1.0f;
}

void UGameplayStatics::SetGlobalTimeDilation(const UObject* WorldContextObject, float TimeDilation) {
    UWorld* const World = WorldOf(WorldContextObject);
    AWorldSettings* const Settings = World ? World->GetWorldSettings() : nullptr;
    if (!Settings) return;
    // The negated test also catches NaN.
    if (!(TimeDilation >= 0.0001f)) TimeDilation = 0.0001f;
    // Stores a value in [0.0001, 20]; 0 becomes 0.0001 and 50 becomes 20.
    Settings->TimeDilation = FMath::Min(TimeDilation, 20.0f);
}

bool UGameplayStatics::IsGamePaused(const UObject* WorldContextObject) {
    UWorld* const World = WorldOf(WorldContextObject);
    return World && World->IsPaused();
}

bool UGameplayStatics::SetGamePaused(const UObject* WorldContextObject, bool bPaused) {
    // Always acts through player 0's controller; with none, nothing changes and false is returned.
    APlayerController* const Controller = GetPlayerController(WorldContextObject, 0);
    if (!Controller) return false;
    // The controller's own pause request goes to the authority's game mode; a client has none.
    AGameMode* const GameMode = Controller->GetWorld()->AuthorityGameMode;
    if (!GameMode) return false;
    // Pausing returns whatever the game mode decides; unpausing always returns true once the clear
    // is attempted.
    if (bPaused) return GameMode->RequestPause(Controller, FCanUnpause());
    GameMode->TryClearPause();
    return true;
}

// ---- Actor queries ----

void UGameplayStatics::GetAllActorsOfClass(const UObject* WorldContextObject, UClass* ActorClass, TArray<AActor*>& OutActors) {
    // The output is cleared first, so every early return leaves it empty.
    OutActors.Reset();
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World || !ActorClass || !ActorClass->IsChildOf(AActor::StaticClass())) return;
    for (FActorIterator It(World, ActorClass); It; ++It) {
        if (!It->IsPendingKill()) OutActors.Add(*It);
    }
}

FVector UGameplayStatics::GetActorArrayAverageLocation(const TArray<AActor*>& Actors) {
    FVector Sum = FVector::ZeroVector;
    int32 Count = 0;
    for (AActor* Actor : Actors) {
        // Only live actors with a root component count; with none, the zero vector is returned
        // rather than dividing by zero.
        if (!Actor || Actor->IsPendingKill() || !Actor->RootComponent) continue;
        Sum += Actor->K2_GetActorLocation();
        ++Count;
    }
    return Count ? Sum * (1.0f / float(Count)) : FVector::ZeroVector;
}

void UGameplayStatics::GetActorArrayBounds(const TArray<AActor*>& Actors, bool bOnlyCollidingComponents, FVector& Center, FVector& BoxExtent) {
    FBox Bounds;
    for (AActor* Actor : Actors) {
        if (!Actor || Actor->IsPendingKill()) continue;
        // The argument is the inverse of bOnlyCollidingComponents. Actors without a valid box add
        // nothing, and if no box is added at all, both outputs are zero vectors.
        const FBox ActorBox = Actor->ComputeComponentsBoundingBox(!bOnlyCollidingComponents);
        if (!ActorBox.IsValid) continue;
        Bounds += ActorBox.Min;
        Bounds += ActorBox.Max;
    }
    Center = Bounds.IsValid ? (Bounds.Min + Bounds.Max) * 0.5f : FVector::ZeroVector;
    BoxExtent = Bounds.IsValid ? (Bounds.Max - Bounds.Min) * 0.5f : FVector::ZeroVector;
}

// ---- Spawning ----

AActor* UGameplayStatics::BeginSpawningActorFromClass(const UObject* WorldContextObject, UClass* ActorClass, const FTransform& SpawnTransform,
                                                      bool bNoCollisionFail, AActor* Owner) {
    const FVector Location = SpawnTransform.GetTranslation();
    const FRotator Rotation = SpawnTransform.GetRotation().Rotator();
    if (!ActorClass || !ActorClass->IsChildOf(AActor::StaticClass())) return nullptr;

    // A pawn context is its own instigator, any other actor passes on its Instigator, and a
    // non-actor context gives none.
    APawn* Instigator = nullptr;
    if (WorldContextObject && WorldContextObject->IsA(APawn::StaticClass())) {
        Instigator = const_cast<APawn*>(static_cast<const APawn*>(WorldContextObject));
    } else if (WorldContextObject && WorldContextObject->IsA(AActor::StaticClass())) {
        Instigator = static_cast<const AActor*>(WorldContextObject)->Instigator;
    }
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World) return nullptr;

    FActorSpawnOptions Options;
    Options.Owner = Owner;
    Options.Instigator = Instigator;
    Options.bNoCollisionFail = bNoCollisionFail;
    // Construction is held back, so the caller must pass the returned actor to FinishSpawningActor
    // to complete it.
    Options.bDelayConstruction = true;
    Options.NewObjectFlags = RF_Transactional;
    return World->SpawnActor(ActorClass, &Location, &Rotation, Options);
}

AActor* UGameplayStatics::FinishSpawningActor(AActor* Actor, const FTransform& SpawnTransform) {
    // A null actor is passed back untouched.
    if (Actor) Actor->FinishDeferredSpawning(SpawnTransform);
    return Actor;
}

// ---- Damage ----

namespace {
UClass* DamageTypeBaseClass() {
    // Looked up by path once and kept in a function-local static; if the class is not found then,
    // it stays null for the rest of the process.
    static UClass* const Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.DamageType"));
    return Class;
}

UClass* ResolveDamageType(UClass* DamageTypeClass) {
    UClass* const Base = DamageTypeBaseClass();
    // A null class, or one not derived from the base damage type, is replaced by the base class,
    // which may itself be null.
    return DamageTypeClass && Base && DamageTypeClass->IsChildOf(Base) ? DamageTypeClass : Base;
}

// Whether Victim is the first thing a line from Origin to its bounds' centre hits on Channel.
// With nothing in the way the hit is made up from the victim, facing the origin.
bool ComponentIsVisibleFrom(const UPrimitiveComponent* Victim, const FVector& Origin, const AActor* IgnoredActor,
                            const TArray<AActor*>& IgnoreActors, ECollisionChannel Channel, FHitResult& OutHit) {
    FTraceQueryParams Params(FName(u"ComponentIsVisibleFrom"), true, IgnoredActor);
    Params.IgnoreActorsComponents(IgnoreActors);
    const FVector End = Victim->Bounds.Origin;
    FVector Start = Origin;
    // A trace of no length hits nothing; nudge it so a blast inside the victim still tests it.
    if (Start == End) Start.Z += 0.01f;
    if (Victim->GetWorld()->LineTraceSingle(OutHit, Start, End, Channel, Params, FTraceResponseParams::Default())) {
        // A victim hidden behind anything the channel blocks counts as not visible, even though
        // the trace hit something.
        return OutHit.GetComponent() == Victim;
    }
    const FVector HitLocation = Victim->GetComponentLocation();
    const FVector Towards = Origin - HitLocation;
    // The normal points from the component towards the origin, and is zero when the two coincide.
    const FVector Normal = Towards.SizeSquared() < 1e-8f ? FVector::ZeroVector : Towards.SafeNormal();
    OutHit = FHitResult(Victim->GetOwner(), const_cast<UPrimitiveComponent*>(Victim), HitLocation, Normal);
    return true;
}
} // namespace

void UGameplayStatics::ApplyDamage(AActor* DamagedActor, float BaseDamage, AController* EventInstigator, AActor* DamageCauser, UClass* DamageTypeClass) {
    // Written so that NaN damage does nothing too.
    if (!DamagedActor || !(BaseDamage != 0.0f) || BaseDamage != BaseDamage) return;
    FDamageEvent Event;
    Event.DamageTypeClass = ResolveDamageType(DamageTypeClass);
    DamagedActor->TakeDamage(BaseDamage, Event, EventInstigator, DamageCauser);
}

void UGameplayStatics::ApplyPointDamage(AActor* DamagedActor, float BaseDamage, const FVector& HitFromDirection, const FHitResult& HitInfo,
                                        AController* EventInstigator, AActor* DamageCauser, UClass* DamageTypeClass) {
    if (!DamagedActor || !(BaseDamage != 0.0f) || BaseDamage != BaseDamage) return;
    FPointDamageEvent Event;
    Event.DamageTypeClass = ResolveDamageType(DamageTypeClass);
    Event.Damage = BaseDamage;
    Event.ShotDirection = HitFromDirection;
    Event.HitInfo = HitInfo;
    DamagedActor->TakeDamage(BaseDamage, Event, EventInstigator, DamageCauser);
}

bool UGameplayStatics::ApplyRadialDamage(const UObject* WorldContextObject, float BaseDamage, const FVector& Origin, float DamageRadius,
                                         UClass* DamageTypeClass, const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                         AController* InstigatedByController, bool bDoFullDamage, ECollisionChannel DamagePreventionChannel) {
    // Maps onto the falloff version with MinimumDamage 0 and inner radius 0. Falloff 0 gives full
    // damage everywhere inside the radius; falloff 1 scales linearly, so radius 500 at distance
    // 250 gives half damage.
    return ApplyRadialDamageWithFalloff(WorldContextObject, BaseDamage, 0.0f, Origin, 0.0f, DamageRadius, bDoFullDamage ? 0.0f : 1.0f,
                                        DamageTypeClass, IgnoreActors, DamageCauser, InstigatedByController, DamagePreventionChannel);
}

bool UGameplayStatics::ApplyRadialDamageWithFalloff(const UObject* WorldContextObject, float BaseDamage, float MinimumDamage, const FVector& Origin,
                                                    float DamageInnerRadius, float DamageOuterRadius, float DamageFalloff,
                                                    UClass* DamageTypeClass, const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                                    AController* InstigatedByController, ECollisionChannel DamagePreventionChannel) {
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World) return false;
    FTraceQueryParams Params(FName(u"ApplyRadialDamage"), false, DamageCauser);
    Params.IgnoreActorsComponents(IgnoreActors);
    // Static geometry never takes damage; only the movable object types are asked for.
    TArray<FOverlapResult> Overlaps;
    // One sphere overlap with the outer radius gathers candidate components.
    World->OverlapMulti(Overlaps, Origin, FQuat::Identity, FTraceObjectParams(EObjectTypeMaskPreset::DynamicTypes), FTraceShape::MakeSphere(DamageOuterRadius), Params);

    // Insertion order: each actor is damaged once, in the order the overlaps first reached it.
    TArray<AActor*> HitActors;
    TArray<TArray<FHitResult>> HitsOfActor;
    for (const FOverlapResult& Overlap : Overlaps) {
        AActor* const Actor = Overlap.GetActor();
        UPrimitiveComponent* const Component = Overlap.GetComponent();
        // Actors that cannot be damaged, the causer itself, and overlaps without a component are
        // skipped.
        if (!Actor || !Actor->bCanBeDamaged || Actor == DamageCauser || !Component) continue;
        FHitResult Hit;
        Hit.Time = 1.0f;
        // ECC_MAX turns off the visibility test, and the hit then carries only Time = 1.
        if (DamagePreventionChannel == ECC_MAX ||
            ComponentIsVisibleFrom(Component, Origin, DamageCauser, IgnoreActors, DamagePreventionChannel, Hit)) {
            // HitActors and HitsOfActor are parallel arrays of the same length, so a new actor
            // gets an empty hit list at the same index.
            int32 Index = HitActors.Find(Actor);
            if (Index == INDEX_NONE) {
                Index = HitActors.Add(Actor);
                HitsOfActor.AddDefaulted();
            }
            HitsOfActor[Index].Add(Hit);
        }
    }

    UClass* const DamageType = ResolveDamageType(DamageTypeClass);
    for (int32 Index = 0; Index < HitActors.Num(); ++Index) {
        FRadialDamageEvent Event;
        Event.DamageTypeClass = DamageType;
        // The aggregate follows the field order Base, Minimum, Inner, Outer, Falloff.
        Event.Params = {BaseDamage, MinimumDamage, DamageInnerRadius, DamageOuterRadius, DamageFalloff};
        Event.Origin = Origin;
        Event.ComponentHits = HitsOfActor[Index];
        // TakeDamage receives the unscaled BaseDamage; distance scaling is available to the
        // receiver through Event.Params and the component hits.
        HitActors[Index]->TakeDamage(BaseDamage, Event, InstigatedByController, DamageCauser);
    }
    // True when at least one actor was sent a damage event.
    return HitActors.Num() > 0;
}

// ---- Levels ----

ULevelStreaming* UGameplayStatics::GetStreamingLevel(const UObject* WorldContextObject, FName PackageName) {
    UWorld* const World = WorldOf(WorldContextObject);
    // A None package name or no world gives null before any search.
    if (PackageName.IsNone() || !World) return nullptr;
    return FLevelStreamRequestAction::FindStreamingLevelForAction(PackageName, World);
}

void UGameplayStatics::FlushLevelStreaming(const UObject* WorldContextObject) {
    // Blocks until all pending streaming work is done.
    if (UWorld* const World = WorldOf(WorldContextObject)) World->FlushLevelStreaming(UWorld::FullFlush);
}

void UGameplayStatics::OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute, const FString& Options) {
    UWorld* const World = WorldOf(WorldContextObject);
    if (!World || !GEngine) return;
    FString Command = LevelName.ToString();
    // A non-empty Options string is appended after '?', so LevelName Arena with Options listen
    // gives Arena?listen; empty options add no '?'.
    if (!Options.IsEmpty()) Command += FString(u"?") + Options;
    // bAbsolute chooses between absolute and relative travel.
    GEngine->SetClientTravel(World, *Command, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative);
}
