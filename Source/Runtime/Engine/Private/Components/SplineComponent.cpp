/*
 * Stores control points at consecutive integer keys in SplineInfo, plus a table,
 * SplineReparamTable, that maps distance along the curve back to a key. Edits change the points
 * and then call RebuildSplineData, which sets tangents and refills the table. Queries by distance
 * or time first turn their input into a key, through that table or by plain scaling. They then
 * evaluate the curve and carry the result from component space to world space. A closed loop is
 * kept as an extra last point copying point 0. Point edits either keep that point in step with
 * point 0 or drop it and re-add it around the change.
 */
#include "Components/SplineComponent.h"

#include "Math/Rotator.h"
#include "Registrations/EngineEnums.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StructProperty.h"

UEnum* TNativeEnumOf<ESplinePointType>::Get() { return FindEngineEnum(TEXT("ESplinePointType")); }

// Exposes these fields as reflected properties under the given names.
IMPLEMENT_OBJECT_CLASS(USplineComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SplineInfo", &USplineComponent::SplineInfo);
    Builder.Property(u"SplineReparamTable", &USplineComponent::SplineReparamTable);
    Builder.Property(u"bAllowSplineEditingPerInstance", &USplineComponent::bAllowSplineEditingPerInstance);
    Builder.Property(u"ReparamStepsPerSegment", &USplineComponent::ReparamStepsPerSegment);
    Builder.Property(u"Duration", &USplineComponent::Duration);
    Builder.Property(u"bStationaryEndpoints", &USplineComponent::bStationaryEndpoints);
    Builder.Property(u"bClosedLoop", &USplineComponent::bClosedLoop);
}

namespace SplineComponentDetail {

// Auto-curve mode lets AutoSetTangents in RebuildSplineData compute this point's tangents.
FInterpCurvePointVector MakeSplinePoint(float InVal, const FVector& Position) {
    FInterpCurvePointVector Point;
    Point.InVal = InVal;
    Point.OutVal = Position;
    Point.InterpMode = CIM_CurveAuto;
    return Point;
}

// Maps a distance (InVal) to an input key (OutVal). Linear mode makes lookups interpolate straight
// between neighbouring table samples.
FInterpCurvePointFloat MakeTableEntry(float Distance, float InputKey) {
    FInterpCurvePointFloat Entry;
    Entry.InVal = Distance;
    Entry.OutVal = InputKey;
    Entry.InterpMode = CIM_Linear;
    return Entry;
}

// Nodes and weights of five-point Gauss-Legendre quadrature on [-1, 1].
struct FLegendreNode {
    float X;
    float Weight;
};
// The weights sum to 2, the width of [-1, 1]. ComputeSegmentLength rescales them onto [0, Param].
constexpr FLegendreNode LegendreNodes[] = {
    {0.0f, 0.5688889f}, {-0.5384693f, 0.4786287f}, {0.5384693f, 0.4786287f}, {-0.9061798f, 0.2369269f}, {0.9061798f, 0.2369269f},
};

// Samples per segment before the closest-point search refines, and its refinement steps.
constexpr int32 ClosestPointSamples = 16;
constexpr int32 ClosestPointRefinements = 8;
// Relative tolerance for judging whether a refined closest key came out worse than its starting
// sample.
constexpr float ClosestPointTieTolerance = 1e-5f;

} // namespace SplineComponentDetail

// Starts with two points at keys 0 and 1, 100 units apart on X. Tangents and the table are built
// here so that queries work at once.
USplineComponent::USplineComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
    using namespace SplineComponentDetail;
    SplineInfo.Points.Add(MakeSplinePoint(0.0f, FVector(0.0f, 0.0f, 0.0f)));
    SplineInfo.Points.Add(MakeSplinePoint(1.0f, FVector(100.0f, 0.0f, 0.0f)));
    RebuildSplineData();
}

void USplineComponent::PostLoad() {
    UPrimitiveComponent::PostLoad();
    // Tangents and the distance table are recomputed from the loaded points and the current
    // settings.
    RebuildSplineData();
}

