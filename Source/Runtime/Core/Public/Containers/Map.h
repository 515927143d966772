// TMap: a TSet of key/value pairs hashed and compared by the key; adding a present key replaces
// its value. TMultiMap keeps several pairs per key. Pairs keep their element index while others
// come and go; iteration is in index order. Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Templates/TypeHash.h"

#include <utility>

template <typename KeyType, typename ValueType>
struct TPair {
    KeyType Key;
    ValueType Value;

    TPair() = default;
    template <typename KeyArg, typename ValueArg>
    TPair(KeyArg&& InKey, ValueArg&& InValue) : Key(std::forward<KeyArg>(InKey)), Value(std::forward<ValueArg>(InValue)) {}

    bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
    bool operator!=(const TPair& Other) const { return !(*this == Other); }
};

template <typename KeyType, typename ValueType>
struct TIsTriviallyRelocatable<TPair<KeyType, ValueType>> {
    static constexpr bool Value = TIsTriviallyRelocatable_V<KeyType> && TIsTriviallyRelocatable_V<ValueType>;
};

template <typename KeyType, typename ValueType>
uint32 GetTypeHash(const TPair<KeyType, ValueType>& Pair) {
    return HashCombine(GetTypeHash(Pair.Key), GetTypeHash(Pair.Value));
}

template <typename InKeyType, typename ValueType, bool bInAllowDuplicateKeys>
struct TDefaultMapKeyFuncs {
    using KeyType = InKeyType;
    static constexpr bool bAllowDuplicateKeys = bInAllowDuplicateKeys;
    static FORCEINLINE const KeyType& GetSetKey(const TPair<KeyType, ValueType>& Element) { return Element.Key; }
    static FORCEINLINE bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
    static FORCEINLINE uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

// What TMap and TMultiMap share.
template <typename InKeyType, typename InValueType, typename SetKeyFuncs>
class TMapBase {
public:
    using KeyType = InKeyType;
    using ValueType = InValueType;
    using ElementType = TPair<KeyType, ValueType>;
    using SetType = TSet<ElementType, SetKeyFuncs>;

    FORCEINLINE int32 Num() const { return Pairs.Num(); }
    FORCEINLINE bool IsEmpty() const { return Pairs.Num() == 0; }
    void Empty(int32 ExpectedNumElements = 0) { Pairs.Empty(ExpectedNumElements); }
    void Reset() { Pairs.Reset(); }
    void Reserve(int32 Number) { Pairs.Reserve(Number); }

    bool Contains(const KeyType& Key) const { return Pairs.Contains(Key); }
    FSetElementId FindId(const KeyType& Key) const { return Pairs.FindId(Key); }
    // The pair with that index (which must be valid).
    ElementType& Get(FSetElementId Id) { return Pairs[Id]; }
    const ElementType& Get(FSetElementId Id) const { return Pairs[Id]; }

    // The value stored under Key (the most recently added one for a multimap), or null.
    ValueType* Find(const KeyType& Key) {
        ElementType* Pair = Pairs.Find(Key);
        return Pair ? &Pair->Value : nullptr;
    }
    const ValueType* Find(const KeyType& Key) const {
        const ElementType* Pair = Pairs.Find(Key);
        return Pair ? &Pair->Value : nullptr;
    }
    // A copy of the value, or a value-initialised one when the key is absent.
    ValueType FindRef(const KeyType& Key) const {
        const ValueType* Value = Find(Key);
        return Value ? *Value : ValueType();
    }
    // The key must be present (fatal otherwise).
    ValueType& FindChecked(const KeyType& Key) {
        ValueType* Value = Find(Key);
        checkf(Value != nullptr, u"Key not found in map");
        return *Value;
    }
    const ValueType& FindChecked(const KeyType& Key) const { return const_cast<TMapBase*>(this)->FindChecked(Key); }
    // The key of the first pair (in index order) whose value equals Value, or null.
    const KeyType* FindKey(const ValueType& Value) const {
        for (const ElementType& Pair : Pairs) {
            if (Pair.Value == Value) return &Pair.Key;
        }
        return nullptr;
    }
    // Appends every key (once per pair) / value to Out; returns Out.Num().
    int32 GenerateKeyArray(TArray<KeyType>& Out) const {
        Out.Empty(Pairs.Num());
        for (const ElementType& Pair : Pairs) Out.Add(Pair.Key);
        return Out.Num();
    }
    int32 GenerateValueArray(TArray<ValueType>& Out) const {
        Out.Empty(Pairs.Num());
        for (const ElementType& Pair : Pairs) Out.Add(Pair.Value);
        return Out.Num();
    }

