// FBox: an axis-aligned box (Min, Max, then a valid byte; 25 bytes of fields). An invalid box
// holds nothing and has Min = Max = (0, 0, 0); adding a first point makes it valid.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FMatrix;
struct FTransform;
template <typename T>
class TArray;

struct FBox {
    FVector Min;
    FVector Max;
    // 1 when the box holds at least one point, otherwise 0.
    uint8 IsValid = 0;

    // The invalid zero box.
    constexpr FBox() = default;
    // A valid box with the given corners.
    constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
    // The smallest box containing the points; the invalid zero box for none.
    FBox(const FVector* Points, int32 Count);
    explicit FBox(const TArray<FVector>& Points);

    // Grows the box to contain Other (the first point of an invalid box sets both corners).
    FORCEINLINE FBox& operator+=(const FVector& Other) {
        if (IsValid) {
            Min = FVector(FMath::Min(Min.X, Other.X), FMath::Min(Min.Y, Other.Y), FMath::Min(Min.Z, Other.Z));
            Max = FVector(FMath::Max(Max.X, Other.X), FMath::Max(Max.Y, Other.Y), FMath::Max(Max.Z, Other.Z));
        } else {
            Min = Max = Other;
            IsValid = 1;
        }
        return *this;
    }
    bool operator==(const FBox& Other) const { return Min == Other.Min && Max == Other.Max; }

    FORCEINLINE FVector GetCenter() const { return (Min + Max) * 0.5f; }
    // Half the size.
    FORCEINLINE FVector GetExtent() const { return (Max - Min) * 0.5f; }

    // The axis-aligned box containing this box carried through M; an invalid box stays the
    // invalid zero box.
    FBox TransformBy(const FMatrix& M) const;
    // The same through the transform's matrix (FTransform::ToMatrixWithScale).
    FBox TransformBy(const FTransform& M) const;
};
