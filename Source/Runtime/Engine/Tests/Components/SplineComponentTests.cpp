// Spline component: positions, tangents, directions and distances on a straight line, a closed
// four-point loop and a quarter-circle arc; the distance table's size and lengths; loop-point
// bookkeeping; time queries; closest-point queries.
#include "../Engine/EngineTestFixture.h"

#include "Components/SplineComponent.h"
#include "Math/Quat.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

namespace {

USplineComponent* NewSpline() {
    EngineTest::StartObjectSystem();
    return NewObject<USplineComponent>(GetTransientPackageObject(), USplineComponent::StaticClass());
}

void ExpectSplineVectorNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// A quarter of a circle of radius 100 about the origin, from +X to +Y, as one cubic segment
// with user tangents of length 4 tan(22.5 degrees) R (the usual cubic circle approximation).
USplineComponent* NewQuarterCircle() {
    USplineComponent* Spline = NewSpline();
    const float TangentLength = 4.0f * std::tan(0.3926991f) * 100.0f;
    for (int32 Index = 0; Index < 2; ++Index) {
        FInterpCurvePointVector& Point = Spline->SplineInfo.Points[Index];
        Point.InterpMode = CIM_CurveUser;
        Point.OutVal = Index == 0 ? FVector(100, 0, 0) : FVector(0, 100, 0);
        Point.ArriveTangent = Point.LeaveTangent = Index == 0 ? FVector(0, TangentLength, 0) : FVector(-TangentLength, 0, 0);
    }
    Spline->RebuildSplineData();
    return Spline;
}

} // namespace

TEST(SplineComponent, DefaultStraightLineHasElevenTableEntriesAndUnitSpeed) {
    USplineComponent* Spline = NewSpline();
    ASSERT_EQ(Spline->GetNumSplinePoints(), 2);
    ASSERT_EQ(Spline->SplineReparamTable.Points.Num(), 11);
    // Automatic tangents of two points are the chord, so the cubic runs at constant speed.
    for (int32 Entry = 0; Entry <= 10; ++Entry) {
        EXPECT_NEAR(Spline->SplineReparamTable.Points[Entry].InVal, 10.0f * float(Entry), 1e-3f) << Entry;
        EXPECT_FLOAT_EQ(Spline->SplineReparamTable.Points[Entry].OutVal, float(Entry) / 10.0f) << Entry;
    }
    EXPECT_NEAR(Spline->GetSplineLength(), 100.0f, 1e-3f);
    EXPECT_EQ(Spline->GetDistanceAlongSplineAtSplinePoint(1), Spline->GetSplineLength());
    ExpectSplineVectorNear(Spline->GetWorldLocationAtDistanceAlongSpline(25.0f), FVector(25, 0, 0));
    ExpectSplineVectorNear(Spline->GetWorldTangentAtDistanceAlongSpline(25.0f), FVector(100, 0, 0));
    ExpectSplineVectorNear(Spline->GetWorldDirectionAtDistanceAlongSpline(25.0f), FVector(1, 0, 0), 1e-6f);
    // Outside the table the key clamps to the ends.
    ExpectSplineVectorNear(Spline->GetWorldLocationAtDistanceAlongSpline(-5.0f), FVector(0, 0, 0));
    ExpectSplineVectorNear(Spline->GetWorldLocationAtDistanceAlongSpline(500.0f), FVector(100, 0, 0));
    EXPECT_FLOAT_EQ(Spline->GetInputKeyAtDistanceAlongSpline(50.0f), 0.5f);
}

