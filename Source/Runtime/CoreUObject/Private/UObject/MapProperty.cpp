/*
 * Edits type-erased map storage whose memory layout must match the engine's TMap: a sparse array
 * of slots, a bit array marking which slots are in use, and a table of hash bucket heads.
 * UMapProperty computes each slot's byte layout in LinkValueLayout from its key and value
 * properties. It then uses FScriptMapHelper to compare, serialize, copy, reset and destroy map
 * values. Key lookup (FindPairIndex) scans the slots one by one and does not use the hash chains.
 * AddSlot and ConstructPair do not link a slot into any chain, so every path that adds pairs ends
 * with Rehash, which rebuilds all the buckets.
 */
#include "UObject/MapProperty.h"

#include "Containers/Map.h"
#include "HAL/MemoryOps.h"
#include "Math/MathUtility.h"
#include "Serialization/Archive.h"

// The helper treats these script types as the container templates seen without their element
// types, so their sizes and alignment have to match exactly.
static_assert(sizeof(FScriptBitArray) == sizeof(TBitArray<>), "script bit arrays are TBitArray<128>");
static_assert(sizeof(FScriptSparseArray) == sizeof(TSparseArray<int32>), "script sparse arrays are TSparseArrays");
static_assert(sizeof(FScriptMap) == 80 && sizeof(FScriptMap) == sizeof(TMap<int32, int32>) &&
                  alignof(FScriptMap) == alignof(TMap<int32, int32>),
              "script maps are TMaps seen without their key and value types");

namespace MapPropertyDetail {

// Four inline 32-bit words give 128 bits, matching the inline storage the assert above ties to
// TBitArray; a bit array only needs a heap block once it has more than 128 bits.
constexpr int32 InlineBitWords = 4;
constexpr int32 InlineBits = InlineBitWords * 32;

// WordsFor rounds up to whole 32-bit words, so 33 bits need 2 words. AlignUp only works for
// power-of-two alignments: AlignUp(5, 4) is 8.
FORCEINLINE int32 WordsFor(int32 Bits) { return (Bits + 31) >> 5; }
FORCEINLINE int32 AlignUp(int32 Value, int32 Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }
// Bits live in the heap block while one exists, and in the inline words otherwise.
FORCEINLINE uint32* Words(FScriptBitArray& Bits) { return Bits.HeapWords ? Bits.HeapWords : Bits.InlineWords; }
// Either flag means there is no destructor to call, so whole passes over the slots can be skipped.
FORCEINLINE bool NeedsDestruction(const UProperty* Property) {
    return !Property->HasAnyPropertyFlags(CPF_NoDestructor | CPF_IsPlainOldData);
}
FORCEINLINE bool HasInstancedReferences(const UProperty* Property) {
    return Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference);
}
// Alignments of 16 or less are passed to the allocator as 0, and only larger ones are passed
// through: 8 becomes 0, while 32 stays 32.
FORCEINLINE uint32 StorageAlignment(int32 Alignment) { return Alignment > 16 ? uint32(Alignment) : 0u; }

} // namespace MapPropertyDetail

// ---- FScriptMapHelper ----

FScriptMapHelper::FScriptMapHelper(const UMapProperty* InProperty, const void* InMap)
    : Property(InProperty), Map(static_cast<FScriptMap*>(const_cast<void*>(InMap))), Layout(InProperty->MapLayout) {}

// Maps with fewer than 4 pairs get a single bucket; larger ones get the smallest power of two at
// or above NumPairs/2 + 8. For 10 pairs that target is 13, giving 16 buckets; for 100 pairs it is
// 58, giving 64. Rehash relies on the count being a power of two so it can pick a bucket with a
// mask.
int32 FScriptMapHelper::NumberOfHashBuckets(int32 NumPairs) {
    if (NumPairs < 4) return 1;
    const uint32 Wanted = uint32(NumPairs / 2 + 8);
    uint32 Buckets = 1;
    while (Buckets < Wanted) Buckets <<= 1;
    return int32(Buckets);
}

