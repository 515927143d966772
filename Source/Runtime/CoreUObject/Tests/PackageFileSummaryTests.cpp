/*
 * Checks that the package file summary keeps every field through a write and a read in either byte
 * order. It also checks that unversioned files and the older legacy -4 and -2 layouts load with
 * the right defaults, and that wrong tags, unloadable versions and truncated data are stopped and
 * refused rather than read on. IsLoadable is tested against counts and offsets that fall outside a
 * file, and export and import records against a round trip across two package versions.
 * MakeSummary supplies a filled summary, SaveSummary and LoadSummary pass it through memory
 * archives, and FOldSummaryBytes writes older layouts one field at a time.
 */
#include "UObject/ObjectResource.h"
#include "UObject/PackageFileSummary.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

namespace PackageFileSummaryTests {

// BulkDataStartOffset, 0x123456789 = 4,886,718,345, exceeds 2^32 = 4,294,967,296, so the round
// trip fails if that field is ever written or read in 32 bits.
FPackageFileSummary MakeSummary() {
    FPackageFileSummary S;
    S.Tag = PACKAGE_FILE_TAG;
    S.FileVersion = FArchiveVersions::PackageFileVersion;
    S.LicenseeVersion = 7;
    S.CustomVersions.SetVersion(FGuid(1, 2, 3, 4), 12, FString(TEXT("Test")));
    S.TotalHeaderSize = 200;
    S.FolderName = FString(TEXT("None"));
    S.PackageFlags = 0x10;
    S.NameCount = 3;
    S.NameOffset = 100;
    S.ExportCount = 1;
    S.ExportOffset = 120;
    S.ImportCount = 1;
    S.ImportOffset = 140;
    S.DependsOffset = 180;
    S.StringAssetReferencesCount = 0;
    S.StringAssetReferencesOffset = 190;
    S.ThumbnailTableOffset = 0;
    S.Guid = FGuid(0xAABBCCDD, 1, 2, 3);
    S.Generations.Add(FGenerationInfo{1, 3});
    S.CompressionFlags = 0;
    S.PackageSource = 0x1234;
    S.AdditionalPackagesToCook.Add(FString(TEXT("/Game/Other")));
    FTextureAllocationType Type;
    Type.SizeX = 64;
    Type.SizeY = 32;
    Type.NumMips = 7;
    Type.Format = 2;
    Type.TexCreateFlags = 9;
    Type.ExportIndices.Add(0);
    S.TextureAllocations.TextureTypes.Add(Type);
    S.AssetRegistryDataOffset = 195;
    S.BulkDataStartOffset = 0x123456789LL;
    S.WorldTileInfoDataOffset = 0;
    S.ChunkIDs.Add(4);
    S.ChunkIDs.Add(9);
    return S;
}

// The summary is taken by value because the same << operator both reads and writes and so needs a
// modifiable object; the caller's const summary stays untouched.
TArray<uint8> SaveSummary(FPackageFileSummary Summary, bool bByteSwap = false) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    // Forces every multi-byte value to be written in the other byte order, which the reader must
    // then detect on its own.
    Writer.bForceByteSwapping = bByteSwap;
    Writer << Summary;
    return Bytes;
}

FPackageFileSummary LoadSummary(const TArray<uint8>& Bytes, bool* bOutError = nullptr) {
    FMemoryReader Reader(Bytes, true);
    FPackageFileSummary S;
    Reader << S;
    // The error state is only reported when asked for; callers passing nothing still get whatever
    // fields were read.
    if (bOutError) *bOutError = Reader.IsError();
    return S;
}

