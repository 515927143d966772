// TSet: a hashed set over a sparse array, so an element keeps its index (FSetElementId) while
// others are added and removed. Each element records the next element of its bucket and the
// bucket it is linked into; buckets hold the index of their first element (-1 for none).
// The bucket count is a power of two following the element count (about two elements per
// bucket) and changes only in ConditionalRehash. KeyFuncs says how to get, hash and compare an
// element's key; with bAllowDuplicateKeys the set keeps equal keys (the multimap's base).
// Layout: element sparse array, buckets (one inline, more in a heap block), HashSize.
// Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/SparseArray.h"
#include "HAL/MemoryOps.h"
#include "Templates/TypeHash.h"

#include <type_traits>
#include <utility>

// The index of an element in a set, valid until that element is removed.
class FSetElementId {
public:
    FSetElementId() = default;
    static FSetElementId FromInteger(int32 Integer) { return FSetElementId(Integer); }
    FORCEINLINE bool IsValidId() const { return Index != INDEX_NONE; }
    FORCEINLINE int32 AsInteger() const { return Index; }
    friend bool operator==(FSetElementId A, FSetElementId B) { return A.Index == B.Index; }
    friend bool operator!=(FSetElementId A, FSetElementId B) { return A.Index != B.Index; }

private:
    explicit FSetElementId(int32 InIndex) : Index(InIndex) {}
    int32 Index = INDEX_NONE;
};

// Element storage: the value, the next element in the same bucket (-1 at the end), the bucket.
template <typename InElementType>
struct TSetElement {
    InElementType Value;
    mutable int32 HashNextId = -1;
    mutable int32 HashIndex = 0;

    template <typename... ArgTypes>
    explicit TSetElement(ArgTypes&&... Args) : Value(std::forward<ArgTypes>(Args)...) {}
};

template <typename ElementType>
struct TIsTriviallyRelocatable<TSetElement<ElementType>> {
    static constexpr bool Value = TIsTriviallyRelocatable_V<ElementType>;
};

template <typename InElementType, bool bInAllowDuplicateKeys = false>
struct DefaultKeyFuncs {
    using KeyType = InElementType;
    static constexpr bool bAllowDuplicateKeys = bInAllowDuplicateKeys;
    static FORCEINLINE const KeyType& GetSetKey(const InElementType& Element) { return Element; }
    static FORCEINLINE bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
    static FORCEINLINE uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

template <typename InElementType, typename KeyFuncs = DefaultKeyFuncs<InElementType>>
class TSet {
public:
    using ElementType = InElementType;
    using KeyType = typename KeyFuncs::KeyType;
    using FElement = TSetElement<ElementType>;

    TSet() = default;
    TSet(std::initializer_list<ElementType> Items) {
        for (const ElementType& Item : Items) Add(Item);
    }
    TSet(const TSet& Other) { CopyFrom(Other); }
    TSet(TSet&& Other) noexcept
        : Elements(std::move(Other.Elements)), InlineBucket(Other.InlineBucket), HeapBuckets(Other.HeapBuckets),
          HashSize(Other.HashSize) {
        Other.HeapBuckets = nullptr;
        Other.HashSize = 0;
    }
    ~TSet() { FMemoryOps::Realloc(HeapBuckets, 0); }

    // Copy: the target is emptied with room for the source's count and receives the source's
    // elements in index order (so indices are compacted).
    TSet& operator=(const TSet& Other) {
        if (this != &Other) CopyFrom(Other);
        return *this;
    }
    TSet& operator=(TSet&& Other) noexcept {
        if (this != &Other) {
            FMemoryOps::Realloc(HeapBuckets, 0);
            Elements = std::move(Other.Elements);
            InlineBucket = Other.InlineBucket;
            HeapBuckets = Other.HeapBuckets;
            HashSize = Other.HashSize;
            Other.HeapBuckets = nullptr;
            Other.HashSize = 0;
        }
        return *this;
    }

