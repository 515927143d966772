// Timelines: curves played over time. FTimeline is the playback state; as its position moves it
// evaluates its float, vector and linear-colour tracks, hands each value to the track's callbacks
// and, when named, writes it into a property of PropertySetObject, fires the events whose times it
// passed, then the post-update callback, and the finished callback when a non-looping playback
// reaches an end. UTimelineComponent owns one timeline, ticks it and replicates it. Game thread
// only; the curves and the property-set object are not owned.
#pragma once

#include "CoreTypes.h"
#include "Components/ActorComponent.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "Math/Color.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/WeakObjectPtr.h"

class UCurveFloat;
class UCurveLinearColor;
class UCurveVector;
class UProperty;

// What the timeline's length is: the Length field, or the time of the last key of any track.
enum ETimelineLengthMode : uint8 { TL_TimelineLength = 0, TL_LastKeyFrame = 1, TL_MAX = 2 };
DECLARE_SCRIPT_ENUM(ETimelineLengthMode)

// The value written into the direction property.
namespace ETimelineDirection {
enum Type : uint8 { Forward = 0, Backward = 1, ETimelineDirection_MAX = 2 };
}
DECLARE_SCRIPT_ENUM(ETimelineDirection::Type)

// Script callbacks: a function named on an object held weakly, called when it is bound.
using FOnTimelineEvent = TScriptDelegate<void()>;
using FOnTimelineFloat = TScriptDelegate<void(float Output)>;
using FOnTimelineVector = TScriptDelegate<void(FVector Output)>;
using FOnTimelineLinearColor = TScriptDelegate<void(FLinearColor Output)>;
// Their native alternatives, called when bound.
using FOnTimelineEventStatic = TDelegate<void()>;
using FOnTimelineFloatStatic = TDelegate<void(float)>;
using FOnTimelineVectorStatic = TDelegate<void(FVector)>;
using FOnTimelineLinearColorStatic = TDelegate<void(FLinearColor)>;

struct FTimelineEventEntry {
    float Time = 0.0f;
    FOnTimelineEvent EventFunc;
};
DECLARE_SCRIPT_STRUCT(FTimelineEventEntry)

struct FTimelineVectorTrack {
    UCurveVector* VectorCurve = nullptr;
    FOnTimelineVector InterpFunc;
    FName VectorPropertyName;
    // Found by name on first use; not reflected.
    UProperty* VectorProperty = nullptr;
    FOnTimelineVectorStatic InterpFuncStatic;
};
DECLARE_SCRIPT_STRUCT(FTimelineVectorTrack)

struct FTimelineFloatTrack {
    UCurveFloat* FloatCurve = nullptr;
    FOnTimelineFloat InterpFunc;
    FName FloatPropertyName;
    UProperty* FloatProperty = nullptr;
    FOnTimelineFloatStatic InterpFuncStatic;
};
DECLARE_SCRIPT_STRUCT(FTimelineFloatTrack)

struct FTimelineLinearColorTrack {
    UCurveLinearColor* LinearColorCurve = nullptr;
    FOnTimelineLinearColor InterpFunc;
    FName LinearColorPropertyName;
    UProperty* LinearColorProperty = nullptr;
    FOnTimelineLinearColorStatic InterpFuncStatic;
};
DECLARE_SCRIPT_STRUCT(FTimelineLinearColorTrack)

struct FTimeline {
    // ---- Playback ----
    // Plays forward from the current position.
    void Play();
    // Moves to 0 (no events, with the update callback), then plays forward.
    void PlayFromStart();
    void Reverse();
    // Moves to the timeline length (no events, with the update callback), then plays backward.
    void ReverseFromEnd();
    void Stop() { bPlaying = 0; }
    bool IsPlaying() const { return bPlaying; }
    bool IsReversing() const { return bPlaying && bReversePlayback; }
    bool IsLooping() const { return bLooping; }
    void SetLooping(bool bNewLooping) { bLooping = bNewLooping; }
    // Moves to NewPosition (not clamped): every track is evaluated and written there, the
    // direction property is written, then, with bFireEvents, the events passed on the way fire
    // in array order, then, with bFireUpdate, the post-update callback.
    void SetPlaybackPosition(float NewPosition, bool bFireEvents, bool bFireUpdate = true);
    float GetPlaybackPosition() const { return Position; }
    // Moves to NewTime clamped to [0, Length] without events, with the update callback.
    void SetNewTime(float NewTime);
    // Any rate; a negative one plays against the direction.
    void SetPlayRate(float NewRate) { PlayRate = NewRate; }
    float GetPlayRate() const { return PlayRate; }
    // By LengthMode; 0 for a mode outside the enumeration.
    float GetTimelineLength() const;
    // A position past the new length moves (without events) to just under it.
    void SetTimelineLength(float NewLength);
    void SetTimelineLengthMode(ETimelineLengthMode NewLengthMode) { LengthMode = NewLengthMode; }
    // Advances a playing timeline by DeltaTime * PlayRate in its direction, wrapping when
    // looping, else stopping at the end it reached and calling the finished callbacks.
    void TickTimeline(float DeltaTime);

