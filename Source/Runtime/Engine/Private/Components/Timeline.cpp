/*
 * Drives a timeline: TickTimeline advances a playhead that samples float, vector and linear-colour
 * curves, hands each value to script callbacks, static delegates and named properties on
 * PropertySetObject, and fires keyed events as it passes them. SetPlaybackPosition is where track
 * values, the direction property and events are produced; TickTimeline adds the finished callbacks
 * once a non-looping run ends. Play, Reverse and their from-start and from-end forms only set
 * direction and the playing flag, after moving the playhead without events where asked. Script
 * callbacks go through CallBinding, which builds a reflected parameter block by hand, and property
 * pointers are looked up by name on first use and cached.
 */
#include "Components/TimelineComponent.h"

#include "Curves/CurveFloat.h"
#include "Curves/CurveLinearColor.h"
#include "Curves/CurveVector.h"
#include "HAL/MemoryOps.h"
#include "Math/MathUtility.h"
#include "Registrations/EngineEnums.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/DelegateProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

UEnum* TNativeEnumOf<ETimelineLengthMode>::Get() { return FindEngineEnum(TEXT("ETimelineLengthMode")); }
UEnum* TNativeEnumOf<ETimelineDirection::Type>::Get() { return FindEngineEnum(TEXT("ETimelineDirection")); }

IMPLEMENT_SCRIPT_STRUCT(FTimelineEventEntry, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Time", &FTimelineEventEntry::Time);
    Builder.Property(u"EventFunc", &FTimelineEventEntry::EventFunc);
}

IMPLEMENT_SCRIPT_STRUCT(FTimelineVectorTrack, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"VectorCurve", &FTimelineVectorTrack::VectorCurve);
    Builder.Property(u"InterpFunc", &FTimelineVectorTrack::InterpFunc);
    Builder.Property(u"VectorPropertyName", &FTimelineVectorTrack::VectorPropertyName);
}

IMPLEMENT_SCRIPT_STRUCT(FTimelineFloatTrack, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"FloatCurve", &FTimelineFloatTrack::FloatCurve);
    Builder.Property(u"InterpFunc", &FTimelineFloatTrack::InterpFunc);
    Builder.Property(u"FloatPropertyName", &FTimelineFloatTrack::FloatPropertyName);
}

IMPLEMENT_SCRIPT_STRUCT(FTimelineLinearColorTrack, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"LinearColorCurve", &FTimelineLinearColorTrack::LinearColorCurve);
    Builder.Property(u"InterpFunc", &FTimelineLinearColorTrack::InterpFunc);
    Builder.Property(u"LinearColorPropertyName", &FTimelineLinearColorTrack::LinearColorPropertyName);
}

IMPLEMENT_SCRIPT_STRUCT(FTimeline, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"LengthMode", &FTimeline::LengthMode);
    Builder.Property(u"Length", &FTimeline::Length);
    Builder.Property(u"bLooping", FW_BIT_FIELD(FTimeline, bLooping));
    Builder.Property(u"bReversePlayback", FW_BIT_FIELD(FTimeline, bReversePlayback));
    Builder.Property(u"bPlaying", FW_BIT_FIELD(FTimeline, bPlaying));
    Builder.Property(u"PlayRate", &FTimeline::PlayRate);
    Builder.Property(u"Position", &FTimeline::Position);
    Builder.Property(u"Events", &FTimeline::Events);
    Builder.Property(u"InterpVectors", &FTimeline::InterpVectors);
    Builder.Property(u"InterpFloats", &FTimeline::InterpFloats);
    Builder.Property(u"InterpLinearColors", &FTimeline::InterpLinearColors);
    Builder.Property(u"TimelinePostUpdateFunc", &FTimeline::TimelinePostUpdateFunc);
    Builder.Property(u"TimelineFinishedFunc", &FTimeline::TimelineFinishedFunc);
    Builder.Property(u"PropertySetObject", &FTimeline::PropertySetObject);
    Builder.Property(u"DirectionPropertyName", &FTimeline::DirectionPropertyName);
}

