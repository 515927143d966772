#include "Math/InterpCurve.h"
#include "Math/MathUtility.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

FInterpCurvePointVector CurveKey(float InVal, const FVector& OutVal, uint8 Mode, const FVector& Arrive = FVector(),
                                 const FVector& Leave = FVector()) {
    FInterpCurvePointVector Point;
    Point.InVal = InVal;
    Point.OutVal = OutVal;
    Point.ArriveTangent = Arrive;
    Point.LeaveTangent = Leave;
    Point.InterpMode = Mode;
    return Point;
}

} // namespace

TEST(InterpCurveTest, EqualKeysInsertInFrontAndKeepOrder) {
    FInterpCurveFloat Curve;
    Curve.AddPoint({2.0f, 20.0f});
    Curve.AddPoint({0.0f, 0.0f});
    EXPECT_EQ(Curve.AddPoint({2.0f, 99.0f}), 1);
    ASSERT_EQ(Curve.Points.Num(), 3);
    EXPECT_EQ(Curve.Points[0].InVal, 0.0f);
    EXPECT_EQ(Curve.Points[1].OutVal, 99.0f);
    EXPECT_EQ(Curve.Points[2].OutVal, 20.0f);
}

TEST(InterpCurveTest, EvalOutsideAndAtTheEnds) {
    FInterpCurveVector Empty;
    EXPECT_EQ(Empty.Eval(0.5f, FVector(7, 7, 7)), FVector(7, 7, 7));
    EXPECT_EQ(Empty.EvalSlope(0.5f, FVector(7, 7, 7)), FVector(7, 7, 7));

    FInterpCurveVector Curve;
    Curve.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_CurveUser, FVector(1, 0, 0), FVector(2, 0, 0)));
    Curve.AddPoint(CurveKey(1, FVector(10, 0, 0), CIM_CurveUser, FVector(3, 0, 0), FVector(4, 0, 0)));
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct FCase {
        float In;
        FVector Value, Slope;
    } Cases[] = {
        {-1.0f, FVector(0, 0, 0), FVector(2, 0, 0)},  // first value, leave tangent
        {NaN, FVector(0, 0, 0), FVector(2, 0, 0)},    // NaN falls before the first key
        {1.0f, FVector(10, 0, 0), FVector(3, 0, 0)},  // the last key itself: arrive tangent
        {5.0f, FVector(10, 0, 0), FVector(3, 0, 0)},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Curve.Eval(Case.In), Case.Value) << Case.In;
        EXPECT_EQ(Curve.EvalSlope(Case.In), Case.Slope) << Case.In;
    }
}

TEST(InterpCurveTest, SegmentModesDecideValueAndSlope) {
    // Keys two apart, so tangents are scaled by the segment length.
    FInterpCurveVector Curve;
    Curve.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_CurveUser, FVector(), FVector(0, 0, 0)));
    Curve.AddPoint(CurveKey(2, FVector(4, 0, 0), CIM_Constant, FVector(0, 0, 0), FVector()));
    Curve.AddPoint(CurveKey(3, FVector(6, 0, 0), CIM_Linear));
    Curve.AddPoint(CurveKey(4, FVector(8, 2, 0), CIM_Linear));
    // Cubic with flat tangents: h01(0.5) = 0.5 → 2; slope = (-6·0 ... ) = 1.5 · 4 / 2 = 3.
    EXPECT_TRUE(Curve.Eval(1.0f).Equals(FVector(2, 0, 0), 1e-5f));
    EXPECT_TRUE(Curve.EvalSlope(1.0f).Equals(FVector(3, 0, 0), 1e-5f));
    // A constant segment holds its value up to (not including) the next key; slope zero.
    EXPECT_EQ(Curve.Eval(2.999f), FVector(4, 0, 0));
    EXPECT_EQ(Curve.EvalSlope(2.5f), FVector(0, 0, 0));
    EXPECT_EQ(Curve.Eval(3.0f), FVector(6, 0, 0));
    EXPECT_TRUE(Curve.Eval(3.5f).Equals(FVector(7, 1, 0), 1e-6f));
    EXPECT_EQ(Curve.EvalSlope(3.5f), FVector(2, 2, 0));
}

TEST(InterpCurveTest, EqualKeysEndOneSegmentAndStartTheNext) {
    // The second point added at key 1 goes in front, so it ends the first segment and the older
    // one starts the second: the curve jumps at the shared key.
    FInterpCurveVector Curve;
    Curve.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_Linear));
    Curve.AddPoint(CurveKey(1, FVector(1, 0, 0), CIM_Linear));
    Curve.AddPoint(CurveKey(1, FVector(5, 0, 0), CIM_Linear));
    Curve.AddPoint(CurveKey(2, FVector(9, 0, 0), CIM_Linear));
    EXPECT_EQ(Curve.Eval(0.5f), FVector(2.5f, 0, 0));
    EXPECT_EQ(Curve.Eval(1.5f), FVector(5, 0, 0));
    FInterpCurveFloat Scalar;
    Scalar.AddPoint({0.0f, 1.0f, 0, 0, CIM_Linear});
    Scalar.AddPoint({0.0f, 3.0f, 0, 0, CIM_Linear});
    Scalar.AddPoint({1.0f, 5.0f, 0, 0, CIM_Linear});
    EXPECT_EQ(Scalar.Eval(0.5f), 3.0f);
}

