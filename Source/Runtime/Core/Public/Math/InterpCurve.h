// Keyed curves from a float input to a float or vector output. Points stay sorted by InVal; the
// mode of the earlier point of a segment decides how that segment is interpolated. A curve holds
// nothing but its points (so it matches the reflected "InterpCurveFloat" / "InterpCurveVector"
// layout) and has no loop flag: a closed shape is made by its owner with an extra point.
// Plain value types.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Math/InterpCurvePoint.h"
#include "Math/Vector.h"

struct FInterpCurveFloat {
    TArray<FInterpCurvePointFloat> Points;

    // Inserts before the first point whose key is greater than or equal to Point's (so an equal
    // key goes in front); returns the index it landed at.
    int32 AddPoint(const FInterpCurvePointFloat& Point);
    // The value at InVal; Default for an empty curve. Below the first key (NaN included) the first
    // value, at or above the last key the last value.
    float Eval(float InVal, float Default = 0.0f) const;
};

struct FInterpCurveVector {
    TArray<FInterpCurvePointVector> Points;

    int32 AddPoint(const FInterpCurvePointVector& Point);
    FVector Eval(float InVal, const FVector& Default = FVector()) const;
    // The derivative with respect to InVal; outside the keys the end point's leave (first) or
    // arrive (last) tangent; zero inside a constant or zero-length segment.
    FVector EvalSlope(float InVal, const FVector& Default = FVector()) const;
    // Recomputes the tangents of the automatic points (CIM_CurveAuto, CIM_CurveAutoClamped) from
    // keys, values and modes only, so earlier results never feed later points. Stationary end
    // points get a zero tangent on their outer side.
    void AutoSetTangents(float Tension = 0.0f, bool bStationaryEndpoints = true);
};

// The tangent at Cur from its neighbours, scaled by (1 - Tension). Unclamped it is the slope
// across the neighbours; clamped, each component is FMath::ClampCurveTangent, which keeps the
// curve from overshooting. Keys closer than 0.0001 count as 0.0001 apart.
FVector CurvePointTangent(float PrevKey, const FVector& PrevValue, float CurKey, const FVector& CurValue, float NextKey,
                          const FVector& NextValue, float Tension, bool bClamped);
