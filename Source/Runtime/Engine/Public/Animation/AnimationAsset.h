// Animation assets: the base every animation asset derives from (which skeleton it was made
// for), sequences and montages as far as placement of timed elements needs them, and
// FAnimLinkableElement, the record behind anything placed at a time in a montage or sequence
// (sections, notifies), which keeps its time absolute, relative to its segment's start or as a
// fraction of the segment so it stays with the right part of the animation. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Misc/Guid.h"
#include "UObject/Object.h"

class FArchive;
class UAnimMontage;
class UAnimSequenceBase;
class USkeleton;

class UAnimationAsset : public UObject {
    DECLARE_OBJECT_CLASS(UAnimationAsset, UObject)
public:
    explicit UAnimationAsset(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // Loads the skeleton completely before the asset's users touch it.
    void PostLoad() override;
    // The identity of the skeleton is stored from engine file version 338 on.
    void SerializeToArchive(FArchive& Ar) override;
    // Nothing for null or the current skeleton.
    void AssignSkeleton(USkeleton* NewSkeleton);

    USkeleton* Skeleton = nullptr;
    FGuid SkeletonIdentity;
};

class UAnimSequenceBase : public UAnimationAsset {
    DECLARE_OBJECT_CLASS(UAnimSequenceBase, UAnimationAsset)
public:
    explicit UAnimSequenceBase(const FObjectInitializer& Initializer) : UAnimationAsset(Initializer) {}
    float SequenceLength = 0.0f;  // seconds
    float RateScale = 1.0f;
};

// A stretch of a montage track that plays part of a sequence.
struct FAnimSegment {
    UAnimSequenceBase* AnimReference = nullptr;
    float StartPos = 0.0f;  // track seconds
    float AnimStartTime = 0.0f;
    float AnimEndTime = 0.0f;
    float AnimPlayRate = 1.0f;
    int32 LoopingCount = 1;

    // Track seconds the segment lasts; a near-zero rate counts as 1.
    float PlayedLength() const;
};

struct FAnimTrack {
    TArray<FAnimSegment> AnimSegments;
    // The segment covering track time Time, or -1.
    int32 SegmentAtTrackTime(float Time) const;
};

struct FSlotAnimationTrack {
    FName SlotName;
    FAnimTrack AnimTrack;
};

// The base of sequences made of segments of other sequences.
class UAnimCompositeBase : public UAnimSequenceBase {
    DECLARE_OBJECT_CLASS(UAnimCompositeBase, UAnimSequenceBase)
public:
    explicit UAnimCompositeBase(const FObjectInitializer& Initializer) : UAnimSequenceBase(Initializer) {}
};

class UAnimMontage : public UAnimCompositeBase {
    DECLARE_OBJECT_CLASS(UAnimMontage, UAnimCompositeBase)
public:
    explicit UAnimMontage(const FObjectInitializer& Initializer) : UAnimCompositeBase(Initializer) {}
    TArray<FSlotAnimationTrack> SlotAnimTracks;
};

namespace EAnimLinkMethod {
enum Type : uint8 {
    Absolute = 0,      // seconds on the montage track
    Relative = 1,      // seconds after the segment's start
    Proportional = 2,  // fraction of the segment's length after its start
};
} // namespace EAnimLinkMethod

struct FAnimLinkableElement {
    virtual ~FAnimLinkableElement() = default;

    // The element's time expressed in Method; -1 for an unknown method.
    float TimeInMethod(EAnimLinkMethod::Type Method) const;
    // Stores Time, given in Method, in the cached method.
    virtual void AssignTime(float Time, EAnimLinkMethod::Type Method);
    void AttachToMontage(UAnimMontage* Montage, float AbsoluteTime, int32 InSlotIndex);
    void AttachToSequence(UAnimSequenceBase* Sequence, float AbsoluteTime);
    void SwitchLinkMethod(EAnimLinkMethod::Type NewMethod);
    void RefreshLink(float AbsoluteTime);
    // Back to absolute time without a segment; the montage and slot stay.
    void DetachSegment();
    float GetAbsoluteTime() const { return TimeInMethod(EAnimLinkMethod::Absolute); }

    UAnimMontage* LinkedMontage = nullptr;
    int32 SlotIndex = 0;
    int32 SegmentIndex = -1;
    EAnimLinkMethod::Type LinkMethod = EAnimLinkMethod::Absolute;
    EAnimLinkMethod::Type CachedLinkMethod = EAnimLinkMethod::Absolute;
    float SegmentBeginTime = -1.0f;
    float SegmentLength = -1.0f;
    float LinkValue = 0.0f;
    UAnimSequenceBase* LinkedSequence = nullptr;

private:
    // Absolute time T in the cached method.
    float FromAbsolute(float T) const;
    void LinkToSegment(const FAnimSegment& Segment);
};