    FORCEINLINE int32 Num() const { return Elements.Num(); }
    FORCEINLINE bool IsEmpty() const { return Elements.Num() == 0; }
    FORCEINLINE int32 GetMaxIndex() const { return Elements.GetMaxIndex(); }
    FORCEINLINE int32 GetHashSize() const { return HashSize; }
    FORCEINLINE bool IsValidId(FSetElementId Id) const { return Elements.IsValidIndex(Id.AsInteger()); }
    // Id must name an element (fatal otherwise).
    FORCEINLINE ElementType& operator[](FSetElementId Id) { return Elements[Id.AsInteger()].Value; }
    FORCEINLINE const ElementType& operator[](FSetElementId Id) const { return Elements[Id.AsInteger()].Value; }

    // Adds the element. When an element with an equal key is present (and duplicates are not
    // allowed) its contents are replaced by the new ones, its index is returned and the flag (if
    // given) is set; the slot taken for the new element is freed again and will be reused next.
    FSetElementId Add(const ElementType& Element, bool* bIsAlreadyInSet = nullptr) { return Emplace(Element, bIsAlreadyInSet); }
    FSetElementId Add(ElementType&& Element, bool* bIsAlreadyInSet = nullptr) { return Emplace(std::move(Element), bIsAlreadyInSet); }
    template <typename ArgType>
    FSetElementId Emplace(ArgType&& Arg, bool* bIsAlreadyInSet = nullptr) {
        FElement Temp(std::forward<ArgType>(Arg)); // Arg may live in this set, whose storage may move
        const FSparseArrayAllocationInfo Allocation = Elements.AddUninitialized();
        FElement& Element = *new (Allocation.Pointer) FElement(std::move(Temp));
        Element.HashNextId = -1;

        if constexpr (!KeyFuncs::bAllowDuplicateKeys) {
            const FSetElementId Existing = FindId(KeyFuncs::GetSetKey(Element.Value));
            if (Existing.IsValidId()) {
                ElementType& ExistingValue = Elements[Existing.AsInteger()].Value;
                ExistingValue.~ElementType();
                new (&ExistingValue) ElementType(std::move(Element.Value));
                Element.~FElement();
                Elements.RemoveAtUninitialized(Allocation.Index);
                if (bIsAlreadyInSet) *bIsAlreadyInSet = true;
                return Existing;
            }
        }
        if (!ConditionalRehash(Elements.Num(), false)) LinkElement(Allocation.Index, Element);
        if (bIsAlreadyInSet) *bIsAlreadyInSet = false;
        return FSetElementId::FromInteger(Allocation.Index);
    }
    void Append(const TSet& Other) {
        for (const ElementType& Element : Other) Add(Element);
    }

