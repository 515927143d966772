// The physics asset's lookups over its bodies and a skeleton (the last body of a bone wins,
// bodies below a bone, constraints of a body), its bounds under uniform and non-uniform scale,
// its description and tags, and its disabled-pair table surviving a save and load.
#include "BodyTestHelpers.h"

#include "Physics/PhysicsAsset.h"
#include "Physics/PhysicsConstraintTemplate.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

namespace {

// root(0) -> pelvis(1) -> spine(2); pelvis -> thigh(3); root -> prop(4). Bones posed at
// 100 * index along X.
class FTestSkeleton : public IPhysicsAssetSkeleton {
public:
    // Scans the five names in order. A bone the skeleton lacks gives -1.
    int32 FindBoneIndex(FName BoneName) const override {
        for (int32 Index = 0; Index < 5; ++Index)
            if (FName(Names[Index]) == BoneName) return Index;
        return -1;
    }
    int32 GetParentIndex(int32 BoneIndex) const override { return Parents[BoneIndex]; }
    // Places bone N at the owner's translation plus 100 * N along X, with no rotation and the
    // owner's scale.
    bool GetBoneWorldTransform(int32 BoneIndex, const FTransform& LocalToWorld, FTransform& Out) const override {
        Out = FTransform(FQuat::Identity, LocalToWorld.GetTranslation() + FVector(100.0f * BoneIndex, 0, 0), LocalToWorld.GetScale3D());
        return true;
    }
    const TCHAR* Names[5] = {u"root", u"pelvis", u"spine", u"thigh", u"prop"};
    int32 Parents[5] = {-1, 0, 1, 1, 0};
};

// A radius-10 sphere body bound to the named bone.
UBodySetup* BoneBody(const TCHAR* Bone) {
    UBodySetup* Setup = NewBodySetup();
    Setup->BoneName = FName(Bone);
    FKSphereElem Sphere;
    Sphere.Radius = 10;
    Setup->AggGeom.SphereElems.Add(Sphere);
    return Setup;
}

class PhysicsAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartObjectSystemForEngineTests();
        Asset = NewObject<UPhysicsAsset>(GetTransientPackageObject());
        // Bodies 0 to 3 are pelvis, spine, thigh and prop; root has no body. Both derived tables
        // must be rebuilt after BodySetup changes.
        for (const TCHAR* Bone : {u"pelvis", u"spine", u"thigh", u"prop"}) Asset->BodySetup.Add(BoneBody(Bone));
        Asset->RebuildBodyIndexByBone();
        Asset->RebuildBoundsBodies();
    }
    UPhysicsAsset* Asset = nullptr;
    FTestSkeleton Skeleton;
};

TEST_F(PhysicsAssetTest, LookupsFollowTheBodiesAndTheSkeleton) {
    EXPECT_EQ(Asset->FindBodyIndex(FName(u"thigh")), 2);
    EXPECT_EQ(Asset->FindBodyIndex(FName(u"root")), -1);
    Asset->BodySetup.Add(BoneBody(u"spine"));
    Asset->RebuildBodyIndexByBone();
    // A second body on spine, at index 4, takes over the lookup once the index is rebuilt.
    EXPECT_EQ(Asset->FindBodyIndex(FName(u"spine")), 4);

    TArray<int32> Below = {99};
    // Results are appended, so 99 stays. Without the parent, pelvis's own body 0 is left out,
    // while both spine bodies and thigh come in; prop hangs off root and is skipped.
    Asset->CollectBodiesBelowBone(Below, FName(u"pelvis"), Skeleton, false);
    EXPECT_EQ(Below, TArray<int32>({99, 1, 2, 4}));
    TArray<int32> WithParent;
    Asset->CollectBodiesBelowBone(WithParent, FName(u"pelvis"), Skeleton, true);
    EXPECT_EQ(WithParent, TArray<int32>({0, 1, 2, 4}));

    UPhysicsConstraintTemplate* Hip = NewObject<UPhysicsConstraintTemplate>(GetTransientPackageObject());
    Hip->DefaultInstance.ConstraintBone1 = FName(u"thigh");
    Hip->DefaultInstance.ConstraintBone2 = FName(u"pelvis");
    UPhysicsConstraintTemplate* Back = NewObject<UPhysicsConstraintTemplate>(GetTransientPackageObject());
    Back->DefaultInstance.ConstraintBone1 = FName(u"spine");
    Back->DefaultInstance.ConstraintBone2 = FName(u"pelvis");
    Asset->ConstraintSetup = {Hip, Back};
    TArray<int32> Constraints = {7};
    // This call clears the output first, so the 7 is gone. Body 0 (pelvis) is in both constraints,
    // and body 2 (thigh) only in Hip.
    Asset->FindConstraintsOfBody(0, Constraints);
    EXPECT_EQ(Constraints, TArray<int32>({0, 1}));
    Asset->FindConstraintsOfBody(2, Constraints);
    EXPECT_EQ(Constraints, TArray<int32>({0}));
    // The count includes the extra spine body.
    EXPECT_EQ(Asset->GetDescriptionText(), FString(u"5 Bodies, 2 Constraints"));
}

