// FPlane: a plane as the normal (X, Y, Z, inherited from FVector) and W, the plane's distance
// along the normal from the origin, so that the plane holds every P with P | Normal == W.
// 16 bytes, 16-aligned like FVector4 so a value loads as one vector register. A plain value type.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"

class FArchive;
class UPackageMap;

struct alignas(16) FPlane : public FVector {
    float W = 0.0f;

    constexpr FPlane() = default;
    constexpr FPlane(float InX, float InY, float InZ, float InW) : FVector(InX, InY, InZ), W(InW) {}
    constexpr explicit FPlane(const FVector4& V) : FVector(V.X, V.Y, V.Z), W(V.W) {}
    constexpr FPlane(const FVector& InNormal, float InW) : FVector(InNormal), W(InW) {}
    // The plane through Base with the given normal.
    FPlane(const FVector& InBase, const FVector& InNormal) : FVector(InNormal), W(FVector::DotProduct(InBase, InNormal)) {}

    // The signed distance of P from the plane in units of the normal's length (positive on the
    // side the normal points to).
    FORCEINLINE float PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
    FORCEINLINE bool operator==(const FPlane& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
    FORCEINLINE bool operator!=(const FPlane& V) const { return !(*this == V); }

    // Network form: X, Y, Z, W each rounded to the nearest integer (halves upward) as a 16-bit
    // integer; a receiver gets those integers back as floats. Always answers handled.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};
