// TBitArray: a packed array of bits, bit i in word i / 32 at position i % 32. Up to NumInlineBits
// bits live in words inside the object; more take one heap block (through FMemoryOps::Realloc),
// chosen by the capacity, so the object holds no pointer to itself and may be moved byte-wise.
// Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/MemoryOps.h"

template <int32 NumInlineBits = 128>
class TBitArray {
    static_assert(NumInlineBits > 0 && NumInlineBits % 32 == 0, "inline storage is whole 32-bit words");
    static constexpr int32 NumInlineWords = NumInlineBits / 32;

public:
    TBitArray() = default;
    TBitArray(bool bValue, int32 InNumBits) { Init(bValue, InNumBits); }
    TBitArray(const TBitArray& Other) { *this = Other; }
    TBitArray(TBitArray&& Other) noexcept { MoveFrom(Other); }
    ~TBitArray() { FMemoryOps::Realloc(HeapWords, 0); }

    TBitArray& operator=(const TBitArray& Other) {
        if (this != &Other) {
            NumBits = 0;
            SetCapacity(Other.NumBits);
            NumBits = Other.NumBits;
            FMemoryOps::Memcpy(GetWords(), Other.GetWords(), SIZE_T(NumWordsFor(NumBits)) * sizeof(uint32));
        }
        return *this;
    }
    TBitArray& operator=(TBitArray&& Other) noexcept {
        if (this != &Other) {
            FMemoryOps::Realloc(HeapWords, 0);
            HeapWords = nullptr;
            MoveFrom(Other);
        }
        return *this;
    }

    FORCEINLINE int32 Num() const { return NumBits; }
    FORCEINLINE int32 Max() const { return MaxBits; }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < NumBits; }

    // Appends one bit; returns its index.
    int32 Add(bool bValue) {
        const int32 Index = NumBits;
        if (NumBits == MaxBits) Grow(NumBits + 1);
        ++NumBits;
        SetBitNoCheck(Index, bValue);
        return Index;
    }
    // Appends Count bits of the same value; returns the index of the first.
    int32 Add(bool bValue, int32 Count) {
        const int32 Index = NumBits;
        for (int32 Bit = 0; Bit < Count; ++Bit) Add(bValue);
        return Index;
    }
    // NumBits bits, all set to bValue.
    void Init(bool bValue, int32 InNumBits) {
        NumBits = 0;
        if (InNumBits > MaxBits) SetCapacity(InNumBits);
        NumBits = InNumBits;
        FMemoryOps::Memset(GetWords(), bValue ? 0xff : 0, SIZE_T(NumWordsFor(NumBits)) * sizeof(uint32));
    }
    // No bits; the capacity becomes ExpectedNumBits (the inline words first), all cleared.
    void Empty(int32 ExpectedNumBits = 0) {
        NumBits = 0;
        if (ExpectedNumBits != MaxBits) SetCapacity(ExpectedNumBits);
        FMemoryOps::Memzero(GetWords(), SIZE_T(NumAllocatedWords()) * sizeof(uint32));
    }
    // No bits; the storage is kept.
    void Reset() { NumBits = 0; }

    FORCEINLINE bool operator[](int32 Index) const { return Get(Index); }
    FORCEINLINE bool Get(int32 Index) const {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, NumBits);
        return (GetWords()[Index >> 5] >> (Index & 31)) & 1u;
    }
    FORCEINLINE void Set(int32 Index, bool bValue) {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, NumBits);
        SetBitNoCheck(Index, bValue);
    }
    // Removes Count bits at Index; the later bits move down.
    void RemoveAt(int32 Index, int32 Count = 1) {
        if (Count <= 0) return;
        if (FW_UNLIKELY(Index < 0 || int64(Index) + Count > NumBits)) ArrayDetail::OnInvalidIndex(Index, NumBits);
        for (int32 Read = Index + Count; Read < NumBits; ++Read) SetBitNoCheck(Read - Count, Get(Read));
        NumBits -= Count;
    }

    // Index of the first set bit at or after StartIndex, or Num() when there is none.
    int32 FindNextSetBit(int32 StartIndex) const {
        if (StartIndex < 0) StartIndex = 0;
        if (StartIndex >= NumBits) return NumBits;
        const uint32* Words = GetWords();
        const int32 LastWord = (NumBits - 1) >> 5;
        int32 WordIndex = StartIndex >> 5;
        uint32 Word = Words[WordIndex] & (~0u << (StartIndex & 31));
        for (;;) {
            if (Word != 0) {
                const int32 Found = (WordIndex << 5) + __builtin_ctz(Word);
                return Found < NumBits ? Found : NumBits;
            }
            if (++WordIndex > LastWord) return NumBits;
            Word = Words[WordIndex];
        }
    }
    // Index of the first bit equal to bValue, or INDEX_NONE.
    int32 Find(bool bValue) const {
        for (int32 Index = 0; Index < NumBits; ++Index) {
            if (Get(Index) == bValue) return Index;
        }
        return INDEX_NONE;
    }

    FORCEINLINE const uint32* GetWords() const { return HeapWords ? HeapWords : InlineWords; }
    FORCEINLINE uint32* GetWords() { return HeapWords ? HeapWords : InlineWords; }

