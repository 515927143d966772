// FVector4: four single-precision floats (X, Y, Z, W in that order, 16 bytes, 16-aligned so a
// value loads as one vector register): homogeneous points and directions, plane equations and
// matrix rows. A plain value type.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct alignas(16) FVector4 {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 0.0f;

    constexpr FVector4() = default;
    constexpr FVector4(float InX, float InY, float InZ, float InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // (V, InW): a point when InW is 1 (the default), a direction when it is 0.
    constexpr FVector4(const FVector& V, float InW = 1.0f) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}

    FORCEINLINE float& operator[](int32 Index) { return (&X)[Index]; }
    FORCEINLINE float operator[](int32 Index) const { return (&X)[Index]; }
    FORCEINLINE bool operator==(const FVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
    FORCEINLINE bool operator!=(const FVector4& V) const { return !(*this == V); }
    FORCEINLINE FVector ToVector() const { return FVector(X, Y, Z); }
};
