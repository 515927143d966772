/*
 * Checks how FWorldTileRecord is written and read: round trips through memory archives in both
 * byte orders, with and without the PPF_DuplicatingForPlay port flag; older package versions whose
 * records lack later fields; a corrupted LOD count; and ReadWorldTileRecord on files on disk.
 * MakeFullTile builds a record with every checked field away from its default. SaveTile and
 * LoadTile set up a writer and a reader the same way, and ExpectSameTile compares two records
 * field by field. Version300MapFile builds a minimal package whose summary points at a version-300
 * record, so the file reader can be tested without a full save.
 */
#include "UObject/ObjectMacros.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/WorldTileRecord.h"

#include "HAL/FileManager.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace WorldTileRecordTests {

// Every field differs from the defaults checked in DefaultsAreTheEmptyTile, so a field that fails
// to round-trip shows up. The second LOD entry is left at its defaults to check that default
// values survive too.
FWorldTileRecord MakeFullTile() {
    FWorldTileRecord Tile;
    Tile.Position = FIntPoint(3, -4);
    Tile.AbsolutePosition = FIntPoint(300, -400);
    Tile.Bounds = FBox(FVector(-1.5f, -2.f, -3.f), FVector(10.f, 20.25f, 30.f));
    Tile.Layer.LayerName = FString(u"Hills");
    Tile.Layer.LayerValues[0] = 7;
    Tile.Layer.LayerValues[2] = -9;
    Tile.Layer.StreamingDistance = 1234;
    Tile.Layer.bDistanceStreamingEnabled = false;
    Tile.bHiddenInTileView = true;
    Tile.ParentTilePackage = FString(u"/Game/Maps/Parent");
    FTileLODRecord Lod;
    Lod.RelativeStreamingDistance = 2500;
    Lod.Values[3] = 11;
    Tile.LODEntries.Add(Lod);
    Tile.LODEntries.Add(FTileLODRecord());
    Tile.DrawOrder = 5;
    return Tile;
}

// Bounds.IsValid is compared on its own as well as the box. If the LOD counts differ, ASSERT_EQ
// returns from this helper before the loop could index past the shorter array.
void ExpectSameTile(const FWorldTileRecord& A, const FWorldTileRecord& B) {
    EXPECT_EQ(A.Position, B.Position);
    EXPECT_EQ(A.AbsolutePosition, B.AbsolutePosition);
    EXPECT_EQ(A.Bounds, B.Bounds);
    EXPECT_EQ(A.Bounds.IsValid, B.Bounds.IsValid);
    EXPECT_EQ(A.Layer.LayerName, B.Layer.LayerName);
    for (int32 I = 0; I < 3; ++I) EXPECT_EQ(A.Layer.LayerValues[I], B.Layer.LayerValues[I]);
    EXPECT_EQ(A.Layer.StreamingDistance, B.Layer.StreamingDistance);
    EXPECT_EQ(A.Layer.bDistanceStreamingEnabled, B.Layer.bDistanceStreamingEnabled);
    EXPECT_EQ(A.bHiddenInTileView, B.bHiddenInTileView);
    EXPECT_EQ(A.ParentTilePackage, B.ParentTilePackage);
    ASSERT_EQ(A.LODEntries.Num(), B.LODEntries.Num());
    for (int32 I = 0; I < A.LODEntries.Num(); ++I) {
        EXPECT_EQ(A.LODEntries[I].RelativeStreamingDistance, B.LODEntries[I].RelativeStreamingDistance);
        for (int32 V = 0; V < 4; ++V) EXPECT_EQ(A.LODEntries[I].Values[V], B.LODEntries[I].Values[V]);
    }
    EXPECT_EQ(A.DrawOrder, B.DrawOrder);
}

// Tile is taken by value, so serializing it through the two-way << leaves the caller's record
// untouched. Version picks which fields are written. bAbsolute sets PPF_DuplicatingForPlay, which
// decides whether AbsolutePosition goes out, and bSwap forces the other byte order.
TArray<uint8> SaveTile(FWorldTileRecord Tile, int32 Version, bool bAbsolute, bool bSwap = false) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Writer.SetPackageFileVersion(Version);
    Writer.PortFlags = bAbsolute ? PPF_DuplicatingForPlay : 0;
    Writer.bForceByteSwapping = bSwap;
    Writer << Tile;
    return Bytes;
}

// The version, port flag and byte order must match the ones SaveTile used, or the field layout
// differs. The AtEnd check fails the test if any written byte is left unread.
FWorldTileRecord LoadTile(const TArray<uint8>& Bytes, int32 Version, bool bAbsolute, bool bSwap = false,
                          bool* bOutError = nullptr) {
    FMemoryReader Reader(Bytes, true);
    Reader.SetPackageFileVersion(Version);
    Reader.PortFlags = bAbsolute ? PPF_DuplicatingForPlay : 0;
    Reader.bForceByteSwapping = bSwap;
    FWorldTileRecord Tile;
    Reader << Tile;
    if (bOutError) *bOutError = Reader.IsError();
    EXPECT_TRUE(Reader.AtEnd());
    return Tile;
}

