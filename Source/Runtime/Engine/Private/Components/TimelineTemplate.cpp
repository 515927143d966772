/*
 * Describes timeline templates and their four kinds of track to the object system, and derives the
 * names of generated functions and properties from the template's name and guid. A template gets a
 * fresh guid when it is constructed and again after it is duplicated, so the property names built
 * from the guid differ between copies. After duplication outside the transient package, each curve
 * owned by a non-package outer is duplicated into the template's outer; external curves and curves
 * sitting directly in a package stay shared. The name helpers drop a trailing "_Template".
 * Property names are then sanitized to ASCII letters, underscores and non-leading digits.
 */
#include "Components/TimelineTemplate.h"

#include "Curves/CurveFloat.h"
#include "Curves/CurveLinearColor.h"
#include "Curves/CurveVector.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectDuplication.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Package.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectHash.h"

IMPLEMENT_SCRIPT_STRUCT(FTTTrackBase, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"TrackName", &FTTTrackBase::TrackName);
    Builder.Property(u"bIsExternalCurve", &FTTTrackBase::bIsExternalCurve);
}
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FTTEventTrack, u"/Script/Engine", SF_NoFlags, FTTTrackBase) {
    Builder.Property(u"CurveKeys", &FTTEventTrack::CurveKeys);
}
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FTTFloatTrack, u"/Script/Engine", SF_NoFlags, FTTTrackBase) {
    Builder.Property(u"CurveFloat", &FTTFloatTrack::CurveFloat);
}
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FTTVectorTrack, u"/Script/Engine", SF_NoFlags, FTTTrackBase) {
    Builder.Property(u"CurveVector", &FTTVectorTrack::CurveVector);
}
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FTTLinearColorTrack, u"/Script/Engine", SF_NoFlags, FTTTrackBase) {
    Builder.Property(u"CurveLinearColor", &FTTLinearColorTrack::CurveLinearColor);
}

IMPLEMENT_OBJECT_CLASS(UTimelineTemplate, u"/Script/Engine", CLF_None) {
    Builder.Property(u"TimelineLength", &UTimelineTemplate::TimelineLength);
    Builder.Property(u"LengthMode", &UTimelineTemplate::LengthMode);
    Builder.Property(u"bAutoPlay", FW_BIT_FIELD(UTimelineTemplate, bAutoPlay));
    Builder.Property(u"bLoop", FW_BIT_FIELD(UTimelineTemplate, bLoop));
    Builder.Property(u"bReplicated", FW_BIT_FIELD(UTimelineTemplate, bReplicated));
    Builder.Property(u"bValidatedAsWired", FW_BIT_FIELD(UTimelineTemplate, bValidatedAsWired));
    Builder.Property(u"EventTracks", &UTimelineTemplate::EventTracks);
    Builder.Property(u"FloatTracks", &UTimelineTemplate::FloatTracks);
    Builder.Property(u"VectorTracks", &UTimelineTemplate::VectorTracks);
    Builder.Property(u"LinearColorTracks", &UTimelineTemplate::LinearColorTracks);
    Builder.Property(u"TimelineGuid", &UTimelineTemplate::TimelineGuid);
}

UTimelineTemplate::UTimelineTemplate(const FObjectInitializer& Initializer) : UObject(Initializer) {
    bReplicated = 0;
    bValidatedAsWired = 0;
    // Each new template gets its own guid, which the direction and track property names embed.
    TimelineGuid = FGuid::NewGuid();
}

namespace TimelineTemplateDetail {

// Prints the four 32-bit parts as 32 upper-case hex digits with no separators. For example, parts
// 1, 2, 3, 4 give "00000001000000020000000300000004".
FString GuidDigits(const FGuid& Guid) { return FString::Printf(u"%08X%08X%08X%08X", Guid.A, Guid.B, Guid.C, Guid.D); }

// A copy of Curve in NewOuter under the first free name after the curve's own (its number
// raised), when the template owns the curve; otherwise the curve itself.
template <typename TCurve>
TCurve* CopyOwnedCurve(TCurve* Curve, bool bIsExternalCurve, UObject* NewOuter) {
    // A curve is copied only when it is non-null, not flagged external, and its outer exists and
    // is not a package. In every other case the same pointer comes back and stays shared.
    if (Curve == nullptr || bIsExternalCurve || Curve->GetOuter() == nullptr || Curve->GetOuter()->template IsA<UPackage>())
        return Curve;
    FName NewName = Curve->GetFName();
    // The name's number rises one at a time until no object of that name exists in NewOuter. For
    // example, if the curve's number is 3 and numbers 4 and 5 are taken in NewOuter, 6 is used.
    do {
        NewName.SetNumber(NewName.GetNumber() + 1);
    } while (StaticFindObjectFast(nullptr, NewOuter, NewName) != nullptr);
    return DuplicateObject(Curve, NewOuter, *NewName.ToString());
}

} // namespace TimelineTemplateDetail

