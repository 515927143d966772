/*
 * Implements an integer-valued step curve over time-sorted keys, registered for reflection with
 * editable times and values. New keys go in front of the first key that is not earlier than their
 * time, which keeps the array sorted. The indexed-curve base records a handle for each inserted
 * key.
 */
#include "Curves/IntegralCurve.h"

#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_SCRIPT_STRUCT(FIntegralKey, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Time", &FIntegralKey::Time, CPF_Edit);
    Builder.Property(u"Value", &FIntegralKey::Value, CPF_Edit);
}

IMPLEMENT_SCRIPT_STRUCT_DERIVED(FIntegralCurve, u"/Script/Engine", SF_NoFlags, FIndexedCurve) {
    Builder.Property(u"Keys", &FIntegralCurve::Keys, CPF_Edit);
}

int32 FIntegralCurve::Evaluate(float InTime) const {
    if (Keys.Num() == 0) return 0;
    for (int32 Index = 0; Index < Keys.Num(); ++Index) {
        // Returns the value of the last key at or before InTime, and the first key's value before
        // it. For example, with keys (0,5) and (2,7), time 1 gives 5, time 2 gives 7 and time -1
        // gives 5.
        if (Keys[Index].Time > InTime) return Keys[Index == 0 ? 0 : Index - 1].Value;
    }
    // With no key later than InTime, the last key's value holds forever.
    return Keys.Last().Value;
}

FKeyHandle FIntegralCurve::AddKey(float InTime, int32 InValue, FKeyHandle NewHandle) {
    int32 Index = 0;
    while (Index < Keys.Num() && Keys[Index].Time < InTime) ++Index;
    Keys.Insert(FIntegralKey(InTime, InValue), Index);
    return RecordInsertedKey(Index, NewHandle);
}

FKeyHandle FIntegralCurve::SetOrAddKey(float InTime, int32 InValue) {
    for (int32 Index = 0; Index < Keys.Num(); ++Index) {
        FIntegralKey& Key = Keys[Index];
        if (Key.Time > InTime) break;
        // Only an exact time match updates a value in place. Any other time adds a new key with a
        // fresh handle.
        if (Key.Time == InTime) {
            Key.Value = InValue;
            return HandleForIndex(Index);
        }
    }
    return AddKey(InTime, InValue, FKeyHandle());
}

void FIntegralCurve::ShiftKeys(float DeltaTime) {
    for (FIntegralKey& Key : Keys) Key.Time += DeltaTime;
}

void FIntegralCurve::ScaleKeys(float OriginTime, float Factor) {
    // Times are scaled about OriginTime. For example, origin 1 and factor 2 move a key at 3 to 5.
    for (FIntegralKey& Key : Keys) Key.Time = (Key.Time - OriginTime) * Factor + OriginTime;
}
