/*
 * Holds animation assets and the timing helpers for montage segments and the elements linked to
 * them. An asset keeps a skeleton pointer and the skeleton's identity, and the identity is
 * serialised only from a given package version on. A linkable element stores its time as LinkValue
 * in CachedLinkMethod: absolute track time, time relative to its segment's start, or a fraction of
 * the segment's length. It records the segment's begin and length so the conversion methods can
 * move between the three. Attaching finds the segment under a track time, and RefreshLink and
 * DetachSegment re-resolve or drop that link.
 */
#include "Animation/AnimationAsset.h"

#include "Animation/Skeleton.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UAnimationAsset, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Skeleton", &UAnimationAsset::Skeleton);
}
IMPLEMENT_OBJECT_CLASS(UAnimSequenceBase, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SequenceLength", &UAnimSequenceBase::SequenceLength);
    Builder.Property(u"RateScale", &UAnimSequenceBase::RateScale);
}
IMPLEMENT_OBJECT_CLASS(UAnimCompositeBase, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UAnimMontage, u"/Script/Engine", CLF_None) {}

namespace {
// The first package file version that stores the skeleton's identity with the asset.
constexpr int32 FirstVersionWithSkeletonIdentity = 338;
} // namespace

void UAnimationAsset::PostLoad() {
    UObject::PostLoad();
    // Makes sure the referenced skeleton has finished its own post-load before this asset is used.
    if (Skeleton) Skeleton->PostLoadIfNeeded();
}

void UAnimationAsset::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    // Archives older than that version leave SkeletonIdentity unchanged.
    if (Ar.GetPackageFileVersion() >= FirstVersionWithSkeletonIdentity) Ar << SkeletonIdentity;
}

void UAnimationAsset::AssignSkeleton(USkeleton* NewSkeleton) {
    // A null skeleton or the current one changes nothing. Otherwise the identity is copied along
    // with the pointer, so the two stay in step.
    if (!NewSkeleton || NewSkeleton == Skeleton) return;
    Skeleton = NewSkeleton;
    SkeletonIdentity = NewSkeleton->IdentityGuid;
}

float FAnimSegment::PlayedLength() const {
    // Played length is the span times the loop count over the absolute rate, and a rate near zero
    // is treated as 1. A span of 0 to 2 with two loops, RateScale 1 and play rate 0.5 gives 4 /
    // 0.5 = 8. A missing sequence counts as RateScale 1.
    float Rate = (AnimReference ? AnimReference->RateScale : 1.0f) * AnimPlayRate;
    if (FMath::Abs(Rate) < 1e-8f) Rate = 1.0f;
    return (AnimEndTime - AnimStartTime) * float(LoopingCount) / FMath::Abs(Rate);
}

int32 FAnimTrack::SegmentAtTrackTime(float Time) const {
    for (int32 Index = 0; Index < AnimSegments.Num(); ++Index) {
        const FAnimSegment& Segment = AnimSegments[Index];
        // Both ends are inclusive, so a time on a shared boundary belongs to the earlier segment;
        // the result is -1 when no segment covers the time.
        if (Time >= Segment.StartPos && Time <= Segment.StartPos + Segment.PlayedLength()) return Index;
    }
    return -1;
}

float FAnimLinkableElement::TimeInMethod(EAnimLinkMethod::Type Method) const {
    const float B = SegmentBeginTime;
    const float L = SegmentLength;
    const float V = LinkValue;
    // Converts LinkValue from the cached method. With begin 2, length 4 and absolute 3, relative
    // is 1 and proportional is 0.25. An unknown pair gives -1.
    if (Method == CachedLinkMethod) return V;
    switch (CachedLinkMethod) {
    case EAnimLinkMethod::Absolute:
        if (Method == EAnimLinkMethod::Relative) return V - B;
        if (Method == EAnimLinkMethod::Proportional) return (V - B) / L;
        break;
    case EAnimLinkMethod::Relative:
        if (Method == EAnimLinkMethod::Absolute) return V + B;
        if (Method == EAnimLinkMethod::Proportional) return V / L;
        break;
    case EAnimLinkMethod::Proportional:
        if (Method == EAnimLinkMethod::Absolute) return V * L + B;
        if (Method == EAnimLinkMethod::Relative) return V * L;
        break;
    }
    return -1.0f;
}

void FAnimLinkableElement::AssignTime(float Time, EAnimLinkMethod::Type Method) {
    const float B = SegmentBeginTime;
    const float L = SegmentLength;
    if (Method == CachedLinkMethod) {
        LinkValue = Time;
        return;
    }
    // Otherwise the time is first turned into absolute time and then into the cached method.
    float Absolute;
    switch (Method) {
    case EAnimLinkMethod::Absolute: Absolute = Time; break;
    case EAnimLinkMethod::Relative: Absolute = Time + B; break;
    case EAnimLinkMethod::Proportional: Absolute = Time * L + B; break;
    default: return;
    }
    // Relative from proportional is T x L exactly, not (T x L + B) - B.
    if (CachedLinkMethod == EAnimLinkMethod::Relative && Method == EAnimLinkMethod::Proportional) {
        LinkValue = Time * L;
    } else if (CachedLinkMethod == EAnimLinkMethod::Proportional && Method == EAnimLinkMethod::Relative) {
        LinkValue = Time / L;
    } else {
        LinkValue = FromAbsolute(Absolute);
    }
}

