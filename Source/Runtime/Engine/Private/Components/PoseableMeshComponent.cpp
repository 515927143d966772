/*
 * Lets script read and write individual bones of a skinned mesh by name. BoneSpaceTransforms holds
 * each bone relative to its parent. A read composes the whole chain into component space, and
 * optionally on into world space. A write converts the given transform back into parent-relative
 * form. Allocation seeds the buffer with the reference pose whenever the bone count changes.
 * FillSpaceBases composes the component-space pose, swaps it in as the current one and marks the
 * local bounds stale.
 */
#include "Components/PoseableMeshComponent.h"

#include "Animation/BoneTransforms.h"
#include "Misc/OutputDevice.h"
#include "UObject/NativeClass.h"
#include "UObject/Script.h"

IMPLEMENT_OBJECT_CLASS(UPoseableMeshComponent, u"/Script/Engine", CLF_None) {}

namespace {
void ReportInvalidBoneName(FName BoneName) {
    FFrame::ReportScriptMessage(*FString::Printf(u"Invalid Bone Name '%s'", *BoneName.ToString()), EVerbosityLevel::Warning);
}
} // namespace

TArray<FTransform> UPoseableMeshComponent::ComposeComponentSpacePose() const {
    TArray<FTransform> Result;
    // This reads SkeletalMesh's reference skeleton, so the getters and setters check IsPoseReady
    // before calling it.
    BoneTransforms::ComposeAll(BoneSpaceTransforms, SkeletalMesh->RefSkeleton, Result);
    return Result;
}

FTransform UPoseableMeshComponent::GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const {
    // If the pose is not ready or the name is unknown, a default-constructed transform is
    // returned. An unknown name also produces a script warning.
    if (!IsPoseReady()) return FTransform();
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0) {
        ReportInvalidBoneName(BoneName);
        return FTransform();
    }
    // The whole skeleton is composed on every call, so the cost grows with the bone count, not
    // with the depth of the requested bone.
    const TArray<FTransform> Pose = ComposeComponentSpacePose();
    if (!Pose.IsValidIndex(BoneIndex)) return FTransform();
    // A world-space result is the component-space bone composed with ComponentToWorld.
    return BoneSpace == EBoneSpaces::ComponentSpace ? Pose[BoneIndex] : BoneTransforms::Compose(Pose[BoneIndex], ComponentToWorld);
}

FVector UPoseableMeshComponent::GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const {
    return GetBoneTransformByName(BoneName, BoneSpace).GetTranslation();
}

FRotator UPoseableMeshComponent::GetBoneRotationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const {
    return GetBoneTransformByName(BoneName, BoneSpace).GetRotation().Rotator();
}

FVector UPoseableMeshComponent::GetBoneScaleByName(FName BoneName, EBoneSpaces::Type BoneSpace) const {
    return GetBoneTransformByName(BoneName, BoneSpace).GetScale3D();
}

void UPoseableMeshComponent::SetBoneTransformByName(FName BoneName, const FTransform& InTransform, EBoneSpaces::Type BoneSpace) {
    if (!IsPoseReady()) return;
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0 || BoneIndex >= BoneSpaceTransforms.Num()) return;
    // A world-space input is first made relative to the component.
    BoneSpaceTransforms[BoneIndex] = BoneSpace == EBoneSpaces::WorldSpace ? InTransform.GetRelativeTransform(ComponentToWorld) : InTransform;
    const int32 Parent = SkeletalMesh->RefSkeleton.GetParentIndex(BoneIndex);
    if (Parent >= 0) {
        const TArray<FTransform> Pose = ComposeComponentSpacePose();
        // A non-root bone then becomes relative to its parent's component-space transform. For
        // example, a parent at (10,0,0) with no rotation and an input at (15,0,0) store (5,0,0). A
        // root bone keeps the component-space value.
        BoneSpaceTransforms[BoneIndex] = BoneSpaceTransforms[BoneIndex].GetRelativeTransform(Pose[Parent]);
    }
    FlagRenderDynamicDataDirty();
}

void UPoseableMeshComponent::SetBoneLocationByName(FName BoneName, const FVector& InLocation, EBoneSpaces::Type BoneSpace) {
    // These setters read the bone in the same space, change one part and write it back, so the
    // other parts are kept. For an unknown name, the read warns and the write is dropped.
    FTransform Transform = GetBoneTransformByName(BoneName, BoneSpace);
    Transform.SetTranslation(InLocation);
    SetBoneTransformByName(BoneName, Transform, BoneSpace);
}

void UPoseableMeshComponent::SetBoneRotationByName(FName BoneName, const FRotator& InRotation, EBoneSpaces::Type BoneSpace) {
    FTransform Transform = GetBoneTransformByName(BoneName, BoneSpace);
    Transform.SetRotation(InRotation.Quaternion());
    SetBoneTransformByName(BoneName, Transform, BoneSpace);
}

void UPoseableMeshComponent::SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace) {
    FTransform Transform = GetBoneTransformByName(BoneName, BoneSpace);
    Transform.SetScale3D(InScale3D);
    SetBoneTransformByName(BoneName, Transform, BoneSpace);
}

void UPoseableMeshComponent::ResetBoneTransformByName(FName BoneName) {
    if (!SkeletalMesh) return;
    const int32 BoneIndex = GetBoneIndex(BoneName);
    if (BoneIndex < 0) {
        ReportInvalidBoneName(BoneName);
        return;
    }
    // The bone goes back to the reference skeleton's pose at the same index.
    if (BoneSpaceTransforms.IsValidIndex(BoneIndex)) BoneSpaceTransforms[BoneIndex] = SkeletalMesh->RefSkeleton.PoseTransforms[BoneIndex];
}

bool UPoseableMeshComponent::AllocateBoneTransformBuffers() {
    // When base allocation fails, the local transforms are cleared, so later reads and writes find
    // no bones.
    if (!USkinnedMeshComponent::AllocateBoneTransformBuffers()) {
        BoneSpaceTransforms.Empty();
        return false;
    }
    const FReferenceSkeleton& RefSkeleton = SkeletalMesh->RefSkeleton;
    // Only a change in bone count reseeds the reference pose and marks every bone as required. The
    // same count keeps the pose that was set earlier.
    if (BoneSpaceTransforms.Num() != RefSkeleton.GetNum()) {
        BoneSpaceTransforms = RefSkeleton.PoseTransforms;
        TArray<uint16> AllBones;
        for (int32 Bone = 0; Bone < RefSkeleton.GetNum(); ++Bone) AllBones.Add(uint16(Bone));
        RequiredBones.AssignRequiredBones(AllBones, SkeletalMesh);
    }
    FillSpaceBases();
    return true;
}

void UPoseableMeshComponent::RefreshBoneTransforms(FActorComponentTickFunction* TickFunction) {
    // No refresh happens until the space-base buffers have been allocated.
    if (!SkeletalMesh || GetSpaceBases().Num() == 0) return;
    FillSpaceBases();
    FlagRenderDynamicDataDirty();
}

void UPoseableMeshComponent::FillSpaceBases() {
    if (!SkeletalMesh) return;
    BoneTransforms::ComposeAll(BoneSpaceTransforms, SkeletalMesh->RefSkeleton, GetEditableSpaceBases());
    // Finalising: the new pose becomes the one everybody reads.
    bPendingSpaceBasesSwap = true;
    SwapSpaceBasesBuffers();
    // The bounds are marked stale because the bones may have moved outside them.
    MarkLocalBoundsStale();
}
