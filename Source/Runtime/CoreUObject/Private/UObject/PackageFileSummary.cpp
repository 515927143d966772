/*
 * Reads and writes the fixed header at the start of a package file. The tag comes first and fixes
 * the byte order. The version block comes next, and older legacy forms are accepted on loading.
 * The file version read there becomes the layout that decides which later fields exist, while
 * saving always uses the current layout. IsLoadable then validates a loaded summary against the
 * file size, so it is meant to run after Serialize. The helper operators handle the nested
 * records.
 */
#include "UObject/PackageFileSummary.h"

#include "Serialization/Archive.h"

namespace PackageFileSummaryDetail {

// Legacy file versions: -4 dropped the old-engine version, -3 moved custom versions to GUID
// keys, -2 introduced custom versions.
constexpr int32 LegacyWithoutOldEngineVersion = -4;
constexpr int32 LegacyWithGuidCustomVersions = -3;
constexpr int32 LegacyWithCustomVersions = -2;
constexpr int32 LegacyFileVersionWritten = -5;
constexpr int32 OldEngineVersionWritten = 864;

// File versions at which fields of the summary appeared.
constexpr int32 VerWorldTileInfo = 224;
constexpr int32 VerSingleChunkId = 278;
constexpr int32 VerChunkIdArray = 326;
constexpr int32 VerEngineVersionObject = 336;
constexpr int32 VerStringAssetReferences = 384;
constexpr int32 VerCompatibleEngineVersion = 444;

// The engine version form: uint16 major, minor, patch, uint32 changelist (licensee bit kept),
// string branch.
void SerializeEngineVersion(FArchive& Ar, FEngineVersion& Version) {
    uint16 Major = Version.GetMajor();
    uint16 Minor = Version.GetMinor();
    uint16 Patch = Version.GetPatch();
    // The licensee bit is combined into the changelist word. On loading, the word read back is
    // passed to the constructor with the bit still set.
    uint32 Changelist = Version.GetChangelist() | (Version.IsLicenseeVersion() ? FEngineVersionBase::LicenseeBit : 0u);
    FString Branch = Version.GetBranch();
    Ar << Major << Minor << Patch << Changelist << Branch;
    if (Ar.IsLoading()) Version = FEngineVersion(Major, Minor, Patch, Changelist, Branch);
}

// Saving writes an empty version when the running program has no changelist to state.
void SerializeSavedEngineVersion(FArchive& Ar, FEngineVersion& Version) {
    // When the running build is not promoted, a default-constructed version is written in place of
    // Version, and Version itself is not modified.
    if (Ar.IsSaving() && !GEngineVersion.IsPromotedBuild()) {
        FEngineVersion Empty;
        SerializeEngineVersion(Ar, Empty);
        return;
    }
    SerializeEngineVersion(Ar, Version);
}

// Always returns false, so a failing check can return the result directly. OutReason may be null,
// in which case the reason is dropped.
bool FailSummary(FString* OutReason, const FString& Reason) {
    if (OutReason) *OutReason = Reason;
    return false;
}

} // namespace PackageFileSummaryDetail

// The field order here is the on-disk order. Changing it breaks files that were already written.
FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info) { return Ar << Info.ExportCount << Info.NameCount; }

FArchive& operator<<(FArchive& Ar, FCompressedChunk& Chunk) {
    return Ar << Chunk.UncompressedOffset << Chunk.UncompressedSize << Chunk.CompressedOffset << Chunk.CompressedSize;
}

FArchive& operator<<(FArchive& Ar, FTextureAllocationType& Type) {
    Ar << Type.SizeX << Type.SizeY << Type.NumMips << Type.Format << Type.TexCreateFlags << Type.ExportIndices;
    // The progress counter is runtime state and starts at 0 for every loaded type.
    if (Ar.IsLoading()) Type.NumExportIndicesProcessed = 0;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FTextureAllocations& Allocations) {
    Ar << Allocations.TextureTypes;
    // Pending counters are reset on saving as well as on loading. Serializing therefore always
    // leaves them at 0.
    Allocations.PendingAllocationCount = 0;
    Allocations.PendingAllocationSize = 0;
    if (Ar.IsLoading()) {
        for (FTextureAllocationType& Type : Allocations.TextureTypes) Type.NumExportIndicesProcessed = 0;
    }
    return Ar;
}