float FAnimLinkableElement::FromAbsolute(float T) const {
    switch (CachedLinkMethod) {
    case EAnimLinkMethod::Relative: return T - SegmentBeginTime;
    case EAnimLinkMethod::Proportional: return (T - SegmentBeginTime) / SegmentLength;
    default: return T;
    }
}

void FAnimLinkableElement::LinkToSegment(const FAnimSegment& Segment) {
    LinkedSequence = Segment.AnimReference;
    SegmentBeginTime = Segment.StartPos;
    // The length is the segment's played length, so proportional values take in loop repeats and
    // rate changes.
    SegmentLength = Segment.PlayedLength();
}

void FAnimLinkableElement::AttachToMontage(UAnimMontage* Montage, float AbsoluteTime, int32 InSlotIndex) {
    // Ignored when there is no montage or it has no slot tracks.
    if (!Montage || Montage->SlotAnimTracks.Num() == 0) return;
    LinkedMontage = Montage;
    SlotIndex = InSlotIndex;
    const FAnimTrack& Track = Montage->SlotAnimTracks[SlotIndex].AnimTrack;
    SegmentIndex = Track.SegmentAtTrackTime(AbsoluteTime);
    // No segment lies under that time, so the element falls back to absolute time with no sequence
    // and -1 for begin and length.
    if (SegmentIndex == -1) {
        LinkValue = AbsoluteTime;
        LinkedSequence = nullptr;
        SegmentBeginTime = SegmentLength = -1.0f;
        LinkMethod = CachedLinkMethod = EAnimLinkMethod::Absolute;
        return;
    }
    LinkToSegment(Track.AnimSegments[SegmentIndex]);
    // Stored in whatever method is cached; LinkMethod keeps its value.
    LinkValue = FromAbsolute(AbsoluteTime);
}

void FAnimLinkableElement::AttachToSequence(UAnimSequenceBase* Sequence, float AbsoluteTime) {
    // The whole sequence acts as one segment starting at 0; sequences of zero or negative length
    // are ignored.
    if (!Sequence || Sequence->SequenceLength <= 0.0f) return;
    LinkedSequence = Sequence;
    LinkedMontage = nullptr;
    SegmentIndex = 0;
    SegmentBeginTime = 0.0f;
    SegmentLength = Sequence->SequenceLength;
    AssignTime(AbsoluteTime, EAnimLinkMethod::Absolute);
}

void FAnimLinkableElement::SwitchLinkMethod(EAnimLinkMethod::Type NewMethod) {
    // Only LinkMethod changes here. RefreshLink sees that it differs from CachedLinkMethod and
    // converts the stored value.
    if (NewMethod == LinkMethod) return;
    LinkMethod = NewMethod;
    RefreshLink(GetAbsoluteTime());
}

void FAnimLinkableElement::RefreshLink(float AbsoluteTime) {
    if (!LinkedMontage) return;
    const int32 NumTracks = LinkedMontage->SlotAnimTracks.Num();
    if (NumTracks == 0) return;
    // A slot index outside the montage's tracks is pulled to the nearest valid one.
    SlotIndex = FMath::Clamp(SlotIndex, 0, NumTracks - 1);
    // A pending method change converts the stored value through absolute time, and that absolute
    // time replaces the one passed in.
    if (LinkMethod != CachedLinkMethod) {
        const float Absolute = GetAbsoluteTime();
        CachedLinkMethod = LinkMethod;
        LinkValue = FromAbsolute(Absolute);
        AbsoluteTime = Absolute;
    }
    const FAnimTrack& Track = LinkedMontage->SlotAnimTracks[SlotIndex].AnimTrack;
    SegmentIndex = Track.SegmentAtTrackTime(AbsoluteTime);
    // When a segment lies under the time, the element relinks to it and restores the time in the
    // cached method.
    if (SegmentIndex != -1) {
        LinkToSegment(Track.AnimSegments[SegmentIndex]);
        AssignTime(AbsoluteTime, EAnimLinkMethod::Absolute);
        return;
    }
    if (LinkedSequence) return;
    LinkValue = AbsoluteTime;
    SwitchLinkMethod(EAnimLinkMethod::Absolute);
    LinkedSequence = nullptr;
    SegmentBeginTime = SegmentLength = -1.0f;
    SegmentIndex = -1;
}

void FAnimLinkableElement::DetachSegment() {
    // Switching to absolute first keeps the time meaningful once the segment data is cleared.
    if (LinkMethod != EAnimLinkMethod::Absolute) {
        LinkMethod = EAnimLinkMethod::Absolute;
        RefreshLink(GetAbsoluteTime());
    }
    LinkedSequence = nullptr;
    SegmentBeginTime = SegmentLength = -1.0f;
    SegmentIndex = -1;
}