void USplineComponent::PostEditImport() {
    UPrimitiveComponent::PostEditImport();
    RebuildSplineData();
}

// ---- Space conversions ----

FVector USplineComponent::LocalToWorldPosition(const FVector& Local) const {
    const FTransform& T = GetComponentTransform();
    // Applies scale, then rotation, then translation. WorldToLocalPosition undoes these steps in
    // reverse order.
    return T.GetRotation().RotateVector(T.GetScale3D() * Local) + T.GetTranslation();
}

FVector USplineComponent::WorldToLocalPosition(const FVector& World) const {
    const FTransform& T = GetComponentTransform();
    // Removes translation, then undoes rotation, then divides by scale per axis. For example,
    // scale (2, 0, 1) with unrotated offset (10, 5, 3) gives (5, 0, 3).
    const FVector Unrotated = T.GetRotation().Inverse().RotateVector(World - T.GetTranslation());
    const FVector Scale = T.GetScale3D();
    // A flattened axis cannot be inverted: it maps to 0.
    return FVector(Scale.X == 0.0f ? 0.0f : Unrotated.X * (1.0f / Scale.X), Scale.Y == 0.0f ? 0.0f : Unrotated.Y * (1.0f / Scale.Y),
                   Scale.Z == 0.0f ? 0.0f : Unrotated.Z * (1.0f / Scale.Z));
}

FVector USplineComponent::LocalToWorldTangent(const FVector& Local) const {
    const FTransform& T = GetComponentTransform();
    // Tangents are offsets, not positions, so translation is left out but scale still stretches
    // them.
    return T.GetRotation().RotateVector(T.GetScale3D() * Local);
}

FVector USplineComponent::LocalToWorldDirection(const FVector& Local) const {
    // Normalizes before rotating and ignores scale, so only the direction is carried into world
    // space.
    return GetComponentTransform().GetRotation().RotateVector(Local.SafeNormal());
}

// ---- Points ----

void USplineComponent::AppendLoopPoint() {
    // The loop point copies point 0 and takes the current count as its key, so keys stay
    // consecutive: points at keys 0, 1 and 2 gain a loop point at key 3.
    if (SplineInfo.Points.Num() == 0) return;
    FInterpCurvePointVector LoopPoint = SplineInfo.Points[0];
    LoopPoint.InVal = float(SplineInfo.Points.Num());
    SplineInfo.Points.Add(LoopPoint);
}

void USplineComponent::DropLoopPoint() {
    // Removes the last point. Callers use this only while bClosedLoop is set or has just been
    // cleared, when that point is the loop duplicate.
    if (SplineInfo.Points.Num() > 0) SplineInfo.Points.RemoveAt(SplineInfo.Points.Num() - 1);
}

void USplineComponent::AddLocalPointUnbuilt(const FVector& Position) {
    // The key is the current count, so points are numbered 0, 1, 2 and so on in insertion order.
    // Nothing is rebuilt here.
    SplineInfo.AddPoint(SplineComponentDetail::MakeSplinePoint(float(SplineInfo.Points.Num()), Position));
}

void USplineComponent::AddSplineWorldPoint(const FVector& Position) { AddSplineLocalPoint(WorldToLocalPosition(Position)); }

void USplineComponent::AddSplineLocalPoint(const FVector& Position) {
    // The loop duplicate is removed first so the new point lands before it. Re-adding it gives it
    // the new count as its key: points 0 to 2 plus loop key 3 become points 0 to 3 plus loop key
    // 4.
    if (bClosedLoop) DropLoopPoint();
    AddLocalPointUnbuilt(Position);
    if (bClosedLoop) AppendLoopPoint();
    RebuildSplineData();
}

void USplineComponent::SetSplineWorldPoints(const TArray<FVector>& Points) {
    TArray<FVector> LocalPoints;
    LocalPoints.Reserve(Points.Num());
    for (const FVector& Point : Points) LocalPoints.Add(WorldToLocalPosition(Point));
    SetSplineLocalPoints(LocalPoints);
}