    // The element with an equal key (the most recently added one when duplicates are allowed).
    FSetElementId FindId(const KeyType& Key) const {
        if (HashSize == 0) return FSetElementId();
        const uint32 Hash = KeyFuncs::GetKeyHash(Key);
        for (int32 Index = GetBuckets()[Hash & uint32(HashSize - 1)]; Index != -1;) {
            const FElement& Element = Elements.GetUnchecked(Index); // chains link allocated elements only
            if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Element.Value), Key)) return FSetElementId::FromInteger(Index);
            Index = Element.HashNextId;
        }
        return FSetElementId();
    }
    // Calls Visit(FSetElementId) for every element with an equal key, in bucket-chain order (most
    // recently linked first), until Visit returns false. Visit must not change the set.
    template <typename VisitorType>
    void ForEachIdWithKey(const KeyType& Key, VisitorType&& Visit) const {
        if (HashSize == 0) return;
        const uint32 Hash = KeyFuncs::GetKeyHash(Key);
        for (int32 Index = GetBuckets()[Hash & uint32(HashSize - 1)]; Index != -1;) {
            const FElement& Element = Elements.GetUnchecked(Index);
            if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Element.Value), Key) && !Visit(FSetElementId::FromInteger(Index))) return;
            Index = Element.HashNextId;
        }
    }
    ElementType* Find(const KeyType& Key) {
        const FSetElementId Id = FindId(Key);
        return Id.IsValidId() ? &Elements[Id.AsInteger()].Value : nullptr;
    }
    const ElementType* Find(const KeyType& Key) const { return const_cast<TSet*>(this)->Find(Key); }
    bool Contains(const KeyType& Key) const { return FindId(Key).IsValidId(); }

    // Unlinks the element from its bucket, destroys it and frees its slot.
    void Remove(FSetElementId Id) {
        const int32 Index = Id.AsInteger();
        FElement& Element = Elements[Index];
        if (HashSize > 0) {
            int32* Link = &GetBuckets()[Element.HashIndex];
            while (*Link != -1) {
                if (*Link == Index) {
                    *Link = Element.HashNextId;
                    break;
                }
                Link = &Elements.GetUnchecked(*Link).HashNextId;
            }
        }
        Elements.RemoveAt(Index);
    }
    // Removes every element with an equal key; returns how many.
    int32 Remove(const KeyType& Key) {
        int32 Removed = 0;
        for (FSetElementId Id = FindId(Key); Id.IsValidId(); Id = FindId(Key)) {
            Remove(Id);
            ++Removed;
            if constexpr (!KeyFuncs::bAllowDuplicateKeys) break;
        }
        return Removed;
    }

    // Destroys every element; storage for ExpectedNumElements is kept. The buckets are resized
    // for that count when it is positive and differs, otherwise kept and cleared.
    void Empty(int32 ExpectedNumElements = 0) {
        Elements.Empty(ExpectedNumElements);
        const int32 Desired = GetNumberOfHashBuckets(ExpectedNumElements);
        if (ExpectedNumElements > 0 && (HashSize == 0 || HashSize != Desired)) {
            HashSize = Desired;
            Rehash();
        } else {
            ClearBuckets();
        }
    }
    // Destroys every element keeping all storage.
    void Reset() {
        Elements.Reset();
        ClearBuckets();
    }
    // Room for Number elements without growing or rehashing.
    void Reserve(int32 Number) {
        if (Number <= Elements.Num()) return;
        Elements.Reserve(Number);
        const int32 Desired = GetNumberOfHashBuckets(Number);
        if (HashSize == 0 || HashSize < Desired) {
            HashSize = Desired;
            Rehash();
        }
    }

    // Sets the bucket count wanted for NumElements (1 below 4, else the smallest power of two not
    // below NumElements / 2 + 8) when there are none, too few, or too many with shrinking
    // allowed, and rehashes. Returns whether it did. Nothing happens for NumElements <= 0.
    bool ConditionalRehash(int32 NumElements, bool bAllowShrinking = false) {
        if (NumElements <= 0) return false;
        const int32 Desired = GetNumberOfHashBuckets(NumElements);
        if (HashSize == 0 || HashSize < Desired || (HashSize > Desired && bAllowShrinking)) {
            HashSize = Desired;
            Rehash();
            return true;
        }
        return false;
    }
    // Rebuilds the buckets for HashSize, linking every element in increasing index order (so
    // within a bucket later elements come first).
    void Rehash() {
        FMemoryOps::Realloc(HeapBuckets, 0);
        HeapBuckets = nullptr;
        if (HashSize <= 0) return;
        if (HashSize > 1) HeapBuckets = static_cast<int32*>(FMemoryOps::Realloc(nullptr, SIZE_T(HashSize) * sizeof(int32)));
        ClearBuckets();
        for (int32 Index = Elements.GetAllocationFlags().FindNextSetBit(0); Index < Elements.GetMaxIndex();
             Index = Elements.GetAllocationFlags().FindNextSetBit(Index + 1)) {
            LinkElement(Index, Elements.GetUnchecked(Index));
        }
    }
    static int32 GetNumberOfHashBuckets(int32 NumElements) {
        if (NumElements < 4) return 1;
        const uint32 Wanted = uint32(NumElements / 2 + 8);
        uint32 Buckets = 1;
        while (Buckets < Wanted) Buckets <<= 1;
        return int32(Buckets);
    }

    TArray<ElementType> Array() const {
        TArray<ElementType> Result;
        Result.Reserve(Num());
        for (const ElementType& Element : *this) Result.Add(Element);
        return Result;
    }

    // Iteration in index order; RemoveCurrent removes while iterating.
    template <bool bConst>
    class TBaseIterator {
        using SetType = std::conditional_t<bConst, const TSet, TSet>;
        using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;
        using ElementIterator = std::conditional_t<bConst, typename TSparseArray<FElement>::TConstIterator,
                                                   typename TSparseArray<FElement>::TIterator>;

    public:
        TBaseIterator(SetType& InSet, int32 StartIndex = 0) : Set(&InSet), It(InSet.Elements, StartIndex) {}
        TBaseIterator& operator++() {
            ++It;
            return *this;
        }
        explicit operator bool() const { return bool(It); }
        ItElementType& operator*() const { return It->Value; }
        ItElementType* operator->() const { return &It->Value; }
        FSetElementId GetId() const { return FSetElementId::FromInteger(It.GetIndex()); }
        bool operator==(const TBaseIterator& Other) const { return It == Other.It; }
        bool operator!=(const TBaseIterator& Other) const { return It != Other.It; }

    protected:
        SetType* Set;
        ElementIterator It;
    };
    class TIterator : public TBaseIterator<false> {
    public:
        explicit TIterator(TSet& InSet, int32 StartIndex = 0) : TBaseIterator<false>(InSet, StartIndex) {}
        void RemoveCurrent() { this->Set->Remove(this->GetId()); }
    };
    using TConstIterator = TBaseIterator<true>;
    TIterator CreateIterator() { return TIterator(*this); }
    TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
    TIterator begin() { return TIterator(*this); }
    TIterator end() { return TIterator(*this, Elements.GetMaxIndex()); }
    TConstIterator begin() const { return TConstIterator(*this); }
    TConstIterator end() const { return TConstIterator(*this, Elements.GetMaxIndex()); }

