// TSparseArray: an array whose elements keep their index while others come and go. Freed slots
// form a doubly linked free list stored in the slots themselves and are reused most recently
// freed first; the element array never shrinks on removal. An allocation bit per slot tells which
// slots hold elements. Iteration visits the allocated slots in index order.
// Layout: element array (TArray of slots), allocation flags, FirstFreeIndex, NumFreeIndices.
// Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/BitArray.h"

#include <new>
#include <utility>

// A slot holds either an element or, when free, its two free-list links (-1 for none).
template <typename ElementType>
struct alignas(alignof(ElementType) > alignof(int32) ? alignof(ElementType) : alignof(int32)) TSparseArraySlot {
    unsigned char Bytes[sizeof(ElementType) > 2 * sizeof(int32) ? sizeof(ElementType) : 2 * sizeof(int32)];

    FORCEINLINE ElementType& Element() { return *std::launder(reinterpret_cast<ElementType*>(Bytes)); }
    FORCEINLINE const ElementType& Element() const { return *std::launder(reinterpret_cast<const ElementType*>(Bytes)); }
    FORCEINLINE int32& PrevFreeIndex() { return reinterpret_cast<int32*>(Bytes)[0]; }
    FORCEINLINE int32& NextFreeIndex() { return reinterpret_cast<int32*>(Bytes)[1]; }
};

struct FSparseArrayAllocationInfo {
    int32 Index;
    void* Pointer;
};

template <typename InElementType>
class TSparseArray {
public:
    using ElementType = InElementType;
    using FSlot = TSparseArraySlot<ElementType>;

    TSparseArray() = default;
    TSparseArray(const TSparseArray& Other) { CopyFrom(Other); }
    TSparseArray(TSparseArray&& Other) noexcept
        : Data(std::move(Other.Data)), AllocationFlags(std::move(Other.AllocationFlags)),
          FirstFreeIndex(Other.FirstFreeIndex), NumFreeIndices(Other.NumFreeIndices) {
        Other.FirstFreeIndex = -1;
        Other.NumFreeIndices = 0;
    }
    ~TSparseArray() { DestroyElements(); }

    TSparseArray& operator=(const TSparseArray& Other) {
        if (this != &Other) {
            DestroyElements();
            CopyFrom(Other);
        }
        return *this;
    }
    TSparseArray& operator=(TSparseArray&& Other) noexcept {
        if (this != &Other) {
            DestroyElements();
            Data = std::move(Other.Data);
            AllocationFlags = std::move(Other.AllocationFlags);
            FirstFreeIndex = Other.FirstFreeIndex;
            NumFreeIndices = Other.NumFreeIndices;
            Other.FirstFreeIndex = -1;
            Other.NumFreeIndices = 0;
        }
        return *this;
    }

    // Number of elements (allocated slots).
    FORCEINLINE int32 Num() const { return Data.Num() - NumFreeIndices; }
    // One past the highest slot index ever used (allocated or free).
    FORCEINLINE int32 GetMaxIndex() const { return Data.Num(); }
    FORCEINLINE bool IsAllocated(int32 Index) const { return AllocationFlags[Index]; }
    FORCEINLINE bool IsValidIndex(int32 Index) const {
        return Index >= 0 && Index < Data.Num() && AllocationFlags[Index];
    }
    FORCEINLINE int32 GetFirstFreeIndex() const { return FirstFreeIndex; }
    FORCEINLINE int32 GetNumFreeIndices() const { return NumFreeIndices; }

