// TArray: the engine's contiguous dynamic array, and CalculateArraySlack, the growth and shrink
// rule shared by every array, string, sparse array and delegate invocation list.
// Layout: data pointer, Num, Max (both int32). Max 0 means no storage and a null pointer.
// Storage is obtained, resized and released only through FMemoryOps::Realloc.
// Not thread-safe; pointers and references to elements are invalidated by any growth.
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryOps.h"
#include "Templates/IsTriviallyRelocatable.h"
#include "Templates/Sort.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// New capacity for an array that wants NumElements elements and has NumAllocated.
// Shrinking (fewer wanted than allocated) keeps the allocation while less than 16 KiB would stay
// free and at least two thirds is in use, or while at most 64 slots would stay free and the array
// is not empty; an emptied array always gives its storage back. Growing from nothing to at most
// 4 elements allocates 4; any other growth allocates NumElements + 3/8 of it + 16, capped at the
// largest int32.
FORCEINLINE int32 CalculateArraySlack(int32 NumElements, int32 NumAllocated, SIZE_T BytesPerElement) {
    if (NumElements < NumAllocated) {
        const int64 Slack = int64(NumAllocated) - int64(NumElements);
        const bool bTooManySlackBytes = uint64(Slack) * uint64(BytesPerElement) >= 16384;
        const bool bTooManySlackElements = 3 * int64(NumElements) < 2 * int64(NumAllocated);
        if ((bTooManySlackBytes || bTooManySlackElements) && (Slack > 64 || NumElements == 0)) {
            return NumElements;
        }
        return NumAllocated;
    }
    if (NumElements <= 0) return 0;
    if (NumAllocated == 0 && NumElements <= 4) return 4;
    const int64 Grown = int64(NumElements) + (3 * int64(NumElements)) / 8 + 16;
    return Grown > 2147483647 ? 2147483647 : int32(Grown);
}

namespace ArrayDetail {
// Out of line so that the bounds checks of operator[] stay two instructions at each call site.
FW_NORETURN void OnInvalidIndex(int32 Index, int32 Num);
FW_NORETURN void OnInvalidCount(int32 Count);

template <typename T>
constexpr uint32 AllocAlignment() {
    return alignof(T) > 16 ? uint32(alignof(T)) : 0u;
}

template <typename T>
FORCEINLINE void DestructItems(T* Items, int32 Count) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int32 Index = 0; Index < Count; ++Index) Items[Index].~T();
    }
}

// Moves Count live values from Src to Dest, leaving Src unconstructed. The ranges may overlap.
template <typename T>
FORCEINLINE void RelocateItems(T* Dest, T* Src, int32 Count) {
    if (Count <= 0 || Dest == Src) return;
    if constexpr (TIsTriviallyRelocatable_V<T>) {
        FMemoryOps::Memmove(static_cast<void*>(Dest), Src, SIZE_T(Count) * sizeof(T));
    } else if (Dest < Src) {
        for (int32 Index = 0; Index < Count; ++Index) {
            new (Dest + Index) T(std::move(Src[Index]));
            Src[Index].~T();
        }
    } else {
        for (int32 Index = Count - 1; Index >= 0; --Index) {
            new (Dest + Index) T(std::move(Src[Index]));
            Src[Index].~T();
        }
    }
}

template <typename T>
FORCEINLINE void CopyConstructItems(T* Dest, const T* Src, int32 Count) {
    if constexpr (std::is_trivially_copy_constructible_v<T>) {
        if (Count > 0) FMemoryOps::Memcpy(static_cast<void*>(Dest), Src, SIZE_T(Count) * sizeof(T));
    } else {
        for (int32 Index = 0; Index < Count; ++Index) new (Dest + Index) T(Src[Index]);
    }
}

// Value-initialises: zero for arithmetic types and pointers, the default constructor otherwise.
template <typename T>
FORCEINLINE void DefaultConstructItems(T* Dest, int32 Count) {
    if constexpr (std::is_trivially_default_constructible_v<T>) {
        if (Count > 0) FMemoryOps::Memzero(static_cast<void*>(Dest), SIZE_T(Count) * sizeof(T));
    } else {
        for (int32 Index = 0; Index < Count; ++Index) new (Dest + Index) T();
    }
}
} // namespace ArrayDetail

