/*
 * Drives tile streaming from the local players' view points on each update. UpdateStreamingState
 * gathers the views and may ask the world to move its origin near their average. It then either
 * loads every distance-streamed tile for a cinematic or runs the distance test.
 * GetDistanceVisibleLevels splits tiles into visible ones, with a level of detail chosen, and
 * hidden ones. CommitTileStreamingState writes the wanted flags into each tile's streaming object,
 * holding back changes that come too soon after that tile's last one.
 */
#include "World/WorldComposition.h"

#include "Actors/PlayerController.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Misc/App.h"
#include "Misc/PackageName.h"
#include "World/ActorIterator.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <cmath>

namespace WorldCompositionStreamingDetail {
// Tiles reach this far above and below the plane: the distance test is on X and Y.
constexpr float TileHalfHeight = 2097152.0f;

// Adds the squared gap on each axis where the point lies outside the box, so a point inside gives
// 0. Point (0,0,0) against a box from (3,4,-1) to (10,10,1) gives 9+16+0 = 25.
float SquaredDistanceToBox(const FVector& Point, const FVector& Min, const FVector& Max) {
    float Sum = 0.0f;
    const float P[3] = {Point.X, Point.Y, Point.Z}, Lo[3] = {Min.X, Min.Y, Min.Z}, Hi[3] = {Max.X, Max.Y, Max.Z};
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        const float Gap = P[Axis] < Lo[Axis] ? Lo[Axis] - P[Axis] : (P[Axis] > Hi[Axis] ? P[Axis] - Hi[Axis] : 0.0f);
        Sum += Gap * Gap;
    }
    return Sum;
}
} // namespace WorldCompositionStreamingDetail

using namespace WorldCompositionStreamingDetail;

void UWorldComposition::UpdateStreamingState() {
    UWorld* World = GetOwningWorld();
    if (!World) return;
    TArray<FVector> Locations;
    // Commandlets and dedicated servers have no views; they pass one location, and
    // GetDistanceVisibleLevels marks every distance-streamed tile visible for them anyway.
    if (GIsRunningCommandlet || World->GetNetMode() == NM_DedicatedServer) {
        Locations.Add(FVector(0.0f, 0.0f, 0.0f));
        UpdateStreamingStateAt(Locations);
        return;
    }
    Locations.Reserve(16);
    FVector Sum(0.0f, 0.0f, 0.0f);
    bool bCinematic = false;
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        auto* Controller = static_cast<APlayerController*>(*It);
        if (!Controller->IsLocalPlayerController()) continue;
        FVector Location;
        FRotator Rotation;
        Controller->GetPlayerViewPoint(Location, Rotation);
        Locations.Add(Location);
        Sum += Location;
        bCinematic |= Controller->bCinematicModeActive != 0;
    }
    // With no local player nothing is committed, and tiles keep their last state.
    if (Locations.Num() == 0) return;
    const float Count = float(Locations.Num());
    // Views at (0,0,0) and (200,100,0) give (100,50,0); only this average feeds origin rebasing,
    // while streaming tests each view on its own.
    const FVector Centroid(Sum.X / Count, Sum.Y / Count, Sum.Z / Count);
    if (AWorldSettings* Settings = World->GetWorldSettings(); Settings && Settings->bEnableWorldOriginRebasing) {
        EvaluateWorldOriginLocation(Centroid);
    }
    // One local player in cinematic mode switches the whole update to the cinematic path.
    if (bCinematic) {
        UpdateStreamingStateCinematic(Locations);
    } else {
        UpdateStreamingStateAt(Locations);
    }
}

