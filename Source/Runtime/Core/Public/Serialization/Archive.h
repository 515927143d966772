// FArchive: the one serialization stream. The same code saves and loads: every serializable
// type passes its fields to the archive, which stores them (saving) or overwrites them with what
// it reads (loading). The base moves no bytes; concrete archives override Serialize and the
// position operations. Byte layout (the vocabulary of every file, package and network format):
// little-endian values, reversed as a unit when bForceByteSwapping is set; strings as a signed
// int32 count then the characters; 4-byte booleans; 7-bit packed integers; counted arrays.
// Failures never end the process: they set bError (tested with IsError, or Close), which stays
// set until Reset. An archive is used by one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/Compression.h"
#include "Misc/EngineVersionBase.h"
#include "Misc/Guid.h"

#include <type_traits>

class FName;
class UObject;
class UProperty;
class FLinker;
class FStringAssetReference;
class FAssetPtr;
class FLazyObjectPtr;
struct FCompressedChunk;
class FCustomVersionContainer;
struct FCustomVersion;
template <typename KeyType, typename ValueType>
struct TPair; // Containers/Map.h

// The versions every archive of this build starts with.
struct FArchiveVersions {
    static constexpr int32 NetVersion = 3077;
    static constexpr int32 PackageFileVersion = 451;
    static constexpr int32 LicenseeVersion = 0;
};

// The stored form of a custom-version container: Guids is the current one; Enums (pairs of an
// int32 tag and a version) is only ever read.
enum class ECustomVersionSerializationFormat : int32 { Enums = 0, Guids = 1 };

class FArchive {
public:
    FArchive();
    // Copies every field but SerializedProperty (left null) and clears bFilterEditorOnly; the copy owns
    // a deep copy of the source's custom versions and takes over its reset flag.
    FArchive(const FArchive& Other);
    // As copying, but SerializedProperty and bCustomVersionsNeedReset keep their values.
    FArchive& operator=(const FArchive& Other);
    virtual ~FArchive();

