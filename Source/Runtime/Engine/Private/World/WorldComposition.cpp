/*
 * Builds and keeps a world's tile list. Rescan finds the maps under the persistent map's folder,
 * reads each one's tile record and attaches its level-of-detail maps. It then makes one streaming
 * object per tile and sums parent offsets into absolute positions. TileList and TilesStreaming are
 * parallel arrays, so tile I's streaming object is TilesStreaming[I], and every index lookup here
 * relies on that. PostLoad hands the streaming objects to a game world, and the query helpers say
 * which tile a package belongs to and whether its streaming follows distance.
 */
#include "World/WorldComposition.h"

#include "HAL/FileManager.h"
#include "Math/MathUtility.h"
#include "Misc/PackageName.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

#include <set>
#include <string>

IMPLEMENT_OBJECT_CLASS(UWorldComposition, u"/Script/Engine", CLF_Config) {
    Builder.Property(u"TilesStreaming", &UWorldComposition::TilesStreaming);
    Builder.Property(u"TilesStreamingTimeThreshold", &UWorldComposition::TilesStreamingTimeThreshold);
    Builder.Property(u"bLoadAllTilesDuringCinematic", &UWorldComposition::bLoadAllTilesDuringCinematic);
    Builder.Property(u"bRebaseOriginIn3DSpace", &UWorldComposition::bRebaseOriginIn3DSpace);
    Builder.Property(u"RebaseOriginDistance", &UWorldComposition::RebaseOriginDistance);
}

namespace WorldCompositionDetail {
constexpr int32 MaxTileLODs = 4;

// An empty name and "None" in any case both mean no parent, so either ends the parent walk in
// ComputeAbsolutePositions.
bool IsNoneText(const FString& Name) { return Name.IsEmpty() || Name.Equals(FString(u"None"), ESearchCase::IgnoreCase); }

std::u16string Key(const FName& Name) { return std::u16string(*Name.ToString()); }
} // namespace WorldCompositionDetail

using namespace WorldCompositionDetail;

// Each bounds coordinate may differ by up to 0.5, so Min.X 100.0 against 100.4 still matches while
// 100.6 does not. Position, layer settings, draw order and each level-of-detail distance must
// match exactly, and names match ignoring case.
bool AreTileRecordsEqual(const FWorldTileRecord& A, const FWorldTileRecord& B) {
    auto Near = [](float X, float Y) { return FMath::Abs(X - Y) <= 0.5f; };
    if (!(A.Position == B.Position) || !Near(A.Bounds.Min.X, B.Bounds.Min.X) || !Near(A.Bounds.Min.Y, B.Bounds.Min.Y) ||
        !Near(A.Bounds.Min.Z, B.Bounds.Min.Z) || !Near(A.Bounds.Max.X, B.Bounds.Max.X) || !Near(A.Bounds.Max.Y, B.Bounds.Max.Y) ||
        !Near(A.Bounds.Max.Z, B.Bounds.Max.Z)) {
        return false;
    }
    if (!A.ParentTilePackage.Equals(B.ParentTilePackage, ESearchCase::IgnoreCase) ||
        !A.Layer.LayerName.Equals(B.Layer.LayerName, ESearchCase::IgnoreCase) || A.Layer.StreamingDistance != B.Layer.StreamingDistance ||
        A.Layer.bDistanceStreamingEnabled != B.Layer.bDistanceStreamingEnabled || A.bHiddenInTileView != B.bHiddenInTileView ||
        A.DrawOrder != B.DrawOrder || A.LODEntries.Num() != B.LODEntries.Num()) {
        return false;
    }
    for (int32 Index = 0; Index < A.LODEntries.Num(); ++Index) {
        if (A.LODEntries[Index].RelativeStreamingDistance != B.LODEntries[Index].RelativeStreamingDistance) return false;
    }
    return true;
}

