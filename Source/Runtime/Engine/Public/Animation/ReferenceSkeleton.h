// FReferenceSkeleton: the bone tree of a skeleton or a skeletal mesh, with its reference pose.
// Bones are ordered so that every parent comes before its children; the root is bone 0 with
// parent -1. A plain value owned by its asset; read from any thread once the asset is loaded.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"

struct FMeshBoneInfo {
    FName Name;
    int32 ParentIndex = -1;
};

struct FReferenceSkeleton {
    TArray<FMeshBoneInfo> BoneEntries;
    // Local (parent-relative) reference transform of each bone.
    TArray<FTransform> PoseTransforms;

    // Appends a bone; ParentIndex must name an earlier bone (or -1 for the root). Returns its index.
    int32 AddBone(FName Name, int32 ParentIndex, const FTransform& LocalPose);
    int32 GetNum() const { return BoneEntries.Num(); }
    // -1 for the empty name or a name that is absent.
    int32 FindBoneIndex(FName Name) const;
    int32 GetParentIndex(int32 BoneIndex) const { return BoneEntries[BoneIndex].ParentIndex; }
    FName GetBoneName(int32 BoneIndex) const { return BoneEntries[BoneIndex].Name; }
    // Component-space reference transforms, one per bone.
    TArray<FTransform> ComputeComponentSpacePose() const;

private:
    TMap<FName, int32> NameToIndex;
};
