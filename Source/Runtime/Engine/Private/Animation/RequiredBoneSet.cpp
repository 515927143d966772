/*
 * Works out which bones an animation pass evaluates and how skeleton and pose bone indices map to
 * each other, from a bound asset that is either a skeletal mesh or a skeleton. AssignRequiredBones
 * stores the sorted bone list and the asset, then RebuildFromAsset derives the hierarchy, a bit
 * per required bone and the two index maps. The hierarchy queries that follow all walk parent
 * links of that hierarchy, so they need a successful rebuild first.
 */
#include "Animation/RequiredBoneSet.h"

#include "Animation/SkeletalMesh.h"
#include "Animation/Skeleton.h"

void FRequiredBoneSet::AssignRequiredBones(const TArray<uint16>& Bones, UObject* Asset) {
    // The guard lets a caller pass this set's own RequiredBones back in and rebuild without
    // copying the list onto itself.
    if (&Bones != &RequiredBones) RequiredBones = Bones;
    BoundAsset = Asset;
    RebuildFromAsset();
}

void FRequiredBoneSet::RebuildFromAsset() {
    Hierarchy = nullptr;
    UObject* Asset = BoundAsset.Get();
    // A mesh takes precedence: its own reference skeleton becomes the hierarchy, and its skeleton
    // only widens the bit array and supplies the linkup.
    USkeletalMesh* Mesh = Asset && Asset->IsA(USkeletalMesh::StaticClass()) ? static_cast<USkeletalMesh*>(Asset) : nullptr;
    BoundMesh = Mesh;
    USkeleton* Skeleton = nullptr;
    if (Mesh) {
        Hierarchy = &Mesh->RefSkeleton;
        Skeleton = Mesh->Skeleton;
    } else {
        Skeleton = Asset && Asset->IsA(USkeleton::StaticClass()) ? static_cast<USkeleton*>(Asset) : nullptr;
        if (Skeleton) Hierarchy = &Skeleton->ReferenceSkeleton;
    }
    BoundSkeleton = Skeleton;

    const int32 HierarchyBones = Hierarchy ? Hierarchy->GetNum() : 0;
    // A mesh may have fewer bones than its skeleton: every skeleton index still gets a bit.
    const int32 NumBits = Skeleton ? FMath::Max(HierarchyBones, Skeleton->ReferenceSkeleton.GetNum()) : HierarchyBones;
    RequiredBits.Empty(NumBits);
    RequiredBits.Init(false, NumBits);
    for (const uint16 Bone : RequiredBones) {
        // Indices past the bit count are skipped rather than set.
        if (Bone < NumBits) RequiredBits.Set(Bone, true);
    }

    SkeletonIndexToPoseIndex.Empty();
    if (!Mesh) {
        PoseIndexToSkeletonIndex.Empty();
        if (Skeleton) BuildSkeletonOnlyMaps(*Skeleton);
        return;
    }
    if (!Skeleton) {
        PoseIndexToSkeletonIndex.Empty();
        return;
    }
    // With both a mesh and a skeleton the maps are the cached linkup tables, built by bone name on
    // first use.
    const FSkeletonToMeshLinkup& Linkup = Skeleton->LinkupCache[Skeleton->LinkupIndexForMesh(Mesh)];
    SkeletonIndexToPoseIndex = Linkup.SkeletonToMeshTable;
    PoseIndexToSkeletonIndex = Linkup.MeshToSkeletonTable;
}

void FRequiredBoneSet::BuildSkeletonOnlyMaps(const USkeleton& Skeleton) {
    // The pose count of the default retarget source sizes the map, so a skeleton-only set maps
    // each required bone to itself and every other bone to -1.
    const int32 NumBones = Skeleton.PoseForRetargetSource(FName()).Num();
    SkeletonIndexToPoseIndex.Init(-1, NumBones);
    for (const uint16 Bone : RequiredBones) {
        if (Bone < NumBones) SkeletonIndexToPoseIndex[Bone] = Bone;
    }
    PoseIndexToSkeletonIndex = SkeletonIndexToPoseIndex;
}

bool FRequiredBoneSet::IsValid() const {
    return BoundAsset.IsValid() && Hierarchy != nullptr && RequiredBones.Num() > 0;
}

// Needs a non-null Hierarchy, which only a rebuild from a mesh or skeleton sets.
int32 FRequiredBoneSet::ParentOf(const int32& BoneIndex) const { return Hierarchy->GetParentIndex(BoneIndex); }

bool FRequiredBoneSet::IsDescendantOf(const int32& BoneIndex, const int32& CandidateAncestor) const {
    // Rejecting lower-or-equal indices early relies on parents always having smaller indices than
    // their children.
    if (CandidateAncestor >= BoneIndex) return false;
    for (int32 Walk = ParentOf(BoneIndex); Walk != -1; Walk = ParentOf(Walk)) {
        if (Walk == CandidateAncestor) return true;
    }
    return false;
}

// Counts parent steps from the bone to Ancestor, 0 when they are the same bone. For example, bone
// 5 whose parent is 2, whose parent is 0, gives StepsUpTo(5, 0) = 2, and -1 when Ancestor is not
// on the chain.
int32 FRequiredBoneSet::StepsUpTo(const int32& BoneIndex, const int32& Ancestor) const {
    if (BoneIndex < Ancestor) return -1;
    int32 Steps = 0;
    for (int32 Walk = BoneIndex; Walk != -1; Walk = ParentOf(Walk), ++Steps) {
        if (Walk == Ancestor) return Steps;
    }
    return -1;
}

int32 FRequiredBoneSet::IndexOfBoneNamed(FName BoneName) const { return Hierarchy ? Hierarchy->FindBoneIndex(BoneName) : -1; }
