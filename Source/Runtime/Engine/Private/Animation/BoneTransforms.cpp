/*
 * Provides pose helpers over arrays of transforms indexed by bone and over sorted lists of bone
 * indices. They normalise rotations, blend one pose toward another on chosen bones and copy the
 * reference pose. They also merge two sorted index lists, add every ancestor to a bone list, and
 * turn local transforms into component space by composing each bone with its parent. The ancestor
 * and composition passes rely on each parent having a lower index than its child.
 */
#include "Animation/BoneTransforms.h"

namespace BoneTransforms {

void NormalizeRotations(TArray<FTransform>& Transforms) {
    for (FTransform& Transform : Transforms) {
        // Each rotation goes through SceneComponentMath::NormalizedOrIdentity.
        Transform.SetRotation(SceneComponentMath::NormalizedOrIdentity(Transform.GetRotation()));
    }
}

void BlendTowards(TArray<FTransform>& Source, const TArray<FTransform>& Target, const TArray<uint16>& Bones, float Alpha) {
    // An Alpha at or below 0.00001 changes nothing, and one at or above 0.99999 copies the target;
    // bones beyond either array are skipped.
    if (Alpha <= 0.00001f) return;
    for (const uint16 Bone : Bones) {
        if (Bone >= Source.Num() || Bone >= Target.Num()) continue;
        if (Alpha >= 0.99999f) {
            Source[Bone] = Target[Bone];
            continue;
        }
        const FTransform& From = Source[Bone];
        const FTransform& To = Target[Bone];
        FQuat ToRotation = To.GetRotation();
        const FQuat FromRotation = From.GetRotation();
        // The shorter arc: flip the target when the two are more than half a turn apart.
        const float Dot = FromRotation.X * ToRotation.X + FromRotation.Y * ToRotation.Y + FromRotation.Z * ToRotation.Z +
                          FromRotation.W * ToRotation.W;
        // A quaternion and its negation describe the same rotation, so the flip changes only the
        // blend path.
        if (Dot < 0.0f) ToRotation = FQuat(-ToRotation.X, -ToRotation.Y, -ToRotation.Z, -ToRotation.W);
        // Rotation blends component-wise and is renormalised afterwards, while translation and
        // scale blend linearly. At Alpha 0.5, a translation of 0 moving toward 10 gives 5.
        const FQuat Blended(FromRotation.X + (ToRotation.X - FromRotation.X) * Alpha, FromRotation.Y + (ToRotation.Y - FromRotation.Y) * Alpha,
                            FromRotation.Z + (ToRotation.Z - FromRotation.Z) * Alpha, FromRotation.W + (ToRotation.W - FromRotation.W) * Alpha);
        const FVector Translation = From.GetTranslation() + (To.GetTranslation() - From.GetTranslation()) * Alpha;
        const FVector Scale = From.GetScale3D() + (To.GetScale3D() - From.GetScale3D()) * Alpha;
        Source[Bone] = FTransform(SceneComponentMath::NormalizedOrIdentity(Blended), Translation, Scale);
    }
}

void FillWithRefPose(TArray<FTransform>& Out, const FReferenceSkeleton& RefSkeleton) { Out = RefSkeleton.PoseTransforms; }

// Both inputs must be ascending. A value present in both is kept once, while repeats within one
// input stay: [1,4,6] with [2,4,7] gives [1,2,4,6,7].
void MergeSorted(TArray<uint16>& Target, const TArray<uint16>& Sorted) {
    TArray<uint16> Result;
    Result.Reserve(Target.Num() + Sorted.Num());
    int32 A = 0;
    int32 B = 0;
    while (A < Target.Num() || B < Sorted.Num()) {
        if (B >= Sorted.Num() || (A < Target.Num() && Target[A] < Sorted[B])) {
            Result.Add(Target[A++]);
        } else if (A >= Target.Num() || Sorted[B] < Target[A]) {
            Result.Add(Sorted[B++]);
        } else {
            Result.Add(Target[A++]);
            ++B;
        }
    }
    Target = std::move(Result);
}

void CompleteWithAncestors(TArray<uint16>& Bones, const FReferenceSkeleton& RefSkeleton) {
    TArray<bool> Present;
    Present.Init(false, RefSkeleton.GetNum());
    for (const uint16 Bone : Bones) {
        // Indices outside the skeleton are dropped.
        if (Bone < Present.Num()) Present[Bone] = true;
    }
    // Walking from the last bone down reaches every ancestor after its descendants.
    for (int32 Bone = Present.Num() - 1; Bone > 0; --Bone) {
        // Bone 0's parent is never looked up, so the root adds nothing.
        if (!Present[Bone]) continue;
        const int32 Parent = RefSkeleton.GetParentIndex(Bone);
        if (Parent >= 0) Present[Parent] = true;
    }
    // Rebuilt in ascending order without repeats. If bone 5's parent is 2 and 2's parent is 0,
    // then {5} becomes {0, 2, 5}.
    Bones.Reset();
    for (int32 Bone = 0; Bone < Present.Num(); ++Bone) {
        if (Present[Bone]) Bones.Add(uint16(Bone));
    }
}

void ComposeAll(const TArray<FTransform>& Local, const FReferenceSkeleton& RefSkeleton, TArray<FTransform>& OutComponentSpace) {
    OutComponentSpace.SetNum(Local.Num());
    for (int32 Bone = 0; Bone < Local.Num(); ++Bone) {
        // Bones past the reference skeleton count as roots and keep their local transform. The
        // others compose with their parent's component-space entry, which the loop has already
        // written.
        const int32 Parent = Bone < RefSkeleton.GetNum() ? RefSkeleton.GetParentIndex(Bone) : -1;
        OutComponentSpace[Bone] = Parent >= 0 ? Compose(Local[Bone], OutComponentSpace[Parent]) : Local[Bone];
    }
}

} // namespace BoneTransforms