// Returns 0 when there is no "_LOD" part. Otherwise it returns the index 1..MaxTileLODs, with
// OutBaseName cut before "_LOD", or -1 when the text after the last "_LOD" is not a number in that
// range. "/Game/Maps/Tile_LOD2" gives 2 and "/Game/Maps/Tile". "Tile_LOD7", "Tile_LOD" and
// "Tile_LODGE" give -1 with the full name kept, and Rescan then drops that map.
int32 SplitTileLODSuffix(const FString& PackageName, FString& OutBaseName) {
    OutBaseName = PackageName;
    const int32 Suffix = PackageName.Find(u"_LOD", ESearchCase::IgnoreCase, ESearchDir::FromEnd);
    if (Suffix == INDEX_NONE) return 0;
    const FString Digits = PackageName.Mid(Suffix + 4);
    const int32 Index = Digits.IsNumeric() ? FCString::Atoi(*Digits) : 0;
    if (Index < 1 || Index > MaxTileLODs) return -1;
    OutBaseName = PackageName.Left(Suffix);
    return Index;
}

// Null unless the outer is a world; the callers here check for null.
UWorld* UWorldComposition::GetOwningWorld() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(UWorld::StaticClass()) ? static_cast<UWorld*>(Outer) : nullptr;
}

// Only a game world has its streaming list replaced by the tile streaming objects, in tile order;
// other worlds keep theirs.
void UWorldComposition::PostLoad() {
    UObject::PostLoad();
    UWorld* World = GetOwningWorld();
    if (!World || !World->IsGameWorld()) return;
    World->StreamingLevels.Empty();
    for (ULevelStreaming* Streaming : TilesStreaming) World->StreamingLevels.Add(Streaming);
}

void UWorldComposition::Reset() {
    WorldRoot = FString();
    TileList.Empty();
    TilesStreaming.Empty();
}

// Strips the world's streaming-levels prefix, matched ignoring case, from the short name, so the
// scan works from the unprefixed package. With prefix "P_", "/Game/Maps/P_World" becomes
// "/Game/Maps/World".
FString UWorldComposition::GetPersistentPackageName() const {
    UWorld* World = GetOwningWorld();
    if (!World) return FString();
    const FString PackageName = World->GetOutermostObject()->GetFName().ToString();
    const FString ShortName = FPackageName::ShortNameOf(PackageName);
    if (!World->StreamingLevelsPrefix.IsEmpty() && ShortName.StartsWith(World->StreamingLevelsPrefix, ESearchCase::IgnoreCase)) {
        return FPackageName::PathOf(PackageName) + u"/" + ShortName.RightChop(World->StreamingLevelsPrefix.Len());
    }
    return PackageName;
}

// Resets first, so a persistent map with no file on disk leaves an empty composition.
void UWorldComposition::Rescan() {
    Reset();
    const FString PersistentName = GetPersistentPackageName();
    if (PersistentName.IsEmpty() || !FPackageName::PackageFileExists(PersistentName)) return;
    WorldRoot = FPackageName::PathOf(PersistentName) + u"/";

    TArray<FString> Files;
    GetFileManager().FindFilesRecursive(Files, *FPackageName::LongPackageNameToFilename(WorldRoot), u"*.umap", true, false);
    TArray<FString> MapPackages;
    // Level-of-detail maps by the short name of their tile: (base package name, index).
    TMap<FString, TArray<TPair<FString, int32>>> LODsByShortName;
    for (const FString& File : Files) {
        FString LongName;
        // Maps outside the mounted content have no package name and cannot be tiles.
        if (!FPackageName::TryFilenameToLongPackageName(File, LongName)) continue;
        FString BaseName;
        const int32 LODIndex = SplitTileLODSuffix(LongName, BaseName);
        // Plain maps become tile candidates, and level-of-detail maps are grouped by their tile's
        // short name for matching below.
        if (LODIndex == 0) {
            MapPackages.Add(LongName);
        } else if (LODIndex > 0) {
            LODsByShortName.FindOrAdd(FPackageName::ShortNameOf(BaseName)).Add(TPair<FString, int32>(BaseName, LODIndex));
        }
    }

    for (const FString& MapPackage : MapPackages) {
        // The persistent map sits in the scanned folder but is not a tile of itself.
        if (MapPackage.Equals(PersistentName, ESearchCase::IgnoreCase)) continue;
        FWorldTile Tile;
        if (!ReadWorldTileRecord(*FPackageName::LongPackageNameToFilename(MapPackage, FPackageName::GetMapPackageExtension()), Tile.Info)) {
            continue;
        }
        Tile.PackageName = FName(*MapPackage);
        if (const TArray<TPair<FString, int32>>* LODs = LODsByShortName.Find(FPackageName::ShortNameOf(MapPackage))) {
            FName Slots[MaxTileLODs];
            // Only level-of-detail maps in the tile's own folder tree count.
            const FString TileFolder = FPackageName::PathOf(MapPackage) + u"/";
            for (const TPair<FString, int32>& Entry : *LODs) {
                if (!Entry.Key.StartsWith(TileFolder, ESearchCase::IgnoreCase)) continue;
                Slots[Entry.Value - 1] = FName(*FString::Printf(u"%s_LOD%d", *Entry.Key, Entry.Value));
            }
            // Copies slots only up to the first gap, so with _LOD1 and _LOD3 but no _LOD2 only
            // _LOD1 is attached.
            for (const FName& Slot : Slots) {
                if (Slot.IsNone()) break;
                Tile.LODPackageNames.Add(Slot);
            }
        }
        TileList.Add(Tile);
    }
    // Streaming objects are built from the finished list, so their order matches TileList.
    CreateStreamingRecords();
    ComputeAbsolutePositions();
}