// A slot is in use when its allocation bit is set: index 37 reads bit 5 of word 1.
bool FScriptMapHelper::IsValidIndex(int32 Index) const {
    if (Index < 0 || Index >= GetMaxIndex()) return false;
    return (MapPropertyDetail::Words(Map->Elements.AllocationFlags)[Index >> 5] >> (Index & 31)) & 1u;
}

// Returns GetMaxIndex() when no slot at or after Index is in use, which is what ends every slot
// loop in this file.
int32 FScriptMapHelper::NextValidIndex(int32 Index) const {
    while (Index < GetMaxIndex() && !IsValidIndex(Index)) ++Index;
    return Index < GetMaxIndex() ? Index : GetMaxIndex();
}

// Compares keys with KeyProp->Identical in slot order and returns the first match, or -1. Because
// it never reads the hash chains, it stays correct while those chains are stale between AddSlot or
// RemovePair and the next Rehash.
int32 FScriptMapHelper::FindPairIndex(const void* Key) const {
    for (int32 Index = NextValidIndex(0); Index < GetMaxIndex(); Index = NextValidIndex(Index + 1)) {
        if (Property->KeyProp->Identical(GetKeyPtr(Index), Key, 0)) return Index;
    }
    return -1;
}

void FScriptMapHelper::SetBit(int32 Index, bool bValue) const {
    uint32& Word = MapPropertyDetail::Words(Map->Elements.AllocationFlags)[Index >> 5];
    const uint32 Mask = 1u << (Index & 31);
    Word = bValue ? (Word | Mask) : (Word & ~Mask);
}

// TBitArray's capacity change: inline words up to 128 bits, one heap block above.
void FScriptMapHelper::SetBitCapacity(int32 NewMaxBits) {
    FScriptBitArray& Bits = Map->Elements.AllocationFlags;
    const int32 NewWords = MapPropertyDetail::WordsFor(NewMaxBits);
    // Only the words that hold live bits (up to NumBits) are copied when storage moves between the
    // inline words and the heap block.
    const SIZE_T KeptBytes = SIZE_T(MapPropertyDetail::WordsFor(Bits.NumBits)) * sizeof(uint32);
    // Shrinking to 128 bits or fewer moves the live words back inline and frees the heap block.
    if (NewWords <= MapPropertyDetail::InlineBitWords) {
        if (Bits.HeapWords) {
            FMemoryOps::Memcpy(Bits.InlineWords, Bits.HeapWords, KeptBytes);
            FMemoryOps::Realloc(Bits.HeapWords, 0);
            Bits.HeapWords = nullptr;
        }
    } else if (Bits.HeapWords) {
        Bits.HeapWords = static_cast<uint32*>(FMemoryOps::Realloc(Bits.HeapWords, SIZE_T(NewWords) * sizeof(uint32)));
    } else {
        Bits.HeapWords = static_cast<uint32*>(FMemoryOps::Realloc(nullptr, SIZE_T(NewWords) * sizeof(uint32)));
        FMemoryOps::Memcpy(Bits.HeapWords, Bits.InlineWords, KeptBytes);
    }
    // MaxBits records exactly the number of bits requested, even when the words hold more.
    Bits.MaxBits = NewMaxBits;
}

// Appends one set bit. When the array is full, capacity jumps straight to the 128 inline bits
// while that is enough; past that, CalculateArraySlack picks a word count of at least the needed
// words, and that count is turned back into bits (×32).
void FScriptMapHelper::AddBit() {
    FScriptBitArray& Bits = Map->Elements.AllocationFlags;
    if (Bits.NumBits == Bits.MaxBits) {
        const int32 WantedWords = MapPropertyDetail::WordsFor(Bits.NumBits + 1);
        if (WantedWords <= MapPropertyDetail::InlineBitWords) {
            SetBitCapacity(MapPropertyDetail::InlineBits);
        } else {
            SetBitCapacity(CalculateArraySlack(WantedWords, MapPropertyDetail::WordsFor(Bits.MaxBits), sizeof(uint32)) * 32);
        }
    }
    ++Bits.NumBits;
    SetBit(Bits.NumBits - 1, true);
}

