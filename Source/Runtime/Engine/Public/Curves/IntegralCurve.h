// FIntegralCurve: integer keys that step. Each value holds from its key's time onward and the
// first value extends backwards. Value type; game thread.
#pragma once

#include "Containers/Array.h"
#include "Curves/IndexedCurve.h"

struct FIntegralKey {
    float Time = 0.0f;
    int32 Value = 0;

    FIntegralKey() = default;
    FIntegralKey(float InTime, int32 InValue) : Time(InTime), Value(InValue) {}
};
DECLARE_SCRIPT_STRUCT(FIntegralKey)

struct FIntegralCurve : public FIndexedCurve {
    int32 GetNumKeys() const override { return Keys.Num(); }

    // 0 without keys; else the value of the last key at or before InTime, or the first key's.
    int32 Evaluate(float InTime) const;
    // Inserts before any key already at InTime; answers the new key's handle.
    FKeyHandle AddKey(float InTime, int32 InValue, FKeyHandle NewHandle = FKeyHandle());
    // Sets the value of a key at exactly InTime (no tolerance), else adds a key.
    FKeyHandle SetOrAddKey(float InTime, int32 InValue);
    void ShiftKeys(float DeltaTime);
    void ScaleKeys(float OriginTime, float Factor);

    // Sorted by Time, ascending.
    TArray<FIntegralKey> Keys;
};
DECLARE_SCRIPT_STRUCT(FIntegralCurve)