// Moves each tile's bounds into world space by its absolute position minus the world origin. Level
// -1 is the full tile, tested against the layer's StreamingDistance. Level N widens that distance
// by its own RelativeStreamingDistance, and the first level any view reaches wins. With
// StreamingDistance 1000 and LOD 0 at +2000, a view 1500 from the box gives LODIndex 0, while at
// 3500 the tile is hidden.
void UWorldComposition::GetDistanceVisibleLevels(const TArray<FVector>& Locations, TArray<FDistanceVisibleLevel>& OutVisible,
                                                 TArray<FDistanceVisibleLevel>& OutHidden) const {
    UWorld* World = GetOwningWorld();
    const bool bEverything = GIsRunningCommandlet || (World && World->GetNetMode() == NM_DedicatedServer);
    const FIntVector Origin = World ? World->OriginLocation : FIntVector();
    for (int32 TileIndex = 0; TileIndex < TileList.Num(); ++TileIndex) {
        if (!IsDistanceDependentTile(TileIndex)) continue;
        FDistanceVisibleLevel Entry;
        Entry.TileIndex = TileIndex;
        Entry.StreamingLevel = TilesStreaming.IsValidIndex(TileIndex) ? TilesStreaming[TileIndex] : nullptr;
        if (bEverything) {
            OutVisible.Add(Entry);
            continue;
        }
        const FWorldTile& Tile = TileList[TileIndex];
        const FVector Shift(float(Tile.Info.AbsolutePosition.X - Origin.X), float(Tile.Info.AbsolutePosition.Y - Origin.Y), 0.0f);
        const FVector Min(Tile.Info.Bounds.Min.X + Shift.X, Tile.Info.Bounds.Min.Y + Shift.Y, -TileHalfHeight);
        const FVector Max(Tile.Info.Bounds.Max.X + Shift.X, Tile.Info.Bounds.Max.Y + Shift.Y, TileHalfHeight);
        // Only levels of detail that have both a record entry and a found package are tried.
        const int32 LODCount = FMath::Min(Tile.Info.LODEntries.Num(), Tile.LODPackageNames.Num());
        bool bVisible = false;
        for (int32 LOD = -1; LOD < LODCount && !bVisible; ++LOD) {
            float Distance = float(Tile.Info.Layer.StreamingDistance);
            if (LOD >= 0) Distance += float(Tile.Info.LODEntries[LOD].RelativeStreamingDistance);
            for (const FVector& Location : Locations) {
                if (SquaredDistanceToBox(Location, Min, Max) <= Distance * Distance) {
                    bVisible = true;
                    Entry.LODIndex = LOD;
                    break;
                }
            }
        }
        (bVisible ? OutVisible : OutHidden).Add(Entry);
    }
}

// Hidden tiles are committed unloaded and visible ones loaded and visible; a dedicated server
// blocks on the loads.
void UWorldComposition::UpdateStreamingStateAt(const TArray<FVector>& Locations) {
    UWorld* World = GetOwningWorld();
    TArray<FDistanceVisibleLevel> Visible, Hidden;
    GetDistanceVisibleLevels(Locations, Visible, Hidden);
    const bool bBlock = World && World->GetNetMode() == NM_DedicatedServer;
    // Hidden first, so a tile swapping for its level of detail never holds both at once.
    for (const FDistanceVisibleLevel& Entry : Hidden) CommitTileStreamingState(World, Entry.TileIndex, false, false, bBlock, Entry.LODIndex);
    for (const FDistanceVisibleLevel& Entry : Visible) CommitTileStreamingState(World, Entry.TileIndex, true, true, bBlock, Entry.LODIndex);
}

// Without bLoadAllTilesDuringCinematic a cinematic streams by distance like any other update.
void UWorldComposition::UpdateStreamingStateCinematic(const TArray<FVector>& Locations) {
    if (!bLoadAllTilesDuringCinematic) {
        UpdateStreamingStateAt(Locations);
        return;
    }
    UWorld* World = GetOwningWorld();
    bool bChanged = false;
    for (int32 TileIndex = 0; TileIndex < TileList.Num(); ++TileIndex) {
        if (!IsDistanceDependentTile(TileIndex)) continue;
        // A zero time stamp lets the throttle in CommitTileStreamingState pass once app time
        // exceeds the threshold.
        TileList[TileIndex].LastStateChangeTime = 0.0;
        // Full detail with a blocking load, and one full flush afterwards finishes the loads
        // before returning.
        bChanged |= CommitTileStreamingState(World, TileIndex, true, true, true, -1);
    }
    if (bChanged && World) World->FlushLevelStreaming(UWorld::FullFlush);
}

