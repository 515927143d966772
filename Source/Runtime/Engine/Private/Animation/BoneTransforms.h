// Bone-pose arithmetic shared by the skinned components: composing local transforms into
// component space, normalising, blending over a bone list, and the sorted bone-index lists that
// say which bones a LOD animates.
#pragma once

#include "Animation/ReferenceSkeleton.h"
#include "Components/SceneComponentMath.h"

namespace BoneTransforms {

// Child (relative to Parent) in Parent's space: the order bone poses compose in.
inline FTransform Compose(const FTransform& Child, const FTransform& Parent) {
    return SceneComponentMath::ComposeUnderParent(Child, Parent, false, false, false);
}

inline FVector TransformPosition(const FTransform& T, const FVector& P) {
    return T.GetRotation().RotateVector(T.GetScale3D() * P) + T.GetTranslation();
}

// A near-zero rotation becomes the identity.
void NormalizeRotations(TArray<FTransform>& Transforms);
// Moves Source[b] toward Target[b] by Alpha for every b of Bones: the target at Alpha >= 0.99999,
// the source at Alpha <= 0.00001, else rotation along the shorter arc and linear translation and
// scale.
void BlendTowards(TArray<FTransform>& Source, const TArray<FTransform>& Target, const TArray<uint16>& Bones, float Alpha);
// Out gets the whole reference pose of RefSkeleton.
void FillWithRefPose(TArray<FTransform>& Out, const FReferenceSkeleton& RefSkeleton);
// Inserts each index of Sorted into the sorted Target, skipping those already there.
void MergeSorted(TArray<uint16>& Target, const TArray<uint16>& Sorted);
// Adds every missing ancestor of the bones of the sorted list Bones, keeping it sorted.
void CompleteWithAncestors(TArray<uint16>& Bones, const FReferenceSkeleton& RefSkeleton);
// Component-space transforms of every bone from local ones (parents precede children).
void ComposeAll(const TArray<FTransform>& Local, const FReferenceSkeleton& RefSkeleton, TArray<FTransform>& OutComponentSpace);

} // namespace BoneTransforms
