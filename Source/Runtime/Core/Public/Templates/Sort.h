// In-place sorting of contiguous ranges. Sort is the engine's unstable quicksort (callers
// that need equal elements to keep their order use StableSort); both take a strict ordering
// predicate that is true when its first argument must come before its second.
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryOps.h"
#include "Templates/IsTriviallyRelocatable.h"

#include <utility>

namespace SortDetail {
template <typename T>
FORCEINLINE void Exchange(T& A, T& B) {
    if constexpr (TIsTriviallyRelocatable_V<T>) {
        // Byte-wise exchange: relocatable values need neither move constructor nor destructor.
        alignas(T) unsigned char Temp[sizeof(T)];
        FMemoryOps::Memcpy(Temp, &A, sizeof(T));
        FMemoryOps::Memcpy(static_cast<void*>(&A), &B, sizeof(T));
        FMemoryOps::Memcpy(static_cast<void*>(&B), Temp, sizeof(T));
    } else {
        T Temp(std::move(A));
        A = std::move(B);
        B = std::move(Temp);
    }
}

template <typename T>
void Reverse(T* First, T* Last) {
    for (; First < --Last; ++First) Exchange(*First, *Last);
}

// Rotates [First, Middle) behind [Middle, Last); returns the new position of *First.
template <typename T>
T* Rotate(T* First, T* Middle, T* Last) {
    Reverse(First, Middle);
    Reverse(Middle, Last);
    Reverse(First, Last);
    return First + (Last - Middle);
}

// Merges the sorted runs [First, First + Len1) and [First + Len1, First + Len1 + Len2) without
// a buffer: split the longer run in half, find the matching cut in the other by binary search,
// rotate the middle pieces into place and merge both halves the same way. Elements of the first
// run stay ahead of equal elements of the second.
template <typename T, typename PredicateType>
void MergeInPlace(T* First, PTRINT Len1, PTRINT Len2, const PredicateType& Predicate) {
    while (Len1 != 0 && Len2 != 0) {
        if (Len1 + Len2 == 2) {
            if (Predicate(First[1], First[0])) Exchange(First[0], First[1]);
            return;
        }
        T* const Middle = First + Len1;
        T* Cut1;
        T* Cut2;
        PTRINT Len11, Len22;
        if (Len1 > Len2) {
            Len11 = Len1 / 2;
            Cut1 = First + Len11;
            // First element of the second run not ordered before *Cut1.
            T* Low = Middle;
            PTRINT Count = Len2;
            while (Count > 0) {
                const PTRINT Step = Count / 2;
                if (Predicate(Low[Step], *Cut1)) { Low += Step + 1; Count -= Step + 1; }
                else Count = Step;
            }
            Cut2 = Low;
            Len22 = Cut2 - Middle;
        } else {
            Len22 = Len2 / 2;
            Cut2 = Middle + Len22;
            // First element of the first run that *Cut2 is ordered before.
            T* Low = First;
            PTRINT Count = Len1;
            while (Count > 0) {
                const PTRINT Step = Count / 2;
                if (!Predicate(*Cut2, Low[Step])) { Low += Step + 1; Count -= Step + 1; }
                else Count = Step;
            }
            Cut1 = Low;
            Len11 = Cut1 - First;
        }
        T* const NewMiddle = Rotate(Cut1, Middle, Cut2);
        // Recurse into the smaller half, loop on the larger, so the stack stays logarithmic.
        const PTRINT LeftSize = Len11 + Len22;
        const PTRINT RightSize = (Len1 - Len11) + (Len2 - Len22);
        if (LeftSize < RightSize) {
            MergeInPlace(First, Len11, Len22, Predicate);
            First = NewMiddle;
            Len1 -= Len11;
            Len2 -= Len22;
        } else {
            MergeInPlace(NewMiddle, Len1 - Len11, Len2 - Len22, Predicate);
            Len1 = Len11;
            Len2 = Len22;
        }
    }
}
} // namespace SortDetail

