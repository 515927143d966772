// FBox2D: an axis-aligned 2D box (Min, Max, then a valid byte). An invalid box holds nothing
// and has Min = Max = (0, 0).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"

struct FBox2D {
    FVector2D Min;
    FVector2D Max;
    // 1 when the box holds at least one point, otherwise 0.
    uint8 bIsValid = 0;

    constexpr FBox2D() = default;
    constexpr FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(1) {}
    // The smallest box containing the points; the invalid zero box for none.
    FBox2D(const FVector2D* Points, int32 Count);

    FORCEINLINE FBox2D& operator+=(const FVector2D& Other) {
        if (bIsValid) {
            Min = FVector2D(FMath::Min(Min.X, Other.X), FMath::Min(Min.Y, Other.Y));
            Max = FVector2D(FMath::Max(Max.X, Other.X), FMath::Max(Max.Y, Other.Y));
        } else {
            Min = Max = Other;
            bIsValid = 1;
        }
        return *this;
    }
};