void USplineComponent::SetSplineLocalPoints(const TArray<FVector>& Points) {
    if (bClosedLoop) DropLoopPoint();
    // Reserves room for the new points plus the loop duplicate while emptying.
    SplineInfo.Points.Empty(Points.Num() + (bClosedLoop ? 1 : 0));
    for (const FVector& Point : Points) AddLocalPointUnbuilt(Point);
    if (bClosedLoop) AppendLoopPoint();
    RebuildSplineData();
}

void USplineComponent::SetWorldLocationAtSplinePoint(int32 PointIndex, const FVector& InLocation) {
    const int32 Num = SplineInfo.Points.Num();
    if (PointIndex < 0 || PointIndex >= Num) return;
    const FVector Local = WorldToLocalPosition(InLocation);
    SplineInfo.Points[PointIndex].OutVal = Local;
    // In a closed loop, point 0 and the last point are the same location, so moving either one
    // moves both.
    if (bClosedLoop) {
        if (PointIndex == 0) SplineInfo.Points[Num - 1].OutVal = Local;
        if (PointIndex == Num - 1) SplineInfo.Points[0].OutVal = Local;
    }
    RebuildSplineData();
}

FVector USplineComponent::GetWorldLocationAtSplinePoint(int32 PointIndex) const {
    // An invalid index reads as the local origin, which is then transformed to world space.
    const FVector Local = SplineInfo.Points.IsValidIndex(PointIndex) ? SplineInfo.Points[PointIndex].OutVal : FVector();
    return LocalToWorldPosition(Local);
}

void USplineComponent::GetLocalLocationAndTangentAtSplinePoint(int32 PointIndex, FVector& OutLocation, FVector& OutTangent) const {
    OutLocation = FVector();
    OutTangent = FVector();
    if (!SplineInfo.Points.IsValidIndex(PointIndex)) return;
    OutLocation = SplineInfo.Points[PointIndex].OutVal;
    OutTangent = SplineInfo.Points[PointIndex].LeaveTangent;
}

float USplineComponent::GetDistanceAlongSplineAtSplinePoint(int32 PointIndex) const {
    if (!SplineInfo.Points.IsValidIndex(PointIndex)) return 0.0f;
    // The table holds ReparamStepsPerSegment entries per segment, the first at the segment's
    // start. With 10 steps, point 2's distance is entry 20, and the last point maps to the final
    // entry.
    const int32 TableIndex = PointIndex * ReparamStepsPerSegment;
    return SplineReparamTable.Points.IsValidIndex(TableIndex) ? SplineReparamTable.Points[TableIndex].InVal : 0.0f;
}

void USplineComponent::ClearSplinePoints() {
    // Both arrays are emptied together, so GetSplineLength reports 0. Nothing is rebuilt and no
    // loop point is kept.
    SplineInfo.Points.Empty();
    SplineReparamTable.Points.Empty();
}

void USplineComponent::SetClosedLoop(bool bInClosedLoop) {
    // The loop point is added or removed only on a real change, so repeated calls do not stack
    // duplicates. The rebuild runs either way.
    if (bClosedLoop != bInClosedLoop) {
        bClosedLoop = bInClosedLoop;
        if (bClosedLoop) {
            AppendLoopPoint();
        } else {
            DropLoopPoint();
        }
    }
    RebuildSplineData();
}

void USplineComponent::SetSplinePointType(int32 PointIndex, ESplinePointType Type) {
    const int32 Num = SplineInfo.Points.Num();
    if (PointIndex < 0 || PointIndex >= Num) return;
    // Any type without a case here is stored as CIM_Constant.
    uint8 Mode = CIM_Constant;
    switch (Type) {
        case ESplinePointType::Linear: Mode = CIM_Linear; break;
        case ESplinePointType::Curve: Mode = CIM_CurveAuto; break;
        case ESplinePointType::CurveClamped: Mode = CIM_CurveAutoClamped; break;
        default: break;
    }
    SplineInfo.Points[PointIndex].InterpMode = Mode;
    // The mode is copied onto the loop duplicate so both ends of the seam interpolate alike.
    if (bClosedLoop) {
        if (PointIndex == 0) SplineInfo.Points[Num - 1].InterpMode = Mode;
        if (PointIndex == Num - 1) SplineInfo.Points[0].InterpMode = Mode;
    }
    RebuildSplineData();
}

