// UAnimInstance: the object that turns time into a pose for one skeletal mesh component (its
// outer). The base produces the reference pose; animation graphs override EvaluateAnimation.
// UAnimSingleNodeInstance plays one animation asset. Updated and initialised on the game thread;
// EvaluateAnimation may run on a worker while the game thread does not touch the instance.
#pragma once

#include "Animation/RequiredBoneSet.h"
#include "Animation/SkeletalMesh.h"
#include "Containers/Map.h"
#include "UObject/Object.h"

class UAnimationAsset;
class USkeletalMeshComponent;
class USkeleton;

namespace ERootMotionMode {
enum Type : uint8 {
    NoRootMotionExtraction = 0,
    IgnoreRootMotion = 1,
    RootMotionFromEverything = 2,
    RootMotionFromMontagesOnly = 3,
};
} // namespace ERootMotionMode

// Root motion an instance hands over for one frame.
struct FRootMotionMovementParams {
    bool bHasRootMotion = false;
    float BlendWeight = 0.0f;
    FTransform RootMotionTransform;
};

class UAnimInstance : public UObject {
    DECLARE_OBJECT_CLASS(UAnimInstance, UObject)
public:
    explicit UAnimInstance(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // The owning component (the outer), or null.
    USkeletalMeshComponent* GetSkelMeshComponent() const;
    // Takes the skeleton of the component's mesh, clears time-dependent state and the component's
    // own morph weights.
    virtual void InitializeAnimation();
    virtual void UninitializeAnimation() {}
    virtual void UpdateAnimation(float DeltaSeconds) { AccumulatedTime += DeltaSeconds; }
    virtual void PreEvaluateAnimation() {}
    // Writes local bone transforms into OutPose (sized to the mesh's bones, pre-filled with the
    // reference pose). The base keeps the reference pose. May run on a worker thread.
    virtual void EvaluateAnimation(TArray<FTransform>& OutPose) {}
    virtual void PostEvaluateAnimation() {}
    // Rebuilds RequiredBones from the component's required bones.
    void RecalcRequiredBones();
    bool HasRootMotionMontage() const { return bRootMotionMontagePlaying; }
    // The extracted root motion scaled by Alpha; the stored motion is consumed.
    FRootMotionMovementParams ConsumeExtractedRootMotion(float Alpha);

    USkeleton* CurrentSkeleton = nullptr;
    // The skeleton an anim-graph class targets; set on the class default object.
    USkeleton* TargetSkeleton = nullptr;
    TMap<FName, float> MorphTargetCurves;
    TMap<FName, float> MaterialParameterCurves;
    TArray<FActiveVertexAnim> VertexAnims;
    FRequiredBoneSet RequiredBones;
    ERootMotionMode::Type RootMotionMode = ERootMotionMode::RootMotionFromMontagesOnly;
    bool bRootMotionMontagePlaying = false;
    FRootMotionMovementParams ExtractedRootMotion;
    float AccumulatedTime = 0.0f;
};

class UAnimSingleNodeInstance : public UAnimInstance {
    DECLARE_OBJECT_CLASS(UAnimSingleNodeInstance, UAnimInstance)
public:
    explicit UAnimSingleNodeInstance(const FObjectInitializer& Initializer) : UAnimInstance(Initializer) {}

    // Clears the asset and time, then applies the owning component's AnimationData.
    void InitializeAnimation() override;
    // Advances CurrentTime while playing; wraps when looping, else stops at the ends.
    void UpdateAnimation(float DeltaSeconds) override;

    void SetAnimationAsset(UAnimationAsset* NewAsset, bool bIsLooping = true, float InPlayRate = 1.0f);
    void SetPosition(float InPosition, bool bFireNotifies = true);
    void SetPlayRate(float InPlayRate) { PlayRate = InPlayRate; }
    void SetLooping(bool bIsLooping) { bLooping = bIsLooping; }
    void SetPlaying(bool bIsPlaying) { bPlaying = bIsPlaying; }
    float GetLength() const;

    UAnimationAsset* CurrentAsset = nullptr;
    float CurrentTime = 0.0f;
    float PlayRate = 1.0f;
    uint32 bLooping : 1 = 1;
    uint32 bPlaying : 1 = 1;
    uint32 bReverse : 1 = 0;
};
