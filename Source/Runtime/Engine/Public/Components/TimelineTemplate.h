// UTimelineTemplate: the authored description of one timeline inside a script class: its tracks,
// length, flags and an id. From its object name and id it derives the names of the functions and
// properties the class generates for the timeline; the class makes one UTimelineComponent per
// template marked as wired. Game thread only; curves owned by the template are its subobjects.
#pragma once

#include "CoreTypes.h"
#include "Components/TimelineComponent.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"

struct FTTTrackBase {
    FName TrackName;
    // The curve is an asset of its own rather than a subobject of the template.
    bool bIsExternalCurve = false;
};
DECLARE_SCRIPT_STRUCT(FTTTrackBase)

// The key times of CurveKeys are the event times.
struct FTTEventTrack : FTTTrackBase {
    UCurveFloat* CurveKeys = nullptr;
};
DECLARE_SCRIPT_STRUCT(FTTEventTrack)

struct FTTFloatTrack : FTTTrackBase {
    UCurveFloat* CurveFloat = nullptr;
};
DECLARE_SCRIPT_STRUCT(FTTFloatTrack)

struct FTTVectorTrack : FTTTrackBase {
    UCurveVector* CurveVector = nullptr;
};
DECLARE_SCRIPT_STRUCT(FTTVectorTrack)

struct FTTLinearColorTrack : FTTTrackBase {
    UCurveLinearColor* CurveLinearColor = nullptr;
};
DECLARE_SCRIPT_STRUCT(FTTLinearColorTrack)

struct FTimelineMetaDataEntry {
    FString Key;
    FString Value;
};

class UTimelineTemplate : public UObject {
    DECLARE_OBJECT_CLASS(UTimelineTemplate, UObject)
public:
    // A fresh TimelineGuid; not replicated, not wired.
    explicit UTimelineTemplate(const FObjectInitializer& Initializer);

    // Curves the template owns get copies under the template's new outer, and the id is made
    // anew, which renames the generated direction and track properties. Nothing for a copy in
    // the transient package.
    void AfterDuplicate(bool bDuplicateForPIE) override;

    // The object name without a trailing "_Template" (any case).
    FString GetVariableName() const;
    // "<Variable>__UpdateFunc", "<Variable>__FinishedFunc", "<Variable>__<Track>__EventFunc".
    FName GetUpdateFunctionName() const;
    FName GetFinishedFunctionName() const;
    // None when EventTrackIndex is out of range.
    FName GetEventTrackFunctionName(int32 EventTrackIndex) const;
    // "<Variable>__Direction_<id>" and "<Variable>_<Track>_<id>", the id as 32 upper-case hex
    // digits; characters other than ASCII letters, '_' and (not first) digits become '_'.
    FName GetDirectionPropertyName() const;
    FName GetTrackPropertyName(FName TrackName) const;
    // Replaces every character other than an ASCII letter, '_' or a digit after the first
    // position by '_'.
    static FString SanitizePropertyName(const FString& Name);

    float TimelineLength = 5.0f;
    ETimelineLengthMode LengthMode = TL_TimelineLength;
    uint32 bAutoPlay : 1 = 0;
    uint32 bLoop : 1 = 0;
    uint32 bReplicated : 1 = 0;
    uint32 bValidatedAsWired : 1 = 0;
    TArray<FTTEventTrack> EventTracks;
    TArray<FTTFloatTrack> FloatTracks;
    TArray<FTTVectorTrack> VectorTracks;
    TArray<FTTLinearColorTrack> LinearColorTracks;
    TArray<FTimelineMetaDataEntry> MetaDataArray;
    FGuid TimelineGuid;
};