TEST(InterpCurveTest, AutoTangentsFollowNeighboursAndModes) {
    FInterpCurveVector Curve;
    Curve.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_CurveAuto));
    Curve.AddPoint(CurveKey(1, FVector(10, 5, 0), CIM_CurveAuto));
    Curve.AddPoint(CurveKey(3, FVector(20, 0, 0), CIM_CurveAutoClamped));
    Curve.AddPoint(CurveKey(4, FVector(30, 0, 0), CIM_CurveUser, FVector(9, 9, 9), FVector(8, 8, 8)));
    Curve.AutoSetTangents(0.0f, false);
    // Point 0: its own previous point, so (P1 - P0) / (1 - 0).
    EXPECT_EQ(Curve.Points[0].LeaveTangent, FVector(10, 5, 0));
    EXPECT_EQ(Curve.Points[1].ArriveTangent, FVector(20.0f / 3.0f, 0, 0));
    // Clamped: X rises through (slope across = 20/3, middle weight 0.5), Y is a crest.
    EXPECT_TRUE(Curve.Points[2].LeaveTangent.Equals(FVector(20.0f / 3.0f, 0, 0), 1e-5f));
    EXPECT_EQ(Curve.Points[3].ArriveTangent, FVector(9, 9, 9));  // user tangents stay

    Curve.AutoSetTangents(1.0f, false);  // full tension flattens every automatic tangent
    EXPECT_EQ(Curve.Points[1].LeaveTangent, FVector(0, 0, 0));

    // Stationary ends zero only the outer side.
    FInterpCurveVector Ends;
    Ends.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_CurveAuto, FVector(1, 1, 1), FVector(1, 1, 1)));
    Ends.AddPoint(CurveKey(1, FVector(5, 0, 0), CIM_CurveAuto, FVector(1, 1, 1), FVector(1, 1, 1)));
    Ends.AutoSetTangents(0.0f, true);
    EXPECT_EQ(Ends.Points[0].ArriveTangent, FVector(1, 1, 1));
    EXPECT_EQ(Ends.Points[0].LeaveTangent, FVector(0, 0, 0));
    EXPECT_EQ(Ends.Points[1].ArriveTangent, FVector(0, 0, 0));
    EXPECT_EQ(Ends.Points[1].LeaveTangent, FVector(1, 1, 1));

    // After a constant point the tangent is zero; after a linear one it is left alone.
    FInterpCurveVector Mixed;
    Mixed.AddPoint(CurveKey(0, FVector(0, 0, 0), CIM_Constant));
    Mixed.AddPoint(CurveKey(1, FVector(5, 0, 0), CIM_CurveAuto, FVector(1, 1, 1), FVector(1, 1, 1)));
    Mixed.AddPoint(CurveKey(2, FVector(6, 0, 0), CIM_Linear));
    Mixed.AddPoint(CurveKey(3, FVector(7, 0, 0), CIM_CurveAuto, FVector(2, 2, 2), FVector(2, 2, 2)));
    Mixed.AddPoint(CurveKey(4, FVector(8, 0, 0), CIM_CurveAuto));
    Mixed.AutoSetTangents(0.0f, false);
    EXPECT_EQ(Mixed.Points[1].LeaveTangent, FVector(0, 0, 0));
    EXPECT_EQ(Mixed.Points[3].LeaveTangent, FVector(2, 2, 2));
}

TEST(InterpCurveTest, PointTangentEdgeCases) {
    // Keys closer than 0.0001 are spread to 0.0001.
    EXPECT_TRUE(CurvePointTangent(0, FVector(0, 0, 0), 0, FVector(1, 0, 0), 0, FVector(2, 0, 0), 0, false)
                    .Equals(FVector(20000, 0, 0), 1e-1f));
    // A single automatic point is its own neighbour on both sides: zero tangent.
    FInterpCurveVector One;
    One.AddPoint(CurveKey(0, FVector(3, 4, 5), CIM_CurveAuto, FVector(1, 1, 1), FVector(1, 1, 1)));
    One.AutoSetTangents(0.0f, false);
    EXPECT_EQ(One.Points[0].LeaveTangent, FVector(0, 0, 0));
    // Clamped end points are level with themselves on the missing side.
    EXPECT_EQ(CurvePointTangent(0, FVector(0, 0, 0), 0, FVector(0, 0, 0), 1, FVector(5, 5, 5), 0, true), FVector(0, 0, 0));
}
