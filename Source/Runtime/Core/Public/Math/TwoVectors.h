// FTwoVectors: a pair of vectors (v1, v2) treated as one six-component value, for curves that
// carry two vectors per key.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FTwoVectors {
    FVector v1;
    FVector v2;

    constexpr FTwoVectors() = default;
    constexpr FTwoVectors(const FVector& In1, const FVector& In2) : v1(In1), v2(In2) {}

    // Component I of the six: v1.X, v1.Y, v1.Z, v2.X, v2.Y, v2.Z.
    FORCEINLINE float& operator[](int32 I) { return I < 3 ? v1[I] : v2[I - 3]; }
    FORCEINLINE float operator[](int32 I) const { return I < 3 ? v1[I] : v2[I - 3]; }
};
