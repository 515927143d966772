/*
 * Checks FRichCurve and FIntegralCurve. The tests cover evaluation across interpolation modes and
 * repeated key times, key insertion order and handles, angle unwinding, and the time tolerance of
 * SetOrAddKey. They also cover time and value ranges with shifting and scaling, key equality, and
 * the byte layout of a saved key. MakeCurve fills Keys directly, so its curves start with no key
 * handles, unlike curves built with AddKey. Key builds one key with a mode and tangents.
 */
#include "Curves/IntegralCurve.h"
#include "Curves/RichCurve.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

FRichCurve MakeCurve(std::initializer_list<FRichCurveKey> Keys) {
    FRichCurve Curve;
    for (const FRichCurveKey& Key : Keys) Curve.Keys.Add(Key);
    return Curve;
}

FRichCurveKey Key(float Time, float Value, ERichCurveInterpMode Mode = RCIM_Linear, float Arrive = 0.0f, float Leave = 0.0f) {
    FRichCurveKey Made(Time, Value);
    Made.InterpMode = Mode;
    Made.ArriveTangent = Arrive;
    Made.LeaveTangent = Leave;
    return Made;
}

} // namespace

TEST(RichCurve, EvalInterpolatesHoldsEndsAndPicksTheSegmentAtRepeatedTimes) {
    const FRichCurve Empty;
    const FRichCurve Single = MakeCurve({Key(2.0f, 7.0f)});
    const FRichCurve Linear = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 10.0f), Key(3.0f, 30.0f, RCIM_Constant), Key(4.0f, -5.0f)});
    // Two keys at time 1: the first ends the linear segment, the second starts a constant one.
    const FRichCurve Repeated = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 10.0f, RCIM_Constant), Key(1.0f, 20.0f, RCIM_Constant),
                                           Key(2.0f, 30.0f), Key(2.0f, 40.0f)});
    const FRichCurve Cubic = MakeCurve({Key(0.0f, 2.0f, RCIM_Cubic), Key(1.0f, 6.0f, RCIM_Cubic)});
    struct FCase {
        const FRichCurve* Curve;
        float Time;
        float Expected;
    } const Cases[] = {
        {&Empty, 3.0f, 42.0f},     {&Single, -100.0f, 7.0f},  {&Single, 100.0f, 7.0f},   {&Linear, -1.0f, 0.0f},
        {&Linear, 0.5f, 5.0f},     {&Linear, 2.0f, 20.0f},    {&Linear, 3.5f, 30.0f},    {&Linear, 9.0f, -5.0f},
        {&Linear, 1.0f, 10.0f},    {&Repeated, 1.0f, 10.0f},  {&Repeated, 1.5f, 20.0f},  {&Repeated, 2.0f, 40.0f},
        {&Cubic, 0.5f, 4.0f},      {&Cubic, 0.0f, 2.0f},
    };
    // The second argument to Eval is the result for a curve with no keys, so Empty gives 42. A
    // single key holds everywhere, and the end values hold outside the keys. For Linear: time 0.5
    // gives 5, time 2 gives 20 (between 10 and 30), time 3.5 gives 30 from the constant key, and
    // time 9 gives -5. For Repeated: time 1 gives the first key's 10, time 1.5 gives the second
    // key's constant 20, and time 2 gives the last key's 40. Cubic with zero tangents gives the
    // midpoint 4 at time 0.5.
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Case.Curve->Eval(Case.Time, 42.0f), Case.Expected) << "time " << Case.Time;
    }
    // Tangents shape the cubic segment: a rising leave tangent lifts the first half.
    const FRichCurve Steep = MakeCurve({Key(0.0f, 0.0f, RCIM_Cubic, 0.0f, 3.0f), Key(1.0f, 1.0f, RCIM_Cubic)});
    // Hermite interpolation at t = 0.5 weights each end value by 0.5 and the leave tangent by
    // 0.125: 0.5 * 1 + 0.125 * 3 = 0.875.
    EXPECT_NEAR(Steep.Eval(0.5f), 0.875f, 1e-6f);
}