TEST_F(PhysicsAssetTest, BoundsJoinTheBoundsBodiesUnderAUniformScaleOnly) {
    Asset->BodySetup[3]->bConsiderForBounds = false;  // prop
    Asset->RebuildBoundsBodies();
    EXPECT_EQ(Asset->BoundsBodies, TArray<int32>({0, 1, 2}));
    const FTransform At(FQuat::Identity, FVector(0, 0, 50));
    const FBox Box = Asset->CalcAABB(&Skeleton, false, At);
    ASSERT_TRUE(Box.IsValid);
    // Pelvis is bone 1, at X 100, with a radius-10 sphere, so the box starts at 90. Thigh is bone
    // 3, at 300, so it ends at 310. Z is 50 + 10.
    EXPECT_NEAR(Box.Min.X, 90.0f, 1e-3f);   // pelvis at 100
    EXPECT_NEAR(Box.Max.X, 310.0f, 1e-3f);  // thigh at 300
    EXPECT_NEAR(Box.Max.Z, 60.0f, 1e-3f);

    const FTransform Stretched(FQuat::Identity, FVector(0, 0, 50), FVector(1, 2, 1));
    // Under a non-uniform scale the bodies are ignored, and the box shrinks to the transform's
    // location.
    const FBox Flat = Asset->CalcAABB(&Skeleton, false, Stretched);
    EXPECT_TRUE(Flat.IsValid);
    EXPECT_EQ(Flat.Min, FVector(0, 0, 50));
    EXPECT_EQ(Flat.Max, FVector(0, 0, 50));
    // Without a skeleton there are no bone poses, so there are no bounds.
    EXPECT_FALSE(Asset->CalcAABB(nullptr, false, At).IsValid);
}

TEST_F(PhysicsAssetTest, DisabledPairsAndDerivedDataSurviveASaveAndLoad) {
    Asset->DisabledCollisionPairs.Add(FBodyIndexPair(0, 1), true);
    Asset->DisabledCollisionPairs.Add(FBodyIndexPair(2, 0), false);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Asset->SerializeToArchive(Writer);

    UPhysicsAsset* Loaded = NewObject<UPhysicsAsset>(GetTransientPackageObject());
    FMemoryReader Reader(Bytes);
    Loaded->SerializeToArchive(Reader);
    ASSERT_FALSE(Reader.IsError());
    ASSERT_EQ(Loaded->DisabledCollisionPairs.Num(), 2);
    EXPECT_TRUE(*Loaded->DisabledCollisionPairs.Find(FBodyIndexPair(0, 1)));
    EXPECT_FALSE(*Loaded->DisabledCollisionPairs.Find(FBodyIndexPair(2, 0)));
    // Pair keys keep their order, so (1, 0) is a different key from the saved (0, 1).
    EXPECT_EQ(Loaded->DisabledCollisionPairs.Find(FBodyIndexPair(1, 0)), nullptr);

    Loaded->BodySetup = Asset->BodySetup;
    // PostLoad rebuilds the body index and the bounds bodies from the copied setups. With no body
    // excluded here, all four count for bounds.
    Loaded->PostLoad();
    EXPECT_EQ(Loaded->FindBodyIndex(FName(u"prop")), 3);
    EXPECT_EQ(Loaded->BoundsBodies.Num(), 4);

    TArray<FAssetRegistryTag> Tags;
    Loaded->CollectAssetTags(Tags);
    ASSERT_GE(Tags.Num(), 2);
    // The first tag gives the body count as text.
    EXPECT_EQ(Tags[0].Name, FName(u"Bodies"));
    EXPECT_EQ(Tags[0].Value, FString(u"4"));
}

} // namespace