TEST(SplineComponent, WorldQueriesFollowTheComponentTransform) {
    USplineComponent* Spline = NewSpline();
    // Yaw 90 degrees, doubled, moved to (10, 20, 30).
    Spline->ComponentToWorld = FTransform(FQuat(0, 0, std::sin(0.7853982f), std::cos(0.7853982f)), FVector(10, 20, 30), FVector(2, 2, 2));
    ExpectSplineVectorNear(Spline->GetWorldLocationAtSplinePoint(1), FVector(10, 220, 30));
    ExpectSplineVectorNear(Spline->GetWorldLocationAtSplinePoint(7), FVector(10, 20, 30));  // out of range: origin
    ExpectSplineVectorNear(Spline->GetWorldTangentAtDistanceAlongSpline(50.0f), FVector(0, 200, 0));
    ExpectSplineVectorNear(Spline->GetWorldDirectionAtDistanceAlongSpline(50.0f), FVector(0, 1, 0), 1e-5f);
    EXPECT_NEAR(Spline->GetWorldRotationAtDistanceAlongSpline(50.0f).Yaw, 90.0f, 1e-3f);

    // A world point comes back to the same local point, and the loop point follows point 0.
    Spline->SetClosedLoop(true);
    Spline->SetWorldLocationAtSplinePoint(0, FVector(10, 20, 130));
    EXPECT_EQ(Spline->SplineInfo.Points[0].OutVal, Spline->SplineInfo.Points[2].OutVal);
    ExpectSplineVectorNear(Spline->SplineInfo.Points[0].OutVal, FVector(0, 0, 50));
    Spline->SetWorldLocationAtSplinePoint(2, FVector(10, 20, 30));
    EXPECT_EQ(Spline->SplineInfo.Points[0].OutVal, FVector(0, 0, 0));
    Spline->SetWorldLocationAtSplinePoint(3, FVector(1, 1, 1));  // out of range: ignored
    EXPECT_EQ(Spline->SplineInfo.Points[2].OutVal, FVector(0, 0, 0));
}

TEST(SplineComponent, ClosedLoopKeepsOneLoopPointCopyOfTheFirst) {
    USplineComponent* Spline = NewSpline();
    Spline->SetSplineLocalPoints({FVector(100, 0, 0), FVector(0, 100, 0), FVector(-100, 0, 0), FVector(0, -100, 0)});
    Spline->SetClosedLoop(true);
    Spline->SetClosedLoop(true);
    ASSERT_EQ(Spline->GetNumSplinePoints(), 5);
    EXPECT_EQ(Spline->SplineInfo.Points[4].InVal, 4.0f);
    EXPECT_EQ(Spline->SplineInfo.Points[4].OutVal, FVector(100, 0, 0));
    EXPECT_EQ(Spline->SplineReparamTable.Points.Num(), 41);

    // Across the seam point 0 takes the tangent from the point before the loop point.
    ExpectSplineVectorNear(Spline->SplineInfo.Points[0].LeaveTangent, FVector(0, 100, 0));
    EXPECT_EQ(Spline->SplineInfo.Points[4].ArriveTangent, Spline->SplineInfo.Points[0].LeaveTangent);
    // Four rotated copies of one segment: equal lengths, and the curve passes the points.
    const float Length = Spline->GetSplineLength();
    for (int32 Point = 0; Point <= 4; ++Point) {
        EXPECT_NEAR(Spline->GetDistanceAlongSplineAtSplinePoint(Point), Length * float(Point) / 4.0f, 1e-2f) << Point;
    }
    ExpectSplineVectorNear(Spline->GetWorldLocationAtDistanceAlongSpline(Length / 4.0f), FVector(0, 100, 0), 1e-2f);
    ExpectSplineVectorNear(Spline->GetWorldDirectionAtDistanceAlongSpline(Length / 4.0f), FVector(-1, 0, 0), 1e-4f);
    // Hermite midpoint of (100,0)→(0,100) with tangents (0,100) and (-100,0).
    ExpectSplineVectorNear(Spline->SplineInfo.Eval(0.5f), FVector(62.5f, 62.5f, 0));

    // Adding keeps the loop point last, keyed by the new count minus one.
    Spline->AddSplineLocalPoint(FVector(50, -50, 0));
    ASSERT_EQ(Spline->GetNumSplinePoints(), 6);
    EXPECT_EQ(Spline->SplineInfo.Points[4].OutVal, FVector(50, -50, 0));
    EXPECT_EQ(Spline->SplineInfo.Points[5].InVal, 5.0f);
    EXPECT_EQ(Spline->SplineInfo.Points[5].OutVal, FVector(100, 0, 0));

    Spline->SetClosedLoop(false);
    EXPECT_EQ(Spline->GetNumSplinePoints(), 5);
    Spline->SetClosedLoop(false);
    EXPECT_EQ(Spline->GetNumSplinePoints(), 5);
}