// The fields a version-300 record has; the rest keep their defaults.
FWorldTileRecord Version300View(const FWorldTileRecord& Full) {
    FWorldTileRecord Expected = Full;
    Expected.AbsolutePosition = FIntPoint();
    Expected.Layer.bDistanceStreamingEnabled = true;
    Expected.LODEntries.Empty();
    Expected.DrawOrder = 0;
    return Expected;
}

// The process ID suffix keeps concurrent test runs from sharing a file. Each byte of the path is
// widened to a TCHAR on its own.
FString TempTilePath(const char* Name) {
    const std::string Path =
        (std::filesystem::temp_directory_path() / (std::string(Name) + "-" + std::to_string(getpid()))).string();
    FString Out;
    for (char C : Path) Out.AppendChar(TCHAR(C));
    return Out;
}

// The archive from CreateFileWriter is owned here: it is closed, then deleted. A failed ASSERT_NE
// returns from this helper only.
void WriteTileFile(const FString& Filename, TArray<uint8>& Bytes) {
    FArchive* Writer = GetFileManager().CreateFileWriter(*Filename);
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    Writer->Close();
    delete Writer;
}

// A summary of file version 300 in the layout of that time, pointing at a record right after it.
TArray<uint8> Version300MapFile(const FWorldTileRecord& Tile, int32 TruncateRecordBy = 0) {
    // The lambda runs twice. The first run uses offset 0 only to measure the summary's size; the
    // second uses that size as the record offset, so the offset points at the first byte after the
    // summary. This works because every field, the offset included, has the same width whatever
    // its value.
    auto WriteSummary = [](TArray<uint8>& Bytes, int32 TileOffset) {
        FMemoryWriter W(Bytes, true);
        uint32 Tag = PACKAGE_FILE_TAG;
        int32 Legacy = -5, OldEngine = 864, FileVersion = 300, Licensee = 0, CustomCount = 0;
        W << Tag << Legacy << OldEngine << FileVersion << Licensee << CustomCount;
        int32 HeaderSize = 0;
        FString Folder(u"None");
        uint32 Flags = 0;
        W << HeaderSize << Folder << Flags;
        for (int32 I = 0; I < 7; ++I) W << HeaderSize;          // name, export, import tables, depends
        FGuid Guid;
        int32 Thumbnail = 0, Generations = 0, Changelist = 0;
        W << Thumbnail << Guid << Generations << Changelist;
        uint32 Compression = 0, Source = 0;
        int32 Chunks = 0, Cook = 0, Textures = 0, Registry = 0;
        int64 Bulk = 0;
        int32 ChunkId = -1;
        W << Compression << Chunks << Source << Cook << Textures << Registry << Bulk << TileOffset << ChunkId;
    };
    TArray<uint8> Probe;
    WriteSummary(Probe, 0);
    TArray<uint8> File;
    WriteSummary(File, Probe.Num());
    const TArray<uint8> Record = SaveTile(Tile, 300, false);
    // TruncateRecordBy drops that many trailing bytes of the record, so the summary points at a
    // record that is cut short.
    for (int32 I = 0; I < Record.Num() - TruncateRecordBy; ++I) File.Add(Record[I]);
    return File;
}

} // namespace WorldTileRecordTests

using namespace WorldTileRecordTests;

TEST(WorldTileRecord, DefaultsAreTheEmptyTile) {
    const FWorldTileRecord Tile;
    EXPECT_EQ(Tile.Layer.LayerName, FString(u"Uncategorized"));
    EXPECT_EQ(Tile.Layer.StreamingDistance, 50000);
    EXPECT_TRUE(Tile.Layer.bDistanceStreamingEnabled);
    EXPECT_EQ(Tile.Bounds.IsValid, 0);
    EXPECT_EQ(FTileLODRecord().RelativeStreamingDistance, 10000);
}

TEST(WorldTileRecord, RoundTripsInBothByteOrdersWithAndWithoutTheAbsolutePosition) {
    const FWorldTileRecord Full = MakeFullTile();
    for (bool bSwap : {false, true}) {
        // In each pair the writer and reader agree on version, flag and byte order. With the flag
        // set, the absolute position comes back as saved.
        ExpectSameTile(LoadTile(SaveTile(Full, 451, true, bSwap), 451, true, bSwap), Full);
        FWorldTileRecord WithoutAbsolute = Full;
        WithoutAbsolute.AbsolutePosition = FIntPoint();
        // Without the flag, AbsolutePosition is not written, as the size check below confirms, so
        // the loaded tile keeps FIntPoint() there.
        ExpectSameTile(LoadTile(SaveTile(Full, 451, false, bSwap), 451, false, bSwap), WithoutAbsolute);
    }
    // Position 8 + bounds 25 + name 4+6 + values 12 + distance 4 + 2 bools 8 + parent 4+18 + LODs 4+40
    // + draw order 4.
    EXPECT_EQ(SaveTile(Full, 451, false).Num(), 8 + 25 + 10 + 12 + 4 + 8 + 22 + 44 + 4);
}