    // ---- Setup ----
    void AddEvent(float Time, const FOnTimelineEvent& Event);
    void AddInterpVector(UCurveVector* Curve, const FOnTimelineVector& InterpFunc, FName PropertyName = FName());
    void AddInterpFloat(UCurveFloat* Curve, const FOnTimelineFloat& InterpFunc, FName PropertyName = FName());
    void AddInterpLinearColor(UCurveLinearColor* Curve, const FOnTimelineLinearColor& InterpFunc, FName PropertyName = FName());
    // The cached direction property is kept: a new name takes effect only for a fresh timeline.
    void SetDirectionPropertyName(FName InName) { DirectionPropertyName = InName; }
    void SetPropertySetObject(UObject* NewObject) { PropertySetObject = NewObject; }
    void SetTimelinePostUpdateFunc(const FOnTimelineEvent& Func) { TimelinePostUpdateFunc = Func; }
    void SetTimelineFinishedFunc(const FOnTimelineEvent& Func) { TimelineFinishedFunc = Func; }
    void SetTimelineFinishedFuncStatic(const FOnTimelineEventStatic& Func) { TimelineFinishedFuncStatic = Func; }

    // ---- Record (reflected as "Timeline") ----
    ETimelineLengthMode LengthMode = TL_LastKeyFrame;
    float Length = 5.0f;
    uint32 bLooping : 1 = 0;
    uint32 bReversePlayback : 1 = 0;
    uint32 bPlaying : 1 = 0;
    float PlayRate = 1.0f;
    float Position = 0.0f;
    // In the order added; not sorted.
    TArray<FTimelineEventEntry> Events;
    TArray<FTimelineVectorTrack> InterpVectors;
    TArray<FTimelineFloatTrack> InterpFloats;
    TArray<FTimelineLinearColorTrack> InterpLinearColors;
    FOnTimelineEvent TimelinePostUpdateFunc;
    FOnTimelineEvent TimelineFinishedFunc;
    FOnTimelineEventStatic TimelineFinishedFuncStatic;
    FWeakObjectPtr PropertySetObject;
    // A byte property of PropertySetObject that receives the direction (ETimelineDirection).
    FName DirectionPropertyName;
    UProperty* DirectionProperty = nullptr;
};
DECLARE_SCRIPT_STRUCT(FTimeline)

class UTimelineComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UTimelineComponent, UActorComponent)
public:
    // Ticks in TG_PrePhysics.
    explicit UTimelineComponent(const FObjectInitializer& Initializer);

    // The base tick, then the timeline's while active; a timeline that stopped deactivates the
    // component unless it is a network-simulated copy (replicated, owner without authority).
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    // The base list, then TheTimeline.
    void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const override;

    // ---- Script-callable: each activates the component where it starts playing ----
    void Play();
    void PlayFromStart();
    void Reverse();
    void ReverseFromEnd();
    void Stop() { TheTimeline.Stop(); }
    bool IsPlaying() const { return TheTimeline.IsPlaying(); }
    bool IsReversing() const { return TheTimeline.IsReversing(); }
    bool IsLooping() const { return TheTimeline.IsLooping(); }
    void SetLooping(bool bNewLooping) { TheTimeline.SetLooping(bNewLooping); }
    void SetPlaybackPosition(float NewPosition, bool bFireEvents, bool bFireUpdate = true) {
        TheTimeline.SetPlaybackPosition(NewPosition, bFireEvents, bFireUpdate);
    }
    float GetPlaybackPosition() const { return TheTimeline.GetPlaybackPosition(); }
    void SetNewTime(float NewTime) { TheTimeline.SetNewTime(NewTime); }
    void SetPlayRate(float NewRate) { TheTimeline.SetPlayRate(NewRate); }
    float GetPlayRate() const { return TheTimeline.GetPlayRate(); }
    float GetTimelineLength() const { return TheTimeline.GetTimelineLength(); }
    void SetTimelineLength(float NewLength) { TheTimeline.SetTimelineLength(NewLength); }
    void SetTimelineLengthMode(ETimelineLengthMode NewLengthMode) { TheTimeline.SetTimelineLengthMode(NewLengthMode); }
    // Replication notification; nothing to do.
    void OnRep_Timeline() {}

    FTimeline TheTimeline;
};
