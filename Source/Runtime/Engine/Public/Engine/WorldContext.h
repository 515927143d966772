// FWorldContext: the engine's record of one world it manages (the game world, the world of a
// secondary scene): the world itself, its game instance and viewport, its network drivers and
// the travel and map-change state that belongs to it. Records are owned by the engine's context
// list (UEngine::AddWorldContext); they are never copied, and a reference to one stays valid
// while it is in the list. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "World/URL.h"

class UObject;
class UWorld;
class FReferenceCollector;
class ULevel;
class UGameInstance;
class UGameViewportClient;
class UNetDriver;
class UPendingNetGame;

// How a named network driver is made: its definition name and the driver class, with a
// fallback class for platforms where the first is not available.
struct FNetDriverDefinition {
    FName DefName;
    FName DriverClassName;
    FName DriverClassNameFallback;
};

// A network driver active in a context, with the definition it was made from.
struct FNamedNetDriver {
    UNetDriver* NetDriver = nullptr;
    const FNetDriverDefinition* NetDriverDef = nullptr;
};

// A streaming-level state change waiting to reach the clients.
struct FLevelStreamingStatus {
    FName PackageName;
    bool bShouldBeLoaded = false;
    bool bShouldBeVisible = false;
    int32 LODIndex = -1;
};

// When a context fully loads a list of packages and holds their objects in the root set.
enum EFullyLoadPackageType : uint8 {
    FULLYLOAD_Map = 0,
    FULLYLOAD_Game_PreLoadClass = 1,
    FULLYLOAD_Game_PostLoadClass = 2,
    FULLYLOAD_Always = 3,
    FULLYLOAD_Mutator = 4,
};

// Packages a context loads and roots for a map, a game mode or a mutator named by Tag.
struct FFullyLoadedPackagesInfo {
    EFullyLoadPackageType FullyLoadType = FULLYLOAD_Map;
    FString Tag;
    TArray<FName> PackagesToLoad;
    // In the root set while the entry is loaded.
    TArray<UObject*> LoadedObjects;
};

struct FWorldContext {
    FWorldContext() = default;
    FWorldContext(const FWorldContext&) = delete;
    FWorldContext& operator=(const FWorldContext&) = delete;

    // Gives the world this context's audio device, updates every outside slot that still held
    // the old world, then makes it the context's world. Null clears the world (no audio handle
    // is touched then).
    void SetCurrentWorld(UWorld* World);
    UWorld* World() const { return CurrentWorld; }
    // Reports every object the context holds to the garbage collector, so that a world (and its
    // game instance, viewport, drivers) held only by its context stays alive.
    void ReportReferencedObjects(FReferenceCollector& Collector);

    // EWorldType (World/World.h).
    uint8 WorldType = 0;
    // "Context_<n>": the handle GetWorldContextFromHandle finds the context by.
    FName ContextName;
    // Where the context's world came from: the URL of its last successful browse.
    FURL LastURL;
    // The last address a network client of this context travelled to.
    FURL LastRemoteURL;
    // A client travel waiting for the travel tick, and its ETravelType.
    FString ClientTravelURL;
    uint8 ClientTravelType = 0;
    UPendingNetGame* PendingNetGame = nullptr;
    // Map change in preparation: the levels asked for, those loaded so far, why it failed.
    TArray<FName> MapChangeLevelNames;
    TArray<ULevel*> LoadedLevelsForPendingMapChange;
    FString MapChangeFailure;
    bool bCommitMapChange = false;
    TArray<FLevelStreamingStatus> PendingLevelStreamingStatusUpdates;
    UGameViewportClient* GameViewport = nullptr;
    UGameInstance* OwningGameInstance = nullptr;
    TArray<FNamedNetDriver> ActiveNetDrivers;
    // Play-in-editor instance of the context, -1 outside play in editor, and its package prefixes.
    int32 PlayInEditorInstance = -1;
    FString PlayInEditorPrefix;
    FString PlayInEditorRemapPrefix;
    uint32 AudioDeviceHandle = uint32(-1);
    // Packages fully loaded for the map, the game mode and the mutators.
    TArray<FFullyLoadedPackagesInfo> PackagesToFullyLoad;
    // Objects that hold content in memory for the context; slots 2 and 3 hold the game mode's
    // shared content.
    TArray<UObject*> ObjectReferencers;
    // Outside pointers kept equal to CurrentWorld by SetCurrentWorld; the owners of the slots
    // must remove them before the slots go away.
    TArray<UWorld**> WorldReferences;

private:
    UWorld* CurrentWorld = nullptr;
};