// Index-based iterator with RemoveCurrent, for loops that remove while they walk.
template <typename ContainerType, typename ElementType>
class TIndexedContainerIterator {
public:
    TIndexedContainerIterator(ContainerType& InContainer, int32 StartIndex = 0)
        : Container(InContainer), Index(StartIndex) {}

    TIndexedContainerIterator& operator++() { ++Index; return *this; }
    TIndexedContainerIterator& operator--() { --Index; return *this; }
    ElementType& operator*() const { return Container[Index]; }
    ElementType* operator->() const { return &Container[Index]; }
    explicit operator bool() const { return Container.IsValidIndex(Index); }
    int32 GetIndex() const { return Index; }
    void Reset() { Index = 0; }
    void SetToEnd() { Index = Container.Num(); }
    // Removes the current element keeping the order; the next ++ visits the element after it.
    void RemoveCurrent() {
        Container.RemoveAt(Index);
        --Index;
    }

private:
    ContainerType& Container;
    int32 Index;
};

template <typename T>
class TArray {
    static_assert(!std::is_reference_v<T>, "TArray cannot hold references");

public:
    using ElementType = T;
    using SizeType = int32;
    using TIterator = TIndexedContainerIterator<TArray, T>;
    using TConstIterator = TIndexedContainerIterator<const TArray, const T>;

