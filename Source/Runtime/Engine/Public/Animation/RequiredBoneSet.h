// FRequiredBoneSet: the bones one asset (a skeletal mesh or a skeleton) needs for evaluation, as a
// list and as bits, with the index maps between skeleton numbering and pose numbering (the mesh's
// own bones when the asset is a mesh). Owns its arrays; holds the asset weakly and its bone tree
// only while that asset lives. Not thread safe: owners rebuild it on the game thread.
#pragma once

#include "Containers/Array.h"
#include "Containers/BitArray.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class UObject;
class USkeleton;
struct FReferenceSkeleton;

struct FRequiredBoneSet {
    TArray<uint16> RequiredBones;
    TBitArray<> RequiredBits;
    FWeakObjectPtr BoundAsset;
    FWeakObjectPtr BoundMesh;
    FWeakObjectPtr BoundSkeleton;
    // Not owned: the bone tree of the bound mesh or skeleton.
    const FReferenceSkeleton* Hierarchy = nullptr;
    TArray<int32> SkeletonIndexToPoseIndex;
    TArray<int32> PoseIndexToSkeletonIndex;
    bool bUseRawData = false;
    bool bUseSourceData = false;

    // Copies Bones (Bones may be this set's own list), binds Asset and rebuilds. Asset must be a
    // skeletal mesh or a skeleton; bone indices must be below its bone count.
    void AssignRequiredBones(const TArray<uint16>& Bones, UObject* Asset);
    void RebuildFromAsset();
    // Bound to an asset that still lives, with a bone tree and at least one bone.
    bool IsValid() const;

    int32 ParentOf(const int32& BoneIndex) const;
    // Whether CandidateAncestor lies above BoneIndex; a bone is not its own descendant.
    bool IsDescendantOf(const int32& BoneIndex, const int32& CandidateAncestor) const;
    // Parent steps from BoneIndex up to Ancestor: 0 for the bone itself, -1 when not above it.
    int32 StepsUpTo(const int32& BoneIndex, const int32& Ancestor) const;
    int32 IndexOfBoneNamed(FName BoneName) const;

private:
    void BuildSkeletonOnlyMaps(const USkeleton& Skeleton);
};