// Asking for zero slots when no storage exists does not allocate. Otherwise the block is resized
// to NewMax × SparseSlotSize bytes.
void FScriptMapHelper::SetSlotCapacity(int32 NewMax) {
    FScriptArray& Data = Map->Elements.Data;
    if (Data.Data == nullptr && NewMax == 0) {
        Data.ArrayMax = 0;
        return;
    }
    Data.Data = FMemoryOps::Realloc(Data.Data, SIZE_T(NewMax) * Layout.SparseSlotSize,
                                    MapPropertyDetail::StorageAlignment(Layout.SetElementAlignment));
    Data.ArrayMax = NewMax;
}

// Returns a slot that is marked in use but whose pair is not constructed; the caller must call
// ConstructPair, and later Rehash. A freed slot is reused first, taken from the head of the free
// list that RemovePair pushes onto, so the slot freed most recently is the one reused. Only when
// no slot is free does the array grow at its end.
int32 FScriptMapHelper::AddSlot() {
    FScriptSparseArray& Elements = Map->Elements;
    if (Elements.NumFreeIndices > 0) {
        const int32 Index = Elements.FirstFreeIndex;
        Elements.FirstFreeIndex = NextFree(Index);
        --Elements.NumFreeIndices;
        // The new head of the free list has no predecessor any more.
        if (Elements.NumFreeIndices > 0) PrevFree(Elements.FirstFreeIndex) = -1;
        SetBit(Index, true);
        return Index;
    }
    const int32 Index = Elements.Data.ArrayNum;
    if (Index + 1 > Elements.Data.ArrayMax) {
        SetSlotCapacity(CalculateArraySlack(Index + 1, Elements.Data.ArrayMax, SIZE_T(Layout.SparseSlotSize)));
    }
    Elements.Data.ArrayNum = Index + 1;
    AddBit();
    return Index;
}

// If either property has a zero constructor, the whole element is zeroed first. Then each property
// that lacks a zero constructor runs its own initializer on its part of the element.
void FScriptMapHelper::ConstructPair(int32 Index) {
    const UProperty* Key = Property->KeyProp;
    const UProperty* Value = Property->ValueProp;
    uint8* Pair = GetPairPtr(Index);
    if (Key->HasAnyPropertyFlags(CPF_ZeroConstructor) || Value->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
        FMemoryOps::Memzero(Pair, SIZE_T(Layout.SetElementSize));
    }
    if (!Key->HasAnyPropertyFlags(CPF_ZeroConstructor)) Key->InitializeValues(Pair + Layout.KeyOffset);
    if (!Value->HasAnyPropertyFlags(CPF_ZeroConstructor)) Value->InitializeValues(Pair + Layout.ValueOffset);
}

// Destroys the pair, takes the slot out of its hash chain, then pushes the slot onto the head of
// the free list and clears its allocation bit. The storage is not shrunk.
void FScriptMapHelper::RemovePair(int32 Index) {
    const UProperty* Key = Property->KeyProp;
    const UProperty* Value = Property->ValueProp;
    if (!Key->HasAnyPropertyFlags(CPF_NoDestructor)) Key->DestroyValues(GetKeyPtr(Index));
    if (!Value->HasAnyPropertyFlags(CPF_NoDestructor)) Value->DestroyValues(GetValuePtr(Index));
    const int32 Bucket = HashIndex(Index);
    // The bucket stored in the slot is range-checked before use. The chain is walked from its head
    // so that whichever link points at Index, the bucket head or another slot's HashNext, is
    // redirected past it.
    if (Map->HashSize > 0 && Bucket >= 0 && Bucket < Map->HashSize) {
        for (int32* Link = &Buckets()[Bucket]; *Link != -1; Link = &HashNext(*Link)) {
            if (*Link == Index) {
                *Link = HashNext(Index);
                break;
            }
        }
    }
    FScriptSparseArray& Elements = Map->Elements;
    // The old head of the free list now points back to the slot being freed.
    if (Elements.NumFreeIndices > 0) PrevFree(Elements.FirstFreeIndex) = Index;
    PrevFree(Index) = -1;
    NextFree(Index) = Elements.NumFreeIndices > 0 ? Elements.FirstFreeIndex : -1;
    Elements.FirstFreeIndex = Index;
    ++Elements.NumFreeIndices;
    SetBit(Index, false);
}