protected:
    FORCEINLINE int32* GetBuckets() { return HashSize > 1 ? HeapBuckets : &InlineBucket; }
    FORCEINLINE const int32* GetBuckets() const { return HashSize > 1 ? HeapBuckets : &InlineBucket; }

    void ClearBuckets() {
        if (HashSize <= 0) return;
        int32* Buckets = GetBuckets();
        for (int32 Index = 0; Index < HashSize; ++Index) Buckets[Index] = -1;
    }
    FORCEINLINE void LinkElement(int32 Index, const FElement& Element) {
        const int32 Bucket = int32(KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element.Value)) & uint32(HashSize - 1));
        int32& Head = GetBuckets()[Bucket];
        Element.HashIndex = Bucket;
        Element.HashNextId = Head;
        Head = Index;
    }
    // Adds an element known not to be present (copying from a set with unique keys).
    void AddWithoutLookup(const ElementType& Value) {
        const FSparseArrayAllocationInfo Allocation = Elements.AddUninitialized();
        FElement& Element = *new (Allocation.Pointer) FElement(Value);
        Element.HashNextId = -1;
        if (!ConditionalRehash(Elements.Num(), false)) LinkElement(Allocation.Index, Element);
    }
    void CopyFrom(const TSet& Other) {
        Empty(Other.Num());
        for (const ElementType& Element : Other) AddWithoutLookup(Element);
    }

    TSparseArray<FElement> Elements;
    int32 InlineBucket = -1;
    int32* HeapBuckets = nullptr;
    int32 HashSize = 0;
};

template <typename ElementType, typename KeyFuncs>
struct TIsTriviallyRelocatable<TSet<ElementType, KeyFuncs>> {
    static constexpr bool Value = true;
};