private:
    static constexpr int32 NumWordsFor(int32 Bits) { return (Bits + 31) >> 5; }
    int32 NumAllocatedWords() const { return HeapWords ? NumWordsFor(MaxBits) : NumInlineWords; }

    FORCEINLINE void SetBitNoCheck(int32 Index, bool bValue) {
        uint32& Word = GetWords()[Index >> 5];
        const uint32 Mask = 1u << (Index & 31);
        Word = bValue ? (Word | Mask) : (Word & ~Mask);
    }
    // Grows the word count by the array slack rule.
    void Grow(int32 WantedBits) {
        const int32 WantedWords = NumWordsFor(WantedBits);
        if (WantedWords <= NumInlineWords) {
            SetCapacity(NumInlineBits);
            return;
        }
        const int32 CurrentWords = NumWordsFor(MaxBits);
        SetCapacity(CalculateArraySlack(WantedWords, CurrentWords, sizeof(uint32)) * 32);
    }
    // Keeps the first NumBits bits.
    void SetCapacity(int32 NewMaxBits) {
        const int32 NewWords = NumWordsFor(NewMaxBits);
        const int32 KeptWords = NumWordsFor(NumBits);
        if (NewWords <= NumInlineWords) {
            if (HeapWords) {
                FMemoryOps::Memcpy(InlineWords, HeapWords, SIZE_T(KeptWords) * sizeof(uint32));
                FMemoryOps::Realloc(HeapWords, 0);
                HeapWords = nullptr;
            }
        } else if (HeapWords) {
            HeapWords = static_cast<uint32*>(FMemoryOps::Realloc(HeapWords, SIZE_T(NewWords) * sizeof(uint32)));
        } else {
            HeapWords = static_cast<uint32*>(FMemoryOps::Realloc(nullptr, SIZE_T(NewWords) * sizeof(uint32)));
            FMemoryOps::Memcpy(HeapWords, InlineWords, SIZE_T(KeptWords) * sizeof(uint32));
        }
        MaxBits = NewMaxBits;
    }
    void MoveFrom(TBitArray& Other) {
        FMemoryOps::Memcpy(InlineWords, Other.InlineWords, sizeof(InlineWords));
        HeapWords = Other.HeapWords;
        NumBits = Other.NumBits;
        MaxBits = Other.MaxBits;
        Other.HeapWords = nullptr;
        Other.NumBits = 0;
        Other.MaxBits = NumInlineBits;
    }

    uint32 InlineWords[NumInlineWords] = {};
    uint32* HeapWords = nullptr;
    int32 NumBits = 0;
    int32 MaxBits = NumInlineBits;
};

template <int32 NumInlineBits>
struct TIsTriviallyRelocatable<TBitArray<NumInlineBits>> {
    static constexpr bool Value = true;
};