    // ---- Virtual operations, in dispatch-table order ----
    // The three reference kinds of the object system are fatal errors on a plain archive.
    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value);
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value);
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value);
    virtual FArchive& SerializeObject(UObject*& Value) { return *this; }
    virtual FArchive& SerializeName(FName& Value) { return *this; }
    // Moves Length raw bytes between the stream and Data. The base does nothing.
    virtual void Serialize(void* Data, int64 Length) {}
    // (LengthBits + 7) / 8 bytes; on loading, the bits of the last byte beyond LengthBits are
    // cleared.
    virtual void SerializeBits(void* Data, int64 LengthBits);
    // 4 bytes (byte-swapped when forced); Max is ignored here (bit streams use it).
    virtual void SerializeInt(uint32& Value, uint32 Max);
    // 1 to 5 bytes, low 7-bit groups first, bit 0 of each byte set when another byte follows.
    virtual void SerializeIntPacked(uint32& Value);
    virtual void Preload(UObject* Object) {}
    // Memory-counting archives sum these (bytes used, bytes allocated).
    virtual void CountBytes(SIZE_T InNum, SIZE_T InMax) {}
    virtual FString GetArchiveName() const;
    // The package loader behind the archive, or null.
    virtual FLinker* GetLinker() { return nullptr; }
    // Position and size in bytes; -1 when the archive has none.
    virtual int64 Tell() { return -1; }
    virtual int64 TotalSize() { return -1; }
    // True only when Tell is known and at or past TotalSize.
    virtual bool AtEnd();
    virtual void Seek(int64 InPos) {}
    virtual void ReservedOperation1() {}
    virtual void ReservedOperation2() {}
    // True when the bytes are available.
    virtual bool Precache(int64 PrecacheOffset, int64 PrecacheSize) { return true; }
    virtual void FlushCache() {}
    virtual bool SetCompressionMap(TArray<FCompressedChunk>* CompressedChunks, ECompressionFlags Flags) { return false; }
    // Buffered writers write out here (a failed write sets bError).
    virtual void Flush() {}
    // True when no error was recorded.
    virtual bool Close() { return !bError; }
    virtual bool GetError() { return bError; }
    virtual void MarkObjectDataStart(UObject* Object) {}
    virtual void MarkObjectDataEnd(UObject* Object) {}
    virtual void ReservedOperation3() {}
    virtual bool ReservedOperation4(bool& bOutValue) {
        bOutValue = false;
        return true;
    }
    // Editor-only properties are left out (cooked packages are read and written so).
    virtual bool IsFilteringEditorOnly() const { return bFilterEditorOnly; }
    virtual void SetFilterEditorOnly(bool bValue) { bFilterEditorOnly = bValue; }
    // Only properties marked for save games are passed.
    virtual bool IsSaveGame() const { return bSaveGame; }
    virtual bool ReservedOperation5(UObject* Object) { return false; }
    // Whether the object system should leave this property out; the base leaves none out.
    virtual bool SkipsProperty(const UProperty* Property) const { return false; }

    // ---- Primitives ----
    // int32 count (characters with the terminator, negative for UTF-16, 0 for the empty
    // string), then the characters. Saved as UTF-16 when forced or when a character before the
    // first zero is above 127, else one byte per character (non-7-bit ones as '?'). Loading
    // refuses a count of -2147483648, one above a positive MaxSerializeSize, and one the
    // remaining data cannot hold: bError and bCriticalError are set and the string is kept.
    FArchive& SerializeString(FString& Value);
    // A, B, C, D as four 4-byte words, each swapped on its own when forced.
    FArchive& SerializeGuid(FGuid& Value);
    // int32 count, then the raw bytes. Loading refuses a negative count or one beyond the
    // remaining data (bError set, array emptied).
    FArchive& SerializeByteArray(TArray<uint8>& Value);
    FArchive& SerializeStringArray(TArray<FString>& Value);
    FArchive& SerializeIntPair(int32& Key, int32& Value);
    // Pairs as SerializeIntPair (the old custom-version form); the caller includes Containers/Map.h.
    FArchive& SerializeIntPairArray(TArray<TPair<int32, int32>>& Value);
    // 20 raw bytes, never swapped.
    FArchive& SerializeShaHash(uint8 (&Hash)[20]);
    // A 4-byte value, 1 or 0; on loading any non-zero value is true.
    FArchive& SerializeBool(bool& Value);
    // Serialize of Length bytes, reversed as a unit when byte swapping is forced. Saving writes
    // a reversed copy and leaves the caller's value as it was.
    FArchive& ByteOrderSerialize(void* Value, int32 Length);
    // Reverses Length bytes in place.
    static void ByteSwap(void* Value, int32 Length);

    // int32 count, then each element in its own layout. Loading refuses a negative count or
    // one the remaining data cannot hold (bError set, array emptied); otherwise the array gets
    // a capacity of exactly the count and the elements are read as they are appended.
    template <typename T>
    FArchive& SerializeArray(TArray<T>& Array);

    // Stores Length bytes of Data (or, with bSourceIsArchive when saving, of the archive Data
    // points to) as independent compressed chunks of at most 131072 bytes behind a table of
    // their sizes; loading fills Length bytes at Data. A corrupt or truncated stream, or one
    // whose size is not Length, sets bError and leaves Data partly or wholly unwritten.
    void SerializeCompressed(void* Data, int64 Length, ECompressionFlags Flags, bool bSourceIsArchive = false);

    // ---- Custom versions ----
    // The archive's container; rebuilt first when a reset is pending (a loading archive gets a
    // copy of the registered versions, any other an empty container).
    const FCustomVersionContainer& GetCustomVersions();
    void SetCustomVersions(const FCustomVersionContainer& Container);
    void ResetCustomVersions() { bCustomVersionsNeedReset = true; }
    // Saving: records the registered version of Key (fatal when Key was never registered).
    void UsingCustomVersion(const FGuid& Key);
    // The version of Key: 0 for the unused key, -1 when the archive holds none.
    int32 CustomVer(const FGuid& Key);
    void SetCustomVersion(const FGuid& Key, int32 Version, const FString& FriendlyName);

    // ---- State ----
    // Restores every field to its construction value; the custom versions are rebuilt on
    // their next use.
    void Reset();
    FORCEINLINE bool IsLoading() const { return bLoading; }
    FORCEINLINE bool IsSaving() const { return bSaving; }
    FORCEINLINE bool IsPersistent() const { return bPersistent; }
    FORCEINLINE bool IsError() const { return bError; }
    FORCEINLINE bool IsCriticalError() const { return bCriticalError; }
    FORCEINLINE bool IsForcingUnicode() const { return bForceUnicode; }
    FORCEINLINE bool IsByteSwapping() const { return bForceByteSwapping; }
    FORCEINLINE bool IsCountingMemory() const { return bCountingMemory; }
    FORCEINLINE bool IsTransacting() const { return bTransacting; }
    FORCEINLINE bool WantsUntaggedProperties() const { return bWantsUntaggedProperties; }
    FORCEINLINE bool ContainsCode() const { return bContainsCode; }
    FORCEINLINE bool ContainsMap() const { return bContainsMap; }
    FORCEINLINE bool IgnoresArchetypeReferences() const { return bIgnoreArchetypeReferences; }
    FORCEINLINE bool IsNoDelta() const { return bNoDelta; }
    FORCEINLINE bool IgnoresOuterReference() const { return bSkipOuterReference; }
    FORCEINLINE bool IgnoresClassReference() const { return bSkipClassReference; }
    FORCEINLINE bool IsObjectReferenceCollector() const { return bCollectingReferences; }
    FORCEINLINE bool ModifiesReferences() const { return bModifiesReferences; }
    FORCEINLINE bool SkipsBulkData() const { return bSkipBulkData; }
    FORCEINLINE uint32 GetPortFlags() const { return PortFlags; }
    // The property whose value is being serialized, or null.
    FORCEINLINE const UProperty* GetSerializedProperty() const { return SerializedProperty; }
    FORCEINLINE void SetSerializedProperty(const UProperty* Property) { SerializedProperty = Property; }
    FORCEINLINE void SetError() { bError = true; }
    // Set by the text operator for every text that should be collected for translation.
    FORCEINLINE bool RequiresLocalizationGather() const { return bRequiresLocalizationGather; }
    FORCEINLINE void MarkRequiresLocalizationGather() { bRequiresLocalizationGather = true; }
    FORCEINLINE void SetCriticalError() { bError = bCriticalError = true; }
    FORCEINLINE int32 GetPackageFileVersion() const { return PackageFileVersion; }
    FORCEINLINE int32 GetLicenseeVersion() const { return LicenseeVersion; }
    FORCEINLINE const FEngineVersionBase& GetEngineVersion() const { return EngineVersion; }
    void SetPackageFileVersion(int32 Version) { PackageFileVersion = Version; }
    void SetLicenseeVersion(int32 Version) { LicenseeVersion = Version; }
    void SetEngineVersion(const FEngineVersionBase& Version) { EngineVersion = Version; }

    // The engine version new archives copy. Start-up sets it once, before archives are made;
    // until then it is 0.0.0 with changelist 0.
    static void SetCurrentEngineVersion(const FEngineVersionBase& Version);
    static const FEngineVersionBase& GetCurrentEngineVersion();

    // Bytes left between Tell and TotalSize, or -1 when the archive knows neither.
    int64 GetRemainingBytes();
    // For loaders of counted data: false, with bError set, for a negative Count or one whose
    // elements (at least MinBytesPerElement bytes each) would run past the known end of the
    // data. Loaders call it before allocating for Count elements.
    bool CanLoadCount(int64 Count, int64 MinBytesPerElement);

    // ---- Fields (construction and Reset values in the comments) ----
    int32 NetVersion;            // FArchiveVersions::NetVersion; bit streams set the top bit
    int32 PackageFileVersion;    // FArchiveVersions::PackageFileVersion
    int32 LicenseeVersion;       // FArchiveVersions::LicenseeVersion
    FEngineVersionBase EngineVersion; // GetCurrentEngineVersion()
    bool bLoading = false;
    bool bSaving = false;
    bool bTransacting = false;             // an undo transaction records or restores the objects
    bool bWantsUntaggedProperties = false; // every property in link order, without tags
    bool bForceUnicode = false;
    bool bPersistent = false;              // file readers and writers and bit streams; not in-memory copies
    bool bError = false;
    bool bCriticalError = false;
    bool bContainsCode = false;            // set when a class's functions went through
    bool bContainsMap = false;             // set when a world went through
    bool bForceByteSwapping = false;
    bool bIgnoreArchetypeReferences = false; // a default object is serialized in place of a reference to it
    bool bNoDelta = false;                 // values are written whole, not compared with their defaults
    bool bSkipOuterReference = false;      // neither loading nor saving: an object's outer is not passed
    bool bSkipClassReference = false;      // likewise for its class
    bool bCollectingReferences = false;    // the archive gathers object references
    bool bModifiesReferences = false;      // the archive may replace the object references it is shown, weak ones too
    bool bCountingMemory = false;
    bool bSkipBulkData = false;            // bulk data blocks are passed over
    bool bFilterEditorOnly = false;        // see IsFilteringEditorOnly
    bool bSaveGame = false;                // see IsSaveGame
    bool bRequiresLocalizationGather = false; // a text that needs gathering went through
    // Above 0 while class default objects are serialized (callers raise and lower it).
    int32 SerializingDefaults = 0;
    // The port flags (PPF_*) of the object system: duplication, copying for play and the like.
    uint32 PortFlags = 0;
    // Largest character count a loaded string may declare; 0 or less means no limit.
    int64 MaxSerializeSize = 0;
    void* ContextPointer1 = nullptr;
    const UProperty* SerializedProperty = nullptr; // not copied with the other fields