    TArray() = default;
    TArray(std::initializer_list<T> Items) { CopyToEmpty(Items.begin(), int32(Items.size()), 0); }
    TArray(const T* Items, int32 Count) { CopyToEmpty(Items, Count, 0); }
    TArray(const TArray& Other) { CopyToEmpty(Other.ArrayData, Other.ArrayNum, 0); }
    TArray(const TArray& Other, int32 ExtraSlack) { CopyToEmpty(Other.ArrayData, Other.ArrayNum, ExtraSlack); }
    TArray(TArray&& Other) noexcept : ArrayData(Other.ArrayData), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax) {
        Other.ArrayData = nullptr;
        Other.ArrayNum = 0;
        Other.ArrayMax = 0;
    }
    ~TArray() {
        ArrayDetail::DestructItems(ArrayData, ArrayNum);
        if (ArrayData) FMemoryOps::Realloc(ArrayData, 0, ArrayDetail::AllocAlignment<T>());
    }

    // The copy gets exactly the source's count as capacity.
    TArray& operator=(const TArray& Other) {
        if (this != &Other) {
            ArrayDetail::DestructItems(ArrayData, ArrayNum);
            ArrayNum = 0;
            CopyToEmpty(Other.ArrayData, Other.ArrayNum, 0);
        }
        return *this;
    }
    TArray& operator=(TArray&& Other) noexcept {
        if (this != &Other) {
            ArrayDetail::DestructItems(ArrayData, ArrayNum);
            if (ArrayData) FMemoryOps::Realloc(ArrayData, 0, ArrayDetail::AllocAlignment<T>());
            ArrayData = Other.ArrayData;
            ArrayNum = Other.ArrayNum;
            ArrayMax = Other.ArrayMax;
            Other.ArrayData = nullptr;
            Other.ArrayNum = 0;
            Other.ArrayMax = 0;
        }
        return *this;
    }
    TArray& operator=(std::initializer_list<T> Items) {
        ArrayDetail::DestructItems(ArrayData, ArrayNum);
        ArrayNum = 0;
        CopyToEmpty(Items.begin(), int32(Items.size()), 0);
        return *this;
    }

    // ---- Size and access ----
    FORCEINLINE int32 Num() const { return ArrayNum; }
    FORCEINLINE int32 Max() const { return ArrayMax; }
    FORCEINLINE int32 GetSlack() const { return ArrayMax - ArrayNum; }
    FORCEINLINE bool IsEmpty() const { return ArrayNum == 0; }
    FORCEINLINE T* GetData() { return ArrayData; }
    FORCEINLINE const T* GetData() const { return ArrayData; }
    static constexpr SIZE_T GetTypeSize() { return sizeof(T); }
    SIZE_T GetAllocatedSize() const { return SIZE_T(ArrayMax) * sizeof(T); }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }

    // An index outside 0 .. Num - 1 is a fatal error.
    FORCEINLINE T& operator[](int32 Index) {
        RangeCheck(Index);
        return ArrayData[Index];
    }
    FORCEINLINE const T& operator[](int32 Index) const {
        RangeCheck(Index);
        return ArrayData[Index];
    }
    FORCEINLINE T& Last(int32 IndexFromTheEnd = 0) { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
    FORCEINLINE const T& Last(int32 IndexFromTheEnd = 0) const { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
    FORCEINLINE T& Top() { return Last(); }
    FORCEINLINE const T& Top() const { return Last(); }

    // ---- Search (all return INDEX_NONE or null when nothing matches) ----
    int32 Find(const T& Item) const { return IndexOfByKey(Item); }
    bool Find(const T& Item, int32& OutIndex) const {
        OutIndex = IndexOfByKey(Item);
        return OutIndex != INDEX_NONE;
    }
    int32 FindLast(const T& Item) const {
        for (int32 Index = ArrayNum - 1; Index >= 0; --Index) {
            if (ArrayData[Index] == Item) return Index;
        }
        return INDEX_NONE;
    }
    bool FindLast(const T& Item, int32& OutIndex) const {
        OutIndex = FindLast(Item);
        return OutIndex != INDEX_NONE;
    }
    template <typename KeyType>
    int32 IndexOfByKey(const KeyType& Key) const {
        for (int32 Index = 0; Index < ArrayNum; ++Index) {
            if (ArrayData[Index] == Key) return Index;
        }
        return INDEX_NONE;
    }
    template <typename PredicateType>
    int32 IndexOfByPredicate(PredicateType Pred) const {
        for (int32 Index = 0; Index < ArrayNum; ++Index) {
            if (Pred(ArrayData[Index])) return Index;
        }
        return INDEX_NONE;
    }
    template <typename PredicateType>
    int32 FindLastByPredicate(PredicateType Pred) const {
        for (int32 Index = ArrayNum - 1; Index >= 0; --Index) {
            if (Pred(ArrayData[Index])) return Index;
        }
        return INDEX_NONE;
    }
    template <typename KeyType>
    T* FindByKey(const KeyType& Key) {
        const int32 Index = IndexOfByKey(Key);
        return Index == INDEX_NONE ? nullptr : ArrayData + Index;
    }
    template <typename KeyType>
    const T* FindByKey(const KeyType& Key) const { return const_cast<TArray*>(this)->FindByKey(Key); }
    template <typename PredicateType>
    T* FindByPredicate(PredicateType Pred) {
        const int32 Index = IndexOfByPredicate(Pred);
        return Index == INDEX_NONE ? nullptr : ArrayData + Index;
    }
    template <typename PredicateType>
    const T* FindByPredicate(PredicateType Pred) const { return const_cast<TArray*>(this)->FindByPredicate(Pred); }
    template <typename KeyType>
    bool Contains(const KeyType& Key) const { return IndexOfByKey(Key) != INDEX_NONE; }
    template <typename PredicateType>
    bool ContainsByPredicate(PredicateType Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }
    template <typename PredicateType>
    TArray FilterByPredicate(PredicateType Pred) const {
        TArray Result;
        for (int32 Index = 0; Index < ArrayNum; ++Index) {
            if (Pred(ArrayData[Index])) Result.Add(ArrayData[Index]);
        }
        return Result;
    }

    // ---- Adding (all return the index of the first new element) ----
    // Grows Num by Count without constructing; the caller constructs the new elements.
    FORCEINLINE int32 AddUninitialized(int32 Count = 1) {
        if (FW_UNLIKELY(Count < 0)) ArrayDetail::OnInvalidCount(Count);
        const int32 OldNum = ArrayNum;
        if (FW_UNLIKELY(int64(OldNum) + Count > 2147483647)) ArrayDetail::OnInvalidCount(Count);
        ArrayNum = OldNum + Count;
        if (ArrayNum > ArrayMax) ResizeGrow(OldNum);
        return OldNum;
    }
    int32 AddZeroed(int32 Count = 1) {
        const int32 Index = AddUninitialized(Count);
        if (Count > 0) FMemoryOps::Memzero(static_cast<void*>(ArrayData + Index), SIZE_T(Count) * sizeof(T));
        return Index;
    }
    int32 AddDefaulted(int32 Count = 1) {
        const int32 Index = AddUninitialized(Count);
        ArrayDetail::DefaultConstructItems(ArrayData + Index, Count);
        return Index;
    }
    // The arguments may refer to elements of this array.
    template <typename... ArgTypes>
    FORCEINLINE int32 Emplace(ArgTypes&&... Args) {
        const int32 Index = ArrayNum;
        if (FW_LIKELY(Index < ArrayMax)) {
            new (ArrayData + Index) T(std::forward<ArgTypes>(Args)...);
            ArrayNum = Index + 1;
            return Index;
        }
        return EmplaceGrow(std::forward<ArgTypes>(Args)...);
    }
    FORCEINLINE int32 Add(const T& Item) { return Emplace(Item); }
    FORCEINLINE int32 Add(T&& Item) { return Emplace(std::move(Item)); }
    FORCEINLINE void Push(const T& Item) { Emplace(Item); }
    FORCEINLINE void Push(T&& Item) { Emplace(std::move(Item)); }
    // Adds only when no equal element exists; returns the index of the equal or new element.
    int32 AddUnique(const T& Item) {
        const int32 Index = IndexOfByKey(Item);
        return Index != INDEX_NONE ? Index : Emplace(Item);
    }
    int32 AddUnique(T&& Item) {
        const int32 Index = IndexOfByKey(Item);
        return Index != INDEX_NONE ? Index : Emplace(std::move(Item));
    }
    // Sets Num elements copies of Element.
    void Init(const T& Element, int32 Number) {
        T Copy(Element);
        Empty(Number);
        for (int32 Index = 0; Index < Number; ++Index) new (ArrayData + Index) T(Copy);
        ArrayNum = Number;
    }

    // ---- Inserting ----
    void InsertUninitialized(int32 Index, int32 Count = 1) {
        if (FW_UNLIKELY(Index < 0 || Index > ArrayNum)) ArrayDetail::OnInvalidIndex(Index, ArrayNum);
        const int32 OldNum = ArrayNum;
        AddUninitialized(Count);
        ArrayDetail::RelocateItems(ArrayData + Index + Count, ArrayData + Index, OldNum - Index);
    }
    void InsertZeroed(int32 Index, int32 Count = 1) {
        InsertUninitialized(Index, Count);
        if (Count > 0) FMemoryOps::Memzero(static_cast<void*>(ArrayData + Index), SIZE_T(Count) * sizeof(T));
    }
    void InsertDefaulted(int32 Index, int32 Count = 1) {
        InsertUninitialized(Index, Count);
        ArrayDetail::DefaultConstructItems(ArrayData + Index, Count);
    }
    template <typename... ArgTypes>
    void EmplaceAt(int32 Index, ArgTypes&&... Args) {
        T Temp(std::forward<ArgTypes>(Args)...); // the arguments may live in this array
        InsertUninitialized(Index, 1);
        new (ArrayData + Index) T(std::move(Temp));
    }
    int32 Insert(const T& Item, int32 Index) {
        EmplaceAt(Index, Item);
        return Index;
    }
    int32 Insert(T&& Item, int32 Index) {
        EmplaceAt(Index, std::move(Item));
        return Index;
    }
    int32 Insert(const T* Items, int32 Count, int32 Index) {
        if (Count <= 0) return Index;
        if (Items >= ArrayData && Items < ArrayData + ArrayMax) {
            const TArray Copy(Items, Count); // inserting a part of this array into itself
            return Insert(Copy.GetData(), Count, Index);
        }
        InsertUninitialized(Index, Count);
        ArrayDetail::CopyConstructItems(ArrayData + Index, Items, Count);
        return Index;
    }
    int32 Insert(const TArray& Items, int32 Index) { return Insert(Items.ArrayData, Items.ArrayNum, Index); }
    int32 Insert(std::initializer_list<T> Items, int32 Index) { return Insert(Items.begin(), int32(Items.size()), Index); }

    // ---- Appending ----
    void Append(const T* Items, int32 Count) {
        if (Count <= 0) return;
        if (Items >= ArrayData && Items < ArrayData + ArrayMax) {
            // Appending (a part of) this array to itself: growth may move the source.
            const PTRINT Offset = Items - ArrayData;
            const int32 Index = AddUninitialized(Count);
            ArrayDetail::CopyConstructItems(ArrayData + Index, ArrayData + Offset, Count);
            return;
        }
        const int32 Index = AddUninitialized(Count);
        ArrayDetail::CopyConstructItems(ArrayData + Index, Items, Count);
    }
    void Append(const TArray& Other) { Append(Other.ArrayData, Other.ArrayNum); }
    void Append(TArray&& Other) {
        if (&Other == this || Other.ArrayNum == 0) {
            if (&Other == this) Append(Other.ArrayData, Other.ArrayNum);
            return;
        }
        if (ArrayNum == 0) {
            *this = std::move(Other);
            return;
        }
        const int32 Index = AddUninitialized(Other.ArrayNum);
        ArrayDetail::RelocateItems(ArrayData + Index, Other.ArrayData, Other.ArrayNum);
        Other.ArrayNum = 0;
        Other.Empty();
    }
    void Append(std::initializer_list<T> Items) { Append(Items.begin(), int32(Items.size())); }
    TArray& operator+=(const TArray& Other) { Append(Other); return *this; }
    TArray& operator+=(TArray&& Other) { Append(std::move(Other)); return *this; }
    TArray& operator+=(std::initializer_list<T> Items) { Append(Items); return *this; }

    // ---- Removing ----
    // Removes Count elements at Index, moving the tail down with one block move. With
    // bAllowShrinking the capacity is recomputed by CalculateArraySlack.
    void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true) {
        if (Count <= 0) return;
        if (FW_UNLIKELY(Index < 0 || int64(Index) + Count > ArrayNum)) ArrayDetail::OnInvalidIndex(Index, ArrayNum);
        ArrayDetail::DestructItems(ArrayData + Index, Count);
        ArrayDetail::RelocateItems(ArrayData + Index, ArrayData + Index + Count, ArrayNum - Index - Count);
        ArrayNum -= Count;
        if (bAllowShrinking) ResizeShrink();
    }
    // Fills the gap from the end of the array instead: faster, but the order changes.
    void RemoveAtSwap(int32 Index, int32 Count = 1, bool bAllowShrinking = true) {
        if (Count <= 0) return;
        if (FW_UNLIKELY(Index < 0 || int64(Index) + Count > ArrayNum)) ArrayDetail::OnInvalidIndex(Index, ArrayNum);
        ArrayDetail::DestructItems(ArrayData + Index, Count);
        const int32 NumAfterHole = ArrayNum - Index - Count;
        const int32 NumToMove = Count < NumAfterHole ? Count : NumAfterHole;
        ArrayDetail::RelocateItems(ArrayData + Index, ArrayData + ArrayNum - NumToMove, NumToMove);
        ArrayNum -= Count;
        if (bAllowShrinking) ResizeShrink();
    }
    // Removes every element matching the predicate, keeping the order of the others; one walk,
    // moving each kept run down with one block move. Never shrinks. Returns the number removed.
    template <typename PredicateType>
    int32 RemoveAll(PredicateType Pred) {
        const int32 OriginalNum = ArrayNum;
        if (OriginalNum == 0) return 0;
        int32 WriteIndex = 0;
        int32 ReadIndex = 0;
        bool bKeep = !Pred(ArrayData[0]);
        do {
            const int32 RunStart = ReadIndex++;
            while (ReadIndex < OriginalNum && bKeep == !Pred(ArrayData[ReadIndex])) ++ReadIndex;
            const int32 RunLength = ReadIndex - RunStart;
            if (bKeep) {
                ArrayDetail::RelocateItems(ArrayData + WriteIndex, ArrayData + RunStart, RunLength);
                WriteIndex += RunLength;
            } else {
                ArrayDetail::DestructItems(ArrayData + RunStart, RunLength);
            }
            bKeep = !bKeep;
        } while (ReadIndex < OriginalNum);
        ArrayNum = WriteIndex;
        return OriginalNum - ArrayNum;
    }
    // As RemoveAll, filling each gap from the end (order not kept).
    template <typename PredicateType>
    int32 RemoveAllSwap(PredicateType Pred, bool bAllowShrinking = true) {
        const int32 OriginalNum = ArrayNum;
        for (int32 Index = 0; Index < ArrayNum;) {
            if (Pred(ArrayData[Index])) RemoveAtSwap(Index, 1, false);
            else ++Index;
        }
        if (bAllowShrinking) ResizeShrink();
        return OriginalNum - ArrayNum;
    }
    // Removes every element equal to Item (==), keeping the order of the others; never shrinks.
    int32 Remove(const T& Item) {
        if (IsInStorage(&Item)) {
            const T Copy(Item);
            return RemoveAll([&Copy](const T& Element) { return Element == Copy; });
        }
        return RemoveAll([&Item](const T& Element) { return Element == Item; });
    }
    int32 RemoveSwap(const T& Item, bool bAllowShrinking = true) {
        if (IsInStorage(&Item)) {
            const T Copy(Item);
            return RemoveAllSwap([&Copy](const T& Element) { return Element == Copy; }, bAllowShrinking);
        }
        return RemoveAllSwap([&Item](const T& Element) { return Element == Item; }, bAllowShrinking);
    }
    // Removes the first element equal to Item; returns 1 or 0.
    int32 RemoveSingle(const T& Item, bool bAllowShrinking = true) {
        const int32 Index = Find(Item);
        if (Index == INDEX_NONE) return 0;
        RemoveAt(Index, 1, bAllowShrinking);
        return 1;
    }
    int32 RemoveSingleSwap(const T& Item, bool bAllowShrinking = true) {
        const int32 Index = Find(Item);
        if (Index == INDEX_NONE) return 0;
        RemoveAtSwap(Index, 1, bAllowShrinking);
        return 1;
    }
    // Removes and returns the last element.
    T Pop(bool bAllowShrinking = true) {
        RangeCheck(ArrayNum - 1);
        T Result(std::move(ArrayData[ArrayNum - 1]));
        RemoveAt(ArrayNum - 1, 1, bAllowShrinking);
        return Result;
    }

    // ---- Capacity ----
    // Destroys every element; the capacity becomes exactly Slack (0 frees the storage).
    void Empty(int32 Slack = 0) {
        ArrayDetail::DestructItems(ArrayData, ArrayNum);
        ArrayNum = 0;
        if (ArrayMax != Slack) ResizeTo(Slack < 0 ? 0 : Slack, 0);
    }
    // Destroys every element keeping the storage when it holds NewSize elements.
    void Reset(int32 NewSize = 0) {
        if (NewSize <= ArrayMax) {
            ArrayDetail::DestructItems(ArrayData, ArrayNum);
            ArrayNum = 0;
        } else {
            Empty(NewSize);
        }
    }
    // Grows the capacity to exactly Number when it is smaller.
    void Reserve(int32 Number) {
        if (Number > ArrayMax) ResizeTo(Number, ArrayNum);
    }
    // Drops all slack.
    void Shrink() {
        if (ArrayMax != ArrayNum) ResizeTo(ArrayNum, ArrayNum);
    }
    // Value-initialises new elements (zero for arithmetic types) or removes from the end.
    void SetNum(int32 NewNum, bool bAllowShrinking = true) {
        if (NewNum > ArrayNum) AddDefaulted(NewNum - ArrayNum);
        else if (NewNum < ArrayNum) RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
    }
    void SetNumZeroed(int32 NewNum, bool bAllowShrinking = true) {
        if (NewNum > ArrayNum) AddZeroed(NewNum - ArrayNum);
        else if (NewNum < ArrayNum) RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
    }
    void SetNumUninitialized(int32 NewNum, bool bAllowShrinking = true) {
        if (NewNum > ArrayNum) AddUninitialized(NewNum - ArrayNum);
        else if (NewNum < ArrayNum) RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
    }

    // ---- Order ----
    void Swap(int32 A, int32 B) {
        RangeCheck(A);
        RangeCheck(B);
        if (A != B) SortDetail::Exchange(ArrayData[A], ArrayData[B]);
    }
    // Unstable (equal elements may change order); see Templates/Sort.h.
    void Sort() { ::Sort(ArrayData, ArrayNum); }
    template <typename PredicateType>
    void Sort(const PredicateType& Pred) { ::Sort(ArrayData, ArrayNum, Pred); }
    void StableSort() { ::StableSort(ArrayData, ArrayNum); }
    template <typename PredicateType>
    void StableSort(const PredicateType& Pred) { ::StableSort(ArrayData, ArrayNum, Pred); }

    // ---- Comparison and iteration ----
    bool operator==(const TArray& Other) const {
        if (ArrayNum != Other.ArrayNum) return false;
        for (int32 Index = 0; Index < ArrayNum; ++Index) {
            if (!(ArrayData[Index] == Other.ArrayData[Index])) return false;
        }
        return true;
    }
    bool operator!=(const TArray& Other) const { return !(*this == Other); }

    FORCEINLINE T* begin() { return ArrayData; }
    FORCEINLINE const T* begin() const { return ArrayData; }
    FORCEINLINE T* end() { return ArrayData + ArrayNum; }
    FORCEINLINE const T* end() const { return ArrayData + ArrayNum; }
    TIterator CreateIterator() { return TIterator(*this); }
    TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

private:
    FORCEINLINE void RangeCheck(int32 Index) const {
        if (FW_UNLIKELY(uint32(Index) >= uint32(ArrayNum))) ArrayDetail::OnInvalidIndex(Index, ArrayNum);
    }
    bool IsInStorage(const T* Item) const { return Item >= ArrayData && Item < ArrayData + ArrayMax; }

    // Changes the capacity to NewMax, keeping the first NumLive elements.
    void ResizeTo(int32 NewMax, int32 NumLive) {
        if (!ArrayData && NewMax == 0) {
            ArrayMax = 0;
            return;
        }
        const SIZE_T NewBytes = SIZE_T(NewMax) * sizeof(T);
        if constexpr (TIsTriviallyRelocatable_V<T>) {
            ArrayData = static_cast<T*>(FMemoryOps::Realloc(ArrayData, NewBytes, ArrayDetail::AllocAlignment<T>()));
        } else {
            // Values that must be moved by their constructor get a fresh block.
            T* NewData = NewMax ? static_cast<T*>(FMemoryOps::Realloc(nullptr, NewBytes, ArrayDetail::AllocAlignment<T>())) : nullptr;
            ArrayDetail::RelocateItems(NewData, ArrayData, NumLive);
            FMemoryOps::Realloc(ArrayData, 0, ArrayDetail::AllocAlignment<T>());
            ArrayData = NewData;
        }
        ArrayMax = NewMax;
    }
    FORCENOINLINE void ResizeGrow(int32 OldNum) { ResizeTo(CalculateArraySlack(ArrayNum, ArrayMax, sizeof(T)), OldNum); }
    void ResizeShrink() {
        const int32 NewMax = CalculateArraySlack(ArrayNum, ArrayMax, sizeof(T));
        if (NewMax != ArrayMax) ResizeTo(NewMax, ArrayNum);
    }
    template <typename... ArgTypes>
    FORCENOINLINE int32 EmplaceGrow(ArgTypes&&... Args) {
        T Temp(std::forward<ArgTypes>(Args)...); // built before growth frees what Args may point to
        const int32 Index = AddUninitialized(1);
        new (ArrayData + Index) T(std::move(Temp));
        return Index;
    }
    void CopyToEmpty(const T* Items, int32 Count, int32 ExtraSlack) {
        const int32 NewMax = Count + (ExtraSlack > 0 ? ExtraSlack : 0);
        if (NewMax != ArrayMax) ResizeTo(NewMax, 0);
        ArrayDetail::CopyConstructItems(ArrayData, Items, Count);
        ArrayNum = Count;
    }

    T* ArrayData = nullptr;
    int32 ArrayNum = 0;
    int32 ArrayMax = 0;
};

template <typename T>
struct TIsTriviallyRelocatable<TArray<T>> {
    static constexpr bool Value = true;
};
