// FOrientedBox: a box with its own axes: the centre, three axis directions (expected unit length
// and mutually perpendicular) and the half-extent along each. The default box is the axis-aligned
// one of half-extent 1 around the origin. A plain value type, 60 bytes.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FOrientedBox {
    FVector Center = FVector(0.0f, 0.0f, 0.0f);
    FVector AxisX = FVector(1.0f, 0.0f, 0.0f);
    FVector AxisY = FVector(0.0f, 1.0f, 0.0f);
    FVector AxisZ = FVector(0.0f, 0.0f, 1.0f);
    float ExtentX = 1.0f;
    float ExtentY = 1.0f;
    float ExtentZ = 1.0f;

    constexpr FOrientedBox() = default;

    // The eight corners Center ± AxisX·ExtentX ± AxisY·ExtentY ± AxisZ·ExtentZ; corner i takes the
    // minus sign on X when bit 0 of i is clear, on Y for bit 1 and on Z for bit 2.
    void CalcVertices(FVector* OutVertices) const {
        const FVector X = AxisX * ExtentX;
        const FVector Y = AxisY * ExtentY;
        const FVector Z = AxisZ * ExtentZ;
        for (int32 Index = 0; Index < 8; ++Index) {
            OutVertices[Index] = Center + ((Index & 1) ? X : -X) + ((Index & 2) ? Y : -Y) + ((Index & 4) ? Z : -Z);
        }
    }
};
