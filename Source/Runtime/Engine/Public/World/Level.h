// ULevel: the contents of one map: its actors, the texture-streaming data of its primitives and its
// precomputed lighting and visibility. Its first actor is the world settings actor of a persistent
// level; every actor's outer is its level. The level does the per-level work the world orders
// (sorting and network filtering of its actors, component registration over several frames,
// actor initialisation) and keeps the level's tick list. It is saved and loaded with its map
// package (tagged properties, then its own block) and torn down behind a render fence, so the
// rendering thread lets go of its data first. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Delegates/MulticastDelegate.h"
#include "Math/Box.h"
#include "Math/Vector.h"
#include "RenderingThread.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "World/URL.h"

class AActor;
class AWorldSettings;
class FReferenceCollector;
class FTickTaskLevel;
struct FTransform;
class UWorld;

// Where a static primitive uses a texture: a bounding sphere and the texel factor (five floats
// in the level file).
struct FStreamableTextureInstance {
    FVector BoundingSphereCenter = FVector(0.0f, 0.0f, 0.0f);
    float BoundingSphereRadius = 0.0f;
    float TexelFactor = 0.0f;
    bool operator==(const FStreamableTextureInstance&) const = default;
};

// A movable primitive's texture use; it follows its primitive while bAttached.
struct FDynamicTextureInstance : FStreamableTextureInstance {
    UObject* Texture = nullptr;
    bool bAttached = false;
    float OriginalRadius = 0.0f;
    bool operator==(const FDynamicTextureInstance&) const = default;
};

// Precomputed visibility of the level's space, in buckets of cells whose data sits in chunks.
struct FVisibilityCell {
    FVector Min = FVector(0.0f, 0.0f, 0.0f);
    uint16 ChunkIndex = 0;
    uint16 DataOffset = 0;
    bool operator==(const FVisibilityCell&) const = default;
};
struct FVisibilityChunk {
    bool bCompressed = false;
    int32 UncompressedSize = 0;
    TArray<uint8> Data;
    bool operator==(const FVisibilityChunk&) const = default;
};
struct FVisibilityCellBucket {
    int32 CellDataBytes = 0;
    TArray<FVisibilityCell> Cells;
    TArray<FVisibilityChunk> Chunks;
    bool operator==(const FVisibilityCellBucket&) const = default;
};
struct FVisibilityCellGrid {
    float BucketOriginXY[2] = {0.0f, 0.0f};
    float CellSizeXY = 0.0f;
    float CellSizeZ = 0.0f;
    int32 BucketSizeXY = 0;
    int32 BucketCount = 0;
    // Not saved: each level's grid gets the next number of a process-wide counter.
    int32 GridId = 0;
    TArray<FVisibilityCellBucket> Buckets;
};

// Distances to the level's static geometry, sampled on a grid over Bounds (colour-encoded).
struct FVolumeDistanceField {
    float MaxDistance = 0.0f;
    FBox Bounds;
    int32 SizeX = 0, SizeY = 0, SizeZ = 0;
    TArray<uint32> Data;
};

// One precomputed lighting sample of the level's free space.
struct FLightVolumeSample {
    FVector Position = FVector(0.0f, 0.0f, 0.0f);
    float Radius = 0.0f;
    // Red, green and blue, four coefficients each.
    float Lighting[3][4] = {};
    uint8 PackedSkyBentNormal[4] = {};
    float DirectionalLightShadowing = 1.0f;
    bool operator==(const FLightVolumeSample&) const = default;
};

// The level's precomputed light volume, as the level owns, saves and loads it. The samples are
// kept as stored; the sample octree and the lighting queries come with the light volume's own
// module.
struct FLevelLightVolume {
    // Holds data for the level (set when a volume saved initialised is loaded).
    bool bInitialized = false;
    // Registered with a renderer scene.
    bool bAddedToScene = false;
    FBox Bounds;
    TArray<FLightVolumeSample> HighQualitySamples;
    TArray<FLightVolumeSample> LowQualitySamples;
};

class ULevel : public UObject {
    DECLARE_OBJECT_CLASS(ULevel, UObject)
public:
    // An empty level: its tick list (not for the class default object), an empty light volume and
    // the next visibility grid number.
    explicit ULevel(const FObjectInitializer& Initializer);
    // Frees the tick list (its functions become unregistered) and a light volume FinishDestroy
    // did not free.
    ~ULevel() override;

    // ---- Object operations ----
    // Finds the owning world: the one level streaming registered for this package in
    // PendingLevelOwners while it lives (the entry is used up), else the level's outer world.
    void PostLoad() override;
    // A persistent level starts SceneRemovalFence: the rendering thread may still read its data.
    void BeginDestroy() override;
    bool CanFinishDestroy() override;
    // Frees the light volume.
    void FinishDestroy() override;
    // Tagged properties, then the level's block (actor list, URL, texture-streaming maps, static
    // lighting and visibility data). Reads the blocks of older files (see Level.cpp).
    void SerializeToArchive(FArchive& Ar) override;
    void AfterDuplicate(bool bDuplicateForPIE) override;
    UWorld* GetWorld() const override { return OwningWorld; }
    bool HasStableNetworkName() const override { return true; }
    // Reports the texture-map keys and textures, the forced-stream textures and the actors.
    static void CollectLevelReferences(UObject* Object, FReferenceCollector& Collector);