TEST(RichCurve, AddKeyKeepsOrderHandlesAndUnwindsAngles) {
    FRichCurve Curve;
    // AddKey inserts by time and returns a handle that follows its key. Adding time 2 after time 3
    // puts Middle at index 1 and moves Last to index 2.
    const FKeyHandle First = Curve.AddKey(1.0f, 10.0f);
    const FKeyHandle Last = Curve.AddKey(3.0f, 30.0f);
    const FKeyHandle Middle = Curve.AddKey(2.0f, 20.0f);
    ASSERT_EQ(Curve.GetNumKeys(), 3);
    EXPECT_EQ(Curve.IndexOfHandle(First), 0);
    EXPECT_EQ(Curve.IndexOfHandle(Middle), 1);
    EXPECT_EQ(Curve.IndexOfHandle(Last), 2);
    EXPECT_EQ(Curve.HandleForIndex(2), Last);
    EXPECT_TRUE(Curve.IsKeyHandleKnown(Middle));
    // A default-constructed handle is not known to the curve.
    EXPECT_FALSE(Curve.IsKeyHandleKnown(FKeyHandle()));
    // A key at an existing time goes before the keys already there.
    const FKeyHandle Before = Curve.AddKey(2.0f, 99.0f);
    EXPECT_EQ(Curve.IndexOfHandle(Before), 1);
    EXPECT_EQ(Curve.IndexOfHandle(Middle), 2);
    // The newly inserted key is linear.
    EXPECT_EQ(Curve.Keys[1].InterpMode, RCIM_Linear);

    FRichCurve Angles;
    Angles.AddKey(0.0f, 0.0f);
    // With unwinding on, the value moves by whole turns of 360 to lie nearest the previous key. So
    // 350 after 0 becomes -10, and -725 after -10 becomes -725 + 720 = -5.
    Angles.AddKey(1.0f, 350.0f, true);
    Angles.AddKey(2.0f, -725.0f, true);
    EXPECT_EQ(Angles.Keys[1].Value, -10.0f);
    EXPECT_EQ(Angles.Keys[2].Value, -5.0f);
    // Values whose spacing exceeds a turn, or that are not finite, end the unwinding.
    Angles.AddKey(3.0f, 3.0e30f, true);
    Angles.AddKey(4.0f, std::numeric_limits<float>::infinity(), true);
    // Both keys are still added.
    EXPECT_EQ(Angles.GetNumKeys(), 5);
}

TEST(RichCurve, HandlesAreMadeForLoadedKeysAndSetOrAddKeyHasATolerance) {
    FRichCurve Curve = MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 2.0f)});
    // Keys placed straight into Keys have no handles. HandleForIndex makes one on demand and
    // returns the same one when asked again, and EnsureKeyHandles fills in the rest.
    EXPECT_EQ(Curve.KeyHandlesToIndices.Num(), 0);
    const FKeyHandle Zero = Curve.HandleForIndex(0);
    EXPECT_EQ(Curve.HandleForIndex(0), Zero);
    Curve.EnsureKeyHandles();
    EXPECT_EQ(Curve.KeyHandlesToIndices.Num(), 2);

    // Time 5e-9 counts as the existing time 0, so that key takes value 8 and keeps its handle.
    // Time 1e-7 is far enough to add a third key, which sorts between 0 and 1.
    EXPECT_EQ(Curve.SetOrAddKey(5e-9f, 8.0f), Zero);
    EXPECT_EQ(Curve.GetNumKeys(), 2);
    EXPECT_EQ(Curve.Keys[0].Value, 8.0f);
    const FKeyHandle Added = Curve.SetOrAddKey(1e-7f, 9.0f);
    EXPECT_EQ(Curve.GetNumKeys(), 3);
    EXPECT_EQ(Curve.IndexOfHandle(Added), 1);

    // A copy carries the same handle map. ResetKeys empties both the keys and the handles.
    FRichCurve Copy = Curve;
    EXPECT_TRUE(Copy.KeyHandlesToIndices == Curve.KeyHandlesToIndices);
    Copy.ResetKeys();
    EXPECT_EQ(Copy.GetNumKeys(), 0);
    EXPECT_EQ(Copy.KeyHandlesToIndices.Num(), 0);
}

