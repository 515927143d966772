/*
 * Implements the base animation instance and a single-asset player, both owned by a skeletal mesh
 * component. UAnimInstance finds that component through its outer. Its InitializeAnimation resets
 * curves, root motion and time, clears the component's morph weights and rebuilds the required
 * bone list from the mesh. UAnimSingleNodeInstance plays one asset, advancing CurrentTime with
 * looping, reverse play and a stop at either end, and pushes its state into the component when
 * initialised. ConsumeExtractedRootMotion hands out gathered root motion once.
 */
#include "Animation/AnimInstance.h"

#include "Animation/AnimationAsset.h"
#include "Animation/Skeleton.h"
#include "Components/SkeletalMeshComponent.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS(UAnimInstance, u"/Script/Engine", CLF_None) {
    Builder.Property(u"CurrentSkeleton", &UAnimInstance::CurrentSkeleton);
}
IMPLEMENT_OBJECT_CLASS(UAnimSingleNodeInstance, u"/Script/Engine", CLF_None) {
    Builder.Property(u"CurrentAsset", &UAnimSingleNodeInstance::CurrentAsset);
    Builder.Property(u"CurrentTime", &UAnimSingleNodeInstance::CurrentTime);
    Builder.Property(u"PlayRate", &UAnimSingleNodeInstance::PlayRate);
}

// Null whenever the outer is not a skeletal mesh component, so every caller in this file checks
// the result.
USkeletalMeshComponent* UAnimInstance::GetSkelMeshComponent() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(USkeletalMeshComponent::StaticClass()) ? static_cast<USkeletalMeshComponent*>(Outer) : nullptr;
}

void UAnimInstance::InitializeAnimation() {
    USkeletalMeshComponent* Component = GetSkelMeshComponent();
    // The skeleton is cleared when there is no component or no mesh.
    CurrentSkeleton = Component && Component->SkeletalMesh ? Component->SkeletalMesh->Skeleton : nullptr;
    MorphTargetCurves.Empty();
    MaterialParameterCurves.Empty();
    VertexAnims.Empty();
    ExtractedRootMotion = FRootMotionMovementParams();
    AccumulatedTime = 0.0f;
    // Weights set on the component before (re)initialisation do not survive it.
    if (Component) Component->MorphTargetWeights.Empty();
    RecalcRequiredBones();
}

void UAnimInstance::RecalcRequiredBones() {
    USkeletalMeshComponent* Component = GetSkelMeshComponent();
    // Without a mesh, the previous required bones stay as they were.
    if (!Component || !Component->SkeletalMesh) return;
    RequiredBones.AssignRequiredBones(Component->RequiredBoneIndices, Component->SkeletalMesh);
}

FRootMotionMovementParams UAnimInstance::ConsumeExtractedRootMotion(float Alpha) {
    // Hands out the stored root motion once and resets it, so a second call before more is
    // extracted gets the default value. Alpha scales only the blend weight: weight 1 with Alpha
    // 0.4 gives 0.4.
    FRootMotionMovementParams Result = ExtractedRootMotion;
    Result.BlendWeight *= Alpha;
    ExtractedRootMotion = FRootMotionMovementParams();
    return Result;
}

void UAnimSingleNodeInstance::InitializeAnimation() {
    // Asset and time are reset before the base init, and the component receives this instance's
    // state only afterwards, so it sees the cleared asset.
    CurrentAsset = nullptr;
    CurrentTime = 0.0f;
    UAnimInstance::InitializeAnimation();
    if (USkeletalMeshComponent* Component = GetSkelMeshComponent()) Component->AnimationData.ApplySingleNodeState(*this);
}

void UAnimSingleNodeInstance::SetAnimationAsset(UAnimationAsset* NewAsset, bool bIsLooping, float InPlayRate) {
    // Playback restarts at time 0, but bPlaying and bReverse keep their values.
    CurrentAsset = NewAsset;
    bLooping = bIsLooping;
    PlayRate = InPlayRate;
    CurrentTime = 0.0f;
}

// Only sequence assets report a length. Any other asset yields 0, which pins SetPosition to 0 and
// stops UpdateAnimation from advancing.
float UAnimSingleNodeInstance::GetLength() const {
    if (CurrentAsset && CurrentAsset->IsA(UAnimSequenceBase::StaticClass())) {
        return static_cast<const UAnimSequenceBase*>(CurrentAsset)->SequenceLength;
    }
    return 0.0f;
}

void UAnimSingleNodeInstance::SetPosition(float InPosition, bool bFireNotifies) {
    // Clamped to the asset's length: 3.5 on a 2-second sequence becomes 2.
    CurrentTime = FMath::Clamp(InPosition, 0.0f, GetLength());
}

void UAnimSingleNodeInstance::UpdateAnimation(float DeltaSeconds) {
    UAnimInstance::UpdateAnimation(DeltaSeconds);
    const float Length = GetLength();
    if (!bPlaying || Length <= 0.0f) return;
    // Looping wraps with fmod and lifts negative times by one length. With length 2, time 1.9 and
    // step 0.2 the result is 0.1; in reverse from 0.1 the step gives -0.1, which becomes 1.9.
    // Without looping, reaching either end clamps the time there and stops playback.
    const float Direction = bReverse ? -1.0f : 1.0f;
    float NewTime = CurrentTime + DeltaSeconds * PlayRate * Direction;
    if (bLooping) {
        NewTime = std::fmod(NewTime, Length);
        if (NewTime < 0.0f) NewTime += Length;
    } else if (NewTime >= Length || NewTime <= 0.0f) {
        NewTime = FMath::Clamp(NewTime, 0.0f, Length);
        bPlaying = false;
    }
    CurrentTime = NewTime;
}
