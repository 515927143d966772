// FRichCurve: float keys with per-key interpolation (constant, linear, or cubic through the
// keys' tangents), the curve behind curve assets, curve tables and timelines. Keys stay sorted
// by time; evaluation holds the end values (no extrapolation), allocates nothing and searches
// the keys in logarithmic time. Value type; game thread.
#pragma once

#include "Containers/Array.h"
#include "Curves/IndexedCurve.h"

class FArchive;

// How the segment that starts at a key is interpolated.
#define FW_RICH_CURVE_INTERP_MODES(Each) Each(RCIM_Linear) Each(RCIM_Constant) Each(RCIM_Cubic) Each(RCIM_MAX)
DECLARE_SCRIPT_ENUM_PLAIN(ERichCurveInterpMode, uint8, FW_RICH_CURVE_INTERP_MODES)
// How an editor keeps a key's tangents.
#define FW_RICH_CURVE_TANGENT_MODES(Each) Each(RCTM_Auto) Each(RCTM_User) Each(RCTM_Break) Each(RCTM_MAX)
DECLARE_SCRIPT_ENUM_PLAIN(ERichCurveTangentMode, uint8, FW_RICH_CURVE_TANGENT_MODES)
// Which tangent weights are in use (stored only; evaluation ignores weights).
#define FW_RICH_CURVE_TANGENT_WEIGHT_MODES(Each) Each(RCTWM_WeightedNone) Each(RCTWM_WeightedArrive) \
    Each(RCTWM_WeightedLeave) Each(RCTWM_WeightedBoth) Each(RCTWM_MAX)
DECLARE_SCRIPT_ENUM_PLAIN(ERichCurveTangentWeightMode, uint8, FW_RICH_CURVE_TANGENT_WEIGHT_MODES)

struct FRichCurveKey {
    ERichCurveInterpMode InterpMode = RCIM_Linear;
    ERichCurveTangentMode TangentMode = RCTM_Auto;
    ERichCurveTangentWeightMode TangentWeightMode = RCTWM_WeightedNone;
    float Time = 0.0f;
    float Value = 0.0f;
    // Slopes (value per unit of time) entering and leaving the key.
    float ArriveTangent = 0.0f;
    float ArriveTangentWeight = 0.0f;
    float LeaveTangent = 0.0f;
    float LeaveTangentWeight = 0.0f;

    FRichCurveKey() = default;
    FRichCurveKey(float InTime, float InValue) : Time(InTime), Value(InValue) {}

    // Time, value and modes; the tangents only for a cubic key; never the weights.
    bool operator==(const FRichCurveKey& Other) const;
    bool operator!=(const FRichCurveKey& Other) const { return !(*this == Other); }

    // From package file version 366 on, 27 bytes: the three modes (one byte each), then time,
    // value, arrive tangent, arrive weight, leave tangent, leave weight (32-bit floats). Older
    // archives answer false and take the generic reflected form.
    bool Serialize(FArchive& Ar);
};
DECLARE_SCRIPT_STRUCT(FRichCurveKey)

struct FRichCurve : public FIndexedCurve {
    int32 GetNumKeys() const override { return Keys.Num(); }

    // The value at InTime: Default without keys, the first/last key's value at or beyond the ends.
    float Eval(float InTime, float InDefaultValue = 0.0f) const;

    // Inserts a linear key before any key already at InTime. With bUnwindRotation the value is
    // moved by whole turns (360) to lie within 180 of the previous key's. Handle names the new
    // key (a fresh one by default); answers the new key's handle.
    FKeyHandle AddKey(float InTime, float InValue, bool bUnwindRotation = false, FKeyHandle NewHandle = FKeyHandle());
    // Sets the value of the key within 1e-8 of InTime, else adds a key; answers its handle.
    FKeyHandle SetOrAddKey(float InTime, float InValue);

    // First and last key times; both 0 without keys.
    void GetTimeRange(float& MinTime, float& MaxTime) const;
    // Smallest and largest key value, widened by sampled extremes of cubic segments; both 0
    // without keys.
    void GetValueRange(float& MinValue, float& MaxValue) const;

    TArray<FRichCurveKey> CopyKeys() const { return Keys; }
    TArray<FRichCurveKey>::TConstIterator KeyIterator() const { return Keys.CreateConstIterator(); }
    // Empties the keys (freeing their storage) and the handles.
    void ResetKeys();
    // Times only: values, tangents and handles stay.
    void ShiftKeys(float DeltaTime);
    void ScaleKeys(float OriginTime, float Factor);

    // Sorted by Time, ascending.
    TArray<FRichCurveKey> Keys;

private:
    void ScanSegmentExtremes(float StartTime, float EndTime, float StartValue, float Step, int32 Depth, int32 MaxDepth,
                             float& MaxValue, float& MinValue) const;
};
DECLARE_SCRIPT_STRUCT(FRichCurve)

template <>
struct TStructOpsTypeTraits<FRichCurveKey> : TStructOpsTypeTraitsBase {
    enum { WithSerializer = true, WithIdenticalViaEquality = true };
};