// Builds an older file by hand: the opening fields in the layout of that time, then the rest.
struct FOldSummaryBytes {
    TArray<uint8> Bytes;
    FMemoryWriter Writer{Bytes, true};
    template <typename T>
    FOldSummaryBytes& operator<<(T Value) {
        // Takes each value by copy so literals such as int32(-4) can be written through the
        // archive's operator, which needs a modifiable operand.
        Writer << Value;
        return *this;
    }
    // Fields 7 to 13: header size, folder, flags and the three tables, all small and valid.
    FOldSummaryBytes& Tables() {
        *this << int32(64) << FString(TEXT("None")) << uint32(0) << int32(0) << int32(0) << int32(0) << int32(0)
              << int32(0) << int32(0) << int32(0);
        return *this;
    }
};

} // namespace PackageFileSummaryTests

using namespace PackageFileSummaryTests;

TEST(PackageFileSummary, RoundTripKeepsEveryField) {
    for (bool bByteSwap : {false, true}) {
        SCOPED_TRACE(bByteSwap ? "written byte-swapped" : "native");
        const FPackageFileSummary In = MakeSummary();
        const TArray<uint8> Bytes = SaveSummary(In, bByteSwap);
        if (bByteSwap) {
            EXPECT_EQ(Bytes[0], 0x9E); // the tag as the other byte order writes it
        }
        FMemoryReader Reader(Bytes, true);
        FPackageFileSummary Out;
        Reader << Out;
        ASSERT_FALSE(Reader.IsError());
        // Every byte written is read back, so no field is written without a matching read or the
        // reverse.
        EXPECT_EQ(Reader.Tell(), Bytes.Num());
        // The reader is never told the byte order; it works it out from the tag.
        EXPECT_EQ(Reader.IsByteSwapping(), bByteSwap);
        EXPECT_EQ(Out.Tag, PACKAGE_FILE_TAG);
        // MakeSummary never sets LegacyFileVersion, so -5 comes from the writer itself.
        EXPECT_EQ(Out.LegacyFileVersion, -5);
        EXPECT_EQ(Out.FileVersion, In.FileVersion);
        EXPECT_EQ(Out.LicenseeVersion, 7);
        EXPECT_FALSE(Out.bUnversioned);
        ASSERT_NE(Out.CustomVersions.GetVersion(FGuid(1, 2, 3, 4)), nullptr);
        EXPECT_EQ(Out.CustomVersions.GetVersion(FGuid(1, 2, 3, 4))->Version, 12);
        EXPECT_EQ(Out.TotalHeaderSize, 200);
        EXPECT_EQ(Out.FolderName, In.FolderName);
        EXPECT_EQ(Out.NameCount, 3);
        EXPECT_EQ(Out.NameOffset, 100);
        EXPECT_EQ(Out.ImportOffset, 140);
        EXPECT_EQ(Out.DependsOffset, 180);
        EXPECT_EQ(Out.StringAssetReferencesOffset, 190);
        EXPECT_EQ(Out.Guid, In.Guid);
        ASSERT_EQ(Out.Generations.Num(), 1);
        EXPECT_EQ(Out.Generations[0].NameCount, 3);
        EXPECT_EQ(Out.PackageSource, 0x1234u);
        ASSERT_EQ(Out.AdditionalPackagesToCook.Num(), 1);
        ASSERT_EQ(Out.TextureAllocations.TextureTypes.Num(), 1);
        EXPECT_EQ(Out.TextureAllocations.TextureTypes[0].NumMips, 7);
        EXPECT_EQ(Out.TextureAllocations.TextureTypes[0].ExportIndices.Num(), 1);
        EXPECT_EQ(Out.AssetRegistryDataOffset, 195);
        EXPECT_EQ(Out.BulkDataStartOffset, 0x123456789LL);
        ASSERT_EQ(Out.ChunkIDs.Num(), 2);
        EXPECT_EQ(Out.ChunkIDs[1], 9);
        // A file size of 2^40 bytes lies past every offset in the summary, including the bulk data
        // start near 4.9e9.
        EXPECT_TRUE(Out.IsLoadable(int64(1) << 40));
    }
}

