// FIntVector: three 32-bit integer coordinates (world origins, grid positions). Value type.
#pragma once

#include "CoreTypes.h"

struct FIntVector {
    int32 X = 0;
    int32 Y = 0;
    int32 Z = 0;

    // The zero vector (0, 0, 0), from the member initialisers.
    constexpr FIntVector() = default;
    constexpr FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
    // Adds component by component: (1, 2, 3) + (4, 5, 6) gives (5, 7, 9).
    constexpr FIntVector operator+(const FIntVector& Other) const { return FIntVector(X + Other.X, Y + Other.Y, Z + Other.Z); }
    constexpr FIntVector operator-(const FIntVector& Other) const { return FIntVector(X - Other.X, Y - Other.Y, Z - Other.Z); }
    // Defaulted, so it compares X, then Y, then Z and is true only when all three match. The
    // language also rewrites != through it.
    constexpr bool operator==(const FIntVector& Other) const = default;
};
