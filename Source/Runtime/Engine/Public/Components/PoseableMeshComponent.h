// UPoseableMeshComponent: a skinned mesh component whose pose is set bone by bone from code or
// scripts rather than produced by animation. It keeps each bone's parent-relative transform and
// composes them into the component-space buffer skinning reads. Game thread only.
#pragma once

#include "Animation/RequiredBoneSet.h"
#include "Components/SkinnedMeshComponent.h"

class UPoseableMeshComponent : public USkinnedMeshComponent {
    DECLARE_OBJECT_CLASS(UPoseableMeshComponent, USkinnedMeshComponent)
public:
    explicit UPoseableMeshComponent(const FObjectInitializer& Initializer) : USkinnedMeshComponent(Initializer) {}

    // Identity without a mesh, with an unbound bone set, or for an unknown name (which is reported
    // as a script warning).
    FTransform GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    FVector GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    FRotator GetBoneRotationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    FVector GetBoneScaleByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    // Unknown names are ignored silently.
    void SetBoneTransformByName(FName BoneName, const FTransform& InTransform, EBoneSpaces::Type BoneSpace);
    void SetBoneLocationByName(FName BoneName, const FVector& InLocation, EBoneSpaces::Type BoneSpace);
    void SetBoneRotationByName(FName BoneName, const FRotator& InRotation, EBoneSpaces::Type BoneSpace);
    void SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace);
    // Back to the reference pose; the next bone refresh shows it.
    void ResetBoneTransformByName(FName BoneName);

    bool AllocateBoneTransformBuffers() override;
    void RefreshBoneTransforms(FActorComponentTickFunction* TickFunction = nullptr) override;

    // Parent-relative transform of every bone; empty until the buffers are allocated.
    TArray<FTransform> BoneSpaceTransforms;
    FRequiredBoneSet RequiredBones;

private:
    // Composes BoneSpaceTransforms into the editable buffer and makes it the pose shown.
    void FillSpaceBases();
    TArray<FTransform> ComposeComponentSpacePose() const;
    bool IsPoseReady() const { return SkeletalMesh && RequiredBones.IsValid(); }
};
