// FIntPoint: a 2D point of signed 32-bit integers (X, Y), for pixels and grid cells.
#pragma once

#include "CoreTypes.h"

struct FIntPoint {
    int32 X = 0;
    int32 Y = 0;

    constexpr FIntPoint() = default;
    constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}

    bool operator==(const FIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
    bool operator!=(const FIntPoint& Other) const { return !(*this == Other); }
};