ESplinePointType USplineComponent::GetSplinePointType(int32 PointIndex) const {
    // Invalid indices and modes with no matching type both report Constant.
    if (!SplineInfo.Points.IsValidIndex(PointIndex)) return ESplinePointType::Constant;
    switch (SplineInfo.Points[PointIndex].InterpMode) {
        case CIM_Linear: return ESplinePointType::Linear;
        case CIM_CurveAuto: return ESplinePointType::Curve;
        case CIM_CurveAutoClamped: return ESplinePointType::CurveClamped;
        default: return ESplinePointType::Constant;
    }
}

// ---- Derived data ----

void USplineComponent::RebuildSplineData() {
    using namespace SplineComponentDetail;
    TArray<FInterpCurvePointVector>& Points = SplineInfo.Points;
    const int32 Num = Points.Num();
    // Tangents are set for every point first. With fewer than two points there is no segment, and
    // the table is left as it was.
    SplineInfo.AutoSetTangents(0.0f, bStationaryEndpoints);
    if (Num < 2) return;

    // The curve has no notion of a loop, so point 0 was given an end tangent; across the seam
    // the point before it is the one before the loop point.
    const uint8 FirstMode = Points[0].InterpMode;
    if (bClosedLoop && (FirstMode == CIM_CurveAuto || FirstMode == CIM_CurveAutoClamped)) {
        const FInterpCurvePointVector& BeforeSeam = Points[Num - 2];
        // Subtracting the loop point's key places the point before the seam one key before point
        // 0: with keys 0, 1, 2 and loop key 3, PrevKey is 2 - 3 = -1.
        const float PrevKey = BeforeSeam.InVal - Points[Num - 1].InVal;
        const FVector Tangent = CurvePointTangent(PrevKey, BeforeSeam.OutVal, Points[0].InVal, Points[0].OutVal, Points[1].InVal,
                                                  Points[1].OutVal, 0.0f, FirstMode == CIM_CurveAutoClamped);
        // Point 0 and the loop point get the same tangent on both sides, so the curve passes
        // through the seam without a kink.
        Points[0].ArriveTangent = Points[0].LeaveTangent = Tangent;
        Points[Num - 1].ArriveTangent = Points[Num - 1].LeaveTangent = Tangent;
    }

    const int32 Steps = ReparamStepsPerSegment;
    const int32 Segments = Num - 1;
    // The table gets Steps entries per segment plus one closing entry. Two segments of 4 steps
    // give 9 entries, at keys 0, 0.25, up to 1.75, and then 2.
    SplineReparamTable.Points.Empty(Segments * Steps + 1);
    float Accumulated = 0.0f;
    for (int32 Segment = 0; Segment < Segments; ++Segment) {
        for (int32 Step = 0; Step < Steps; ++Step) {
            const float Param = float(Step) / float(Steps);
            // Each entry's distance is the length walked inside the segment up to Param, plus the
            // lengths of all earlier segments. Step 0 sits at the segment's start, so it needs no
            // integration.
            const float Length = Step == 0 ? 0.0f : ComputeSegmentLength(Segment, Param);
            SplineReparamTable.AddPoint(MakeTableEntry(Accumulated + Length, float(Segment) + Param));
        }
        Accumulated += ComputeSegmentLength(Segment, 1.0f);
    }
    // The closing entry holds the total length, which GetSplineLength reads back.
    SplineReparamTable.AddPoint(MakeTableEntry(Accumulated, float(Segments)));
}

