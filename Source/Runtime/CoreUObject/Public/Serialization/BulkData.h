// Bulk data: a large block of plain elements (bytes, 16-bit words, 32-bit values) stored with an
// object, inline in its data or in the payload area at the end of its package file. Users reach
// the elements by locking the block. A block belongs to one thread (the game thread or the
// loading thread); it is serialized only while unlocked. Read through its package's loader, a
// payload at the end of the file waits until first use, and a large one (or one flagged always
// async) is read on the worker thread pool while loading goes on; the first use waits for it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class FArchive;
class UObject;
class FLinkerLoad;
struct FBulkDataAsyncLoad;

enum EBulkDataFlags : uint32 {
    BULKDATA_None = 0,
    // Payload at the end of the package file, its offset relative to the summary's bulk data start.
    BULKDATA_PayloadAtEndOfFile = 0x01,
    BULKDATA_SerializeCompressedZLIB = 0x02,
    BULKDATA_ForceSingleElementSerialization = 0x04,
    // The buffer is freed on unlock and may be handed to the caller of GetCopy.
    BULKDATA_SingleUse = 0x08,
    // Nothing of the payload is serialized.
    BULKDATA_Unused = 0x20,
    BULKDATA_ForceInlinePayload = 0x40,
    BULKDATA_AlwaysAsync = 0x80,
};

enum EBulkDataLockFlags : uint32 {
    LOCK_READ_ONLY = 1,
    LOCK_READ_WRITE = 2,
};

enum EBulkDataLockStatus : int32 {
    LOCKSTATUS_Unlocked = 0,
    LOCKSTATUS_ReadOnlyLock = 1,
    LOCKSTATUS_ReadWriteLock = 2,
};

class FBulkData {
public:
    FBulkData() = default;
    // A fresh buffer holding a copy of Other's loaded elements; no owner, no file position.
    FBulkData(const FBulkData& Other);
    FBulkData& operator=(const FBulkData& Other);
    virtual ~FBulkData();

    // The bytes above which a payload read with its package is read on the worker pool:
    // "MinBulkDataSizeForAsyncLoading" of "Core.System" (default 131072), read once. Negative:
    // never asynchronously.
    static int32 GetMinSizeForAsyncLoading();

    // Bytes per element; the element kinds answer it.
    virtual int32 GetElementSize() const = 0;
    // Reads or writes Data's element ElementIndex.
    virtual void SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) = 0;
    // Whether the kind must be serialized element by element on this archive (byte order).
    virtual bool RequiresSingleElementSerialization(FArchive& Ar) const { return false; }

    int32 GetElementCount() const { return ElementCount; }
    int64 GetBulkDataSize() const { return int64(ElementCount) * GetElementSize(); }
    uint32 GetBulkDataFlags() const { return BulkDataFlags; }
    void SetBulkDataFlags(uint32 Flags) { BulkDataFlags |= Flags; }
    void ClearBulkDataFlags(uint32 Flags) { BulkDataFlags &= ~Flags; }
    int64 GetBulkDataOffsetInFile() const { return BulkDataOffsetInFile; }
    int32 GetBulkDataSizeOnDisk() const { return BulkDataSizeOnDisk; }
    bool IsBulkDataLoaded() const { return BulkData != nullptr; }
    bool IsStoredCompressedOnDisk() const { return (BulkDataFlags & BULKDATA_SerializeCompressedZLIB) != 0; }
    int32 GetLockStatus() const { return LockStatus; }
    void SetBulkDataAlignment(int32 Alignment) { BulkDataAlignment = Alignment; }

    // The file the payload is read from again when the buffer is gone (the package loader's
    // file). Loading a block through Serialize clears it.
    const FString& GetFilename() const { return Filename; }
    void SetFilename(const FString& InFilename) { Filename = InFilename; }
    // A file name is known, or the owning package is alive and still has its loader.
    bool CanLoadFromDisk() const;
    // Whether a read on the worker pool is still to be taken over by the first use.
    bool IsAsyncLoadingPending() const { return AsyncLoad != nullptr; }

    // Loads the data when needed and locks it; LOCK_READ_WRITE or LOCK_READ_ONLY. Any other
    // value is a fatal error. The pointer stays valid until Unlock.
    void* Lock(uint32 LockFlags);
    const void* LockReadOnly() const;
    // A single-use block frees its buffer here.
    void Unlock() const;
    // Sets the element count and reallocates the buffer (locked read-write only).
    void* Realloc(int32 InElementCount);

    // With *Dest null: hands over the internal buffer when bDiscardInternalCopy allows and the
    // block can reload it (or is single use), else a new copy. With *Dest set: copies into it.
    // The caller frees a buffer it was given with FMemoryOps::Free.
    void GetCopy(void** Dest, bool bDiscardInternalCopy = true);

    // Switches zlib storage on (clearing the force-inline flag) or off; loads the data first
    // when the stored form changes.
    void StoreCompressedOnDisk(bool bCompressed);

    // The header (flags, element count, size on disk, offset in file) and the payload. Loading
    // an unusable header (negative sizes, a payload past the data) sets the archive's error
    // and leaves the block empty. Only persistent archives move bulk data. With an Owner whose
    // package has a loader, an end-of-file offset counts from the summary's bulk data start;
    // reading through that loader itself defers an end-of-file payload to the first use.
    // Saving into a package flagged stored-compressed compresses the payload. Saved through a
    // package saver, the payload goes to the end of the file unless it is forced inline.
    void Serialize(FArchive& Ar, UObject* Owner, int32 Index = -1);
    // Writes the payload alone where Ar stands, in its stored form (the package saver's
    // end-of-file payloads).
    void SerializePayload(FArchive& Ar) { SerializeBulkData(Ar, BulkData); }