    // Index must name an allocated slot (fatal otherwise).
    FORCEINLINE ElementType& operator[](int32 Index) {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, Data.Num());
        return Data.GetData()[Index].Element();
    }
    FORCEINLINE const ElementType& operator[](int32 Index) const {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, Data.Num());
        return Data.GetData()[Index].Element();
    }

    // Index must name an allocated slot; not checked (for containers that know it does).
    FORCEINLINE ElementType& GetUnchecked(int32 Index) { return Data.GetData()[Index].Element(); }
    FORCEINLINE const ElementType& GetUnchecked(int32 Index) const { return Data.GetData()[Index].Element(); }

    // Takes the most recently freed slot, or appends one; the element is left for the caller to
    // construct at the returned address.
    FSparseArrayAllocationInfo AddUninitialized() {
        int32 Index;
        if (NumFreeIndices > 0) {
            Index = FirstFreeIndex;
            FirstFreeIndex = Data.GetData()[Index].NextFreeIndex();
            --NumFreeIndices;
            if (NumFreeIndices > 0) Data.GetData()[FirstFreeIndex].PrevFreeIndex() = -1;
        } else {
            if constexpr (!TIsTriviallyRelocatable_V<ElementType>) {
                if (Data.Num() == Data.Max()) RelocateTo(CalculateArraySlack(Data.Num() + 1, Data.Max(), sizeof(FSlot)));
            }
            Index = Data.AddUninitialized(1);
            AllocationFlags.Add(true);
            return {Index, &Data.GetData()[Index].Element()};
        }
        AllocationFlags.Set(Index, true);
        return {Index, &Data.GetData()[Index].Element()};
    }
    int32 Add(const ElementType& Element) { return Emplace(Element); }
    int32 Add(ElementType&& Element) { return Emplace(std::move(Element)); }
    template <typename... ArgTypes>
    int32 Emplace(ArgTypes&&... Args) {
        ElementType Temp(std::forward<ArgTypes>(Args)...); // Args may name an element that growth moves
        const FSparseArrayAllocationInfo Allocation = AddUninitialized();
        new (Allocation.Pointer) ElementType(std::move(Temp));
        return Allocation.Index;
    }

    // Destroys the elements and frees their slots.
    void RemoveAt(int32 Index, int32 Count = 1) {
        for (int32 Offset = 0; Offset < Count; ++Offset) (*this)[Index + Offset].~ElementType();
        RemoveAtUninitialized(Index, Count);
    }
    // Frees the slots without destroying; each becomes the head of the free list in turn.
    void RemoveAtUninitialized(int32 Index, int32 Count = 1) {
        for (; Count > 0; --Count, ++Index) {
            if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, Data.Num());
            FSlot& Slot = Data.GetData()[Index];
            if (NumFreeIndices > 0) Data.GetData()[FirstFreeIndex].PrevFreeIndex() = Index;
            Slot.PrevFreeIndex() = -1;
            Slot.NextFreeIndex() = NumFreeIndices > 0 ? FirstFreeIndex : -1;
            FirstFreeIndex = Index;
            ++NumFreeIndices;
            AllocationFlags.Set(Index, false);
        }
    }

    // Destroys every element; storage for ExpectedNumElements slots is kept (none for 0), the
    // free list is reset and the allocation bits are sized for the count, all clear.
    void Empty(int32 ExpectedNumElements = 0) {
        DestroyElements();
        Data.Empty(ExpectedNumElements);
        FirstFreeIndex = -1;
        NumFreeIndices = 0;
        AllocationFlags.Empty(ExpectedNumElements);
    }
    // Destroys every element, keeping the storage.
    void Reset() {
        DestroyElements();
        Data.Reset();
        FirstFreeIndex = -1;
        NumFreeIndices = 0;
        AllocationFlags.Reset();
    }
    // Room for ExpectedNumElements slots without growing.
    void Reserve(int32 ExpectedNumElements) {
        if (ExpectedNumElements <= Data.Max()) return;
        if constexpr (TIsTriviallyRelocatable_V<ElementType>) {
            Data.Reserve(ExpectedNumElements);
        } else {
            RelocateTo(ExpectedNumElements);
        }
    }

    // Visits the allocated slots in increasing index order.
    template <bool bConst>
    class TBaseIterator {
        using ArrayType = std::conditional_t<bConst, const TSparseArray, TSparseArray>;
        using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;

    public:
        TBaseIterator(ArrayType& InArray, int32 StartIndex)
            : Array(&InArray), Index(InArray.AllocationFlags.FindNextSetBit(StartIndex)) {}
        TBaseIterator& operator++() {
            Index = Array->AllocationFlags.FindNextSetBit(Index + 1);
            return *this;
        }
        explicit operator bool() const { return Index < Array->GetMaxIndex(); }
        ItElementType& operator*() const { return (*Array)[Index]; }
        ItElementType* operator->() const { return &(*Array)[Index]; }
        int32 GetIndex() const { return Index; }
        bool operator==(const TBaseIterator& Other) const { return Index == Other.Index && Array == Other.Array; }
        bool operator!=(const TBaseIterator& Other) const { return !(*this == Other); }

    protected:
        ArrayType* Array;
        int32 Index;
    };
    class TIterator : public TBaseIterator<false> {
    public:
        explicit TIterator(TSparseArray& InArray, int32 StartIndex = 0) : TBaseIterator<false>(InArray, StartIndex) {}
        // Removes the current element; iteration continues with the next allocated slot.
        void RemoveCurrent() { this->Array->RemoveAt(this->Index); }
    };
    class TConstIterator : public TBaseIterator<true> {
    public:
        explicit TConstIterator(const TSparseArray& InArray, int32 StartIndex = 0) : TBaseIterator<true>(InArray, StartIndex) {}
    };
    TIterator CreateIterator() { return TIterator(*this); }
    TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
    TIterator begin() { return TIterator(*this); }
    TIterator end() { return TIterator(*this, Data.Num()); }
    TConstIterator begin() const { return TConstIterator(*this); }
    TConstIterator end() const { return TConstIterator(*this, Data.Num()); }

    const TBitArray<>& GetAllocationFlags() const { return AllocationFlags; }