    // Removes every pair with that key; returns how many.
    int32 Remove(const KeyType& Key) { return Pairs.Remove(Key); }
    void Remove(FSetElementId Id) { Pairs.Remove(Id); }

    // Rehash control, as TSet.
    bool ConditionalRehash(int32 NumElements, bool bAllowShrinking = false) { return Pairs.ConditionalRehash(NumElements, bAllowShrinking); }
    int32 GetHashSize() const { return Pairs.GetHashSize(); }

    // Iteration over the pairs in index order.
    template <bool bConst>
    class TBaseIterator {
        using SetIterator = std::conditional_t<bConst, typename SetType::TConstIterator, typename SetType::TIterator>;
        using MapType = std::conditional_t<bConst, const TMapBase, TMapBase>;
        using ItPairType = std::conditional_t<bConst, const ElementType, ElementType>;
        using ItValueType = std::conditional_t<bConst, const ValueType, ValueType>;

    public:
        explicit TBaseIterator(MapType& Map, int32 StartIndex = 0) : It(Map.Pairs, StartIndex) {}
        TBaseIterator& operator++() {
            ++It;
            return *this;
        }
        explicit operator bool() const { return bool(It); }
        ItPairType& operator*() const { return *It; }
        ItPairType* operator->() const { return &*It; }
        const KeyType& Key() const { return It->Key; }
        ItValueType& Value() const { return It->Value; }
        FSetElementId GetId() const { return It.GetId(); }
        bool operator==(const TBaseIterator& Other) const { return It == Other.It; }
        bool operator!=(const TBaseIterator& Other) const { return It != Other.It; }

    protected:
        SetIterator It;
    };
    class TIterator : public TBaseIterator<false> {
    public:
        explicit TIterator(TMapBase& Map, int32 StartIndex = 0) : TBaseIterator<false>(Map, StartIndex) {}
        // Removes the current pair; iteration continues with the next one.
        void RemoveCurrent() { this->It.RemoveCurrent(); }
    };
    using TConstIterator = TBaseIterator<true>;
    TIterator CreateIterator() { return TIterator(*this); }
    TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
    TIterator begin() { return TIterator(*this); }
    TIterator end() { return TIterator(*this, Pairs.GetMaxIndex()); }
    TConstIterator begin() const { return TConstIterator(*this); }
    TConstIterator end() const { return TConstIterator(*this, Pairs.GetMaxIndex()); }

protected:
    SetType Pairs;
};

template <typename InKeyType, typename InValueType>
class TMap : public TMapBase<InKeyType, InValueType, TDefaultMapKeyFuncs<InKeyType, InValueType, false>> {
    using Super = TMapBase<InKeyType, InValueType, TDefaultMapKeyFuncs<InKeyType, InValueType, false>>;

public:
    using typename Super::KeyType;
    using typename Super::ValueType;
    using typename Super::ElementType;

    TMap() = default;
    TMap(std::initializer_list<ElementType> Items) {
        for (const ElementType& Item : Items) this->Pairs.Add(Item);
    }

