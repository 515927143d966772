// USkeletalMesh: a mesh skinned to a bone tree. It owns its reference skeleton, the inverse
// reference matrices skinning starts from, its sockets, morph targets, materials and imported
// bounds, and per LOD the skinned vertices (in sections with their bone maps) and the bones that
// LOD animates. Game thread only; the render data is read-only once built.
#pragma once

#include "Animation/ReferenceSkeleton.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "Math/Rotator.h"
#include "UObject/Object.h"

class UMaterialInterface;
class UPhysicsAsset;
class USkeleton;
class USkeletalMesh;

// A named place on a bone: its transform relative to the bone.
class USkeletalMeshSocket : public UObject {
    DECLARE_OBJECT_CLASS(USkeletalMeshSocket, UObject)
public:
    explicit USkeletalMeshSocket(const FObjectInitializer& Initializer) : UObject(Initializer) {}
    FTransform GetSocketLocalTransform() const;

    FName SocketName;
    FName BoneName;
    FVector RelativeLocation;
    FRotator RelativeRotation;
    FVector RelativeScale = FVector(1.0f, 1.0f, 1.0f);
    // The socket's bone is animated even when its LOD would drop it.
    bool bForceAlwaysAnimated = true;
};

// An animation of a mesh's vertices, made for one mesh.
class UVertexAnimBase : public UObject {
    DECLARE_OBJECT_CLASS(UVertexAnimBase, UObject)
public:
    explicit UVertexAnimBase(const FObjectInitializer& Initializer) : UObject(Initializer) {}
    USkeletalMesh* BaseSkelMesh = nullptr;
};

// A vertex-offset shape of one mesh, blended in by weight; named by its object name.
class UMorphTarget : public UVertexAnimBase {
    DECLARE_OBJECT_CLASS(UMorphTarget, UVertexAnimBase)
public:
    explicit UMorphTarget(const FObjectInitializer& Initializer) : UVertexAnimBase(Initializer) {}
};

// A morph target applied to a mesh this frame.
struct FActiveVertexAnim {
    UMorphTarget* VertAnim = nullptr;
    float Weight = 0.0f;
    float Time = 0.0f;
};

// A vertex bound to one bone of its section's bone map.
struct FRigidSkinVertex {
    FVector Position;
    uint8 Bone = 0;
    FColor Color = FColor(255, 255, 255, 255);
};

// A vertex blended between up to eight bones of its section's bone map; the weights of the used
// influences sum to 255. Four-influence vertices leave the last four weights zero.
struct FSoftSkinVertex {
    static constexpr int32 MaxInfluences = 8;
    FVector Position;
    uint8 InfluenceBones[MaxInfluences] = {};
    uint8 InfluenceWeights[MaxInfluences] = {};
    FColor Color = FColor(255, 255, 255, 255);
};

// Vertices of one LOD are numbered section by section, each section's rigid vertices first.
struct FSkelMeshSection {
    // Section influence index → reference-skeleton bone index.
    TArray<uint16> BoneMap;
    TArray<FRigidSkinVertex> RigidVertices;
    TArray<FSoftSkinVertex> SoftVertices;
    int32 NumVertices() const { return RigidVertices.Num() + SoftVertices.Num(); }
};

struct FStaticLODModel {
    TArray<FSkelMeshSection> Sections;
    // Sorted bone indices this LOD animates; parents are always included.
    TArray<uint16> RequiredBones;
    int32 NumVertices() const;
    // Largest bone map of any section: the GPU skins a limited number of bones per section.
    int32 MaxBonesPerSection() const;
};

struct FSkeletalMeshResource {
    TArray<FStaticLODModel> LODModels;
    // Whether some section uses more bones than the GPU can skin at that feature level.
    bool RequiresCPUSkinning(int32 FeatureLevel) const;
};

struct FSkeletalMeshLODInfo {
    // Largest screen size (bounding-sphere diameter over view width) this LOD is used at.
    float ScreenSize = 0.0f;
    bool bHasBeenSimplified = false;
};

class USkeletalMesh : public UObject {
    DECLARE_OBJECT_CLASS(USkeletalMesh, UObject)
public:
    explicit USkeletalMesh(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // Rebuilds RefBasesInvMatrix from the reference pose; call after the skeleton changes.
    void CalculateInvRefMatrices();
    USkeletalMeshSocket* FindSocket(FName SocketName) const;
    const TArray<USkeletalMeshSocket*>& GetActiveSocketList() const { return Sockets; }
    UMorphTarget* FindMorphTarget(FName MorphTargetName) const;
    // Gives LOD LODIndex the bones Bones plus every ancestor of them, sorted.
    void SetLODRequiredBones(int32 LODIndex, const TArray<uint16>& Bones);
    FString GetDetailedInfo() const { return GetFName().ToString(); }

    USkeleton* Skeleton = nullptr;
    FReferenceSkeleton RefSkeleton;
    // Component space to bone space of each bone in the reference pose.
    TArray<FMatrix> RefBasesInvMatrix;
    TArray<USkeletalMeshSocket*> Sockets;
    TArray<UMorphTarget*> MorphTargets;
    TArray<UMaterialInterface*> Materials;
    TArray<FSkeletalMeshLODInfo> LODInfo;
    FBoxSphereBounds ImportedBounds;
    UPhysicsAsset* PhysicsAsset = nullptr;
    float StreamingTextureFactor = 1.0f;
    FSkeletalMeshResource Resource;
};