// Only runs destructors: the slot storage, the allocation bits and the free list stay as they are,
// so the caller must reset them afterwards.
void FScriptMapHelper::DestroyPairs() {
    const UProperty* Key = Property->KeyProp;
    const UProperty* Value = Property->ValueProp;
    const bool bKey = MapPropertyDetail::NeedsDestruction(Key);
    const bool bValue = MapPropertyDetail::NeedsDestruction(Value);
    if (!bKey && !bValue) return;
    for (int32 Index = NextValidIndex(0); Index < GetMaxIndex(); Index = NextValidIndex(Index + 1)) {
        if (bKey) Key->DestroyValues(GetKeyPtr(Index));
        if (bValue) Value->DestroyValues(GetValuePtr(Index));
    }
}

// Always frees the old heads and allocates new ones. A count of 1 keeps no heap block and uses the
// inline head, as ResetValue reads it. A count of 0 leaves no heads. Every head starts at -1,
// meaning an empty chain.
void FScriptMapHelper::SetBucketCount(int32 Count) {
    FMemoryOps::Realloc(Map->HeapBuckets, 0);
    Map->HeapBuckets = nullptr;
    Map->HashSize = Count;
    if (Count > 1) Map->HeapBuckets = static_cast<int32*>(FMemoryOps::Realloc(nullptr, SIZE_T(Count) * sizeof(int32)));
    int32* Heads = Buckets();
    for (int32 Bucket = 0; Bucket < Count; ++Bucket) Heads[Bucket] = -1;
}

// Leaves the bucket heads untouched, so the caller must either Rehash or clear the heads itself.
void FScriptMapHelper::EmptyValues(int32 ExpectedNumPairs) {
    DestroyPairs();
    FScriptSparseArray& Elements = Map->Elements;
    // TSparseArray::Empty: no slots, storage for exactly the expected count, bits sized alike.
    Elements.Data.ArrayNum = 0;
    if (Elements.Data.ArrayMax != ExpectedNumPairs) SetSlotCapacity(ExpectedNumPairs);
    Elements.FirstFreeIndex = -1;
    Elements.NumFreeIndices = 0;
    FScriptBitArray& Bits = Elements.AllocationFlags;
    Bits.NumBits = 0;
    if (ExpectedNumPairs != Bits.MaxBits) SetBitCapacity(ExpectedNumPairs);
    // When the bits are inline, all four inline words are zeroed even if MaxBits is smaller.
    const int32 AllocatedWords = Bits.HeapWords ? MapPropertyDetail::WordsFor(Bits.MaxBits) : MapPropertyDetail::InlineBitWords;
    FMemoryOps::Memzero(MapPropertyDetail::Words(Bits), SIZE_T(AllocatedWords) * sizeof(uint32));
}

// Frees memory without destroying any pairs, so the pairs must be destroyed first, as
// DestroyValues does through ResetValue.
void FScriptMapHelper::ReleaseStorage() {
    FMemoryOps::Realloc(Map->HeapBuckets, 0);
    Map->HeapBuckets = nullptr;
    Map->HashSize = 0;
    FScriptSparseArray& Elements = Map->Elements;
    FMemoryOps::Realloc(Elements.AllocationFlags.HeapWords, 0);
    Elements.AllocationFlags.HeapWords = nullptr;
    Elements.AllocationFlags.NumBits = 0;
    Elements.AllocationFlags.MaxBits = 0;
    FMemoryOps::Realloc(Elements.Data.Data, 0);
    Elements.Data.Data = nullptr;
    Elements.Data.ArrayNum = 0;
    Elements.Data.ArrayMax = 0;
    Elements.FirstFreeIndex = -1;
    Elements.NumFreeIndices = 0;
}

