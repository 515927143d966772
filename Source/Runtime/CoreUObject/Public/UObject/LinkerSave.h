// FLinkerSave: the saving linker of one package. It owns the tables being built (names, imports,
// exports) and is the archive the package's objects write their bodies through: an object
// reference becomes a package index, a name two name-table integers, and bulk payloads are
// collected for the end of the file. The bytes are kept in memory; SavePackage (SavePackage.h)
// lays the file out and writes it. One thread, the one saving.
#pragma once

#include "UObject/Linker.h"
#include "Serialization/Archive.h"

#include <string>
#include <unordered_map>

class FBulkData;

class FLinkerSave : public FLinker, public FArchive {
public:
    // The linker type of a saving linker (FLinker::LinkerType).
    static constexpr int32 SavingLinkerType = 2;

    FLinkerSave(UPackage* InRoot, const TCHAR* InFilename);

    // The saving linker behind Ar, or null when Ar writes anything else.
    static FLinkerSave* FromArchive(FArchive& Ar);

    // ---- Tables ----
    // The package index of each export, set before any body is written.
    void AddExport(UObject* Object);
    int32 FindExportIndex(const UObject* Object) const;
    // While collecting, unknown names and imports are added to the tables; once frozen the
    // tables are final (their offsets are written), and a body that needs a new entry is
    // recorded as an error instead.
    void FreezeTables() { bTablesFrozen = true; }
    // The name-table index of Name's text; -1 when frozen and missing.
    int32 MapName(FName Name);
    // The package index a reference to Object is written as: 0 for null and for objects that
    // are not saved (transient ones, and transient objects' inners); an export's or import's
    // index otherwise.
    int32 MapObject(UObject* Object);

    // The first problem met (an unsaveable reference, a table change after freezing); empty
    // while all is well.
    const FString& GetError() const { return Error; }
    void SetSaveError(const FString& Message);

    // ---- Bulk payloads stored after the export bodies ----
    // Records that Block's payload goes to the end of the file, with the positions of its
    // size-on-disk (int32) and offset (int64) fields to patch then.
    void AddBulkPayload(FBulkData* Block, int64 SizeOnDiskPosition, int64 OffsetPosition);
    // Writes every recorded payload at the current position and patches their headers; the
    // offsets count from where the first payload starts (the summary's BulkDataStartOffset).
    void WriteBulkPayloads(int64 BulkDataStartOffset);

    // ---- The bytes ----
    TArray<uint8>& GetBytes() { return Bytes; }
    // Forgets the bytes and the bulk payloads written so far (the tables stay).
    void ResetBytes();

    // ---- FArchive ----
    void Serialize(void* Data, int64 Length) override;
    void Seek(int64 InPos) override;
    int64 Tell() override { return Position; }
    int64 TotalSize() override { return Bytes.Num(); }
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeObject(UObject*& Value) override;
    // Written as the loader reads them: a lazy pointer as its bare unique id, an asset pointer
    // as its path string.
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FString GetArchiveName() const override { return Filename; }
    FLinker* GetLinker() override { return this; }

private:
    // Whether Object is written at all: neither it nor an outer is transient.
    static bool IsSaved(const UObject* Object);
    int32 MapImport(UObject* Object);

    TArray<uint8> Bytes;
    int64 Position = 0;
    bool bTablesFrozen = false;
    FString Error;
    // Keyed by the exact text: the name table keeps each spelling.
    std::unordered_map<std::u16string, int32> NameIndices;
    TMap<const UObject*, int32> ObjectIndices;

    struct FBulkPayload {
        FBulkData* Block;
        int64 SizeOnDiskPosition;
        int64 OffsetPosition;
    };
    TArray<FBulkPayload> BulkPayloads;
};
