/*
 * Registers the reflected properties of the mesh, socket, vertex-animation, morph-target and
 * skeleton classes, then implements the bone data they share. The reference skeleton keeps
 * parallel arrays of bone info and local poses plus a name-to-index map. A skeleton lazily builds
 * and caches, per mesh, name-matched index tables between its bones and the mesh's bones. The mesh
 * code covers lookups, inverse reference matrices, the CPU-skinning decision and per-LOD
 * required-bone lists.
 */
#include "Animation/SkeletalMesh.h"

#include "Animation/BoneTransforms.h"
#include "Animation/Skeleton.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(USkeletalMesh, u"/Script/Engine", CLF_None) {
    // Each registration pairs a property name with the member it reads and writes, so a name here
    // must match what is stored under that key.
    Builder.Property(u"Skeleton", &USkeletalMesh::Skeleton);
    Builder.Property(u"Sockets", &USkeletalMesh::Sockets);
    Builder.Property(u"MorphTargets", &USkeletalMesh::MorphTargets);
    Builder.Property(u"StreamingTextureFactor", &USkeletalMesh::StreamingTextureFactor);
}
IMPLEMENT_OBJECT_CLASS(USkeletalMeshSocket, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SocketName", &USkeletalMeshSocket::SocketName);
    Builder.Property(u"BoneName", &USkeletalMeshSocket::BoneName);
    Builder.Property(u"RelativeLocation", &USkeletalMeshSocket::RelativeLocation);
    Builder.Property(u"RelativeRotation", &USkeletalMeshSocket::RelativeRotation);
    Builder.Property(u"RelativeScale", &USkeletalMeshSocket::RelativeScale);
    Builder.Property(u"bForceAlwaysAnimated", &USkeletalMeshSocket::bForceAlwaysAnimated);
}
IMPLEMENT_OBJECT_CLASS(UVertexAnimBase, u"/Script/Engine", CLF_None) {
    Builder.Property(u"BaseSkelMesh", &UVertexAnimBase::BaseSkelMesh);
}
IMPLEMENT_OBJECT_CLASS(UMorphTarget, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USkeleton, u"/Script/Engine", CLF_None) {}

// ---- Reference skeleton ----

int32 FReferenceSkeleton::AddBone(FName Name, int32 ParentIndex, const FTransform& LocalPose) {
    // The first bone may have any negative parent (the root), but every later bone must name an
    // existing earlier bone; this keeps parents before children, which ComposeAll and the ancestor
    // walks depend on.
    check(ParentIndex < BoneEntries.Num() && (ParentIndex >= 0 || BoneEntries.Num() == 0));
    const int32 Index = BoneEntries.Add(FMeshBoneInfo{Name, ParentIndex});
    PoseTransforms.Add(LocalPose);
    NameToIndex.Add(Name, Index);
    return Index;
}

int32 FReferenceSkeleton::FindBoneIndex(FName Name) const {
    // None never matches a bone, even if a bone was added under that name.
    if (Name.IsNone()) return -1;
    const int32* Index = NameToIndex.Find(Name);
    return Index ? *Index : -1;
}

TArray<FTransform> FReferenceSkeleton::ComputeComponentSpacePose() const {
    TArray<FTransform> Result;
    BoneTransforms::ComposeAll(PoseTransforms, *this, Result);
    return Result;
}

// ---- Skeleton ----

int32 USkeleton::LinkupIndexForMesh(const USkeletalMesh* Mesh) {
    // Linear search of the cache by mesh; a miss builds a new entry and appends it, so earlier
    // indices stay valid.
    for (int32 Index = 0; Index < LinkupCache.Num(); ++Index) {
        if (LinkupCache[Index].Mesh.Get() == Mesh) return Index;
    }
    FSkeletonToMeshLinkup Linkup;
    Linkup.Mesh = Mesh;
    const int32 NumSkeletonBones = ReferenceSkeleton.GetNum();
    const int32 NumMeshBones = Mesh ? Mesh->RefSkeleton.GetNum() : 0;
    Linkup.SkeletonToMeshTable.Init(-1, NumSkeletonBones);
    Linkup.MeshToSkeletonTable.Init(-1, NumMeshBones);
    // Matching is by name. For example, skeleton bones root, spine, hand and mesh bones root, hand
    // give MeshToSkeletonTable [0, 2] and SkeletonToMeshTable [0, -1, 1]. A null mesh yields an
    // empty mesh table and an all -1 skeleton table.
    for (int32 MeshBone = 0; MeshBone < NumMeshBones; ++MeshBone) {
        const int32 SkeletonBone = ReferenceSkeleton.FindBoneIndex(Mesh->RefSkeleton.GetBoneName(MeshBone));
        Linkup.MeshToSkeletonTable[MeshBone] = SkeletonBone;
        if (SkeletonBone >= 0) Linkup.SkeletonToMeshTable[SkeletonBone] = MeshBone;
    }
    return LinkupCache.Add(std::move(Linkup));
}