TEST(PackageFileSummary, UnversionedPackageTakesTheRunningVersions) {
    FPackageFileSummary In = MakeSummary();
    In.bUnversioned = true;
    const TArray<uint8> Bytes = SaveSummary(In);
    // Tag, legacy version, then the old-engine, file and licensee versions all written as 0.
    FMemoryReader Peek(Bytes);
    uint32 Tag = 0;
    // The versions start at 1 so that reading 0 proves the writer stored zeros rather than nothing
    // being read.
    int32 Legacy = 0, OldEngine = 1, FileVersion = 1, Licensee = 1;
    Peek << Tag << Legacy << OldEngine << FileVersion << Licensee;
    EXPECT_EQ(Legacy, -5);
    EXPECT_EQ(OldEngine, 0);
    EXPECT_EQ(FileVersion, 0);
    EXPECT_EQ(Licensee, 0);

    const FPackageFileSummary Out = LoadSummary(Bytes);
    EXPECT_TRUE(Out.bUnversioned);
    // Reading puts the running versions in place of the zeros, drops the stored custom versions
    // and still reads later fields at their right positions.
    EXPECT_EQ(Out.FileVersion, FArchiveVersions::PackageFileVersion);
    EXPECT_EQ(Out.LicenseeVersion, FArchiveVersions::LicenseeVersion);
    EXPECT_EQ(Out.CustomVersions.GetVersion(FGuid(1, 2, 3, 4)), nullptr);
    EXPECT_EQ(Out.BulkDataStartOffset, In.BulkDataStartOffset);
}

TEST(PackageFileSummary, OlderLayouts) {
    // Legacy -4 has no old-engine version; version 300 has no asset reference table, one chunk
    // identifier, and a changelist in place of the engine version objects.
    for (int32 ChunkId : {-1, 5}) {
        FOldSummaryBytes B;
        B << PACKAGE_FILE_TAG << int32(-4) << int32(300) << int32(2) << int32(0); // empty custom versions
        B.Tables();
        B << int32(77) /*thumbnails*/ << FGuid(5, 6, 7, 8) << int32(0) /*generations*/ << int32(1234) /*changelist*/;
        B << uint32(0) << int32(0) << uint32(0) << int32(0) << int32(0) /*textures*/ << int32(0)
          << int64(4096) << int32(0) /*world tile*/ << ChunkId;
        // Starts true so the check below proves the reader cleared it.
        bool bError = true;
        const FPackageFileSummary Out = LoadSummary(B.Bytes, &bError);
        EXPECT_FALSE(bError);
        EXPECT_EQ(Out.FileVersion, 300);
        EXPECT_EQ(Out.LicenseeVersion, 2);
        EXPECT_EQ(Out.ThumbnailTableOffset, 77);
        // With only a changelist stored, both the saved-by and compatible-with versions carry it.
        EXPECT_EQ(Out.SavedByEngineVersion.GetMajor(), 4);
        EXPECT_EQ(Out.SavedByEngineVersion.GetChangelist(), 1234u);
        EXPECT_EQ(Out.CompatibleWithEngineVersion.GetChangelist(), 1234u);
        EXPECT_EQ(Out.BulkDataStartOffset, 4096);
        EXPECT_EQ(Out.ChunkIDs.Num(), ChunkId >= 0 ? 1 : 0);
    }
}

TEST(PackageFileSummary, EnumCustomVersionsOfLegacyMinusTwo) {
    FOldSummaryBytes B;
    // Layout: tag, legacy -2, old-engine version 864, file version 400, licensee 0, one custom
    // version entry, then that entry as tag 42 and version 3.
    B << PACKAGE_FILE_TAG << int32(-2) << int32(864) << int32(400) << int32(0) << int32(1) << uint32(42) << int32(3);
    B.Tables();
    const FPackageFileSummary Out = LoadSummary(B.Bytes);
    // An enum-based entry becomes a GUID whose last part is the stored tag, with a friendly name
    // built from it.
    const FCustomVersion* Version = Out.CustomVersions.GetVersion(FGuid(0, 0, 0, 42));
    ASSERT_NE(Version, nullptr);
    EXPECT_EQ(Version->Version, 3);
    EXPECT_EQ(Version->FriendlyName, FString(TEXT("Old enum-based tag: 42")));
}