// Measures arc length from the segment's start to Param along the Hermite cubic between two
// points. It treats the segment as one key wide, which consecutive integer keys provide.
float USplineComponent::ComputeSegmentLength(int32 Index, float Param) const {
    using namespace SplineComponentDetail;
    const FInterpCurvePointVector& Start = SplineInfo.Points[Index];
    const FInterpCurvePointVector& End = SplineInfo.Points[Index + 1];
    const FVector& P0 = Start.OutVal;
    const FVector& T0 = Start.LeaveTangent;
    const FVector& P1 = End.OutVal;
    const FVector& T1 = End.ArriveTangent;
    // Coefficients of the cubic's derivative, A t^2 + B t + C.
    const FVector A = P0 * 6.0f + T0 * 3.0f + T1 * 3.0f - P1 * 6.0f;
    const FVector B = P0 * -6.0f - T0 * 4.0f - T1 * 2.0f + P1 * 6.0f;
    // Nodes map from [-1, 1] onto [0, Param] by t = Half * (x + 1). Example: a straight segment
    // from 0 to 100 with both tangents 100 makes A and B vanish. The speed is then 100 everywhere,
    // and the result is 100 * Param.
    const float Half = Param * 0.5f;
    float Sum = 0.0f;
    for (const FLegendreNode& Node : LegendreNodes) {
        const float T = Half * (Node.X + 1.0f);
        const FVector Derivative = A * (T * T) + B * T + T0;
        Sum += Derivative.Size() * Node.Weight;
    }
    return Sum * Half;
}

// ---- Distance and time queries ----

float USplineComponent::GetSplineLength() const {
    // The last table entry carries the whole length. An empty table gives 0.
    return SplineReparamTable.Points.Num() > 0 ? SplineReparamTable.Points.Last().InVal : 0.0f;
}

float USplineComponent::GetInputKeyAtDistanceAlongSpline(float Distance) const {
    const int32 Num = SplineInfo.Points.Num();
    if (Num < 2) return 0.0f;
    // Looks up the key for Distance, then scales it by Duration / (Num - 1): key 3 on a five-point
    // spline with Duration 2 returns 1.5.
    return SplineReparamTable.Eval(Distance, 0.0f) * Duration / float(Num - 1);
}

FVector USplineComponent::GetWorldLocationAtDistanceAlongSpline(float Distance) const {
    // The table turns Distance into an input key, then the curve is evaluated at that key and
    // moved to world space.
    const float Key = SplineReparamTable.Eval(Distance, 0.0f);
    return LocalToWorldPosition(SplineInfo.Eval(Key, FVector()));
}

FVector USplineComponent::GetWorldTangentAtDistanceAlongSpline(float Distance) const {
    const float Key = SplineReparamTable.Eval(Distance, 0.0f);
    // The slope is measured per key, so its length depends on point spacing. Only world-space
    // scale and rotation are applied to it.
    return LocalToWorldTangent(SplineInfo.EvalSlope(Key, FVector()));
}

FVector USplineComponent::GetWorldDirectionAtDistanceAlongSpline(float Distance) const {
    const float Key = SplineReparamTable.Eval(Distance, 0.0f);
    return LocalToWorldDirection(SplineInfo.EvalSlope(Key, FVector()));
}

FRotator USplineComponent::GetWorldRotationAtDistanceAlongSpline(float Distance) const {
    return GetWorldDirectionAtDistanceAlongSpline(Distance).Rotation();
}

float USplineComponent::InputKeyAtTime(float Time, bool bUseConstantVelocity) const {
    // With constant velocity, Time becomes the same fraction of the length: Time 1 of Duration 2
    // on a spline 400 long asks for distance 200. Otherwise keys advance evenly: five points,
    // Duration 2 and Time 1 give key 2. The callers here check that Duration is nonzero before
    // calling.
    if (bUseConstantVelocity) return SplineReparamTable.Eval(Time / Duration * GetSplineLength(), 0.0f);
    return float(SplineInfo.Points.Num() - 1) / Duration * Time;
}

FVector USplineComponent::GetWorldLocationAtTime(float Time, bool bUseConstantVelocity) const {
    // Written so that a NaN duration also gives zero.
    if (!(Duration > 0.0f || Duration < 0.0f)) return FVector();
    return LocalToWorldPosition(SplineInfo.Eval(InputKeyAtTime(Time, bUseConstantVelocity), FVector()));
}