// Rebuilds every chain from scratch and ignores whatever links were stored before. Each slot is
// pushed onto its bucket's head, so a chain lists its slots in reverse slot order. With 16 buckets
// the mask is 15, so a key hash of 43 lands in bucket 11; with a single bucket every slot goes to
// bucket 0.
void FScriptMapHelper::Rehash() {
    SetBucketCount(NumberOfHashBuckets(Num()));
    int32* Heads = Buckets();
    const uint32 Mask = uint32(Map->HashSize - 1);
    for (int32 Index = NextValidIndex(0); Index < GetMaxIndex(); Index = NextValidIndex(Index + 1)) {
        const int32 Bucket = int32(Property->KeyProp->GetValueHash(GetKeyPtr(Index)) & Mask);
        HashIndex(Index) = Bucket;
        HashNext(Index) = Heads[Bucket];
        Heads[Bucket] = Index;
    }
}

// ---- UMapProperty ----

UMapProperty::UMapProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

// The map property is flagged as zero-constructed, and its element size is the size of the script
// map itself.
UMapProperty::UMapProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_ZeroConstructor) {
    ElementSize = int32(sizeof(FScriptMap));
}

// A property at offset 0 becomes the key property; a property at any other offset becomes the
// value property.
void UMapProperty::AddCppProperty(UProperty* Property) {
    if (Property->Offset == 0) {
        KeyProp = Property;
    } else {
        ValueProp = Property;
    }
}

// The key and value properties travel through the archive as object references and are cast back
// only when loading.
void UMapProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    UObject* Key = KeyProp;
    UObject* Value = ValueProp;
    Ar.SerializeObject(Key);
    Ar.SerializeObject(Value);
    if (Ar.IsLoading()) {
        KeyProp = static_cast<UProperty*>(Key);
        ValueProp = static_cast<UProperty*>(Value);
    }
}

// Both properties are preloaded before the check, so that a property still being loaded is
// complete before its layout is read.
void UMapProperty::LinkValueLayout(FArchive& Ar) {
    Ar.Preload(KeyProp);
    Ar.Preload(ValueProp);
    checkf(KeyProp != nullptr && ValueProp != nullptr, u"Map property %s lacks its key or value property",
           *GetFName().ToString());
    KeyProp->LinkValueLayout(Ar);
    ValueProp->LinkValueLayout(Ar);
    // The layout the compiler gives TSetElement<TPair<Key, Value>>: the pair, then two int32 links.
    const int32 KeyAlign = KeyProp->GetValueAlignment();
    const int32 ValueAlign = ValueProp->GetValueAlignment();
    // Worked example: an int32 key (size 4, alignment 4) and an 8-byte value aligned to 8 give
    // ValueOffset 8, HashNextOffset 16, HashIndexOffset 20, alignment 8, and SetElementSize and
    // SparseSlotSize of 24. Two 1-byte properties give ValueOffset 1, HashNextOffset 4,
    // HashIndexOffset 8, and a 12-byte element.
    const int32 PairAlign = FMath::Max(KeyAlign, ValueAlign);
    FScriptMapLayout& L = MapLayout;
    L.KeyOffset = 0;
    L.ValueOffset = MapPropertyDetail::AlignUp(KeyProp->GetSize(), ValueAlign);
    L.PairOffset = 0;
    L.HashNextOffset = MapPropertyDetail::AlignUp(MapPropertyDetail::AlignUp(L.ValueOffset + ValueProp->GetSize(), PairAlign), 4);
    L.HashIndexOffset = L.HashNextOffset + 4;
    L.SetElementAlignment = FMath::Max(PairAlign, 4);
    L.SetElementSize = MapPropertyDetail::AlignUp(L.HashNextOffset + 8, L.SetElementAlignment);
    L.SparseElementOffset = 0;
    // A free slot holds two int32 free-list links.
    L.SparseSlotSize = FMath::Max(L.SetElementSize, 8);
    // The offsets are written back so that each property addresses its own part of the pair.
    KeyProp->Offset = 0;
    ValueProp->Offset = L.ValueOffset;
    ElementSize = int32(sizeof(FScriptMap));
    PropertyFlags |= CPF_ZeroConstructor;
}