namespace TimelineDetail {

// Calls a bound script callback with Value as its one parameter (none for a null Value).
void CallBinding(const FScriptBinding& Binding, const void* Value, SIZE_T ValueSize) {
    if (!Binding.IsBound()) return;
    UObject* Target = Binding.GetObject();
    // The function is looked up by name on the bound object at each call; a name the object
    // doesn't have makes the call a no-op.
    UFunction* Function = Target->LookupFunction(Binding.FunctionName);
    if (Function == nullptr) return;
    if (Value == nullptr) {
        Target->InvokeReflectedFunction(Function, nullptr);
        return;
    }
    TArray<uint8> Block;
    // Zeroed so parameters other than the first input stay zero, and at least one byte so GetData
    // points at storage even for a function with no parameters.
    Block.AddZeroed(FMath::Max<int32>(Function->ParameterBlockSize, 1));
    // Only the first parameter marked CPF_Parm that is not the return value receives Value; the
    // loop stops there.
    for (FFieldWalk It(Function, CASTCLASS_Property, FFieldWalk::None); It; ++It) {
        UProperty* Parameter = static_cast<UProperty*>(*It);
        if (!Parameter->HasAnyPropertyFlags(CPF_Parm) || Parameter->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
        // A function bound by name may declare a narrower parameter than the value: copy what fits.
        FMemoryOps::Memcpy(Block.GetData() + Parameter->Offset, Value, FMath::Min<SIZE_T>(ValueSize, SIZE_T(Parameter->GetSize())));
        break;
    }
    Target->InvokeReflectedFunction(Function, Block.GetData());
}

template <typename T>
void CallBinding(const FScriptBinding& Binding, const T& Value) {
    CallBinding(Binding, &Value, sizeof(T));
}

// Whether Property holds a struct of the reflected name StructName ("Vector", "LinearColor").
bool IsStructPropertyOf(const UProperty* Property, const TCHAR* StructName) {
    if (!Property->IsA<UStructProperty>()) return false;
    const UScriptStruct* Struct = static_cast<const UStructProperty*>(Property)->Struct;
    return Struct && Struct->GetFName() == FName(StructName);
}

// Finds the track's property on first use and writes Value into Object when the property holds
// a value of that kind; a name not found, or of another kind, writes nothing.
template <typename T>
void WriteTrackProperty(UObject* Object, FName PropertyName, UProperty*& Cache, const T& Value) {
    if (PropertyName.IsNone()) return;
    // A failed lookup leaves Cache null, so an unknown name is searched again on every write; a
    // found property of the wrong kind stays cached and is re-checked each time.
    if (Cache == nullptr) Cache = Object->GetClass()->FindPropertyNamed(PropertyName);
    if (Cache == nullptr) return;
    bool bMatches = false;
    // Any T other than float or FVector is checked as a LinearColor struct.
    if constexpr (std::is_same_v<T, float>) {
        bMatches = Cache->IsA<UFloatProperty>();
    } else if constexpr (std::is_same_v<T, FVector>) {
        bMatches = IsStructPropertyOf(Cache, u"Vector");
    } else {
        bMatches = IsStructPropertyOf(Cache, u"LinearColor");
    }
    // The cache is the name's lookup; the owner's class never changes under a live object.
    if (bMatches) *Cache->ValueAddressIn<T>(Object) = Value;
}

// A track is evaluated only when its value goes somewhere.
template <typename TTrack>
bool TrackHasOutput(const TTrack& Track, FName PropertyName) {
    // A track with a curve but no script function, property name or static delegate is skipped
    // without sampling its curve.
    return Track.InterpFunc.IsBound() || !PropertyName.IsNone() || Track.InterpFuncStatic.IsBound();
}

} // namespace TimelineDetail

// ---- FTimeline ----

void FTimeline::Play() {
    // Keeps the current position; only direction and the playing flag change.
    bReversePlayback = 0;
    bPlaying = 1;
}

void FTimeline::PlayFromStart() {
    // Moving to 0 fires no events but still applies the curve values at 0 to each track's outputs,
    // then playback runs forward.
    SetPlaybackPosition(0.0f, false);
    Play();
}

void FTimeline::Reverse() {
    bReversePlayback = 1;
    bPlaying = 1;
}

void FTimeline::ReverseFromEnd() {
    SetPlaybackPosition(GetTimelineLength(), false);
    Reverse();
}

float FTimeline::GetTimelineLength() const {
    switch (LengthMode) {
    case TL_TimelineLength:
        return Length;
    case TL_LastKeyFrame: {
        // Takes the latest event time or curve end time, never below 0; null curves are skipped.
        // Example: events at 0.5 and 1.5 and a float curve keyed to 2.0 give 2.0; no events or
        // curves give 0.
        float LastKey = 0.0f;
        for (const FTimelineEventEntry& Event : Events) LastKey = FMath::Max(LastKey, Event.Time);
        auto Extend = [&LastKey](const UCurveBase* Curve) {
            if (Curve == nullptr) return;
            float MinTime = 0.0f, MaxTime = 0.0f;
            Curve->GetTimeRange(MinTime, MaxTime);
            LastKey = FMath::Max(LastKey, MaxTime);
        };
        for (const FTimelineVectorTrack& Track : InterpVectors) Extend(Track.VectorCurve);
        for (const FTimelineFloatTrack& Track : InterpFloats) Extend(Track.FloatCurve);
        for (const FTimelineLinearColorTrack& Track : InterpLinearColors) Extend(Track.LinearColorCurve);
        return LastKey;
    }
    default:
        return 0.0f;
    }
}

void FTimeline::SetTimelineLength(float NewLength) {
    // Only Length is stored; with TL_LastKeyFrame, GetTimelineLength keeps ignoring it.
    Length = NewLength;
    // A playhead past the new end moves just inside it without events. Example: Position 3 and
    // NewLength 2 give 1.9999.
    if (Position > NewLength) SetPlaybackPosition(FMath::Clamp(NewLength - 0.0001f, 0.0f, NewLength), false);
}

// Clamps against the stored Length field whatever LengthMode says, and fires no events.
void FTimeline::SetNewTime(float NewTime) { SetPlaybackPosition(FMath::Clamp(NewTime, 0.0f, Length), false); }

void FTimeline::SetPlaybackPosition(float NewPosition, bool bFireEvents, bool bFireUpdate) {
    using namespace TimelineDetail;
    const float OldPosition = Position;
    // Assigned before the tracks run so every curve is sampled at the new time and callbacks
    // reading the timeline see it.
    Position = NewPosition;
    UObject* Target = PropertySetObject.Get();

    // Vectors run first, then floats, then colours; within a track the script function runs before
    // the property write and the static delegate.
    for (FTimelineVectorTrack& Track : InterpVectors) {
        if (Track.VectorCurve == nullptr || !TrackHasOutput(Track, Track.VectorPropertyName)) continue;
        const FVector Value = Track.VectorCurve->GetVectorValue(Position);
        CallBinding(Track.InterpFunc, Value);
        if (Target) WriteTrackProperty(Target, Track.VectorPropertyName, Track.VectorProperty, Value);
        Track.InterpFuncStatic.ExecuteIfBound(Value);
    }
    for (FTimelineFloatTrack& Track : InterpFloats) {
        if (Track.FloatCurve == nullptr || !TrackHasOutput(Track, Track.FloatPropertyName)) continue;
        const float Value = Track.FloatCurve->GetFloatValue(Position);
        CallBinding(Track.InterpFunc, Value);
        if (Target) WriteTrackProperty(Target, Track.FloatPropertyName, Track.FloatProperty, Value);
        Track.InterpFuncStatic.ExecuteIfBound(Value);
    }
    for (FTimelineLinearColorTrack& Track : InterpLinearColors) {
        if (Track.LinearColorCurve == nullptr || !TrackHasOutput(Track, Track.LinearColorPropertyName)) continue;
        const FLinearColor Value = Track.LinearColorCurve->GetLinearColorValue(Position);
        CallBinding(Track.InterpFunc, Value);
        if (Target) WriteTrackProperty(Target, Track.LinearColorPropertyName, Track.LinearColorProperty, Value);
        Track.InterpFuncStatic.ExecuteIfBound(Value);
    }

    // Written only when the named property is a byte property; the lookup is cached in
    // DirectionProperty like the track properties.
    if (!DirectionPropertyName.IsNone() && Target) {
        if (DirectionProperty == nullptr) DirectionProperty = Target->GetClass()->FindPropertyNamed(DirectionPropertyName);
        if (DirectionProperty && DirectionProperty->IsA<UByteProperty>()) {
            *DirectionProperty->ValueAddressIn<uint8>(Target) =
                bReversePlayback ? ETimelineDirection::Backward : ETimelineDirection::Forward;
        }
    }

    if (bFireEvents) {
        // Forward windows hold their start and not their end, backward ones the reverse, so a
        // run of ticks fires each event once; the end of the timeline (forward) and 0 (backward)
        // are widened so that an event placed exactly there still fires.
        float MinTime, MaxTime;
        // Example, forward on a 1.0-long timeline: ticks 0→0.5 and 0.5→1.0 fire an event at 0.5
        // only on the second tick, and one at 1.0 then too because MaxTime becomes 1.0001.
        if (!bReversePlayback) {
            MinTime = OldPosition;
            MaxTime = Position;
            if (MaxTime == GetTimelineLength()) MaxTime += 0.0001f;
        } else {
            MinTime = Position;
            MaxTime = OldPosition;
            if (MinTime == 0.0f) MinTime -= 0.0001f;
        }
        // Events.Num() is re-read each pass, so an event a callback adds inside the window also
        // fires during this call.
        for (int32 Index = 0; Index < Events.Num(); ++Index) {
            const float EventTime = Events[Index].Time;
            const bool bInWindow = !bReversePlayback ? (EventTime >= MinTime && EventTime < MaxTime)
                                                     : (EventTime > MinTime && EventTime <= MaxTime);
            // By index: a callback may add events.
            if (bInWindow) CallBinding(FScriptBinding(Events[Index].EventFunc), nullptr, 0);
        }
    }

    // Runs last, after every track, the direction property and all events.
    if (bFireUpdate) CallBinding(TimelinePostUpdateFunc, nullptr, 0);
}

void FTimeline::TickTimeline(float DeltaTime) {
    // A paused timeline does nothing, not even re-applying values.
    if (!bPlaying) return;
    const float TimelineLength = GetTimelineLength();
    // The branch below follows the sign of this product, not bReversePlayback alone, so a negative
    // PlayRate also reverses the step.
    const float EffectiveDelta = DeltaTime * PlayRate * (bReversePlayback ? -1.0f : 1.0f);
    float NewPosition = Position + EffectiveDelta;
    bool bFinished = false;

    if (EffectiveDelta > 0.0f) {
        if (NewPosition > TimelineLength) {
            if (bLooping) {
                // The partial passes only: the rest of this pass, then the start of the last one.
                SetPlaybackPosition(TimelineLength, true);
                SetPlaybackPosition(0.0f, false);
                // Example: length 2, Position 1.5 and a step of 3 give 4.5; events from 1.5 to the
                // end fire, the playhead jumps to 0 without events, 4.5 wraps to 0.5, and the call
                // below fires events from 0 to 0.5. A zero-length timeline lands on 0.
                if (TimelineLength > 0.0f) {
                    do {
                        NewPosition -= TimelineLength;
                    } while (NewPosition > TimelineLength);
                } else {
                    NewPosition = 0.0f;
                }
            } else {
                // Playing is cleared and the playhead pinned exactly at the end before the final
                // update below.
                bPlaying = 0;
                NewPosition = TimelineLength;
                bFinished = true;
            }
        }
    } else if (NewPosition < 0.0f) {
        if (bLooping) {
            // Mirrors the forward case: events fire down to 0, the playhead jumps to the end
            // without events, and NewPosition is wrapped up by whole lengths.
            SetPlaybackPosition(0.0f, true);
            SetPlaybackPosition(TimelineLength, false);
            if (TimelineLength > 0.0f) {
                do {
                    NewPosition += TimelineLength;
                } while (NewPosition < 0.0f);
            } else {
                NewPosition = 0.0f;
            }
        } else {
            bPlaying = 0;
            NewPosition = 0.0f;
            bFinished = true;
        }
    }

    // Runs on every playing tick, including the one that stops, so events up to the end fire
    // before the finished callbacks.
    SetPlaybackPosition(NewPosition, true);

    if (bFinished) {
        // The script binding fires before the static delegate, both after the final position is
        // applied.
        TimelineDetail::CallBinding(TimelineFinishedFunc, nullptr, 0);
        TimelineFinishedFuncStatic.ExecuteIfBound();
    }
}

void FTimeline::AddEvent(float Time, const FOnTimelineEvent& Event) {
    // Appended as given, with no sorting or duplicate check, so two entries at one time both fire.
    FTimelineEventEntry Entry;
    Entry.Time = Time;
    Entry.EventFunc = Event;
    Events.Add(Entry);
}

void FTimeline::AddInterpVector(UCurveVector* Curve, const FOnTimelineVector& InterpFunc, FName PropertyName) {
    // Appended by value with no property lookup here; the name is resolved when the track is first
    // evaluated.
    FTimelineVectorTrack Track;
    Track.VectorCurve = Curve;
    Track.InterpFunc = InterpFunc;
    Track.VectorPropertyName = PropertyName;
    InterpVectors.Add(Track);
}

void FTimeline::AddInterpFloat(UCurveFloat* Curve, const FOnTimelineFloat& InterpFunc, FName PropertyName) {
    FTimelineFloatTrack Track;
    Track.FloatCurve = Curve;
    Track.InterpFunc = InterpFunc;
    Track.FloatPropertyName = PropertyName;
    InterpFloats.Add(Track);
}

void FTimeline::AddInterpLinearColor(UCurveLinearColor* Curve, const FOnTimelineLinearColor& InterpFunc, FName PropertyName) {
    FTimelineLinearColorTrack Track;
    Track.LinearColorCurve = Curve;
    Track.InterpFunc = InterpFunc;
    Track.LinearColorPropertyName = PropertyName;
    InterpLinearColors.Add(Track);
}
