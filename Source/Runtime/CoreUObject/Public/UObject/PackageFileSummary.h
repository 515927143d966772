// The summary at the start of every package file: identification and versions, then the
// positions of the name, import and export tables and the rest of the package's bookkeeping.
// One Serialize writes and reads it; reading an untrusted file is safe (refused counts set the
// archive's error) and IsLoadable then decides whether the loader may use the tables.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Serialization/CustomVersion.h"

class FArchive;

// The tag that opens a package file, and the same four bytes read in the other byte order.
constexpr uint32 PACKAGE_FILE_TAG = 0x9E2A83C1u;
constexpr uint32 PACKAGE_FILE_TAG_SWAPPED = 0xC1832A9Eu;

// File versions a loader accepts: older files lack records the loader needs, newer ones come
// from a newer program.
constexpr int32 PackageFileVersionOldestLoadable = 214;

// Package flag bit: editor-only data was stripped, archives filter it from the summary on.
constexpr uint32 PackageFlagFilterEditorOnly = 0x80000000u;

// How many exports and names the package had at one save.
struct FGenerationInfo {
    int32 ExportCount = 0;
    int32 NameCount = 0;
};
FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info);

// One compressed chunk of a package written compressed; the chunks cover the uncompressed data
// in order.
struct FCompressedChunk {
    int32 UncompressedOffset = 0;
    int32 UncompressedSize = 0;
    int32 CompressedOffset = 0;
    int32 CompressedSize = 0;
};
FArchive& operator<<(FArchive& Ar, FCompressedChunk& Chunk);

// Textures of one kind whose memory a cooked package lets the loader allocate ahead.
struct FTextureAllocationType {
    int32 SizeX = 0;
    int32 SizeY = 0;
    int32 NumMips = 0;
    uint32 Format = 0;
    uint32 TexCreateFlags = 0;
    // Indices of the exports that use this kind.
    TArray<int32> ExportIndices;
    // In memory: how many of ExportIndices the loader has walked; reset whenever read.
    int32 NumExportIndicesProcessed = 0;
};
FArchive& operator<<(FArchive& Ar, FTextureAllocationType& Type);

struct FTextureAllocations {
    TArray<FTextureAllocationType> TextureTypes;
    // In-memory bookkeeping of the loader; reset whenever the list is transferred.
    // PendingAllocationCount counts the kinds whose exports have all been walked.
    int32 PendingAllocationCount = 0;
    int32 PendingAllocationSize = 0;
};
FArchive& operator<<(FArchive& Ar, FTextureAllocations& Allocations);

struct FPackageFileSummary {
    uint32 Tag = 0;
    // Written as -5; -4 lacks the old-engine version, -2 has the older custom-version form, 0 or
    // more is an old-generation file without versions.
    int32 LegacyFileVersion = -5;
    int32 FileVersion = 0;
    int32 LicenseeVersion = 0;
    FCustomVersionContainer CustomVersions;
    // Saving: write zero versions and an empty custom-version container. Loading: the file had
    // zero versions and took the running program's.
    bool bUnversioned = false;

    int32 TotalHeaderSize = 0;
    FString FolderName;
    uint32 PackageFlags = 0;
    int32 NameCount = 0;
    int32 NameOffset = 0;
    int32 ExportCount = 0;
    int32 ExportOffset = 0;
    int32 ImportCount = 0;
    int32 ImportOffset = 0;
    int32 DependsOffset = 0;
    int32 StringAssetReferencesCount = 0;
    int32 StringAssetReferencesOffset = 0;
    int32 ThumbnailTableOffset = 0;
    FGuid Guid;
    TArray<FGenerationInfo> Generations;
    FEngineVersion SavedByEngineVersion;
    FEngineVersion CompatibleWithEngineVersion;
    uint32 CompressionFlags = 0;
    TArray<FCompressedChunk> CompressedChunks;
    uint32 PackageSource = 0;
    TArray<FString> AdditionalPackagesToCook;
    FTextureAllocations TextureAllocations;
    int32 AssetRegistryDataOffset = 0;
    // Payloads stored at the end of the file are relative to this.
    int64 BulkDataStartOffset = 0;
    int32 WorldTileInfoDataOffset = 0;
    TArray<int32> ChunkIDs;

    // Writes or reads the summary in the layout of its file version. Loading stops early, with
    // the fields not read left as they were, when the tag is wrong (Tag then holds what was
    // read) or, after the import table's position, when the file version is outside what this
    // program loads.
    void Serialize(FArchive& Ar);

    // Whether a loaded summary describes tables a loader can use in a file of FileSize bytes:
    // the tag, the version range, and every count and table position (non-negative, tables
    // inside the file). False with the reason in OutReason when asked for.
    bool IsLoadable(int64 FileSize, FString* OutReason = nullptr) const;
};

FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Summary);