void FPackageFileSummary::Serialize(FArchive& Ar) {
    using namespace PackageFileSummaryDetail;

    // A file shorter than the fixed opening cannot be a package; its tag stays as it was.
    if (Ar.IsSaving() || Ar.TotalSize() >= 32) Ar << Tag;
    if (Ar.IsLoading()) {
        // A swapped tag flips the archive's byte-swapping setting rather than simply setting it,
        // so a forced swap that was already on gets cancelled.
        if (Tag == PACKAGE_FILE_TAG_SWAPPED) {
            // Written in the other byte order: every later value is reversed on its own.
            Tag = PACKAGE_FILE_TAG;
            Ar.bForceByteSwapping = !Ar.bForceByteSwapping;
        } else if (Tag != PACKAGE_FILE_TAG) {
            // An unknown tag stops reading at once and leaves every other field as it was.
            // IsLoadable then rejects the summary on its tag.
            return;
        }
    }

    // Saving always writes the newest legacy form, -5. An unversioned package writes zeros for the
    // old-engine, file and licensee versions, along with an empty custom-version container.
    if (Ar.IsSaving()) {
        int32 Legacy = LegacyFileVersionWritten;
        int32 OldEngine = bUnversioned ? 0 : OldEngineVersionWritten;
        int32 WrittenFileVersion = bUnversioned ? 0 : FileVersion;
        int32 WrittenLicensee = bUnversioned ? 0 : LicenseeVersion;
        Ar << Legacy << OldEngine << WrittenFileVersion << WrittenLicensee;
        if (bUnversioned) {
            FCustomVersionContainer Empty;
            Empty.Serialize(Ar);
        } else {
            CustomVersions.Serialize(Ar);
        }
    } else {
        // A non-negative legacy value has no version fields after it, so both versions are set to
        // 0.
        Ar << LegacyFileVersion;
        if (LegacyFileVersion < 0) {
            // Every negative legacy value except -4 carries an old-engine version, which is read
            // and then discarded. For example, -5 and -3 read it, while -4 skips it.
            if (LegacyFileVersion != LegacyWithoutOldEngineVersion) {
                int32 OldEngineVersion = 0;
                Ar << OldEngineVersion;
            }
            Ar << FileVersion << LicenseeVersion;
            // Custom versions exist from -2 downward. The value -2 uses the enum format and -3 or
            // lower use the GUID format. A value of -1 reads no custom versions.
            if (LegacyFileVersion <= LegacyWithCustomVersions) {
                CustomVersions.Serialize(Ar, LegacyFileVersion == LegacyWithCustomVersions
                                                 ? ECustomVersionSerializationFormat::Enums
                                                 : ECustomVersionSerializationFormat::Guids);
            }
            // File and licensee versions of 0 mean the package is unversioned. It then takes the
            // running program's versions and all registered custom versions, so later layout
            // checks treat it as current.
            bUnversioned = FileVersion == 0 && LicenseeVersion == 0;
            if (bUnversioned) {
                FileVersion = FArchiveVersions::PackageFileVersion;
                LicenseeVersion = FArchiveVersions::LicenseeVersion;
                CustomVersions = FCustomVersionContainer::GetRegistered();
            }
        } else {
            FileVersion = 0;
            LicenseeVersion = 0;
        }
        (void)LegacyWithGuidCustomVersions;
    }

    // Saving always writes the current layout, whatever the summary's own version says (an
    // unversioned package states version 0).
    const int32 Layout = Ar.IsSaving() ? FArchiveVersions::PackageFileVersion : FileVersion;

    Ar << TotalHeaderSize << FolderName << PackageFlags;
    // Once set, editor-only filtering stays on for the rest of this archive, not just for the
    // summary.
    if (PackageFlags & PackageFlagFilterEditorOnly) Ar.SetFilterEditorOnly(true);
    Ar << NameCount << NameOffset << ExportCount << ExportOffset << ImportCount << ImportOffset << DependsOffset;

    // When the version is outside the loadable range, reading stops after the table offsets. Later
    // fields keep their prior values, and IsLoadable reports the version as too old or too new.
    if (Ar.IsLoading() && (Layout < PackageFileVersionOldestLoadable || Layout > FArchiveVersions::PackageFileVersion)) {
        return;
    }

    // Saving always writes this pair, because the layout is current when saving.
    if (Ar.IsSaving() || Layout >= VerStringAssetReferences) {
        Ar << StringAssetReferencesCount << StringAssetReferencesOffset;
    }
    Ar << ThumbnailTableOffset << Guid << Generations;

    if (Layout >= VerEngineVersionObject) {
        SerializeSavedEngineVersion(Ar, SavedByEngineVersion);
    } else {
        // Layouts older than the engine-version object store only a changelist. A nonzero value
        // becomes version 4.0.0 with that changelist and an empty branch. A value of 0 leaves
        // SavedByEngineVersion as it was.
        int32 EngineChangelist = 0;
        Ar << EngineChangelist;
        if (Ar.IsLoading() && EngineChangelist != 0) {
            SavedByEngineVersion = FEngineVersion(4, 0, 0, uint32(EngineChangelist), FString());
        }
    }
    if (Layout >= VerCompatibleEngineVersion) {
        SerializeSavedEngineVersion(Ar, CompatibleWithEngineVersion);
    } else if (Ar.IsLoading()) {
        // Files written before the compatible version existed are treated as compatible with the
        // version that saved them.
        CompatibleWithEngineVersion = SavedByEngineVersion;
    }

    Ar << CompressionFlags << CompressedChunks << PackageSource << AdditionalPackagesToCook << TextureAllocations;
    Ar << AssetRegistryDataOffset << BulkDataStartOffset;
    if (Layout >= VerWorldTileInfo) Ar << WorldTileInfoDataOffset;
    // From the chunk-array layout onward the whole array is stored. Between the single-id and
    // array layouts, one id is stored, where -1 means none. For example, an id of 5 appends [5]
    // and -1 appends nothing. Earlier layouts store no chunk id.
    if (Layout >= VerChunkIdArray) {
        Ar << ChunkIDs;
    } else if (Layout >= VerSingleChunkId) {
        int32 ChunkId = -1;
        Ar << ChunkId;
        if (ChunkId >= 0) ChunkIDs.Add(ChunkId);
    }
}

FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Summary) {
    Summary.Serialize(Ar);
    return Ar;
}

bool FPackageFileSummary::IsLoadable(int64 FileSize, FString* OutReason) const {
    using namespace PackageFileSummaryDetail;
    // Checks run in order, and only the first failure is reported.
    if (Tag != PACKAGE_FILE_TAG) return FailSummary(OutReason, FString(TEXT("The file is not a package: wrong tag.")));
    if (FileVersion < PackageFileVersionOldestLoadable) {
        return FailSummary(OutReason, FString(TEXT("The package was saved by a version too old to load.")));
    }
    if (FileVersion > FArchiveVersions::PackageFileVersion) {
        return FailSummary(OutReason, FString(TEXT("The package was saved by a newer version.")));
    }
    // A negative FileSize means the size is unknown. The sign checks still apply, but every
    // comparison with the file size is skipped.
    if (TotalHeaderSize < 0 || (FileSize >= 0 && TotalHeaderSize > FileSize)) {
        return FailSummary(OutReason, FString(TEXT("The package's header size lies outside the file.")));
    }
    // Each table: a count of fixed-size records (at least MinRecordBytes each) at an offset that
    // lies inside the file, with room for all of them.
    struct FTableCheck {
        // Count and Offset are the summary's signed values, so negative values from a damaged file
        // reach the sign test.
        int32 Count;
        int32 Offset;
        int64 MinRecordBytes;
        const TCHAR* Reason;
    };
    const FTableCheck Tables[] = {
        {NameCount, NameOffset, 4, TEXT("The package's name table is out of range.")},
        {ImportCount, ImportOffset, 28, TEXT("The package's import table is out of range.")},
        {ExportCount, ExportOffset, 64, TEXT("The package's export table is out of range.")},
        {StringAssetReferencesCount, StringAssetReferencesOffset, 4,
         TEXT("The package's asset reference table is out of range.")},
    };
    for (const FTableCheck& Table : Tables) {
        // A negative count or offset fails even when the file size is unknown.
        if (Table.Count < 0 || Table.Offset < 0) return FailSummary(OutReason, FString(Table.Reason));
        // An empty table passes at any offset, as long as the offset is not negative.
        if (Table.Count == 0 || FileSize < 0) continue;
        // The count is compared against the records that fit, computed by division, so the
        // multiplication can never overflow. For example, with FileSize 1000 and NameOffset 900,
        // up to 25 names of 4 bytes fit, and 26 fails.
        if (Table.Offset > FileSize || Table.Count > (FileSize - Table.Offset) / Table.MinRecordBytes) {
            return FailSummary(OutReason, FString(Table.Reason));
        }
    }
    const int32 Offsets[] = {DependsOffset, ThumbnailTableOffset, AssetRegistryDataOffset, WorldTileInfoDataOffset};
    for (int32 Offset : Offsets) {
        // An offset equal to FileSize is accepted, since it points at the end of the file.
        if (Offset < 0 || (FileSize >= 0 && Offset > FileSize)) {
            return FailSummary(OutReason, FString(TEXT("A table position of the package lies outside the file.")));
        }
    }
    if (BulkDataStartOffset < 0 || (FileSize >= 0 && BulkDataStartOffset > FileSize)) {
        return FailSummary(OutReason, FString(TEXT("The package's bulk data start lies outside the file.")));
    }
    for (const FCompressedChunk& Chunk : CompressedChunks) {
        if (Chunk.UncompressedOffset < 0 || Chunk.UncompressedSize < 0 || Chunk.CompressedOffset < 0 ||
            Chunk.CompressedSize < 0 ||
            (FileSize >= 0 && int64(Chunk.CompressedOffset) + Chunk.CompressedSize > FileSize)) {
            return FailSummary(OutReason, FString(TEXT("A compressed chunk of the package lies outside the file.")));
        }
    }
    return true;
}
