// FIntRect: an integer rectangle, Min (X, Y) then Max (X, Y), four int32 values in the order
// Min.X, Min.Y, Max.X, Max.Y. Used for pixel rectangles such as scissor rectangles.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

struct FIntRect {
    FIntPoint Min;
    FIntPoint Max;

    constexpr FIntRect() = default;
    constexpr FIntRect(int32 X0, int32 Y0, int32 X1, int32 Y1) : Min(X0, Y0), Max(X1, Y1) {}
    constexpr FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}

    bool operator==(const FIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
    bool operator!=(const FIntRect& Other) const { return !(*this == Other); }
};
