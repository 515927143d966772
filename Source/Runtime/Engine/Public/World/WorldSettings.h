// AWorldSettings: the first actor of a world's persistent level, holding the map's own settings
// and telling the world's actors when play and the match begin. Only what the world's life cycle
// reads is here so far; the settings' own work comes with its header work. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/Array.h"
#include "Containers/String.h"

// Maps whose name begins with Prefix are run by the game mode class named GameMode.
struct FGameModePrefix {
    FString Prefix;
    FString GameMode;
};

class AWorldSettings : public AInfo {
    DECLARE_OBJECT_CLASS(AWorldSettings, AInfo)
public:
    // Begins play for every actor of the world once: actors pending destruction or already
    // playing are skipped, actors spawned meanwhile are not visited; then the world has begun play.
    void NotifyBeginPlay();
    // The world's match has started (the mark stays set).
    void NotifyMatchStarted();

    // Whether a navigation system is made for the map when the world asks for one.
    bool bEnableNavigationSystem = true;
    // Movers below KillZ are pushed back up while bEnableWorldBoundsChecks is set.
    bool bEnableWorldBoundsChecks = true;
    float KillZ = -1048575.0f;
    // The game mode class the map asks for (a game mode class, or null).
    UClass* DefaultGameMode = nullptr;
    // Game modes chosen by map-name prefix, first match wins.
    TArray<FGameModePrefix> DefaultMapPrefixes;
    // The world's gravity along Z (cm/s^2): WorldGravityZ once bWorldGravitySet, else
    // GlobalGravityZ when bGlobalGravitySet, else the project default; stored in WorldGravityZ.
    virtual float GetGravityZ();

    bool bWorldGravitySet = false;
    bool bGlobalGravitySet = false;
    // Current gravity along Z in centimetres per second squared (replicated to clients).
    float WorldGravityZ = 0.0f;
    // The designer's override of the project gravity.
    float GlobalGravityZ = 0.0f;

    // The three factors of game time against real time; the world tick multiplies them.
    float TimeDilation = 1.0f;
    float MatineeTimeDilation = 1.0f;
    float DemoPlayTimeDilation = 1.0f;
    // The player who paused the game (its player state once players have one); null: not paused.
    AActor* Pauser = nullptr;
    // Loading is pumped once more in every world tick while set (map-wide / this machine only).
    bool bHighPriorityLoading = false;
    bool bHighPriorityLoadingLocal = false;
};
