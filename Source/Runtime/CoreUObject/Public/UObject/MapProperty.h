// UMapProperty ("MapProperty"): a hashed map member of any key and value kinds. The key and
// value properties (outer: the map property) work on an untyped script map with TMap's layout;
// the positions of key, value and hash links inside one set element are computed at link time
// from the two properties, exactly as the compiler lays out TSetElement<TPair<K, V>>.
#pragma once

#include "UObject/ArrayProperty.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

// Untyped views of TBitArray<128>, TSparseArray and TSet/TMap (80 bytes).
struct FScriptBitArray {
    uint32 InlineWords[4];
    uint32* HeapWords;
    int32 NumBits;
    int32 MaxBits;
};
struct FScriptSparseArray {
    FScriptArray Data;
    FScriptBitArray AllocationFlags;
    int32 FirstFreeIndex;
    int32 NumFreeIndices;
};
struct FScriptMap {
    FScriptSparseArray Elements;
    int32 InlineBucket;
    int32* HeapBuckets;
    int32 HashSize;
};

// Where things lie inside one set element and one sparse-array slot.
struct FScriptMapLayout {
    int32 KeyOffset = 0;
    int32 ValueOffset = 0;
    int32 PairOffset = 0;
    int32 HashNextOffset = 0;
    int32 HashIndexOffset = 0;
    int32 SetElementSize = 0;
    int32 SparseElementOffset = 0;
    int32 SetElementAlignment = 0;
    int32 SparseSlotSize = 0;
};

class UMapProperty;

// Works on one script map of a linked map property. Slots are visited in index order; a slot
// index is valid while its pair is in the map. Storage follows the core containers' rules
// (FMemoryOps::Realloc, CalculateArraySlack, buckets inline for one, on the heap for more).
class FScriptMapHelper {
public:
    FScriptMapHelper(const UMapProperty* InProperty, const void* InMap);

    // Number of pairs.
    FORCEINLINE int32 Num() const { return Map->Elements.Data.ArrayNum - Map->Elements.NumFreeIndices; }
    // One past the highest slot index in use or free.
    FORCEINLINE int32 GetMaxIndex() const { return Map->Elements.Data.ArrayNum; }
    bool IsValidIndex(int32 Index) const;
    FORCEINLINE uint8* GetPairPtr(int32 Index) const {
        return static_cast<uint8*>(Map->Elements.Data.Data) + SIZE_T(Index) * Layout.SparseSlotSize;
    }
    FORCEINLINE uint8* GetKeyPtr(int32 Index) const { return GetPairPtr(Index) + Layout.KeyOffset; }
    FORCEINLINE uint8* GetValuePtr(int32 Index) const { return GetPairPtr(Index) + Layout.ValueOffset; }
    // The first used slot at or after Index, or GetMaxIndex().
    int32 NextValidIndex(int32 Index) const;

    // The slot whose key is identical to Key (linear scan, port flags 0), or -1.
    int32 FindPairIndex(const void* Key) const;
    // A used slot (the most recently freed one, else a new one); its pair is not constructed.
    int32 AddSlot();
    // Constructs the pair in a slot: zero-fill, then the kinds that need construction.
    void ConstructPair(int32 Index);
    // Destroys the pair and frees its slot, unlinking it from its bucket.
    void RemovePair(int32 Index);
    // Destroys every pair; slots stay.
    void DestroyPairs();
    // DestroyPairs, then no slots, storage for exactly ExpectedNumPairs, all buckets -1 and the
    // bucket count given by the rehash rule for ExpectedNumPairs.
    void EmptyValues(int32 ExpectedNumPairs = 0);
    // Releases every heap block (after DestroyPairs); the map is then all zero but for -1 links.
    void ReleaseStorage();
    // Rebuilds the buckets from the keys' hashes, in slot order.
    void Rehash();

    static int32 NumberOfHashBuckets(int32 NumPairs);

private:
    FORCEINLINE int32& HashNext(int32 Index) const { return *reinterpret_cast<int32*>(GetPairPtr(Index) + Layout.HashNextOffset); }
    FORCEINLINE int32& HashIndex(int32 Index) const { return *reinterpret_cast<int32*>(GetPairPtr(Index) + Layout.HashIndexOffset); }
    FORCEINLINE int32& PrevFree(int32 Index) const { return reinterpret_cast<int32*>(GetPairPtr(Index))[0]; }
    FORCEINLINE int32& NextFree(int32 Index) const { return reinterpret_cast<int32*>(GetPairPtr(Index))[1]; }
    int32* Buckets() const { return Map->HashSize > 1 ? Map->HeapBuckets : &Map->InlineBucket; }
    void SetBucketCount(int32 Count);
    void SetBit(int32 Index, bool bValue) const;
    void AddBit();
    void SetBitCapacity(int32 NewMaxBits);
    void SetSlotCapacity(int32 NewMax);

    const UMapProperty* Property;
    FScriptMap* Map;
    const FScriptMapLayout& Layout;
};

class UMapProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UMapProperty, UProperty)
    // The class's constructor function.
    explicit UMapProperty(const FObjectInitializer& Initializer);
    UMapProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Adds CPF_ZeroConstructor: an all-zero script map is an empty map.
    UMapProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    // Offset 0 makes the adopted property the key, any other the value.
    void AddCppProperty(UProperty* Property) override;
    void SerializeToArchive(FArchive& Ar) override;

    bool PassesCPPArgumentByReference() const override { return true; }
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    void LinkValueLayout(FArchive& Ar) override;
    int32 GetValueAlignment() const override { return 8; }
    // The same multiset of pairs; order is only a fast path.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // Stored as the difference against Defaults: removed keys, then new or changed pairs.
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // Maps travel through the replication layout; fatal.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // "((k, v),(k, v))", or one "[k] v" per line; nothing for an empty map. Reading allows no
    // whitespace between a pair's ")" and the next "," or ")".
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                 FObjectInstancingGraph* InstanceGraph) override;
    bool HoldsObjectReference() const override;
    bool HoldsWeakObjectReference() const override;
    // Maps are walked by serializing them through the collector.
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override {
        EmitMapPropertyTokens(this, HoldsObjectReference(), *Stream, BaseOffset);
    }
    bool IsSameType(const UProperty* Other) const override;

    UProperty* KeyProp = nullptr;
    UProperty* ValueProp = nullptr;
    FScriptMapLayout MapLayout;
};

// Key (offset 0) then value (any other offset; linking places it), both owned by the map
// property under its name.
template <typename K, typename V>
struct TPropertyKindOf<TMap<K, V>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        UMapProperty* Map = new UMapProperty(EC_CppProperty, UMapProperty::StaticClass(), Name, Owner, Offset, Flags);
        TPropertyKindOf<K>::Create(Map, Name, 0, CPF_None);
        TPropertyKindOf<V>::Create(Map, Name, 1, CPF_None);
        return Map;
    }
};