protected:
    // Worker reads go through the block's own payload reader.
    friend class FBulkDataAsyncReader;

    // Makes sure BulkData holds the elements (allocated and filled from disk when needed).
    void MakeSureBulkDataIsLoaded();
    // Fills Dest (GetBulkDataSize bytes): from a pending worker read, else through the owning
    // package's loader when this thread owns it and its reader is open, else from the file;
    // leaves it as it is when the file cannot be read.
    void LoadDataIntoMemory(void* Dest);
    // The loader of the owning package, when there is one.
    FLinkerLoad* GetOwnerLinker() const;
    // Whether a payload read now should go to the worker pool.
    bool ShouldLoadAsynchronously() const;
    // Queues the read of the payload from the file into a buffer of its own.
    void StartAsyncLoading();
    // Waits for a pending worker read and answers its buffer (owned by the caller); null when
    // none was pending.
    void* FinishAsyncLoading();
    // The payload between Ar and Dest, by block or element by element.
    void SerializeBulkData(FArchive& Ar, void* Data);
    void FreeData();

    uint32 BulkDataFlags = 0;
    int32 ElementCount = 0;
    int64 BulkDataOffsetInFile = -1;
    int32 BulkDataSizeOnDisk = -1;
    int32 BulkDataAlignment = 0;
    mutable void* BulkData = nullptr;
    mutable int32 LockStatus = LOCKSTATUS_Unlocked;
    bool bShouldFreeOnEmpty = true;
    FString Filename;
    // The outermost package of the owner, recorded when loading through its loader.
    FWeakObjectPtr OwnerPackage;
    // The worker read in flight; null when none.
    FBulkDataAsyncLoad* AsyncLoad = nullptr;
};

class FByteBulkData : public FBulkData {
public:
    virtual int32 GetElementSize() const override { return 1; }
    virtual void SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) override;
};

// 16-bit elements, byte-swapped per element when the archive swaps.
class FWordBulkData : public FBulkData {
public:
    virtual int32 GetElementSize() const override { return 2; }
    virtual void SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) override;
    virtual bool RequiresSingleElementSerialization(FArchive& Ar) const override;
};

// 32-bit elements (integers or floats), byte-swapped per element when the archive swaps.
class FIntBulkData : public FBulkData {
public:
    virtual int32 GetElementSize() const override { return 4; }
    virtual void SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) override;
    virtual bool RequiresSingleElementSerialization(FArchive& Ar) const override;
};
class FFloatBulkData : public FIntBulkData {};

// One byte block per data format name, made on demand.
class FFormatContainer {
public:
    FFormatContainer() = default;
    FFormatContainer(const FFormatContainer&) = delete;
    FFormatContainer& operator=(const FFormatContainer&) = delete;
    ~FFormatContainer();

    bool Contains(FName Format) const { return Formats.Contains(Format); }
    // The block of Format, made empty when absent; owned by the container.
    FByteBulkData& GetFormat(FName Format);
    // Saving writes the formats of FormatsToSave that hold any bytes, inline; loading reads
    // every stored format.
    void Serialize(FArchive& Ar, UObject* Owner, const TArray<FName>* FormatsToSave = nullptr,
                   bool bSingleUse = false, int32 Alignment = 0);

private:
    TMap<FName, FByteBulkData*> Formats;
};