    // Package name -> the world a level of that package joins once loaded; level streaming fills
    // it before it loads a level package.
    static TMap<FName, FWeakObjectPtr> PendingLevelOwners;

    // ---- Queries ----
    // The first actor when it is a world settings actor, else null.
    AWorldSettings* GetWorldSettings() const;
    // Whether the level is the persistent level of its owning world.
    bool IsPersistentLevel() const;

    // Makes the level's tick list when it has none; the level owns it from then on.
    void EnsureTickList();
    // Sets the address the level was opened with.
    void Initialize(const FURL& InURL) { URL = InURL; }

    // ---- Components ----
    // Registers the components of up to one actor per call, at most MaxCount of them (0: every
    // actor, every component). A fresh pass first orders the actors by attachment depth, so an
    // actor is registered after those it is attached to. AreComponentsCurrentlyRegistered turns
    // true with the call that finishes the last actor; the next call starts a new pass.
    void RegisterComponentsInBatches(int32 MaxCount, bool bRerunConstructionScripts);
    // Registers every actor's components at once.
    void UpdateLevelComponents(bool bRerunConstructionScripts) { RegisterComponentsInBatches(0, bRerunConstructionScripts); }
    // Unregisters them again.
    void ClearLevelComponents();
    bool AreComponentsCurrentlyRegistered() const { return bAreComponentsCurrentlyRegistered; }
    // Stable order of the actor list by attachment depth (null entries last).
    void SortActorsByAttachmentDepth();
    // Registers the BSP model's components with the owning world.
    void UpdateModelComponents();

    // ---- Actor initialisation ----
    // In a network game, marks the actors loaded with the map as network start-up actors; on a
    // client, takes the client's roles for those that load on clients and destroys the others.
    void InitializeNetworkActors();
    // Initialises every actor not initialised yet (pre-initialisation of all, then
    // post-initialisation of each); when the world has begun play, the newly initialised actors
    // begin play once all are initialised. Fatal for an actor whose post-initialisation did not
    // mark it initialised.
    void RouteActorInitialize();
    // The world settings first, then the actors that do not replicate, then (from
    // iFirstNetRelevantActor on) those that do; null and pending-kill entries are dropped. In a
    // game world the replicating actors are offered to the world's network actor list (in other
    // worlds every actor is).
    void SortActorList();

    // ---- Record ----
    // The actors of the level, the world settings actor first in a persistent level; destroyed
    // actors leave null entries until the list is sorted.
    TArray<AActor*> Actors;
    // The world the level belongs to while it is part of one; not owned.
    UWorld* OwningWorld = nullptr;
    // The address the level was opened with.
    FURL URL;
    // The level's script actor, or null.
    AActor* LevelScriptActor = nullptr;
    // First and last entries of the level's navigation-point list.
    AActor* NavListStart = nullptr;
    AActor* NavListEnd = nullptr;
    // The actor that gives the level its bounding box (an ALevelBounds), once one is loaded.
    FWeakObjectPtr LevelBoundsActor;
    float LightmapTotalSize = 0.0f;
    float ShadowmapTotalSize = 0.0f;
    // Where each texture is used by static primitives (keys are textures).
    TMap<UObject*, TArray<FStreamableTextureInstance>> StreamableTextureMap;
    // Texture use of movable primitives (keys are primitive components, not kept alive).
    TMap<FWeakObjectPtr, TArray<FDynamicTextureInstance>> DynamicTextureMap;
    // Textures that must be streamed in fully.
    TMap<UObject*, bool> ForcedStreamTextures;
    // The tick functions registered with this level (owned).
    FTickTaskLevel* TickTaskLevel = nullptr;
    // Index in Actors of the first actor that replicates.
    int32 iFirstNetRelevantActor = 0;
    // Owned; null once the level finished destruction.
    FLevelLightVolume* LightVolume = nullptr;
    FVisibilityCellGrid VisibilityCells;
    FVolumeDistanceField VolumeDistanceField;
    // Complete once the rendering thread no longer uses the level's scene data.
    FRenderCommandFence SceneRemovalFence;
    // Set while the level is added to its world; only visible levels tick.
    bool bIsVisible = false;
    bool bLocked = false;
    // The streaming data of the level's primitives has been built since the level was loaded.
    bool bStreamingDataBuilt = false;
    // The level is a copy made for play in the editor.
    bool bDuplicatedForPlay = false;
    // Where the batched component registration goes on with its next call.
    int32 NextComponentUpdateIndex = 0;

    // ---- Streaming into a world (World/WorldStreaming.cpp) ----
    // Steps of the association with a world that are done; all but bActorsMoved clear once the
    // level is visible, so its transform is applied only the first time it is added.
    bool bActorsMoved = false;
    bool bActorsShifted = false;
    bool bComponentsUpdated = false;
    bool bNetActorsInitialized = false;
    bool bActorInitRouted = false;
    bool bActorListSorted = false;
    // Set while the world's AddToWorld runs for this level.
    bool bAssociating = false;
    // The server is not told when this level is shown or hidden.
    bool bVisibleOnClientOnly = false;
    // Raised when level streaming has moved the level's contents by a transform.
    TMulticastDelegate<void(const FTransform&)> OnApplyLevelTransform;

private:
    void RerunConstructionScripts();
    void RefreshOverlapsQuietly(AActor* Actor);

    bool bAreComponentsCurrentlyRegistered = false;
};