    // Adds the pair, or replaces the value of a present key (the pair keeps its index). Returns
    // the pair's index; the flag (if given) tells whether the key was present.
    FSetElementId Add(const KeyType& Key, const ValueType& Value, bool* bIsAlreadyInMap = nullptr) {
        return this->Pairs.Emplace(ElementType(Key, Value), bIsAlreadyInMap);
    }
    FSetElementId Add(KeyType&& Key, ValueType&& Value, bool* bIsAlreadyInMap = nullptr) {
        return this->Pairs.Emplace(ElementType(std::move(Key), std::move(Value)), bIsAlreadyInMap);
    }
    FSetElementId Add(const KeyType& Key, ValueType&& Value, bool* bIsAlreadyInMap = nullptr) {
        return this->Pairs.Emplace(ElementType(Key, std::move(Value)), bIsAlreadyInMap);
    }
    FSetElementId Add(KeyType&& Key, const ValueType& Value, bool* bIsAlreadyInMap = nullptr) {
        return this->Pairs.Emplace(ElementType(std::move(Key), Value), bIsAlreadyInMap);
    }
    // Adds the key with a value-initialised value (replacing the value when present).
    FSetElementId Add(const KeyType& Key) { return Add(Key, ValueType()); }
    template <typename KeyArg, typename ValueArg>
    FSetElementId Emplace(KeyArg&& Key, ValueArg&& Value) {
        return this->Pairs.Emplace(ElementType(std::forward<KeyArg>(Key), std::forward<ValueArg>(Value)));
    }
    // The value under Key, added value-initialised when absent.
    ValueType& FindOrAdd(const KeyType& Key) {
        if (ValueType* Existing = this->Find(Key)) return *Existing;
        return this->Pairs[this->Pairs.Emplace(ElementType(Key, ValueType()))].Value;
    }
    ValueType& FindOrAdd(const KeyType& Key, const ValueType& Value) {
        if (ValueType* Existing = this->Find(Key)) return *Existing;
        return this->Pairs[this->Pairs.Emplace(ElementType(Key, Value))].Value;
    }
    // The key must be present (fatal otherwise).
    ValueType& operator[](const KeyType& Key) { return this->FindChecked(Key); }
    const ValueType& operator[](const KeyType& Key) const { return this->FindChecked(Key); }

    // Copies the value out and removes the pair; false when the key is absent.
    bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue) {
        const FSetElementId Id = this->Pairs.FindId(Key);
        if (!Id.IsValidId()) return false;
        OutValue = std::move(this->Pairs[Id].Value);
        this->Pairs.Remove(Id);
        return true;
    }
    // The key must be present (fatal otherwise).
    ValueType FindAndRemoveChecked(const KeyType& Key) {
        const FSetElementId Id = this->Pairs.FindId(Key);
        checkf(Id.IsValidId(), u"Key not found in map");
        ValueType Result = std::move(this->Pairs[Id].Value);
        this->Pairs.Remove(Id);
        return Result;
    }
    // Adds or replaces every pair of Other.
    void Append(const TMap& Other) {
        for (const ElementType& Pair : Other) Add(Pair.Key, Pair.Value);
    }
};

template <typename InKeyType, typename InValueType>
class TMultiMap : public TMapBase<InKeyType, InValueType, TDefaultMapKeyFuncs<InKeyType, InValueType, true>> {
    using Super = TMapBase<InKeyType, InValueType, TDefaultMapKeyFuncs<InKeyType, InValueType, true>>;

public:
    using typename Super::KeyType;
    using typename Super::ValueType;
    using typename Super::ElementType;
    using Super::Num;
    using Super::Remove;

    // Adds a pair even when the key is present.
    FSetElementId Add(const KeyType& Key, const ValueType& Value) { return this->Pairs.Emplace(ElementType(Key, Value)); }
    template <typename KeyArg, typename ValueArg>
    FSetElementId Emplace(KeyArg&& Key, ValueArg&& Value) {
        return this->Pairs.Emplace(ElementType(std::forward<KeyArg>(Key), std::forward<ValueArg>(Value)));
    }
    // Adds the pair unless an equal pair exists; returns the index of the equal or new pair.
    FSetElementId AddUnique(const KeyType& Key, const ValueType& Value) {
        const FSetElementId Existing = FindPairId(Key, Value);
        return Existing.IsValidId() ? Existing : Add(Key, Value);
    }

