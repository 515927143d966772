// FVector2D: a 2D vector of single-precision floats (X, Y in that order, 8 bytes): screen
// positions, texture coordinates and 2D geometry. A plain value type with public fields.
#pragma once

#include "CoreTypes.h"
#include "Math/MathUtility.h"

class FArchive;
class UPackageMap;

struct FVector2D {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr FVector2D() = default;
    constexpr FVector2D(float InX, float InY) : X(InX), Y(InY) {}

    FORCEINLINE FVector2D operator+(const FVector2D& V) const { return FVector2D(X + V.X, Y + V.Y); }
    FORCEINLINE FVector2D operator-(const FVector2D& V) const { return FVector2D(X - V.X, Y - V.Y); }
    FORCEINLINE FVector2D operator*(float Scale) const { return FVector2D(X * Scale, Y * Scale); }
    FORCEINLINE FVector2D operator-() const { return FVector2D(-X, -Y); }
    FORCEINLINE bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
    FORCEINLINE bool operator!=(const FVector2D& V) const { return !(*this == V); }
    FORCEINLINE bool Equals(const FVector2D& V, float Tolerance = KINDA_SMALL_NUMBER) const {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
    }
    FORCEINLINE float SizeSquared() const { return X * X + Y * Y; }
    FORCEINLINE float Size() const { return FMath::Sqrt(SizeSquared()); }
    static FORCEINLINE float DotProduct(const FVector2D& A, const FVector2D& B) { return A.X * B.X + A.Y * B.Y; }

    // The network form: X, Y as four bytes each in the archive's byte order. Always returns
    // true; bOutSuccess is left as it was.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};