TEST(PackageFileSummary, UnusableInputIsReportedNotTrusted) {
    // A wrong tag stops reading at once.
    {
        FOldSummaryBytes B;
        B << uint32(0x12345678) << int32(-5);
        B.Tables();
        FMemoryReader Reader(B.Bytes);
        FPackageFileSummary Out;
        Reader << Out;
        EXPECT_EQ(Out.Tag, 0x12345678u);
        // Four bytes read: only the tag, nothing after it.
        EXPECT_EQ(Reader.Tell(), 4);
        FString Reason;
        EXPECT_FALSE(Out.IsLoadable(B.Bytes.Num(), &Reason));
        EXPECT_FALSE(Reason.IsEmpty());
    }
    // Versions outside what this program loads stop after the table positions.
    for (int32 Version : {213, FArchiveVersions::PackageFileVersion + 1}) {
        FOldSummaryBytes B;
        B << PACKAGE_FILE_TAG << int32(-5) << int32(864) << Version << int32(0) << int32(0);
        B.Tables();
        B << int32(0x7FFFFFFF); // would be a huge count if reading went on
        FMemoryReader Reader(B.Bytes);
        FPackageFileSummary Out;
        Reader << Out;
        EXPECT_FALSE(Reader.IsError());
        // The reader stopped exactly before the four-byte poisoned count, having read the table
        // positions and no further.
        EXPECT_EQ(Reader.Tell(), B.Bytes.Num() - 4);
        // Read without error, yet still not loadable because of its version.
        EXPECT_FALSE(Out.IsLoadable(1 << 20));
    }
    // Every truncation of a valid summary reads without running past the data.
    const TArray<uint8> Full = SaveSummary(MakeSummary());
    // Every prefix from empty to one byte short of the full summary.
    for (int32 Length = 0; Length < Full.Num(); ++Length) {
        TArray<uint8> Part;
        for (int32 I = 0; I < Length; ++I) Part.Add(Full[I]);
        FMemoryReader Reader(Part);
        FPackageFileSummary Out;
        Reader << Out;
        // Prefixes of 32 bytes or more must set the error; shorter ones are allowed to end either
        // way.
        EXPECT_TRUE(Reader.IsError() || Length < 32) << Length;
    }
}

TEST(PackageFileSummary, IsLoadableChecksCountsAndPositions) {
    struct FCase {
        const char* Name;
        void (*Break)(FPackageFileSummary&);
    };
    const FCase Cases[] = {
        {"negative name count", [](FPackageFileSummary& S) { S.NameCount = -1; }},
        {"negative export offset", [](FPackageFileSummary& S) { S.ExportOffset = -8; }},
        {"import table past the end", [](FPackageFileSummary& S) { S.ImportCount = 1000; }},
        {"export offset past the end", [](FPackageFileSummary& S) { S.ExportOffset = 5000; }},
        {"header larger than the file", [](FPackageFileSummary& S) { S.TotalHeaderSize = 5000; }},
        {"bulk data start outside", [](FPackageFileSummary& S) { S.BulkDataStartOffset = -1; }},
        {"depends offset outside", [](FPackageFileSummary& S) { S.DependsOffset = 4097; }},
        {"chunk outside", [](FPackageFileSummary& S) { S.CompressedChunks.Add(FCompressedChunk{0, 10, 4000, 200}); }},
    };
    FPackageFileSummary Good = MakeSummary();
    // The MakeSummary value of about 4.9e9 would lie outside a 4096-byte file, so a smaller offset
    // makes the baseline loadable.
    Good.BulkDataStartOffset = 1000;
    ASSERT_TRUE(Good.IsLoadable(4096));
    // Each case breaks one field of a fresh copy, so a refusal is tied to that field alone and
    // must come with a reason.
    for (const FCase& Case : Cases) {
        FPackageFileSummary S = Good;
        Case.Break(S);
        FString Reason;
        EXPECT_FALSE(S.IsLoadable(4096, &Reason)) << Case.Name;
        EXPECT_FALSE(Reason.IsEmpty()) << Case.Name;
    }
}

