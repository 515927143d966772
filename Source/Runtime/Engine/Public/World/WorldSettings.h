// AWorldSettings: the first actor of a world's persistent level, holding the map's own settings
// (gravity, kill height, game mode, lighting and visibility builds, default audio, time dilation,
// the pauser, tools' user data) and telling the world's actors when play and the match begin.
// Replicated to every client. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Actors/Volume.h"
#include "Audio/AudioDevice.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/Vector.h"

// Maps whose name begins with Prefix are run by the game mode class named GameMode.
struct FGameModePrefix {
    FString Prefix;
    FString GameMode;
};

enum EVisibilityAggressiveness : uint8 { VIS_LeastAggressive, VIS_ModeratelyAggressive, VIS_MostAggressive, VIS_Max };
enum ELightingBuildQuality : uint8 { Quality_Preview, Quality_Medium, Quality_High, Quality_Production, Quality_MAX };

// What the static lighting build of the map uses.
struct FGlowmillWorldInfoSettings {
    float StaticLightingLevelScale = 1.0f;
    int32 NumIndirectLightingBounces = 3;
    float IndirectLightingQuality = 1.0f;
    float IndirectLightingSmoothness = 1.0f;
    FColor EnvironmentColor = FColor(0, 0, 0, 0);
    float EnvironmentIntensity = 1.0f;
    float EmissiveBoost = 1.0f;
    float DiffuseBoost = 1.0f;
    bool bUseAmbientOcclusion = false;
    float DirectIlluminationOcclusionFraction = 0.5f;
    float IndirectIlluminationOcclusionFraction = 1.0f;
    float OcclusionExponent = 1.0f;
    float FullyOccludedSamplesFraction = 1.0f;
    float MaxOcclusionDistance = 200.0f;
    bool bVisualizeMaterialDiffuse = false;
    bool bVisualizeAmbientOcclusion = false;
    float VolumeLightSamplePlacementScale = 1.0f;
    bool bCompressLightmaps = true;
};

class AWorldSettings : public AInfo {
    DECLARE_OBJECT_CLASS(AWorldSettings, AInfo)
public:
    // Replicated, relevant to every client, simulated there.
    explicit AWorldSettings(const FObjectInitializer& Initializer);

    // The world's gravity along Z (cm/s^2): WorldGravityZ once bWorldGravitySet, else
    // GlobalGravityZ when bGlobalGravitySet, else the project default; stored in WorldGravityZ
    // (recomputed on every call until something sets bWorldGravitySet).
    virtual float GetGravityZ();
    // Begins play for every actor of the world once: actors pending destruction or already
    // playing are skipped, actors spawned meanwhile are not visited; then the world has begun play.
    void NotifyBeginPlay();
    // The world's match has started (the mark stays set).
    void NotifyMatchStarted();
    // Maps saved before the gravity override had its own flag used a non-zero GlobalGravityZ as
    // the override: loading one sets bGlobalGravitySet.
    void SerializeToArchive(FArchive& Ar) override;

    // ---- User data of tools (objects of UAssetUserData classes) ----
    // Replaces an entry of the same class; null is ignored.
    void AddUserData(UObject* InUserData);
    // The first entry that is an InClass (InClass must derive from UAssetUserData); else null.
    UObject* FindUserDataOfClass(const UClass* InClass) const;
    void RemoveUserDataOfClass(const UClass* InClass);

    // The replicated members, in the order they join the actor's own replicated ones.
    static const TCHAR* const ReplicatedPropertyNames[5];

    // ---- Members in the map's stored order ----
    // Movers below KillZ are pushed back up while bEnableWorldBoundsChecks is set.
    bool bEnableWorldBoundsChecks = true;
    // Whether a navigation system is made for the map when the world asks for one.
    bool bEnableNavigationSystem = true;
    bool bEnableWorldComposition = false;
    bool bEnableWorldOriginRebasing = false;
    bool bWorldGravitySet = false;
    bool bGlobalGravitySet = false;
    float KillZ = -1048575.0f;
    // A damage type class; null until the engine's damage types are content of their own.
    UClass* KillZDamageType = nullptr;
    // Current gravity along Z in centimetres per second squared (replicated to clients).
    float WorldGravityZ = 0.0f;
    // The designer's override of the project gravity.
    float GlobalGravityZ = 0.0f;
    UClass* PhysicsCollisionHandlerClass = nullptr;
    // The game mode class the map asks for (a game mode class, or null).
    UClass* DefaultGameMode = nullptr;
    // Game modes chosen by map-name prefix, first match wins.
    TArray<FGameModePrefix> DefaultMapPrefixes;
    // Spawned by the game mode; AGameNetworkManager unless the map says otherwise.
    UClass* GameNetworkManagerClass = nullptr;
    int32 PackedLightAndShadowMapTextureSize = 1024;
    bool bMinimizeBSPSections = false;
    FVector DefaultColorScale = FVector(1.0f, 1.0f, 1.0f);
    bool bPrecomputeVisibility = false;
    bool bPlaceCellsOnlyAlongCameraTracks = false;
    int32 VisibilityCellSize = 200;
    EVisibilityAggressiveness VisibilityAggressiveness = VIS_LeastAggressive;
    bool bForceNoPrecomputedLighting = false;
    FGlowmillWorldInfoSettings GlowmillSettings;
    ELightingBuildQuality LevelLightingQuality = Quality_MAX;
    FReverbSettings DefaultReverbSettings;
    FInteriorSettings DefaultAmbientZoneSettings;
    // A sound mix.
    UObject* DefaultBaseSoundMix = nullptr;
    // World units per metre.
    float WorldToMeters = 100.0f;
    // Camera bookmarks of the map (bookmark objects).
    UObject* BookMarks[10] = {};
    // The three factors of game time against real time; the world tick multiplies them.
    float TimeDilation = 1.0f;
    float MatineeTimeDilation = 1.0f;
    float DemoPlayTimeDilation = 1.0f;
    // The player who paused the game (its player state once players have one); null: not paused.
    AActor* Pauser = nullptr;
    // Loading is pumped once more in every world tick while set (map-wide / this machine only).
    bool bHighPriorityLoading = false;
    bool bHighPriorityLoadingLocal = false;
    TArray<AActor*> ReplicationViewers;
    TArray<UObject*> AssetUserData;
};
