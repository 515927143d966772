#include "UObject/WorldTileRecord.h"

#include "HAL/FileManager.h"
#include "Serialization/Archive.h"
#include "Serialization/AsyncFileReaderArchive.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "UObject/ObjectMacros.h"
#include "UObject/PackageFileSummary.h"

namespace WorldTileRecordDetail {

// File versions at which fields of the record appeared.
constexpr int32 VerTileDetails = 268;     // streaming distance, hidden flag, parent tile
constexpr int32 VerTileLODs = 316;
constexpr int32 VerTileDrawOrder = 319;
constexpr int32 VerDistanceStreamingSwitch = 329;

// Package flag of a package written in compressed chunks.
constexpr uint32 PackageFlagStoredCompressed = 0x2000000u;

// Five 4-byte values on the stream.
constexpr int64 StoredLODEntryBytes = 20;

// Stored as a 32-bit value; loading keeps 0 or 1.
void SerializeStoredBool(FArchive& Ar, bool& Value) {
    uint32 Stored = Value ? 1u : 0u;
    Ar << Stored;
    if (Ar.IsLoading()) Value = Stored != 0;
}

void SerializePoint(FArchive& Ar, FIntPoint& Point) { Ar << Point.X << Point.Y; }

void SerializeLODEntry(FArchive& Ar, FTileLODRecord& Entry) {
    Ar << Entry.RelativeStreamingDistance;
    for (int32& Value : Entry.Values) Ar << Value;
}

void SerializeLODEntries(FArchive& Ar, TArray<FTileLODRecord>& Entries) {
    int32 Count = Entries.Num();
    Ar << Count;
    if (!Ar.IsLoading()) {
        for (FTileLODRecord& Entry : Entries) SerializeLODEntry(Ar, Entry);
        return;
    }
    Entries.Empty();
    if (!Ar.CanLoadCount(Count, StoredLODEntryBytes)) return;
    Entries.Reserve(Count);
    for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) {
        SerializeLODEntry(Ar, Entries[Entries.Emplace()]);
    }
}

} // namespace WorldTileRecordDetail

FArchive& operator<<(FArchive& Ar, FWorldTileRecord& Record) {
    using namespace WorldTileRecordDetail;
    const int32 Version = Ar.GetPackageFileVersion();
    SerializePoint(Ar, Record.Position);
    Ar << Record.Bounds.Min.X << Record.Bounds.Min.Y << Record.Bounds.Min.Z;
    Ar << Record.Bounds.Max.X << Record.Bounds.Max.Y << Record.Bounds.Max.Z << Record.Bounds.IsValid;
    Ar << Record.Layer.LayerName;
    for (int32& Value : Record.Layer.LayerValues) Ar << Value;
    if (Version >= VerTileDetails) Ar << Record.Layer.StreamingDistance;
    if (Version >= VerDistanceStreamingSwitch) SerializeStoredBool(Ar, Record.Layer.bDistanceStreamingEnabled);
    if (Version >= VerTileDetails) {
        SerializeStoredBool(Ar, Record.bHiddenInTileView);
        Ar << Record.ParentTilePackage;
    }
    if (Version >= VerTileLODs) SerializeLODEntries(Ar, Record.LODEntries);
    if (Version >= VerTileDrawOrder) Ar << Record.DrawOrder;
    // Only a duplication for play carries the absolute position.
    if (Ar.PortFlags & PPF_DuplicatingForPlay) SerializePoint(Ar, Record.AbsolutePosition);
    return Ar;
}

bool ReadWorldTileRecord(const TCHAR* FileName, FWorldTileRecord& OutRecord) {
    using namespace WorldTileRecordDetail;
    OutRecord = FWorldTileRecord();
    FArchive* Reader = GetFileManager().CreateFileReader(FileName);
    if (!Reader) return false;

    FPackageFileSummary Summary;
    *Reader << Summary;
    if (Summary.Tag != PACKAGE_FILE_TAG || Reader->IsError()) {
        delete Reader;
        return false;
    }
    bool bRead = true;
    if (Summary.WorldTileInfoDataOffset != 0) {
        if ((Summary.PackageFlags & PackageFlagStoredCompressed) &&
            !Reader->SetCompressionMap(&Summary.CompressedChunks, ECompressionFlags(Summary.CompressionFlags))) {
            delete Reader;
            // No IO system once it was shut down at exit: nothing can read the chunks.
            FIOSystem* IOSystem = FAsyncIOSystemBase::Get();
            if (!IOSystem) return false;
            FAsyncFileReaderArchive* AsyncReader = new FAsyncFileReaderArchive(FileName, IOSystem);
            Reader = AsyncReader;
            // A chunk map the reader refuses (none at all) leaves nothing to read the record from.
            if (AsyncReader->IsError() ||
                !AsyncReader->SetCompressionMap(&Summary.CompressedChunks, ECompressionFlags(Summary.CompressionFlags))) {
                delete Reader;
                return false;
            }
        }
        Reader->Seek(Summary.WorldTileInfoDataOffset);
        Reader->SetPackageFileVersion(Summary.FileVersion);
        Reader->SetEngineVersion(Summary.SavedByEngineVersion);
        *Reader << OutRecord;
        // A record cut short or pointed at past the data is refused rather than half read.
        bRead = !Reader->IsError();
    }
    Reader->Close();
    delete Reader;
    if (!bRead) OutRecord = FWorldTileRecord();
    return bRead;
}
