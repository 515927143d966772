// FSphere: a sphere (Center, then the radius W).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FSphere {
    FVector Center;
    float W = 0.0f;

    constexpr FSphere() = default;
    constexpr FSphere(const FVector& InCenter, float InW) : Center(InCenter), W(InW) {}
    // A sphere containing the points: centred on their bounding box, the radius the farthest
    // point's distance enlarged by one part in a thousand. None gives the zero sphere.
    FSphere(const FVector* Points, int32 Count);
};
