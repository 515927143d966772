// FBoxSphereBounds: a box and a sphere sharing one origin (Origin, BoxExtent as half size,
// SphereRadius), the bounds of components and primitives.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FMatrix;
struct FTransform;

struct FBoxSphereBounds {
    FVector Origin;
    FVector BoxExtent;
    float SphereRadius = 0.0f;

    constexpr FBoxSphereBounds() = default;
    constexpr FBoxSphereBounds(const FVector& InOrigin, const FVector& InBoxExtent, float InSphereRadius)
        : Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius) {}

    // The bounds carried through M: the origin as a point, the extent as the box around the
    // carried box, the radius scaled by the longest column of M's upper 3 x 3.
    FBoxSphereBounds TransformBy(const FMatrix& M) const;
    // The same through the transform's matrix (FTransform::ToMatrixWithScale).
    FBoxSphereBounds TransformBy(const FTransform& M) const;
};
