// UPhysicsAsset: the rigid-body ragdoll of a skeletal mesh: one body setup per simulated bone,
// the constraints between bodies, the bodies that count for bounds, and the body pairs that must
// not collide with each other. The by-bone lookup and the bounds list are derived data, rebuilt
// on load when missing. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Templates/TypeHash.h"
#include "UObject/Object.h"

class UBodySetup;
class UPhysicsConstraintTemplate;

// Two body indices in the order given.
struct FBodyIndexPair {
    int32 Indices[2] = {0, 0};
    FBodyIndexPair() = default;
    FBodyIndexPair(int32 First, int32 Second) : Indices{First, Second} {}
    bool operator==(const FBodyIndexPair& Other) const { return Indices[0] == Other.Indices[0] && Indices[1] == Other.Indices[1]; }
};
inline uint32 GetTypeHash(const FBodyIndexPair& Pair) { return HashCombine(GetTypeHash(Pair.Indices[0]), GetTypeHash(Pair.Indices[1])); }

// What the asset needs of a skeletal mesh's bones (its reference skeleton and the component's
// posed bones); the skeletal mesh side implements it.
class IPhysicsAssetSkeleton {
public:
    virtual ~IPhysicsAssetSkeleton() = default;
    // -1 when the skeleton has no such bone.
    virtual int32 FindBoneIndex(FName BoneName) const = 0;
    // -1 for the root.
    virtual int32 GetParentIndex(int32 BoneIndex) const = 0;
    // The bone's world transform under LocalToWorld; false when the bone is not posed.
    virtual bool GetBoneWorldTransform(int32 BoneIndex, const FTransform& LocalToWorld, FTransform& OutTransform) const = 0;
};

class UPhysicsAsset : public UObject {
    DECLARE_OBJECT_CLASS(UPhysicsAsset, UObject)
public:
    explicit UPhysicsAsset(const FObjectInitializer& Initializer);

    void PostLoad() override;
    void SerializeToArchive(FArchive& Ar) override;
    // "N Bodies, M Constraints".
    FString GetDescriptionText() const override;
    // "Bodies" and "Constraints" (counts), then the object's own tags.
    void CollectAssetTags(TArray<FAssetRegistryTag>& OutTags) override;

    // A later body of a bone replaces an earlier one in the lookup.
    void RebuildBodyIndexByBone();
    // The body of a bone, -1 when it has none.
    int32 FindBodyIndex(FName BoneName) const;
    // Appends (without emptying Out) the bodies on bones below BoneName in Skeleton, and the
    // one on BoneName itself with bIncludeParent.
    void CollectBodiesBelowBone(TArray<int32>& Out, FName BoneName, const IPhysicsAssetSkeleton& Skeleton, bool bIncludeParent) const;
    // Empties Out, then the constraints naming the body's bone on either side.
    void FindConstraintsOfBody(int32 BodyIndex, TArray<int32>& Out) const;
    void RebuildBoundsBodies();
    // The union of the bounds bodies' boxes at their posed bones (all bodies with
    // bConsiderAllBodies); a zero-size box at the transform's location under a non-uniform
    // scale or when no body contributes; an invalid box without a skeleton.
    FBox CalcAABB(const IPhysicsAssetSkeleton* Skeleton, bool bConsiderAllBodies, const FTransform& LocalToWorld) const;

    TArray<UBodySetup*> BodySetup;
    TArray<int32> BoundsBodies;
    TArray<UPhysicsConstraintTemplate*> ConstraintSetup;
    TMap<FName, int32> BodyIndexByBone;
    TMap<FBodyIndexPair, bool> DisabledCollisionPairs;
};