FVector USplineComponent::GetWorldDirectionAtTime(float Time, bool bUseConstantVelocity) const {
    if (!(Duration > 0.0f || Duration < 0.0f)) return FVector();
    return LocalToWorldDirection(SplineInfo.EvalSlope(InputKeyAtTime(Time, bUseConstantVelocity), FVector()));
}

FRotator USplineComponent::GetWorldRotationAtTime(float Time, bool bUseConstantVelocity) const {
    return GetWorldDirectionAtTime(Time, bUseConstantVelocity).Rotation();
}

// ---- Closest point ----

float USplineComponent::FindInputKeyClosestToWorldLocation(const FVector& WorldLocation) const {
    using namespace SplineComponentDetail;
    const TArray<FInterpCurvePointVector>& Points = SplineInfo.Points;
    // With no points there is no curve, and key 0 is returned. A single point has no segment, so
    // its own key is returned.
    if (Points.Num() == 0) return 0.0f;
    auto DistSquaredAt = [&](float Key) { return FVector::DistSquared(LocalToWorldPosition(SplineInfo.Eval(Key, FVector())), WorldLocation); };
    float BestKey = Points[0].InVal;
    float BestDistSquared = DistSquaredAt(BestKey);
    // Coarse samples find the nearest stretch of each segment; Gauss-Newton steps on the
    // foot-point condition (P - Q) . P' = 0 then settle the key. Comparing squared distances
    // alone cannot: beside a far query they are flat to float precision near the minimum.
    for (int32 Segment = 0; Segment + 1 < Points.Num(); ++Segment) {
        const float Key0 = Points[Segment].InVal;
        const float Key1 = Points[Segment + 1].InVal;
        // Keys 2 to 3 give a step of 1/16 = 0.0625. A segment whose keys do not increase, giving a
        // zero or NaN step, is skipped.
        const float Step = (Key1 - Key0) / float(ClosestPointSamples);
        if (!(Step > 0.0f)) continue;
        int32 BestSample = 0;
        float BestSampleDist = DistSquaredAt(Key0);
        for (int32 Sample = 1; Sample <= ClosestPointSamples; ++Sample) {
            const float Dist = DistSquaredAt(Key0 + Step * float(Sample));
            if (Dist < BestSampleDist) {
                BestSampleDist = Dist;
                BestSample = Sample;
            }
        }
        float Key = Key0 + Step * float(BestSample);
        for (int32 Refinement = 0; Refinement < ClosestPointRefinements; ++Refinement) {
            const FVector Offset = LocalToWorldPosition(SplineInfo.Eval(Key, FVector())) - WorldLocation;
            const FVector Tangent = LocalToWorldTangent(SplineInfo.EvalSlope(Key, FVector()));
            const float TangentSquared = Tangent.SizeSquared();
            if (TangentSquared < SMALL_NUMBER) break;
            // Takes one Gauss-Newton step toward (P - Q) . P' = 0, clamped so the key stays inside
            // the segment. A near-zero tangent stops refining, since the step divides by it.
            Key = FMath::Clamp(Key - FVector::DotProduct(Offset, Tangent) / TangentSquared, Key0, Key1);
        }
        // The refined key stands unless it came out clearly worse than its starting sample
        // (a step that overshot on a sharp bend); a tie is float noise, not a worse point.
        float Dist = DistSquaredAt(Key);
        if (Dist > BestSampleDist * (1.0f + ClosestPointTieTolerance)) {
            Key = Key0 + Step * float(BestSample);
            Dist = BestSampleDist;
        }
        // The comparison is strict, so on a tie the earlier segment's key wins.
        if (Dist < BestDistSquared) {
            BestDistSquared = Dist;
            BestKey = Key;
        }
    }
    return BestKey;
}

FVector USplineComponent::FindLocationClosestToWorldLocation(const FVector& WorldLocation) const {
    // Evaluates the curve at the closest key found and returns that point in world space.
    return LocalToWorldPosition(SplineInfo.Eval(FindInputKeyClosestToWorldLocation(WorldLocation), FVector()));
}