TEST(WorldTileRecord, OlderDataKeepsTheDefaultsOfLaterFields) {
    const FWorldTileRecord Full = MakeFullTile();
    ExpectSameTile(LoadTile(SaveTile(Full, 300, false), 300, false), Version300View(Full));

    // Version 267 also lacks the streaming distance, the hidden flag and the parent package, on
    // top of everything version 300 lacks.
    FWorldTileRecord Expected = Version300View(Full);
    Expected.Layer.StreamingDistance = 50000;
    Expected.bHiddenInTileView = false;
    Expected.ParentTilePackage.Empty();
    ExpectSameTile(LoadTile(SaveTile(Full, 267, false), 267, false), Expected);
}

TEST(WorldTileRecord, ALodCountTheDataCannotHoldIsRefused) {
    TArray<uint8> Bytes = SaveTile(FWorldTileRecord(), 451, false);
    // The LOD count sits just before the draw order at the end.
    const int32 CountAt = Bytes.Num() - 8;
    // The largest int32 is written as the LOD count; the four bytes left after it cannot hold that
    // many entries. memcpy stores it in host byte order, which is the order an unswapped writer
    // uses.
    const int32 Hostile = 0x7FFFFFFF;
    std::memcpy(&Bytes[CountAt], &Hostile, 4);
    FMemoryReader Reader(Bytes, true);
    FWorldTileRecord Tile;
    Reader << Tile;
    EXPECT_TRUE(Reader.IsError());
    // After the count is refused, no entries are left in the array.
    EXPECT_EQ(Tile.LODEntries.Num(), 0);
}

TEST(WorldTileRecord, ReadingAMapFileFindsTheRecordThroughItsSummary) {
    const FString Filename = TempTilePath("fw-tile-300");
    TArray<uint8> File = Version300MapFile(MakeFullTile());
    WriteTileFile(Filename, File);
    FWorldTileRecord Tile;
    // Version 300 does not hold DrawOrder, so this value shows that reading resets such fields to
    // their defaults instead of keeping what the tile had.
    Tile.DrawOrder = 99;
    EXPECT_TRUE(ReadWorldTileRecord(*Filename, Tile));
    ExpectSameTile(Tile, Version300View(MakeFullTile()));
    GetFileManager().Delete(*Filename);
}

TEST(WorldTileRecord, ReadingAMapWithoutRecordGivesTheDefaults) {
    // The summary is at the current version and points at no record. Reading still succeeds, and a
    // tile that started full comes back with every field at its default.
    FPackageFileSummary Summary;
    Summary.Tag = PACKAGE_FILE_TAG;
    Summary.FileVersion = FArchiveVersions::PackageFileVersion;
    TArray<uint8> File;
    FMemoryWriter Writer(File, true);
    Writer << Summary;
    const FString Filename = TempTilePath("fw-tile-none");
    WriteTileFile(Filename, File);
    FWorldTileRecord Tile = MakeFullTile();
    EXPECT_TRUE(ReadWorldTileRecord(*Filename, Tile));
    ExpectSameTile(Tile, FWorldTileRecord());
    GetFileManager().Delete(*Filename);
}

TEST(WorldTileRecord, UnreadableFilesGiveFalseAndTheDefaults) {
    const FString Missing = TempTilePath("fw-tile-missing");
    FWorldTileRecord Tile = MakeFullTile();
    // A missing file reports false and still resets the tile to its defaults.
    EXPECT_FALSE(ReadWorldTileRecord(*Missing, Tile));
    ExpectSameTile(Tile, FWorldTileRecord());

    // No package tag.
    TArray<uint8> NotAPackage = SaveTile(MakeFullTile(), 451, false);
    const FString Filename = TempTilePath("fw-tile-bad");
    WriteTileFile(Filename, NotAPackage);
    Tile = MakeFullTile();
    EXPECT_FALSE(ReadWorldTileRecord(*Filename, Tile));
    ExpectSameTile(Tile, FWorldTileRecord());

    // A record cut short is not reported as read.
    TArray<uint8> Truncated = Version300MapFile(MakeFullTile(), 3);
    WriteTileFile(Filename, Truncated);
    Tile = MakeFullTile();
    EXPECT_FALSE(ReadWorldTileRecord(*Filename, Tile));
    ExpectSameTile(Tile, FWorldTileRecord());
    GetFileManager().Delete(*Filename);
}