private:
    void ResetFields();
    void CopyFields(const FArchive& Other);

    FCustomVersionContainer* CustomVersions;
    bool bCustomVersionsNeedReset = true;
};

// ---- Operators: one spelling for saving and loading alike ----
FORCEINLINE FArchive& operator<<(FArchive& Ar, uint8& Value) {
    Ar.Serialize(&Value, 1);
    return Ar;
}
FORCEINLINE FArchive& operator<<(FArchive& Ar, int8& Value) {
    Ar.Serialize(&Value, 1);
    return Ar;
}
FORCEINLINE FArchive& operator<<(FArchive& Ar, ANSICHAR& Value) {
    Ar.Serialize(&Value, 1);
    return Ar;
}
FORCEINLINE FArchive& operator<<(FArchive& Ar, uint16& Value) { return Ar.ByteOrderSerialize(&Value, 2); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, int16& Value) { return Ar.ByteOrderSerialize(&Value, 2); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, WIDECHAR& Value) { return Ar.ByteOrderSerialize(&Value, 2); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, uint32& Value) { return Ar.ByteOrderSerialize(&Value, 4); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, int32& Value) { return Ar.ByteOrderSerialize(&Value, 4); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, uint64& Value) { return Ar.ByteOrderSerialize(&Value, 8); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, int64& Value) { return Ar.ByteOrderSerialize(&Value, 8); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, float& Value) { return Ar.ByteOrderSerialize(&Value, 4); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, double& Value) { return Ar.ByteOrderSerialize(&Value, 8); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, bool& Value) { return Ar.SerializeBool(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, FString& Value) { return Ar.SerializeString(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, FGuid& Value) { return Ar.SerializeGuid(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, FName& Value) { return Ar.SerializeName(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, UObject*& Value) { return Ar.SerializeObject(Value); }
template <typename KeyType, typename ValueType>
FORCEINLINE FArchive& operator<<(FArchive& Ar, TPair<KeyType, ValueType>& Value) {
    return Ar << Value.Key << Value.Value;
}
FORCEINLINE FArchive& operator<<(FArchive& Ar, TArray<uint8>& Value) { return Ar.SerializeByteArray(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, TArray<FString>& Value) { return Ar.SerializeStringArray(Value); }
FORCEINLINE FArchive& operator<<(FArchive& Ar, TArray<TPair<int32, int32>>& Value) { return Ar.SerializeIntPairArray(Value); }
template <typename T>
FORCEINLINE FArchive& operator<<(FArchive& Ar, TArray<T>& Value) {
    return Ar.SerializeArray(Value);
}

template <typename T>
FArchive& FArchive::SerializeArray(TArray<T>& Array) {
    CountBytes(SIZE_T(Array.Num()) * sizeof(T), SIZE_T(Array.Max()) * sizeof(T));
    int32 Count = Array.Num();
    *this << Count;
    if (IsLoading()) {
        // Plain numbers have a known size on the stream; anything else takes at least a byte.
        if (!CanLoadCount(Count, std::is_arithmetic_v<T> ? int64(sizeof(T)) : 1)) {
            Array.Empty();
            return *this;
        }
        Array.Empty(Count);
        const bool bErrorBefore = bError;
        for (int32 Index = 0; Index < Count; ++Index) {
            *this << Array[Array.AddDefaulted()];
            // A stream of unknown length that ran out: stop instead of reading Count times.
            if (FW_UNLIKELY(bError && !bErrorBefore)) break;
        }
    } else {
        for (int32 Index = 0; Index < Count; ++Index) *this << Array[Index];
    }
    return *this;
}