TEST(SplineComponent, QuarterCircleLengthAndMidpoint) {
    USplineComponent* Spline = NewQuarterCircle();
    const float QuarterCircumference = 157.07963f;
    EXPECT_NEAR(Spline->GetSplineLength(), QuarterCircumference, 0.05f);
    EXPECT_NEAR(Spline->ComputeSegmentLength(0, 0.5f), QuarterCircumference / 2.0f, 0.05f);
    ExpectSplineVectorNear(Spline->GetWorldLocationAtDistanceAlongSpline(Spline->GetSplineLength() / 2.0f), FVector(70.7107f, 70.7107f, 0),
                           0.1f);
    ExpectSplineVectorNear(Spline->GetWorldDirectionAtDistanceAlongSpline(Spline->GetSplineLength() / 2.0f), FVector(-0.7071f, 0.7071f, 0),
                           1e-3f);
    // A linear or constant point changes evaluation but not the measured lengths.
    const float Before = Spline->GetSplineLength();
    Spline->SetSplinePointType(0, ESplinePointType::Linear);
    EXPECT_EQ(Spline->GetSplinePointType(0), ESplinePointType::Linear);
    EXPECT_EQ(Spline->GetSplineLength(), Before);
    ExpectSplineVectorNear(Spline->SplineInfo.Eval(0.5f), FVector(50, 50, 0));
}

TEST(SplineComponent, ClosestPointOnLineAndArc) {
    USplineComponent* Line = NewSpline();
    struct FCase {
        FVector Query;
        float Key;
        FVector Closest;
    } LineCases[] = {
        {FVector(30, 50, 0), 0.3f, FVector(30, 0, 0)},
        {FVector(-40, 5, 0), 0.0f, FVector(0, 0, 0)},     // before the start: the start
        {FVector(150, 10, 0), 1.0f, FVector(100, 0, 0)},  // past the end: the end
    };
    for (const FCase& Case : LineCases) {
        EXPECT_NEAR(Line->FindInputKeyClosestToWorldLocation(Case.Query), Case.Key, 1e-4f);
        ExpectSplineVectorNear(Line->FindLocationClosestToWorldLocation(Case.Query), Case.Closest, 1e-2f);
    }
    // From far out on the diagonal the arc's midpoint is nearest, by symmetry.
    USplineComponent* Arc = NewQuarterCircle();
    EXPECT_NEAR(Arc->FindInputKeyClosestToWorldLocation(FVector(300, 300, 0)), 0.5f, 1e-3f);
    // From the centre every point is about as far; from just inside +X, the start.
    EXPECT_NEAR(Arc->FindInputKeyClosestToWorldLocation(FVector(90, -20, 0)), 0.0f, 1e-4f);
}

TEST(SplineComponent, TimeQueriesAndDegenerateInputs) {
    USplineComponent* Spline = NewSpline();
    Spline->SetSplineLocalPoints({FVector(0, 0, 0), FVector(100, 0, 0), FVector(100, 300, 0)});
    EXPECT_EQ(Spline->SplineReparamTable.Points.Num(), 21);
    Spline->Duration = 2.0f;
    // Without constant velocity the time maps to the key directly: time 1 of 2 is key 1.
    ExpectSplineVectorNear(Spline->GetWorldLocationAtTime(1.0f), FVector(100, 0, 0));
    // With constant velocity it maps to half the length.
    ExpectSplineVectorNear(Spline->GetWorldLocationAtTime(1.0f, true),
                           Spline->GetWorldLocationAtDistanceAlongSpline(Spline->GetSplineLength() / 2.0f));
    Spline->Duration = 0.0f;
    EXPECT_EQ(Spline->GetWorldLocationAtTime(1.0f), FVector(0, 0, 0));
    EXPECT_EQ(Spline->GetWorldDirectionAtTime(1.0f, true), FVector(0, 0, 0));

    // With fewer than two points the table is not rebuilt.
    Spline->ClearSplinePoints();
    Spline->AddSplineLocalPoint(FVector(5, 5, 5));
    EXPECT_EQ(Spline->GetSplineLength(), 0.0f);
    EXPECT_EQ(Spline->GetInputKeyAtDistanceAlongSpline(10.0f), 0.0f);
    EXPECT_EQ(Spline->GetDistanceAlongSplineAtSplinePoint(0), 0.0f);

    FVector Location(1, 1, 1), Tangent(1, 1, 1);
    Spline->GetLocalLocationAndTangentAtSplinePoint(3, Location, Tangent);
    EXPECT_EQ(Location, FVector(0, 0, 0));
    EXPECT_EQ(Tangent, FVector(0, 0, 0));
    EXPECT_EQ(Spline->GetSplinePointType(-1), ESplinePointType::Constant);
    Spline->SetSplinePointType(1, ESplinePointType::Linear);  // out of range: nothing
    EXPECT_EQ(Spline->GetSplinePointType(0), ESplinePointType::Curve);
}