// Replaces the array with one transient streaming object per tile. Each object is outered to the
// world when there is one, points at the tile's package and carries its level-of-detail names.
void UWorldComposition::CreateStreamingRecords() {
    TilesStreaming.Empty(TileList.Num());
    UWorld* World = GetOwningWorld();
    for (const FWorldTile& Tile : TileList) {
        auto* Streaming = NewObject<ULevelStreaming>(World ? static_cast<UObject*>(World) : this, ULevelStreamingDerore::StaticClass(), FName(),
                                                     RF_Transient);
        Streaming->PointWorldAssetAtPackage(Tile.PackageName);
        Streaming->PackageNameToLoad = Tile.PackageName;
        Streaming->LODPackageNames = Tile.LODPackageNames;
        TilesStreaming.Add(Streaming);
    }
}

// Adds each tile's own offset and that of every ancestor reached through ParentTilePackage, so
// tile A at (10,0) under B at (5,5) gets (15,5). The walk stops at a "None" parent or one not in
// the list. When a parent was already visited, the tile pointing back gets "None" as its parent,
// which breaks a loop A→B→A for all later walks.
void UWorldComposition::ComputeAbsolutePositions() {
    for (FWorldTile& Start : TileList) {
        Start.Info.AbsolutePosition = FIntPoint(0, 0);
        std::set<std::u16string> Visited;
        FWorldTile* Current = &Start;
        for (;;) {
            Start.Info.AbsolutePosition.X += Current->Info.Position.X;
            Start.Info.AbsolutePosition.Y += Current->Info.Position.Y;
            Visited.insert(Key(Current->PackageName));
            if (IsNoneText(Current->Info.ParentTilePackage)) break;
            // FindTileIndex also matches level-of-detail names, so a parent given by one of those
            // resolves to its tile.
            const int32 ParentIndex = FindTileIndex(FName(*Current->Info.ParentTilePackage));
            if (ParentIndex == INDEX_NONE) break;
            FWorldTile& Parent = TileList[ParentIndex];
            if (Visited.count(Key(Parent.PackageName))) {
                Current->Info.ParentTilePackage = FString(u"None");
                break;
            }
            Current = &Parent;
        }
    }
}

// Linear search for the first tile whose own package or one of whose level-of-detail packages has
// this name.
int32 UWorldComposition::FindTileIndex(FName PackageName) const {
    for (int32 Index = 0; Index < TileList.Num(); ++Index) {
        if (TileList[Index].PackageName == PackageName || TileList[Index].LODPackageNames.Contains(PackageName)) return Index;
    }
    return INDEX_NONE;
}

// True when the tile's layer enables distance streaming, unless its streaming object exists and
// turns it off. An out-of-range index, INDEX_NONE included, gives false.
bool UWorldComposition::IsDistanceDependentTile(int32 TileIndex) const {
    if (!TileList.IsValidIndex(TileIndex) || !TileList[TileIndex].Info.Layer.bDistanceStreamingEnabled) return false;
    return !(TilesStreaming.IsValidIndex(TileIndex) && TilesStreaming[TileIndex] && TilesStreaming[TileIndex]->bDisableDistanceStreaming);
}

bool UWorldComposition::IsDistanceDependentLevel(FName PackageName) const { return IsDistanceDependentTile(FindTileIndex(PackageName)); }
