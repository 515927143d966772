// Interpolation curve keys and the range of one curve segment. A key holds its input (InVal),
// its value (OutVal), the tangents arriving at it and leaving it, and how the segment that
// starts at it is interpolated. The point types differ only in their value type; the range of a
// segment is computed per component.
#pragma once

#include "CoreTypes.h"
#include "Math/Color.h"
#include "Math/TwoVectors.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

// One byte on disk and in reflected data; the values are stored.
enum EInterpCurveMode : uint8 {
    CIM_Linear = 0,
    CIM_CurveAuto = 1,
    CIM_Constant = 2,
    CIM_CurveUser = 3,
    CIM_CurveBreak = 4,
    CIM_CurveAutoClamped = 5,
    CIM_MAX = 6,
};

// True for the modes whose segment is a cubic Hermite curve (auto, user, break, auto-clamped).
FORCEINLINE bool IsCurveInterpMode(uint8 Mode) {
    return Mode == CIM_CurveAuto || Mode == CIM_CurveUser || Mode == CIM_CurveBreak || Mode == CIM_CurveAutoClamped;
}

struct FInterpCurvePointFloat {
    float InVal = 0.0f;
    float OutVal = 0.0f;
    float ArriveTangent = 0.0f;
    float LeaveTangent = 0.0f;
    uint8 InterpMode = CIM_Linear;
};

struct FInterpCurvePointVector2D {
    float InVal = 0.0f;
    FVector2D OutVal;
    FVector2D ArriveTangent;
    FVector2D LeaveTangent;
    uint8 InterpMode = CIM_Linear;
};

struct FInterpCurvePointVector {
    float InVal = 0.0f;
    FVector OutVal;
    FVector ArriveTangent;
    FVector LeaveTangent;
    uint8 InterpMode = CIM_Linear;
};

struct FInterpCurvePointLinearColor {
    float InVal = 0.0f;
    FLinearColor OutVal;
    FLinearColor ArriveTangent;
    FLinearColor LeaveTangent;
    uint8 InterpMode = CIM_Linear;
};

struct FInterpCurvePointTwoVectors {
    float InVal = 0.0f;
    FTwoVectors OutVal;
    FTwoVectors ArriveTangent;
    FTwoVectors LeaveTangent;
    uint8 InterpMode = CIM_Linear;
};

// Widens CurrentMin and CurrentMax (per component) by the range of the segment from Start to
// End: its end values and, for a curved segment, the extrema of the Hermite cubic strictly
// inside it. Callers start both at the first key's OutVal and call this for each consecutive
// pair of keys. Where the derivative's leading coefficient is 0 no extremum is searched.
void CurveSegmentBounds(const FInterpCurvePointFloat& Start, const FInterpCurvePointFloat& End, float& CurrentMin, float& CurrentMax);
void CurveSegmentBounds(const FInterpCurvePointVector2D& Start, const FInterpCurvePointVector2D& End, FVector2D& CurrentMin,
                        FVector2D& CurrentMax);
void CurveSegmentBounds(const FInterpCurvePointVector& Start, const FInterpCurvePointVector& End, FVector& CurrentMin, FVector& CurrentMax);
void CurveSegmentBounds(const FInterpCurvePointLinearColor& Start, const FInterpCurvePointLinearColor& End, FLinearColor& CurrentMin,
                        FLinearColor& CurrentMax);
void CurveSegmentBounds(const FInterpCurvePointTwoVectors& Start, const FInterpCurvePointTwoVectors& End, FTwoVectors& CurrentMin,
                        FTwoVectors& CurrentMax);