TEST(RichCurve, RangesShiftAndScale) {
    FRichCurve Curve = MakeCurve({Key(1.0f, 3.0f), Key(2.0f, -1.0f), Key(4.0f, 5.0f)});
    float Min = 7.0f, Max = 7.0f;
    // The values are 3, -1 and 5.
    Curve.GetValueRange(Min, Max);
    EXPECT_EQ(Min, -1.0f);
    EXPECT_EQ(Max, 5.0f);
    // Shifting by 1 moves the times 1, 2, 4 to 2, 3, 5. Scaling by 2 about time 2 then gives 2, 4,
    // 8.
    Curve.ShiftKeys(1.0f);
    Curve.ScaleKeys(2.0f, 2.0f);
    Curve.GetTimeRange(Min, Max);
    EXPECT_EQ(Min, 2.0f);
    EXPECT_EQ(Max, 8.0f);
    // An empty curve reports a time range of 0 to 0.
    FRichCurve().GetTimeRange(Min, Max);
    EXPECT_EQ(Min, 0.0f);
    EXPECT_EQ(Max, 0.0f);

    // Steep tangents between two equal keys swing the segment to about +/-0.577 (at 0.21 and
    // 0.79); the sampled range includes both swings.
    const FRichCurve Overshoot = MakeCurve({Key(0.0f, 0.0f, RCIM_Cubic, 0.0f, 6.0f), Key(1.0f, 0.0f, RCIM_Cubic, 6.0f)});
    // Bounds taken from the keys alone would be 0 to 0, and the analytic peak lies just under the
    // 0.578 limit.
    Overshoot.GetValueRange(Min, Max);
    EXPECT_GT(Max, 0.55f);
    EXPECT_LE(Max, 0.578f);
    EXPECT_LT(Min, -0.55f);
}

TEST(RichCurve, KeysCompareAndStoreInTheirCompactForm) {
    FRichCurveKey Linear = Key(1.0f, 2.0f, RCIM_Linear, 5.0f, 6.0f);
    FRichCurveKey OtherTangents = Key(1.0f, 2.0f, RCIM_Linear, 7.0f, 8.0f);
    // Linear keys compare equal whatever their tangents. Once both are cubic, the differing
    // tangents make them unequal.
    EXPECT_TRUE(Linear == OtherTangents);
    Linear.InterpMode = OtherTangents.InterpMode = RCIM_Cubic;
    EXPECT_FALSE(Linear == OtherTangents);

    FRichCurveKey Stored = Key(1.5f, -2.0f, RCIM_Cubic, 3.0f, 4.0f);
    Stored.TangentMode = RCTM_Break;
    Stored.TangentWeightMode = RCTWM_WeightedBoth;
    Stored.ArriveTangentWeight = 0.25f;
    Stored.LeaveTangentWeight = 0.75f;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    ASSERT_TRUE(Stored.Serialize(Writer));
    // The compact form is 27 bytes: the interpolation, tangent and weight modes first as single
    // bytes, then 24 bytes for the rest.
    ASSERT_EQ(Bytes.Num(), 27);
    EXPECT_EQ(Bytes[0], uint8(RCIM_Cubic));
    EXPECT_EQ(Bytes[1], uint8(RCTM_Break));
    EXPECT_EQ(Bytes[2], uint8(RCTWM_WeightedBoth));
    FRichCurveKey Loaded;
    FMemoryReader Reader(Bytes);
    ASSERT_TRUE(Loaded.Serialize(Reader));
    EXPECT_TRUE(Loaded == Stored);
    EXPECT_EQ(Loaded.ArriveTangentWeight, 0.25f);
    EXPECT_EQ(Loaded.LeaveTangentWeight, 0.75f);

    FMemoryWriter Old(Bytes);
    // With this package version set on the writer, Serialize returns false.
    Old.SetPackageFileVersion(365);
    EXPECT_FALSE(Stored.Serialize(Old));
}

TEST(IntegralCurve, StepsFromEachKeyAndSetsOnlyAtExactTimes) {
    FIntegralCurve Curve;
    // An empty integral curve evaluates to 0.
    EXPECT_EQ(Curve.Evaluate(1.0f), 0);
    const FKeyHandle Late = Curve.AddKey(2.0f, 20);
    Curve.AddKey(1.0f, 10);
    // Time 1 is inserted before time 2, so the Late handle moves to index 1.
    EXPECT_EQ(Curve.IndexOfHandle(Late), 1);
    const struct {
        float Time;
        int32 Expected;
    } Cases[] = {{-5.0f, 10}, {1.0f, 10}, {1.5f, 10}, {2.0f, 20}, {9.0f, 20}};
    // Values step. Before the first key the first value holds, each key's value holds until the
    // next key, and the last value holds after it.
    for (const auto& Case : Cases) EXPECT_EQ(Curve.Evaluate(Case.Time), Case.Expected) << Case.Time;

    // At exactly time 2 the value is replaced. Time 2 + 1e-6 adds a new key, unlike the rich
    // curve, which treats nearby times as the same.
    Curve.SetOrAddKey(2.0f, 21);
    EXPECT_EQ(Curve.GetNumKeys(), 2);
    EXPECT_EQ(Curve.Evaluate(2.0f), 21);
    Curve.SetOrAddKey(2.0f + 1e-6f, 22);
    EXPECT_EQ(Curve.GetNumKeys(), 3);
}