const TArray<FTransform>& USkeleton::PoseForRetargetSource(FName RetargetSource) const {
    // A None or unknown source falls back to the reference skeleton's own local poses.
    if (!RetargetSource.IsNone()) {
        if (const FReferencePose* Pose = RetargetPoses.Find(RetargetSource)) return Pose->ReferencePose;
    }
    return ReferenceSkeleton.PoseTransforms;
}

// ---- Mesh ----

FTransform USkeletalMeshSocket::GetSocketLocalTransform() const {
    return FTransform(RelativeRotation.Quaternion(), RelativeLocation, RelativeScale);
}

int32 FStaticLODModel::NumVertices() const {
    int32 Count = 0;
    for (const FSkelMeshSection& Section : Sections) Count += Section.NumVertices();
    return Count;
}

int32 FStaticLODModel::MaxBonesPerSection() const {
    int32 Largest = 0;
    for (const FSkelMeshSection& Section : Sections) Largest = FMath::Max(Largest, Section.BoneMap.Num());
    return Largest;
}

bool FSkeletalMeshResource::RequiresCPUSkinning(int32 FeatureLevel) const {
    // The lowest feature level's GPU skinning handles 75 bones per section, the others 256.
    const int32 GPUBoneLimit = FeatureLevel == 0 ? 75 : 256;
    for (const FStaticLODModel& Model : LODModels) {
        if (Model.MaxBonesPerSection() > GPUBoneLimit) return true;
    }
    return false;
}

void USkeletalMesh::CalculateInvRefMatrices() {
    // One inverse per bone of the component-space reference pose, so the array always has the
    // reference skeleton's bone count.
    const TArray<FTransform> ComponentSpace = RefSkeleton.ComputeComponentSpacePose();
    RefBasesInvMatrix.SetNum(ComponentSpace.Num());
    for (int32 Bone = 0; Bone < ComponentSpace.Num(); ++Bone) {
        RefBasesInvMatrix[Bone] = ComponentSpace[Bone].ToMatrixWithScale().Inverse();
    }
}

USkeletalMeshSocket* USkeletalMesh::FindSocket(FName SocketName) const {
    if (SocketName.IsNone()) return nullptr;
    // Null entries are skipped and the first socket with the name wins.
    for (USkeletalMeshSocket* Socket : Sockets) {
        if (Socket && Socket->SocketName == SocketName) return Socket;
    }
    return nullptr;
}

UMorphTarget* USkeletalMesh::FindMorphTarget(FName MorphTargetName) const {
    if (MorphTargetName.IsNone()) return nullptr;
    for (UMorphTarget* Target : MorphTargets) {
        if (Target && Target->GetFName() == MorphTargetName) return Target;
    }
    return nullptr;
}

void USkeletalMesh::SetLODRequiredBones(int32 LODIndex, const TArray<uint16>& Bones) {
    // Asking for a LOD beyond the current count grows the LOD array with default models up to that
    // index.
    if (Resource.LODModels.Num() <= LODIndex) Resource.LODModels.SetNum(LODIndex + 1);
    TArray<uint16> Sorted = Bones;
    // CompleteWithAncestors expects a sorted list; the stored list ends up sorted and closed under
    // parents.
    Sorted.Sort();
    BoneTransforms::CompleteWithAncestors(Sorted, RefSkeleton);
    Resource.LODModels[LODIndex].RequiredBones = std::move(Sorted);
}
