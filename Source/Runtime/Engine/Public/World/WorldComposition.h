// UWorldComposition: a large map made of tile maps placed on a plane. It finds the tiles in the
// persistent map's folder tree (Rescan), keeps their tile records, gives each one streaming level
// (TilesStreaming, same index) and, each world tick, loads and shows the tiles (or their level of
// detail variants) within streaming distance of the players' view points. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/IntVector.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/WorldTileRecord.h"

class ULevel;
class ULevelStreaming;
class UWorld;

struct FWorldTile {
    FName PackageName;
    // The map of level of detail i+1 at position i, without gaps.
    TArray<FName> LODPackageNames;
    FWorldTileRecord Info;
    double LastStateChangeTime = 0.0;
};

// A distance-dependent tile and the level of detail it is seen at (-1: the tile itself).
struct FDistanceVisibleLevel {
    int32 TileIndex = -1;
    ULevelStreaming* StreamingLevel = nullptr;
    int32 LODIndex = -1;
};

class UWorldComposition : public UObject {
    DECLARE_OBJECT_CLASS(UWorldComposition, UObject)
public:
    explicit UWorldComposition(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // In game and play-in-editor worlds the world's streaming levels become TilesStreaming.
    void PostLoad() override;

    // ---- Tiles (World/WorldComposition.cpp) ----
    // Rebuilds WorldRoot and TileList from the maps on disk, then the streaming levels and the
    // absolute positions. A persistent map without a package file leaves the composition empty.
    void Rescan();
    void Reset();
    void CreateStreamingRecords();
    // Sums the positions along each tile's parent chain; a parent cycle is broken at the tile
    // whose parent was already visited (its parent becomes "None").
    void ComputeAbsolutePositions();
    // The first tile named PackageName or having it as a level-of-detail map; -1 when none.
    int32 FindTileIndex(FName PackageName) const;
    // A tile whose layer streams by distance and whose streaming level allows it.
    bool IsDistanceDependentLevel(FName PackageName) const;
    bool IsDistanceDependentTile(int32 TileIndex) const;
    // The owning world's map package name without its streaming-levels prefix.
    FString GetPersistentPackageName() const;

    // ---- Streaming (World/WorldCompositionStreaming.cpp) ----
    // From the local players' view points (each frame from the world tick).
    void UpdateStreamingState();
    void UpdateStreamingStateAt(const TArray<FVector>& Locations);
    void UpdateStreamingStateCinematic(const TArray<FVector>& Locations);
    void GetDistanceVisibleLevels(const TArray<FVector>& Locations, TArray<FDistanceVisibleLevel>& OutVisible,
                                  TArray<FDistanceVisibleLevel>& OutHidden) const;
    // Writes the wishes of a tile's streaming level; true when they changed. While streaming is
    // not flushed, a tile changes at most once per TilesStreamingTimeThreshold in game worlds.
    bool CommitTileStreamingState(UWorld* World, int32 TileIndex, bool bShouldBeLoaded, bool bShouldBeVisible, bool bShouldBlock, int32 LODIndex);
    // Asks the world to move its origin to the view when the view is beyond RebaseOriginDistance.
    void EvaluateWorldOriginLocation(const FVector& ViewLocation);
    // The tile position of Level's package relative to the world's origin (zero for no tile).
    FIntVector GetLevelOffset(const ULevel* Level) const;

    UWorld* GetOwningWorld() const;

    // Long package path of the persistent map's folder, ending in "/".
    FString WorldRoot;
    TArray<FWorldTile> TileList;
    TArray<ULevelStreaming*> TilesStreaming;
    double TilesStreamingTimeThreshold = 1.0;
    bool bLoadAllTilesDuringCinematic = false;
    bool bRebaseOriginIn3DSpace = false;
    float RebaseOriginDistance = 524287.5f;
};

// Whether two tile records describe the same placement: positions, bounds within 0.5, parent and
// layer name ignoring case, layer distance settings, hidden flag, draw order and LOD distances.
bool AreTileRecordsEqual(const FWorldTileRecord& A, const FWorldTileRecord& B);
// Splits "<base>_LOD<n>" (ignoring case): 0 without the suffix, n for 1 to 4, -1 otherwise (the
// map is then neither a tile nor a level of detail); OutBaseName is the name before "_LOD" for 1
// to 4, else the whole name.
int32 SplitTileLODSuffix(const FString& PackageName, FString& OutBaseName);
