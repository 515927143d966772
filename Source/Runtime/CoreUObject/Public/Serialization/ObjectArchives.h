// Archives that understand the object system's reference types. The core archive moves bytes,
// names and strings and refuses object-system references; these give them a meaning:
// - FArchiveUObject: asset pointers travel as object references (resolved, then rebuilt);
// - FObjectWriter / FObjectReader: object state copied through memory inside one process
//   (object references are raw pointer values, names raw name-table indices);
// - FDuplicateDataWriter / FDuplicateDataReader: the state of a tree of objects carried into
//   its duplicates, references inside the tree landing on the duplicates;
// - FObjectAsPathProxyArchive: object references as path text (save games);
// - FArchiveCountMem: sums the memory an object reports.
// Every archive here is used on one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/Archive.h"
#include "Serialization/ArchiveProxy.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectAnnotation.h"

class UObject;
class UClass;
struct FObjectInstancingGraph;

class FArchiveUObject : public FArchive {
public:
    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;

    // The asset pointer rule for any archive: the pointer's object goes through the archive's
    // object operator; afterwards, when loading or when the archive modifies references and an
    // object came back, the pointer is rebuilt from it (emptied for null). A reference collector
    // that does not modify references skips the pointer.
    static void SerializeAssetPtrAsObject(FArchive& Ar, FAssetPtr& Value);
    // The same rule for lazy pointers, rebuilt from the object's unique id and the lazy tag.
    static void SerializeLazyPtrAsObject(FArchive& Ar, FLazyObjectPtr& Value);
};

// In-process copies: the pointer value itself (8 bytes) for an object reference, the name
// index twice and the instance number for a name. Never store what they write.
class FObjectWriter : public FMemoryWriter {
public:
    explicit FObjectWriter(TArray<uint8>& InBytes);
    // Writes Object through its SerializeToArchive.
    FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef = false, bool bIgnoreArchetypeRef = false);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeName(FName& Value) override;
    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    // The pointer's 16-byte id.
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    virtual FString GetArchiveName() const override;
};

class FObjectReader : public FMemoryReader {
public:
    explicit FObjectReader(const TArray<uint8>& InBytes);
    // Reads Object through its SerializeToArchive.
    FObjectReader(UObject* Object, const TArray<uint8>& InBytes, bool bIgnoreClassRef = false, bool bIgnoreArchetypeRef = false);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeName(FName& Value) override;
    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    // Reads the 16-byte id; weak index -1, serial 0, tag 0.
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    virtual FString GetArchiveName() const override;
};

// Source object -> its duplicate, for one duplication. A null duplicate is never stored.
struct FDuplicatedObjectInfo {
    UObject* Duplicate = nullptr;
    bool operator==(const FDuplicatedObjectInfo& Other) const { return Duplicate == Other.Duplicate; }
};
using FDuplicatedObjectAnnotation = FSparseObjectAnnotation<FDuplicatedObjectInfo, false>;

class FDuplicateDataWriter : public FArchiveUObject {
public:
    // Records the root pair. Saving, persistent, with PPF_Duplicating added to InPortFlags.
    FDuplicateDataWriter(FDuplicatedObjectAnnotation& InDuplicatedObjects, TArray<uint8>& InObjectData, UObject* SourceObject,
                         UObject* DestObject, EObjectFlags InFlagMask, EObjectFlags InApplyFlags,
                         FObjectInstancingGraph* InInstanceGraph, uint32 InPortFlags);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeName(FName& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    // The id of the resolved object's duplicate (given one on demand) when the object was
    // copied, else the pointer's own id.
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    virtual void Serialize(void* Data, int64 Num) override;
    virtual void Seek(int64 InPos) override { Offset = InPos; }
    virtual int64 Tell() override { return Offset; }
    virtual int64 TotalSize() override { return ObjectData.Num(); }
    virtual FString GetArchiveName() const override;

    // The duplicate of Object: null for null or pending-kill objects; an existing one from the
    // map; otherwise, when bCreateIfMissing and Object's outer has (or gets) a duplicate, a new
    // one in it. Objects outside the copied tree have none.
    UObject* GetDuplicatedObject(UObject* Object, bool bCreateIfMissing = true);
    // Duplicates of the class's own fields (a function's own fields before the function).
    void CreateDuplicatesForFields(UClass* Class);

    // Source objects whose duplicate exists but whose data is not written yet, oldest first.
    TArray<UObject*> UnserializedObjects;

private:
    void AddDuplicate(UObject* SourceObject, UObject* DupObject);

    FDuplicatedObjectAnnotation& DuplicatedObjects;
    TArray<uint8>& ObjectData;
    int64 Offset = 0;
    EObjectFlags FlagMask;
    EObjectFlags ApplyFlags;
    FObjectInstancingGraph* InstanceGraph;
};

class FDuplicateDataReader : public FArchiveUObject {
public:
    // Loading, persistent, with PPF_Duplicating added to InPortFlags.
    FDuplicateDataReader(FDuplicatedObjectAnnotation& InDuplicatedObjects, const TArray<uint8>& InObjectData,
                         uint32 InPortFlags);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeName(FName& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    // The 16-byte id; weak index -1, serial 0, tag 0.
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    // Fatal when the read runs past the buffer: writer and reader disagreed on an object's form.
    virtual void Serialize(void* Data, int64 Num) override;
    virtual void Seek(int64 InPos) override { Offset = InPos; }
    virtual int64 Tell() override { return Offset; }
    virtual int64 TotalSize() override { return ObjectData.Num(); }
    virtual FString GetArchiveName() const override;

private:
    FDuplicatedObjectAnnotation& DuplicatedObjects;
    const TArray<uint8>& ObjectData;
    int64 Offset = 0;
};

// Object references as their path text, everything else through the inner archive. Loading
// finds the object of the path (any class); with bLoadIfFindFails a missing object is loaded,
// but only from a path that names a valid long package under a mounted content root: the path
// text comes from the stored data (a save game), which must not choose arbitrary files or the
// read-only roots. Unusable paths give null.
class FObjectAsPathProxyArchive : public FArchiveProxy {
public:
    FObjectAsPathProxyArchive(FArchive& InInnerArchive, bool bInLoadIfFindFails);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;

    // Whether stored path text may be handed to the loader: "/Root/Package[.Object[:Sub]]"
    // whose package part is a valid long package name under a mounted content root.
    static bool IsLoadablePath(const FString& Path);

    bool bLoadIfFindFails;
};

class FArchiveCountMem : public FArchiveUObject {
public:
    explicit FArchiveCountMem(UObject* Object = nullptr);
    virtual void CountBytes(SIZE_T InNum, SIZE_T InMax) override;
    virtual FString GetArchiveName() const override;
    SIZE_T GetNum() const { return Num; }
    SIZE_T GetMax() const { return Max; }

private:
    SIZE_T Num = 0;
    SIZE_T Max = 0;
};