// A null B counts as an empty map. The pairs of both maps are compared in slot order until the
// first difference. From there on, each distinct pair left in A must occur as often in the rest of
// A as in the rest of B. Because the counts of the remaining pairs are equal, that also rules out
// pairs that exist only in B. Example: A holding (1,x),(2,y) and B holding (2,y),(1,x) differ at
// the first slot, but each pair occurs once in each map, so the result is true.
bool UMapProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    FScriptMapHelper MapA(this, A);
    if (B == nullptr) return MapA.Num() == 0;
    FScriptMapHelper MapB(this, B);
    if (MapA.Num() != MapB.Num()) return false;

    TArray<int32> SlotsA, SlotsB;
    for (int32 Index = MapA.NextValidIndex(0); Index < MapA.GetMaxIndex(); Index = MapA.NextValidIndex(Index + 1)) SlotsA.Add(Index);
    for (int32 Index = MapB.NextValidIndex(0); Index < MapB.GetMaxIndex(); Index = MapB.NextValidIndex(Index + 1)) SlotsB.Add(Index);
    auto PairsEqual = [&](const FScriptMapHelper& First, int32 FirstIndex, const FScriptMapHelper& Second, int32 SecondIndex) {
        return KeyProp->Identical(First.GetKeyPtr(FirstIndex), Second.GetKeyPtr(SecondIndex), PortFlags) &&
               ValueProp->Identical(First.GetValuePtr(FirstIndex), Second.GetValuePtr(SecondIndex), PortFlags);
    };
    const int32 Count = SlotsA.Num();
    int32 Start = 0;
    while (Start < Count && PairsEqual(MapA, SlotsA[Start], MapB, SlotsB[Start])) ++Start;
    // From the first difference on, the remaining pairs must be the same multiset.
    for (int32 Index = Start; Index < Count; ++Index) {
        bool bCountedBefore = false;
        // A pair equal to an earlier pair in the remainder was already counted along with it, so
        // it is skipped.
        for (int32 Earlier = Start; Earlier < Index && !bCountedBefore; ++Earlier) {
            bCountedBefore = PairsEqual(MapA, SlotsA[Earlier], MapA, SlotsA[Index]);
        }
        if (bCountedBefore) continue;
        int32 InA = 0;
        int32 InB = 0;
        for (int32 Other = Start; Other < Count; ++Other) {
            if (PairsEqual(MapA, SlotsA[Index], MapA, SlotsA[Other])) ++InA;
            if (PairsEqual(MapA, SlotsA[Index], MapB, SlotsB[Other])) ++InB;
        }
        if (InA != InB) return false;
    }
    return true;
}

