// The world tile record a map package may carry: where the map sits as a tile of a larger
// world, its bounds, layer, parent tile, level-of-detail list and drawing order. World
// composition reads it for every map of a world without loading the maps. Plain data; any
// thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Box.h"
#include "Math/IntPoint.h"

class FArchive;

struct FTileLayerRecord {
    FString LayerName = FString(u"Uncategorized");
    // Carried unchanged: their meaning belongs to world composition.
    int32 LayerValues[3] = {0, 0, 0};
    int32 StreamingDistance = 50000;
    bool bDistanceStreamingEnabled = true;
};

struct FTileLODRecord {
    // The first value is the relative streaming distance; the other four are carried unchanged.
    int32 RelativeStreamingDistance = 10000;
    int32 Values[4] = {0, 0, 0, 0};
};

struct FWorldTileRecord {
    FIntPoint Position;
    FIntPoint AbsolutePosition;
    FBox Bounds;
    FTileLayerRecord Layer;
    bool bHiddenInTileView = false;
    // Long package name of the parent tile; empty for none.
    FString ParentTilePackage;
    TArray<FTileLODRecord> LODEntries;
    int32 DrawOrder = 0;
};

// Both directions, in the layout of the archive's package file version: fields newer than the
// data keep their defaults; the absolute position travels only under PPF_DuplicatingForPlay. A
// LOD count the remaining data cannot hold sets the archive's error and leaves the list empty.
FArchive& operator<<(FArchive& Ar, FWorldTileRecord& Record);

// Reads the record of the map package file FileName without loading the package. False, with
// the default record, when the file cannot be opened, is no package file, or its record cannot
// be read whole; true with the default record when the package carries none.
bool ReadWorldTileRecord(const TCHAR* FileName, FWorldTileRecord& OutRecord);
