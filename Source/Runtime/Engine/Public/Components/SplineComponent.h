// USplineComponent: a curve through points in the component's own space, optionally closed into
// a loop, answering position, tangent, direction and rotation queries in world space at an input
// key (the point index), a time or a distance along the curve. Distances go through a table from
// arc length to input key that every change rebuilds. Game thread only.
#pragma once

#include "Components/PrimitiveComponent.h"
#include "Math/InterpCurve.h"
#include "UObject/NativeClassMacros.h"

struct FLinearColor;

// The point type scripts see; each maps onto one curve mode.
enum class ESplinePointType : uint8 { Linear = 0, Curve = 1, Constant = 2, CurveClamped = 3, ESplinePointType_MAX = 4 };
DECLARE_SCRIPT_ENUM(ESplinePointType)

class USplineComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(USplineComponent, UPrimitiveComponent)
public:
    // Two points, (0, 0, 0) and (100, 0, 0), with the table built.
    explicit USplineComponent(const FObjectInitializer& Initializer);

    void PostLoad() override;
    // Points replaced from outside (text import, pasting) get their tangents and table back.
    void PostEditImport() override;

    // ---- Points ----
    // A closed spline keeps its loop point last: every add or replace drops it, works, and
    // appends it again, then rebuilds.
    void AddSplineWorldPoint(const FVector& Position);
    void AddSplineLocalPoint(const FVector& Position);
    void SetSplineWorldPoints(const TArray<FVector>& Points);
    void SetSplineLocalPoints(const TArray<FVector>& Points);
    // Index outside [0, count): nothing. Point 0 and the loop point move together.
    void SetWorldLocationAtSplinePoint(int32 PointIndex, const FVector& InLocation);
    // Loop point included.
    int32 GetNumSplinePoints() const { return SplineInfo.Points.Num(); }
    // Out of range: the component's world location.
    FVector GetWorldLocationAtSplinePoint(int32 PointIndex) const;
    // Both zero out of range; otherwise the point's value and leave tangent, in local space.
    void GetLocalLocationAndTangentAtSplinePoint(int32 PointIndex, FVector& OutLocation, FVector& OutTangent) const;
    // 0 for an index outside [0, count) or one without a table entry.
    float GetDistanceAlongSplineAtSplinePoint(int32 PointIndex) const;
    // Empties points and table; the loop flag stays and nothing is rebuilt.
    void ClearSplinePoints();
    void SetClosedLoop(bool bInClosedLoop);
    bool IsClosedLoop() const { return bClosedLoop; }
    // Index outside [0, count): nothing, no rebuild. Unknown types store CIM_Constant.
    void SetSplinePointType(int32 PointIndex, ESplinePointType Type);
    // Out of range, or a mode scripts cannot name: Constant.
    ESplinePointType GetSplinePointType(int32 PointIndex) const;
    // The editor draws segments; the game has nothing to colour.
    void SetSelectedSplineSegmentColor(const FLinearColor&) {}
    void SetUnselectedSplineSegmentColor(const FLinearColor&) {}

    // ---- Distance queries (world space, distance in local units along the curve) ----
    // 0 with an empty table.
    float GetSplineLength() const;
    // 0 with fewer than 2 points; scaled so that the whole spline spans Duration.
    float GetInputKeyAtDistanceAlongSpline(float Distance) const;
    FVector GetWorldLocationAtDistanceAlongSpline(float Distance) const;
    FVector GetWorldTangentAtDistanceAlongSpline(float Distance) const;
    FVector GetWorldDirectionAtDistanceAlongSpline(float Distance) const;
    FRotator GetWorldRotationAtDistanceAlongSpline(float Distance) const;

    // ---- Time queries: the whole spline takes Duration; Duration 0 (or NaN) gives zero ----
    FVector GetWorldLocationAtTime(float Time, bool bUseConstantVelocity = false) const;
    FVector GetWorldDirectionAtTime(float Time, bool bUseConstantVelocity = false) const;
    FRotator GetWorldRotationAtTime(float Time, bool bUseConstantVelocity = false) const;

    // ---- Closest point ----
    // The input key of the curve point nearest to a world position, over every segment; 0 with
    // no points. Segment ends are included, so an open spline clamps to its ends.
    float FindInputKeyClosestToWorldLocation(const FVector& WorldLocation) const;
    FVector FindLocationClosestToWorldLocation(const FVector& WorldLocation) const;

    // Recomputes automatic tangents (with the loop's seam) and the distance table. With fewer
    // than 2 points the table is left as it was.
    void RebuildSplineData();
    // Arc length of segment Index from its start to the local parameter Param in [0, 1], always
    // measured along the cubic through the stored tangents, whatever the points' modes.
    float ComputeSegmentLength(int32 Index, float Param) const;

    // ---- Record ----
    FInterpCurveVector SplineInfo;          // local space; keys are point indices
    FInterpCurveFloat SplineReparamTable;   // distance → input key, derived
    bool bAllowSplineEditingPerInstance = true;
    int32 ReparamStepsPerSegment = 10;
    float Duration = 1.0f;
    bool bStationaryEndpoints = false;
    bool bClosedLoop = false;

private:
    // The loop point is a copy of point 0 keyed one past the last real point.
    void AppendLoopPoint();
    void DropLoopPoint();
    void AddLocalPointUnbuilt(const FVector& Position);
    FVector LocalToWorldPosition(const FVector& Local) const;
    FVector WorldToLocalPosition(const FVector& World) const;
    FVector LocalToWorldTangent(const FVector& Local) const;
    FVector LocalToWorldDirection(const FVector& Local) const;
    // The input key at a time: through the distance table with constant velocity.
    float InputKeyAtTime(float Time, bool bUseConstantVelocity) const;
};