// The saved form is: a removed-key count, those keys, an entry count, then key and value pairs.
// Against defaults, the removed keys are the default keys missing from the map, and the entries
// are the keys that are new or whose value differs. Without defaults, nothing is listed as removed
// and every pair is written. Loading starts from a copy of the defaults, or from an empty map,
// then applies both lists.
void UMapProperty::SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const {
    Ar.Preload(KeyProp);
    Ar.Preload(ValueProp);
    FScriptMapHelper Map(this, Value);
    if (!Ar.IsLoading()) {
        int32 NumRemoved = 0;
        TArray<int32> RemovedSlots;
        TArray<int32> EntrySlots;
        if (Defaults != nullptr) {
            FScriptMapHelper DefaultMap(this, Defaults);
            for (int32 Index = DefaultMap.NextValidIndex(0); Index < DefaultMap.GetMaxIndex(); Index = DefaultMap.NextValidIndex(Index + 1)) {
                if (Map.FindPairIndex(DefaultMap.GetKeyPtr(Index)) == -1) RemovedSlots.Add(Index);
            }
            for (int32 Index = Map.NextValidIndex(0); Index < Map.GetMaxIndex(); Index = Map.NextValidIndex(Index + 1)) {
                const int32 DefaultIndex = DefaultMap.FindPairIndex(Map.GetKeyPtr(Index));
                if (DefaultIndex == -1 || !ValueProp->Identical(Map.GetValuePtr(Index), DefaultMap.GetValuePtr(DefaultIndex), 0)) {
                    EntrySlots.Add(Index);
                }
            }
            NumRemoved = RemovedSlots.Num();
            Ar << NumRemoved;
            for (int32 Index : RemovedSlots) KeyProp->SerializeItem(Ar, DefaultMap.GetKeyPtr(Index), nullptr);
        } else {
            Ar << NumRemoved;
            for (int32 Index = Map.NextValidIndex(0); Index < Map.GetMaxIndex(); Index = Map.NextValidIndex(Index + 1)) EntrySlots.Add(Index);
        }
        int32 NumEntries = EntrySlots.Num();
        Ar << NumEntries;
        for (int32 Index : EntrySlots) {
            KeyProp->SerializeItem(Ar, Map.GetKeyPtr(Index), nullptr);
            ValueProp->SerializeItem(Ar, Map.GetValuePtr(Index), nullptr);
        }
        return;
    }

    if (Defaults != nullptr) {
        CopyValues(Value, Defaults, 1);
    } else {
        Map.EmptyValues(0);
        Map.Rehash();
    }
    uint8* TempKey = nullptr;
    // A key read from the archive is held in a separately allocated buffer the size of one
    // element. The buffer is created only when a list is not empty, and it is created once.
    auto MakeTempKey = [&] {
        if (TempKey != nullptr) return;
        TempKey = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(MapLayout.SetElementSize),
                                                         MapPropertyDetail::StorageAlignment(MapLayout.SetElementAlignment)));
        FMemoryOps::Memzero(TempKey, SIZE_T(MapLayout.SetElementSize));
        if (!KeyProp->HasAnyPropertyFlags(CPF_ZeroConstructor)) KeyProp->InitializeValues(TempKey);
    };
    // Counts the data cannot hold stop the read with the archive's error set; the pairs read so
    // far stay and the map is left consistent.
    int32 NumRemoved = 0;
    Ar << NumRemoved;
    if (Ar.CanLoadCount(NumRemoved, 1)) {
        if (NumRemoved > 0) MakeTempKey();
        for (int32 Removed = 0; Removed < NumRemoved && !Ar.IsError(); ++Removed) {
            KeyProp->SerializeItem(Ar, TempKey, nullptr);
            // Removing a listed key that the map does not hold is not an error; the key is simply
            // skipped.
            const int32 Index = Map.FindPairIndex(TempKey);
            if (Index != -1) Map.RemovePair(Index);
        }
        int32 NumEntries = 0;
        if (!Ar.IsError()) Ar << NumEntries;
        if (!Ar.IsError() && Ar.CanLoadCount(NumEntries, 1)) {
            if (NumEntries > 0) MakeTempKey();
            for (int32 Entry = 0; Entry < NumEntries && !Ar.IsError(); ++Entry) {
                KeyProp->SerializeItem(Ar, TempKey, nullptr);
                int32 Index = Map.FindPairIndex(TempKey);
                // A new key gets a freshly constructed slot; an existing key keeps its slot and
                // has its value overwritten.
                if (Index == -1) {
                    Index = Map.AddSlot();
                    Map.ConstructPair(Index);
                }
                KeyProp->CopyElements(Map.GetKeyPtr(Index), TempKey);
                ValueProp->SerializeItem(Ar, Map.GetValuePtr(Index), nullptr);
            }
        }
    }
    // Rehash runs even after a read error, so the chains always match the slots that were kept.
    Map.Rehash();
    if (TempKey != nullptr) {
        if (!KeyProp->HasAnyPropertyFlags(CPF_NoDestructor)) KeyProp->DestroyValues(TempKey);
        FMemoryOps::Free(TempKey);
    }
}

bool UMapProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const {
    LowLevelFatalError(__FILE__, __LINE__, u"Deprecated code path");
}

// The count argument is ignored, and only one map is copied. The destination is emptied down to
// exactly the source's pair count, and the pairs are appended in source slot order, so the copy
// has no free slots. The copy is then rehashed.
void UMapProperty::CopyValues(void* Dest, const void* Src, int32) const {
    if (Dest == Src) return;
    FScriptMapHelper To(this, Dest);
    FScriptMapHelper From(this, Src);
    const int32 Count = From.Num();
    if (To.Num() == 0 && Count == 0) return;
    To.EmptyValues(Count);
    for (int32 Index = From.NextValidIndex(0); Index < From.GetMaxIndex(); Index = From.NextValidIndex(Index + 1)) {
        const int32 NewIndex = To.AddSlot();
        To.ConstructPair(NewIndex);
        KeyProp->CopyElements(To.GetKeyPtr(NewIndex), From.GetKeyPtr(Index));
        ValueProp->CopyElements(To.GetValuePtr(NewIndex), From.GetValuePtr(Index));
    }
    To.Rehash();
}

