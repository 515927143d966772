// UGameplayStatics: the library of world operations scripts and the game call: finding players,
// reading clocks, pausing, spawning in two steps, dealing damage and streaming or opening levels.
// Stateless. An operation taking WorldContextObject finds its world through the engine; without
// one it changes nothing and returns its neutral result (null, 0, false, 1.0 for the time
// dilation). Failures are silent. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Actors/Actor.h"
#include "Collision/HitResult.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Curves/DataTableFunctionLibrary.h"
#include "Engine/LatentActionManager.h"
#include "Math/Vector.h"

class ACharacter;
class AGameMode;
class AGameState;
class APawn;
class APlayerCameraManager;
class APlayerController;
class AController;
class UGameInstance;
class ULevelStreaming;
class UAudioComponent;
class UReverbEffect;
class USceneComponent;
class USoundAttenuation;
namespace EAttachLocation {
enum Type : uint8;
}
class USoundBase;
class USoundMix;
class USaveGame;
class UWorld;
struct FTraceResponseParams;
struct FTransform;
enum ECollisionChannel : uint8;

// How far a radial blast reaches and how its damage falls off between the radii.
struct FRadialDamageParams {
    float BaseDamage = 0.0f;
    float MinimumDamage = 0.0f;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float DamageFalloff = 1.0f;

    // The share of (BaseDamage - MinimumDamage) an actor takes at Distance from the origin: 1 up to
    // the inner radius (or always, with no falloff), 0 from the outer radius on, and in between
    // (1 - (d - inner) / (outer - inner)) ^ DamageFalloff.
    float GetDamageScale(float Distance) const;
    // MinimumDamage plus the scaled rest.
    float GetDamageAt(float Distance) const;
};

// Damage at a point: what hit and from where. The actor receiving it knows the kind by the
// operation that sent it (the event records carry no kind of their own yet).
struct FPointDamageEvent : FDamageEvent {
    float Damage = 0.0f;
    FVector ShotDirection = FVector::ZeroVector;
    FHitResult HitInfo;
};

// Damage of a blast: one hit record per component of the actor the blast reached.
struct FRadialDamageEvent : FDamageEvent {
    FRadialDamageParams Params;
    FVector Origin = FVector::ZeroVector;
    TArray<FHitResult> ComponentHits;
    // The distance from Origin to the nearest impact point of ComponentHits; 0 without hits.
    float NearestHitDistance() const;
};

// Which parts of a suggested arc are checked for obstacles (spelled as scripts know it).
enum class ESuggestProjVelocityTraceOption : uint8 { DoNotTrace = 0, TraceFullPath = 1, OnlyTraceWhileAsceding = 2 };