private:
    void DestroyElements() {
        if constexpr (!std::is_trivially_destructible_v<ElementType>) {
            for (int32 Index = AllocationFlags.FindNextSetBit(0); Index < Data.Num(); Index = AllocationFlags.FindNextSetBit(Index + 1)) {
                Data.GetData()[Index].Element().~ElementType();
            }
        }
    }
    // Copies allocated elements with their constructor and free slots' links as they are, so
    // the copy keeps every index and the same free list.
    void CopyFrom(const TSparseArray& Other) {
        Data.Empty(Other.Data.Num());
        Data.AddUninitialized(Other.Data.Num());
        AllocationFlags = Other.AllocationFlags;
        FirstFreeIndex = Other.FirstFreeIndex;
        NumFreeIndices = Other.NumFreeIndices;
        for (int32 Index = 0; Index < Other.Data.Num(); ++Index) {
            FSlot& Slot = Data.GetData()[Index];
            const FSlot& Source = Other.Data.GetData()[Index];
            if (Other.AllocationFlags[Index]) {
                new (&Slot.Element()) ElementType(Source.Element());
            } else {
                FMemoryOps::Memcpy(&Slot, &Source, sizeof(FSlot));
            }
        }
    }
    // Moves the slots to new storage of NewMax slots with the elements' move constructor, for
    // element types that cannot be moved byte-wise.
    void RelocateTo(int32 NewMax) {
        TArray<FSlot> NewData;
        NewData.Reserve(NewMax);
        NewData.AddUninitialized(Data.Num());
        for (int32 Index = 0; Index < Data.Num(); ++Index) {
            FSlot& Source = Data.GetData()[Index];
            FSlot& Dest = NewData.GetData()[Index];
            if (AllocationFlags[Index]) {
                new (&Dest.Element()) ElementType(std::move(Source.Element()));
                Source.Element().~ElementType();
            } else {
                FMemoryOps::Memcpy(&Dest, &Source, sizeof(FSlot));
            }
        }
        Data = std::move(NewData);
    }

    TArray<FSlot> Data;
    TBitArray<> AllocationFlags;
    int32 FirstFreeIndex = -1;
    int32 NumFreeIndices = 0;
};

template <typename ElementType>
struct TIsTriviallyRelocatable<TSparseArray<ElementType>> {
    static constexpr bool Value = true;
};