void UTimelineTemplate::AfterDuplicate(bool bDuplicateForPIE) {
    UObject::AfterDuplicate(bDuplicateForPIE);
    // A copy in the transient package returns here, so it keeps both its curve pointers and its
    // old guid.
    if (GetOutermostObject() == GetTransientPackageObject()) return;
    using TimelineTemplateDetail::CopyOwnedCurve;
    // Owned curves are copied into the template's current outer, not into the template itself.
    UObject* NewOuter = GetOuter();
    for (FTTEventTrack& Track : EventTracks) Track.CurveKeys = CopyOwnedCurve(Track.CurveKeys, Track.bIsExternalCurve, NewOuter);
    for (FTTFloatTrack& Track : FloatTracks) Track.CurveFloat = CopyOwnedCurve(Track.CurveFloat, Track.bIsExternalCurve, NewOuter);
    for (FTTVectorTrack& Track : VectorTracks) Track.CurveVector = CopyOwnedCurve(Track.CurveVector, Track.bIsExternalCurve, NewOuter);
    for (FTTLinearColorTrack& Track : LinearColorTracks) {
        Track.CurveLinearColor = CopyOwnedCurve(Track.CurveLinearColor, Track.bIsExternalCurve, NewOuter);
    }
    // The new guid makes the direction and track property names differ from those of the source
    // template.
    TimelineGuid = FGuid::NewGuid();
}

FString UTimelineTemplate::GetVariableName() const {
    const FString Name = GetFName().ToString();
    // Nine is the length of "_Template". The match ignores case, so "Fade_TEMPLATE" gives "Fade",
    // while "Fade" is returned unchanged.
    static constexpr int32 SuffixLength = 9; // "_Template"
    return Name.EndsWith(u"_Template", ESearchCase::IgnoreCase) ? Name.LeftChop(SuffixLength) : Name;
}

FName UTimelineTemplate::GetUpdateFunctionName() const {
    // For example, a template named Fade_Template gives Fade__UpdateFunc.
    return FName(*FString::Printf(u"%s__UpdateFunc", *GetVariableName()));
}

FName UTimelineTemplate::GetFinishedFunctionName() const {
    return FName(*FString::Printf(u"%s__FinishedFunc", *GetVariableName()));
}

FName UTimelineTemplate::GetEventTrackFunctionName(int32 EventTrackIndex) const {
    // An out-of-range index gives the default FName instead of reading past the array.
    if (EventTrackIndex < 0 || EventTrackIndex >= EventTracks.Num()) return FName();
    // For example, Fade_Template with a track named Hit gives Fade__Hit__EventFunc. Unlike the
    // property names, this result is not sanitized.
    return FName(*FString::Printf(u"%s__%s__EventFunc", *GetVariableName(), *EventTracks[EventTrackIndex].TrackName.ToString()));
}

FName UTimelineTemplate::GetDirectionPropertyName() const {
    // For example, Fade_Template gives Fade__Direction_ followed by the 32 guid digits, which then
    // pass through the sanitizer.
    const FString Name = FString::Printf(u"%s__Direction_%s", *GetVariableName(), *TimelineTemplateDetail::GuidDigits(TimelineGuid));
    return FName(*SanitizePropertyName(Name));
}

FName UTimelineTemplate::GetTrackPropertyName(FName TrackName) const {
    // For example, Fade with a track named Alpha gives Fade_Alpha_ followed by the 32 guid digits.
    // Characters of the track name outside the allowed set become underscores.
    const FString Name = FString::Printf(u"%s_%s_%s", *GetVariableName(), *TrackName.ToString(),
                                         *TimelineTemplateDetail::GuidDigits(TimelineGuid));
    return FName(*SanitizePropertyName(Name));
}

FString UTimelineTemplate::SanitizePropertyName(const FString& Name) {
    FString Result = Name;
    // Characters are replaced in place, so the length never changes. For example, "1a-b" becomes
    // "_a_b": a digit is kept only after the first position, and any non-ASCII letter is replaced.
    for (int32 Index = 0; Index < Result.Len(); ++Index) {
        const TCHAR Char = Result[Index];
        const bool bLetter = (Char >= u'A' && Char <= u'Z') || (Char >= u'a' && Char <= u'z');
        const bool bDigit = Char >= u'0' && Char <= u'9';
        if (!(bLetter || Char == u'_' || (bDigit && Index > 0))) Result[Index] = u'_';
    }
    return Result;
}