class UGameplayStatics : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UGameplayStatics, UBlueprintFunctionLibrary)
public:
    explicit UGameplayStatics(const FObjectInitializer& Initializer) : UBlueprintFunctionLibrary(Initializer) {}

    // ---- Players and the game ----
    // The PlayerIndex-th player controller of the world, counted in the world's actor order.
    static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);
    // The controller's pawn, else its spectator pawn.
    static APawn* GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex);
    // The controller's pawn when it is a character (the spectator pawn never is).
    static ACharacter* GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex);
    static APlayerCameraManager* GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex);
    // The new local player's controller; null when the game instance refused the player.
    static APlayerController* CreatePlayer(const UObject* WorldContextObject, int32 ControllerId, bool bSpawnPawn);
    static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
    // Null on clients.
    static AGameMode* GetGameMode(const UObject* WorldContextObject);
    static AGameState* GetGameState(const UObject* WorldContextObject);
    static UClass* GetObjectClass(const UObject* Object);
    static FString GetPlatformName() { return FString(u"Windows"); }

    // ---- Time (seconds) ----
    static float GetRealTimeSeconds(const UObject* WorldContextObject);
    static float GetAudioTimeSeconds(const UObject* WorldContextObject);
    static float GetWorldDeltaSeconds(const UObject* WorldContextObject);
    // The platform clock as whole seconds and the fraction left; the world is not consulted.
    static void GetAccurateRealTime(const UObject* WorldContextObject, int32& Seconds, float& PartialSeconds);
    // Splits a clock reading as GetAccurateRealTime does (out of 32-bit range: the integer minimum).
    static void SplitAccurateTime(double Time, int32& Seconds, float& PartialSeconds);
    static float GetGlobalTimeDilation(const UObject* WorldContextObject);
    // Stored clamped to [0.0001, 20]; NaN becomes 0.0001.
    static void SetGlobalTimeDilation(const UObject* WorldContextObject, float TimeDilation);
    static bool IsGamePaused(const UObject* WorldContextObject);
    // Asked of the world's first player controller, with no unpause condition; its answer.
    static bool SetGamePaused(const UObject* WorldContextObject, bool bPaused);

    // ---- Actor queries ----
    // OutActors is emptied first, also when nothing else happens.
    static void GetAllActorsOfClass(const UObject* WorldContextObject, UClass* ActorClass, TArray<AActor*>& OutActors);
    // Mean location of the live actors with a root component; zero without one.
    static FVector GetActorArrayAverageLocation(const TArray<AActor*>& Actors);
    // Union of the actors' component boxes; both zero without a valid box.
    static void GetActorArrayBounds(const TArray<AActor*>& Actors, bool bOnlyCollidingComponents, FVector& Center, FVector& BoxExtent);

    // ---- Spawning in two steps ----
    // Spawns with construction deferred; FinishSpawningActor completes it. The instigator is the
    // context when it is a pawn, else the context actor's instigator. The scale is not used here.
    static AActor* BeginSpawningActorFromClass(const UObject* WorldContextObject, UClass* ActorClass, const FTransform& SpawnTransform,
                                               bool bNoCollisionFail = false, AActor* Owner = nullptr);
    // Runs the deferred construction with the full transform; returns Actor.
    static AActor* FinishSpawningActor(AActor* Actor, const FTransform& SpawnTransform);

    // ---- Damage ----
    // Zero (or NaN) damage and a missing actor do nothing; negative damage is passed on. A damage
    // type class that is not a UDamageType class becomes UDamageType.
    static void ApplyDamage(AActor* DamagedActor, float BaseDamage, AController* EventInstigator, AActor* DamageCauser, UClass* DamageTypeClass);
    static void ApplyPointDamage(AActor* DamagedActor, float BaseDamage, const FVector& HitFromDirection, const FHitResult& HitInfo,
                                 AController* EventInstigator, AActor* DamageCauser, UClass* DamageTypeClass);
    // Full damage over the radius, or linear falloff to 0 at its edge.
    static bool ApplyRadialDamage(const UObject* WorldContextObject, float BaseDamage, const FVector& Origin, float DamageRadius,
                                  UClass* DamageTypeClass, const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                  AController* InstigatedByController, bool bDoFullDamage, ECollisionChannel DamagePreventionChannel);
    // Damages each damageable actor overlapping the outer sphere once, with one hit record per
    // component seen from Origin on DamagePreventionChannel (ECC_MAX: no visibility test); the
    // causer is never damaged. True when some actor was reached.
    static bool ApplyRadialDamageWithFalloff(const UObject* WorldContextObject, float BaseDamage, float MinimumDamage, const FVector& Origin,
                                             float DamageInnerRadius, float DamageOuterRadius, float DamageFalloff, UClass* DamageTypeClass,
                                             const TArray<AActor*>& IgnoreActors, AActor* DamageCauser, AController* InstigatedByController,
                                             ECollisionChannel DamagePreventionChannel);

    // ---- Levels ----
    // Latent: asks the streaming level whose package ends with LevelName to load (and show), and
    // resumes the call site once it did; a second call while the first runs is ignored. Nothing
    // without a world.
    static void LoadStreamLevel(const UObject* WorldContextObject, FName LevelName, bool bMakeVisibleAfterLoad, bool bShouldBlockOnLoad,
                                FLatentActionInfo LatentInfo);
    // Latent: the same for hiding and unloading.
    static void UnloadStreamLevel(const UObject* WorldContextObject, FName LevelName, FLatentActionInfo LatentInfo);
    // The first streaming level whose world package name ends with PackageName (without case).
    static ULevelStreaming* GetStreamingLevel(const UObject* WorldContextObject, FName PackageName);
    static void FlushLevelStreaming(const UObject* WorldContextObject);
    // Travels the world's client to LevelName (with "?" + Options when given).
    static void OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute = true, const FString& Options = FString());

    static UWorld* WorldOf(const UObject* WorldContextObject);

    // ---- Sounds, sound mixes and reverb (GameplayStaticsAudio.cpp) ----
    // Each needs sound in use by the engine, a world that allows audio and its audio device;
    // otherwise nothing happens (or null is returned). A negative StartTime starts at 0.
    // A sound of no world and no place, heard as a UI sound; not on a dedicated server.
    static void PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier = 1.0f,
                            float PitchMultiplier = 1.0f, float StartTime = 0.0f);
    // Fire and forget at Location; nothing when no listener is within the sound's audible range.
    // Outside game worlds the sound is a UI sound without attenuation.
    static void PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, FVector Location, float VolumeMultiplier = 1.0f,
                                    float PitchMultiplier = 1.0f, float StartTime = 0.0f, USoundAttenuation* AttenuationSettings = nullptr);
    // A playing, self-destroying audio component attached to AttachToComponent; Location is
    // relative to it unless LocationType is KeepWorldPosition (the default keeps the relative
    // offset).
    static UAudioComponent* PlaySoundAttached(USoundBase* Sound, USceneComponent* AttachToComponent, FName AttachPointName = FName(),
                                              FVector Location = FVector::ZeroVector,
                                              EAttachLocation::Type LocationType = EAttachLocation::Type(0),
                                              bool bStopWhenAttachedToDestroyed = false, float VolumeMultiplier = 1.0f,
                                              float PitchMultiplier = 1.0f, float StartTime = 0.0f,
                                              USoundAttenuation* AttenuationSettings = nullptr);
    static bool AreAnyListenersWithinRange(const UObject* WorldContextObject, FVector Location, float MaximumRange);
    static void SetBaseSoundMix(const UObject* WorldContextObject, USoundMix* InSoundMix);
    static void PushSoundMixModifier(const UObject* WorldContextObject, USoundMix* InSoundMixModifier);
    static void PopSoundMixModifier(const UObject* WorldContextObject, USoundMix* InSoundMixModifier);
    static void ClearSoundMixModifiers(const UObject* WorldContextObject);
    static void ActivateReverbEffect(const UObject* WorldContextObject, UReverbEffect* ReverbEffect, FName TagName,
                                     float Priority = 0.0f, float Volume = 0.5f, float FadeTime = 2.0f);
    static void DeactivateReverbEffect(const UObject* WorldContextObject, FName TagName);
    // ---- Save games (GameplayStaticsSave.cpp) ----
    // A new object of SaveGameClass in the transient package; null unless the class derives from
    // USaveGame (USaveGame itself is abstract).
    static USaveGame* CreateSaveGameObject(UClass* SaveGameClass);
    // Writes the object to the slot through the platform's save-game system; the slot's old file
    // stays until the new one is complete. False without a system, object or slot name, for a slot
    // name that is not a plain file name, or when the write fails.
    static bool SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, int32 UserIndex);
    // A new object of the class the slot names, filled from the slot; null (with an error logged)
    // when the slot cannot be read, names no loaded save-game class or its data is damaged.
    static USaveGame* LoadGameFromSlot(const FString& SlotName, int32 UserIndex);
    static bool DoesSaveGameExist(const FString& SlotName, int32 UserIndex);
    static bool DeleteGameInSlot(const FString& SlotName, int32 UserIndex);
    // The save file's bytes for an object, and an object from them (SourceName names the bytes in
    // log lines); the slot operations store and fetch these.
    static bool SaveGameToMemory(USaveGame* SaveGameObject, TArray<uint8>& OutBytes);
    static USaveGame* LoadGameFromMemory(const TArray<uint8>& Bytes, const FString& SourceName);

    // ---- Projectiles (GameplayStaticsProjectile.cpp) ----
    // A launch velocity of TossSpeed (units per second) from StartLocation whose arc under gravity
    // (OverrideGravityZ, or the world's when 0) reaches EndLocation: the flat arc, or the high
    // one when bFavorHighArc. With tracing, a sphere of CollisionRadius is swept along eight
    // samples of the favoured arc (while ascending only, or all the way) on the world-dynamic
    // channel, and the other arc is tried when it is blocked. False, TossVelocity untouched, when
    // the speed cannot reach the target, both arcs are blocked, or tracing has no world.
    static bool SuggestProjectileVelocity(const UObject* WorldContextObject, FVector& TossVelocity, const FVector& StartLocation,
                                          const FVector& EndLocation, float TossSpeed, bool bFavorHighArc, float CollisionRadius,
                                          float OverrideGravityZ, ESuggestProjVelocityTraceOption TraceOption,
                                          const FTraceResponseParams& ResponseParams, const TArray<AActor*>& ActorsToIgnore);
};