    // Number of pairs with Key. Brings the bucket count up to date with the element count first.
    int32 Num(const KeyType& Key) {
        this->Pairs.ConditionalRehash(this->Pairs.Num(), false);
        return CountKey(Key);
    }
    int32 Num(const KeyType& Key) const { return CountKey(Key); }

    // Appends every value stored under Key to Out: most recently added first, or in the order
    // added with bMaintainOrder. Out is not emptied.
    void MultiFind(const KeyType& Key, TArray<ValueType>& Out, bool bMaintainOrder = false) const {
        const int32 Start = Out.Num();
        ForEachWithKey(Key, [&Out](const ElementType& Pair) { Out.Add(Pair.Value); });
        if (bMaintainOrder) ReverseRange(Out, Start);
    }
    void MultiFindPointer(const KeyType& Key, TArray<const ValueType*>& Out, bool bMaintainOrder = false) const {
        const int32 Start = Out.Num();
        ForEachWithKey(Key, [&Out](const ElementType& Pair) { Out.Add(&Pair.Value); });
        if (bMaintainOrder) ReverseRange(Out, Start);
    }
    // Visits the pairs with Key in bucket-chain order (most recently linked first) until Visit
    // answers false; no copy of the values is made.
    template <typename VisitorType>
    void VisitKey(const KeyType& Key, VisitorType&& Visit) const {
        this->Pairs.ForEachIdWithKey(Key, [&](FSetElementId Id) { return Visit(this->Pairs[Id]); });
    }
    // The value of a pair equal to (Key, Value), or null.
    ValueType* FindPair(const KeyType& Key, const ValueType& Value) {
        const FSetElementId Id = FindPairId(Key, Value);
        return Id.IsValidId() ? &this->Pairs[Id].Value : nullptr;
    }
    const ValueType* FindPair(const KeyType& Key, const ValueType& Value) const {
        return const_cast<TMultiMap*>(this)->FindPair(Key, Value);
    }
    // Removes every pair equal to (Key, Value); returns how many.
    int32 Remove(const KeyType& Key, const ValueType& Value) {
        int32 Removed = 0;
        for (FSetElementId Id = FindPairId(Key, Value); Id.IsValidId(); Id = FindPairId(Key, Value)) {
            this->Pairs.Remove(Id);
            ++Removed;
        }
        return Removed;
    }
    // Removes one pair equal to (Key, Value); returns 1 or 0.
    int32 RemoveSingle(const KeyType& Key, const ValueType& Value) {
        const FSetElementId Id = FindPairId(Key, Value);
        if (!Id.IsValidId()) return 0;
        this->Pairs.Remove(Id);
        return 1;
    }

private:
    // Visits the pairs with Key in bucket-chain order (most recently linked first).
    template <typename VisitorType>
    void ForEachWithKey(const KeyType& Key, VisitorType&& Visit) const {
        this->Pairs.ForEachIdWithKey(Key, [&](FSetElementId Id) {
            Visit(this->Pairs[Id]);
            return true;
        });
    }
    int32 CountKey(const KeyType& Key) const {
        int32 Count = 0;
        ForEachWithKey(Key, [&Count](const ElementType&) { ++Count; });
        return Count;
    }
    FSetElementId FindPairId(const KeyType& Key, const ValueType& Value) const {
        FSetElementId Result;
        this->Pairs.ForEachIdWithKey(Key, [&](FSetElementId Id) {
            if (!(this->Pairs[Id].Value == Value)) return true;
            Result = Id;
            return false;
        });
        return Result;
    }
    template <typename ArrayType>
    static void ReverseRange(ArrayType& Array, int32 Start) {
        for (int32 Low = Start, High = Array.Num() - 1; Low < High; ++Low, --High) Array.Swap(Low, High);
    }
};

template <typename KeyType, typename ValueType>
struct TIsTriviallyRelocatable<TMap<KeyType, ValueType>> {
    static constexpr bool Value = true;
};

template <typename KeyType, typename ValueType>
struct TIsTriviallyRelocatable<TMultiMap<KeyType, ValueType>> {
    static constexpr bool Value = true;
};