// Unstable: a quicksort driven by an explicit stack of 32 ranges (always pushing the larger
// part, so 32 levels cover any int32 count); ranges of at most 8 elements are finished by
// selection. The middle element is taken as the pivot so that sorted input stays fast.
template <typename T, typename PredicateType>
void Sort(T* First, const int32 Num, const PredicateType& Predicate) {
    struct FRange {
        T* Min;
        T* Max;
    };
    if (Num < 2) return;
    FRange RecursionStack[32] = {{First, First + Num - 1}};
    FRange Current;
    for (FRange* StackTop = RecursionStack; StackTop >= RecursionStack; --StackTop) {
        Current = *StackTop;
    Loop:
        const PTRINT Count = Current.Max - Current.Min + 1;
        if (Count <= 8) {
            // Selection: move the element nothing should follow to the end, shrink, repeat.
            while (Current.Max > Current.Min) {
                T* Max = Current.Min;
                for (T* Item = Current.Min + 1; Item <= Current.Max; ++Item) {
                    if (Predicate(*Max, *Item)) Max = Item;
                }
                SortDetail::Exchange(*Max, *Current.Max--);
            }
        } else {
            SortDetail::Exchange(Current.Min[Count / 2], Current.Min[0]);
            T* Inner = Current.Min;
            T* Outer = Current.Max + 1;
            for (;;) {
                while (++Inner <= Current.Max && !Predicate(*Current.Min, *Inner)) {
                }
                while (--Outer > Current.Min && !Predicate(*Outer, *Current.Min)) {
                }
                if (Inner > Outer) break;
                SortDetail::Exchange(*Inner, *Outer);
            }
            SortDetail::Exchange(*Current.Min, *Outer);

            if (Outer - 1 - Current.Min >= Current.Max - Inner) {
                if (Current.Min + 1 < Outer) {
                    StackTop->Min = Current.Min;
                    StackTop->Max = Outer - 1;
                    StackTop++;
                }
                if (Current.Max > Inner) {
                    Current.Min = Inner;
                    goto Loop;
                }
            } else {
                if (Current.Max > Inner) {
                    StackTop->Min = Inner;
                    StackTop->Max = Current.Max;
                    StackTop++;
                }
                if (Current.Min + 1 < Outer) {
                    Current.Max = Outer - 1;
                    goto Loop;
                }
            }
        }
    }
}

template <typename T>
void Sort(T* First, const int32 Num) {
    Sort(First, Num, [](const T& A, const T& B) { return A < B; });
}

// Stable: insertion sort of runs of 16, then in-place merges of doubling width. Needs no
// memory beyond the stack.
template <typename T, typename PredicateType>
void StableSort(T* First, const int32 Num, const PredicateType& Predicate) {
    if (Num < 2) return;
    constexpr int32 RunLength = 16;
    for (int32 RunStart = 0; RunStart < Num; RunStart += RunLength) {
        const int32 RunEnd = RunStart + RunLength < Num ? RunStart + RunLength : Num;
        for (int32 Index = RunStart + 1; Index < RunEnd; ++Index) {
            for (int32 Probe = Index; Probe > RunStart && Predicate(First[Probe], First[Probe - 1]); --Probe) {
                SortDetail::Exchange(First[Probe], First[Probe - 1]);
            }
        }
    }
    for (int64 Width = RunLength; Width < Num; Width *= 2) {
        for (int64 Start = 0; Start + Width < Num; Start += 2 * Width) {
            const int64 Len2 = (Start + 2 * Width <= Num) ? Width : Num - Start - Width;
            SortDetail::MergeInPlace(First + Start, PTRINT(Width), PTRINT(Len2), Predicate);
        }
    }
}

template <typename T>
void StableSort(T* First, const int32 Num) {
    StableSort(First, Num, [](const T& A, const T& B) { return A < B; });
}