// Returns true only when it wrote new flags, and a request equal to the current flags is ignored.
// In a game world that is not flushing, with a positive threshold, a change that comes too soon is
// dropped and retried on a later update. With threshold 1.0 and the last change at 10.0, a change
// at 10.4 is dropped, while one at 11.2 goes through and stamps 11.2.
bool UWorldComposition::CommitTileStreamingState(UWorld* World, int32 TileIndex, bool bShouldBeLoaded, bool bShouldBeVisible, bool bShouldBlock,
                                                 int32 LODIndex) {
    if (!TileList.IsValidIndex(TileIndex) || !TilesStreaming.IsValidIndex(TileIndex) || !TilesStreaming[TileIndex]) return false;
    ULevelStreaming& Streaming = *TilesStreaming[TileIndex];
    if (bool(Streaming.bShouldBeLoaded) == bShouldBeLoaded && bool(Streaming.bShouldBeVisible) == bShouldBeVisible &&
        bool(Streaming.bShouldBlockOnLoad) == bShouldBlock && Streaming.LevelLODIndex == LODIndex) {
        return false;
    }
    FWorldTile& Tile = TileList[TileIndex];
    if (World && World->IsGameWorld() && World->StreamingFlushMode == UWorld::NoFlush && TilesStreamingTimeThreshold > 0.0) {
        const double Now = FApp::CurrentTime;
        if (Now - Tile.LastStateChangeTime < TilesStreamingTimeThreshold) return false;
        Tile.LastStateChangeTime = Now;
    }
    Streaming.bShouldBeLoaded = bShouldBeLoaded;
    Streaming.bShouldBeVisible = bShouldBeVisible;
    Streaming.bShouldBlockOnLoad = bShouldBlock;
    Streaming.LevelLODIndex = LODIndex;
    return true;
}

// View locations are relative to the current origin. When one lies farther than
// RebaseOriginDistance, the request is the current origin plus that location, truncated to whole
// units. With origin (0,0,0), distance 200000 and a view at (300000,0,500) in 2D mode,
// (300000,0,0) is requested.
void UWorldComposition::EvaluateWorldOriginLocation(const FVector& ViewLocation) {
    UWorld* World = GetOwningWorld();
    if (!World) return;
    const FVector Location(ViewLocation.X, ViewLocation.Y, bRebaseOriginIn3DSpace ? ViewLocation.Z : 0.0f);
    if (std::sqrt(Location.X * Location.X + Location.Y * Location.Y + Location.Z * Location.Z) > RebaseOriginDistance) {
        World->RequestedOriginLocation = FIntVector(int32(Location.X), int32(Location.Y), int32(Location.Z)) + World->OriginLocation;
    }
}

// A tile's offset is its absolute position minus the world origin, with Z taken from the origin
// alone. A null level, or one that is no tile, gets only the negated origin.
FIntVector UWorldComposition::GetLevelOffset(const ULevel* Level) const {
    UWorld* World = GetOwningWorld();
    const FIntVector Origin = World ? World->OriginLocation : FIntVector();
    if (!Level) return FIntVector() - Origin;
    const int32 TileIndex = FindTileIndex(Level->GetOutermostObject()->GetFName());
    const FIntPoint Position = TileIndex != INDEX_NONE ? TileList[TileIndex].Info.AbsolutePosition : FIntPoint();
    return FIntVector(Position.X, Position.Y, 0) - Origin;
}