void UMapProperty::ResetValue(void* Data) const {
    FScriptMapHelper Map(this, Data);
    if (Map.Num() == 0) return;
    // The bucket count is read before EmptyValues, which leaves the buckets as they are, so the
    // same heads can be cleared without reallocating them.
    const int32 Buckets = static_cast<FScriptMap*>(Data)->HashSize;
    Map.EmptyValues(0);
    // The bucket count stays; every bucket is empty.
    FScriptMap* Raw = static_cast<FScriptMap*>(Data);
    int32* Heads = Buckets > 1 ? Raw->HeapBuckets : &Raw->InlineBucket;
    for (int32 Bucket = 0; Bucket < Buckets; ++Bucket) Heads[Bucket] = -1;
}

// ResetValue destroys the pairs and returns early for an empty map; ReleaseStorage then frees the
// memory in either case.
void UMapProperty::DestroyValues(void* Dest) const {
    ResetValue(Dest);
    FScriptMapHelper(this, Dest).ReleaseStorage();
}

// Each pair is matched by key against the defaults. When a default pair with the same key exists,
// its key and value are passed as the defaults; otherwise nullptr is passed. Without DefaultData
// the helper is built over Data only so it has an object to point to: DefaultIndex stays -1, so it
// is never read.
void UMapProperty::InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                           FObjectInstancingGraph* InstanceGraph) {
    const bool bKey = MapPropertyDetail::HasInstancedReferences(KeyProp);
    const bool bValue = MapPropertyDetail::HasInstancedReferences(ValueProp);
    if (!bKey && !bValue) return;
    FScriptMapHelper Map(this, Data);
    for (int32 Index = Map.NextValidIndex(0); Index < Map.GetMaxIndex(); Index = Map.NextValidIndex(Index + 1)) {
        int32 DefaultIndex = -1;
        if (DefaultData != nullptr) DefaultIndex = FScriptMapHelper(this, DefaultData).FindPairIndex(Map.GetKeyPtr(Index));
        const FScriptMapHelper* Defaults = nullptr;
        FScriptMapHelper DefaultMap(this, DefaultData ? DefaultData : Data);
        if (DefaultIndex != -1) Defaults = &DefaultMap;
        if (bKey) {
            KeyProp->InstanceSubobjectValues(Map.GetKeyPtr(Index), Defaults ? Defaults->GetKeyPtr(DefaultIndex) : nullptr, Owner,
                                             InstanceGraph);
        }
        if (bValue) {
            ValueProp->InstanceSubobjectValues(Map.GetValuePtr(Index), Defaults ? Defaults->GetValuePtr(DefaultIndex) : nullptr,
                                               Owner, InstanceGraph);
        }
    }
}

// Either side can make the map hold references, and a missing key or value property counts as
// holding none.
bool UMapProperty::HoldsObjectReference() const {
    return (KeyProp && KeyProp->HoldsObjectReference()) || (ValueProp && ValueProp->HoldsObjectReference());
}

bool UMapProperty::HoldsWeakObjectReference() const {
    return (KeyProp && KeyProp->HoldsWeakObjectReference()) || (ValueProp && ValueProp->HoldsWeakObjectReference());
}

// Besides the base check, both properties must be present and each must match the same side of
// Other.
bool UMapProperty::IsSameType(const UProperty* Other) const {
    if (!UProperty::IsSameType(Other)) return false;
    const UMapProperty* OtherMap = static_cast<const UMapProperty*>(Other);
    return KeyProp != nullptr && ValueProp != nullptr && KeyProp->IsSameType(OtherMap->KeyProp) &&
           ValueProp->IsSameType(OtherMap->ValueProp);
}