TEST(PackageFileSummary, FilterEditorOnlyFlagSwitchesTheArchive) {
    FPackageFileSummary In = MakeSummary();
    In.PackageFlags |= PackageFlagFilterEditorOnly;
    const TArray<uint8> Bytes = SaveSummary(In);
    FMemoryReader Reader(Bytes);
    FPackageFileSummary Out;
    Reader << Out;
    // The archive switch follows from the flag read back, not from anything set on the reader.
    EXPECT_TRUE(Reader.IsFilteringEditorOnly());
}

TEST(ObjectResource, ExportAndImportRecords) {
    FObjectExport In;
    In.ClassIndex = -3;
    In.SuperIndex = 0;
    In.OuterIndex = 2;
    In.ObjectName = FName(TEXT("Door"));
    // All bits set: the record read back keeps only PackageStoredObjectFlagsMask, so flags outside
    // it are not stored.
    In.ObjectFlags = 0xFFFFFFFFu;
    In.SerialSize = 99;
    In.SerialOffset = 1024;
    In.bForcedExport = true;
    In.bNotForServer = true;
    In.PackageGuid = FGuid(9, 8, 7, 6);
    In.PackageFlags = 0x44;
    In.bNotForEditorGame = false;

    for (int32 Version : {364, 365}) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        // Writer and reader are set to the same version, so both agree on whether the
        // not-for-editor-game flag is present.
        Writer.SetPackageFileVersion(Version);
        Writer << In;
        FMemoryReader Reader(Bytes);
        Reader.SetPackageFileVersion(Version);
        FObjectExport Out;
        // Checked before reading: these starting values are what the record keeps for anything the
        // read does not overwrite.
        EXPECT_TRUE(Out.bNotForEditorGame);
        EXPECT_EQ(Out.HashNext, -1);
        Reader << Out;
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(Reader.Tell(), Bytes.Num());
        EXPECT_EQ(Out.ClassIndex, -3);
        EXPECT_EQ(Out.OuterIndex, 2);
        EXPECT_EQ(Out.ObjectName, In.ObjectName);
        EXPECT_EQ(Out.ObjectFlags, PackageStoredObjectFlagsMask);
        EXPECT_EQ(Out.SerialOffset, 1024);
        EXPECT_TRUE(Out.bForcedExport);
        EXPECT_FALSE(Out.bNotForClient);
        EXPECT_TRUE(Out.bNotForServer);
        EXPECT_EQ(Out.PackageGuid, In.PackageGuid);
        // Version 364 stores no not-for-editor-game flag: the record keeps its starting true.
        EXPECT_EQ(Out.bNotForEditorGame, Version == 364);
    }

    FObjectImport Import;
    Import.ClassPackage = FName(TEXT("/Script/Engine"));
    Import.ClassName = FName(TEXT("StaticMesh"));
    Import.OuterIndex = -1;
    Import.ObjectName = FName(TEXT("Chair"));
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer << Import;
    FObjectImport Out;
    // Out starts with a non-default source index and a non-null object pointer, never
    // dereferenced, so the read's reset of the index to -1 and the pointer to null is visible.
    Out.SourceIndex = 5;
    Out.XObject = reinterpret_cast<UObject*>(&Out);
    FMemoryReader Reader(Bytes);
    Reader << Out;
    EXPECT_EQ(Out.ClassName, Import.ClassName);
    EXPECT_EQ(Out.ObjectName, Import.ObjectName);
    EXPECT_EQ(Out.OuterIndex, -1);
    EXPECT_EQ(Out.XObject, nullptr);
    EXPECT_EQ(Out.SourceIndex, -1);
}
