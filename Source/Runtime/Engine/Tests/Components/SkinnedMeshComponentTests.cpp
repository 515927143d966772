/*
 * Drives skinned and poseable mesh components built on the fixture's four-bone mesh and checks
 * bone poses, socket lookups, bone hiding, master-pose following, CPU skinning, LOD choice, render
 * updates, materials and mesh swaps against hand-worked numbers. PosedMeshTest builds a known pose
 * by writing bone-space transforms and refreshing, and most tests read back component-space or
 * world-space results from it. Render-side tests must create the render state before querying the
 * mesh object and destroy it at the end. The LOD test writes a global bias and resets it to 0
 * before it returns.
 */
#include "SkeletalMeshTestFixture.h"

#include "Animation/SkeletalMeshObject.h"
#include "UObject/NativeClass.h"

// Registers the arm-swing anim instance class with the object system so that NewObject and
// StaticClass can build it.
IMPLEMENT_OBJECT_CLASS(UArmSwingAnimInstance, u"/Script/EngineTests", CLF_None) {}

// A global LOD bias that UpdatePredictedLOD reads; the LOD test changes it, so it has to restore 0
// before other tests run.
extern int32 GSkeletalMeshLODBias;

using namespace SkeletalTest;

// A poseable component with the arm turned a quarter left and the hand a quarter back right, so
// the hand keeps the component's orientation but sits 5 units behind the arm.
class PosedMeshTest : public SkeletalMeshTest {
protected:
    UPoseableMeshComponent* AddPosed() {
        UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
        // Only the rotation differs from the reference pose: the translation stays the arm's
        // reference offset (0, 5, 0).
        Component->BoneSpaceTransforms[Arm] = FTransform(YawQuat(QuarterTurn), FVector(0.0f, 5.0f, 0.0f));
        Component->BoneSpaceTransforms[Hand] = FTransform(YawQuat(-QuarterTurn), FVector(0.0f, 5.0f, 0.0f));
        // Writing BoneSpaceTransforms alone does not update the component-space bases; this
        // refresh recomputes them.
        Component->RefreshBoneTransforms();
        return Component;
    }
};

TEST_F(PosedMeshTest, ComponentSpaceBonesComposeLocalPosesAndFollowTheComponent) {
    UPoseableMeshComponent* Component = AddPosed();
    const TArray<FTransform>& Bones = Component->GetSpaceBases();
    ASSERT_EQ(Bones.Num(), 4);
    ExpectBoneVector(Bones[Spine].GetTranslation(), FVector(0.0f, 0.0f, 10.0f));
    ExpectBoneVector(Bones[Arm].GetTranslation(), FVector(0.0f, 5.0f, 10.0f));
    // The arm turned +90 degrees about Z maps the hand's local (0, 5, 0) to (-5, 0, 0), and adding
    // the arm at (0, 5, 10) gives (-5, 5, 10).
    ExpectBoneVector(Bones[Hand].GetTranslation(), FVector(-5.0f, 5.0f, 10.0f));
    // +90 on the arm and -90 on the hand cancel, so the hand's X axis stays the component's X.
    ExpectBoneVector(Bones[Hand].GetRotation().RotateVector(FVector(1.0f, 0.0f, 0.0f)), FVector(1.0f, 0.0f, 0.0f));

    Component->SetWorldLocation(FVector(100.0f, 0.0f, 0.0f));
    // The world transform adds the component's offset of (100, 0, 0) to the component-space hand
    // (-5, 5, 10).
    ExpectBoneVector(Component->GetBoneWorldTransform(Hand).GetTranslation(), FVector(95.0f, 5.0f, 10.0f));
    ExpectBoneVector(Component->GetBoneLocationInSpace(FName(u"hand"), EBoneSpaces::WorldSpace), FVector(95.0f, 5.0f, 10.0f));
    ExpectBoneVector(Component->GetBoneLocationInSpace(FName(u"hand"), EBoneSpaces::ComponentSpace), FVector(-5.0f, 5.0f, 10.0f));
    FVector Nearest;
    // The query is 1 unit from the hand at (95, 5, 10) and 4 from the arm at (100, 5, 10), so the
    // hand wins and its world location comes back through the out pointer.
    EXPECT_EQ(Component->FindNearestBone(FVector(96.0f, 5.0f, 10.0f), &Nearest), FName(u"hand"));
    ExpectBoneVector(Nearest, FVector(95.0f, 5.0f, 10.0f));
}

TEST_F(PosedMeshTest, BoneAndSocketQueries) {
    UPoseableMeshComponent* Component = AddPosed();
    EXPECT_EQ(Component->GetBoneIndex(FName(u"arm")), int32(Arm));
    // A none name and an out-of-range index both give sentinels, -1 and a none name, rather than
    // failing.
    EXPECT_EQ(Component->GetBoneIndex(FName()), -1);
    EXPECT_EQ(Component->GetBoneName(7), FName());
    EXPECT_EQ(Component->GetParentBone(FName(u"hand")), FName(u"arm"));
    EXPECT_EQ(Component->GetParentBone(FName(u"root")), FName());
    EXPECT_EQ(Component->GetParentBone(FName(u"tail")), FName());
    EXPECT_EQ(Component->GetSocketBoneName(FName(u"grip")), FName(u"hand"));
    // A name that matches no socket but does match a bone resolves to that bone itself.
    EXPECT_EQ(Component->GetSocketBoneName(FName(u"spine")), FName(u"spine"));
    EXPECT_FALSE(Component->DoesSocketExist(FName(u"tail")));

    // The grip is 1 along the hand's X axis; the hand faces the component's X.
    ExpectBoneVector(Component->GetSocketTransform(FName(u"grip")).GetTranslation(), FVector(-4.0f, 5.0f, 10.0f));
    ExpectBoneVector(Component->GetSocketTransform(FName(u"arm"), RTS_Component).GetTranslation(), FVector(0.0f, 5.0f, 10.0f));

    TArray<FComponentSocketDescription> Sockets;
    Sockets.Add(FComponentSocketDescription{FName(u"kept"), EComponentSocketType::Invalid});
    Component->ListSupportedSockets(Sockets);
    // Listing appends rather than replacing: 1 existing entry, plus 1 socket, plus 4 bones, gives
    // 6. Sockets come before bones, so the last bone, the hand, lands in slot 5.
    ASSERT_EQ(Sockets.Num(), 6);
    EXPECT_EQ(Sockets[0].Name, FName(u"kept"));
    EXPECT_EQ(Sockets[1].Name, FName(u"grip"));
    EXPECT_EQ(Sockets[1].Type, EComponentSocketType::Socket);
    EXPECT_EQ(Sockets[5].Name, FName(u"hand"));
    EXPECT_EQ(Sockets[5].Type, EComponentSocketType::Bone);
}

TEST_F(PosedMeshTest, SocketTransformRelativeToActorWithoutOwnerIsTheWorldOne) {
    // The component is outered to the world, not an actor, so it has no owner.
    UPoseableMeshComponent* Component = NewObject<UPoseableMeshComponent>(World, UPoseableMeshComponent::StaticClass());
    Component->SkeletalMesh = Mesh;
    Component->RegisterComponentWithWorld(World);
    Component->SetWorldLocation(FVector(0.0f, 0.0f, 50.0f));
    // With no owning actor, the actor-relative transform equals the world one: 50 plus the spine's
    // 10 gives Z 60.
    ExpectBoneVector(Component->GetSocketTransform(FName(u"spine"), RTS_Actor).GetTranslation(), FVector(0.0f, 0.0f, 60.0f));
}

TEST_F(SkeletalMeshTest, HidingABoneHidesItsSubtreeUntilUnhidden) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    Component->HideBoneByName(FName(u"hand"), PBO_None);
    // The hand is hidden explicitly before its ancestor, so it keeps that explicit state; the arm
    // between them is only hidden by its parent.
    Component->HideBoneByName(FName(u"spine"), PBO_None);
    EXPECT_EQ(Component->BoneVisibility[Arm], BVS_HiddenByParent);
    EXPECT_EQ(Component->BoneVisibility[Hand], BVS_ExplicitlyHidden);
    EXPECT_TRUE(Component->IsBoneHiddenByName(FName(u"arm")));
    EXPECT_FALSE(Component->IsBoneHiddenByName(FName(u"root")));
    // An unknown bone name reports as not hidden.
    EXPECT_FALSE(Component->IsBoneHiddenByName(FName(u"tail")));

    Component->UnHideBoneByName(FName(u"spine"));
    // Unhiding the spine restores the arm, which was hidden only through its parent, but leaves
    // the hand's explicit hide in place.
    EXPECT_EQ(Component->BoneVisibility[Arm], BVS_Visible);
    EXPECT_EQ(Component->BoneVisibility[Hand], BVS_ExplicitlyHidden);
}

TEST_F(PosedMeshTest, FollowerShowsAndHidesThroughItsMaster) {
    UPoseableMeshComponent* Master = AddPosed();
    UPoseableMeshComponent* Follower = AddComponent<UPoseableMeshComponent>();
    Follower->SetMasterPoseComponent(Master);
    // Setting the same master a second time must not add a second follower entry.
    Follower->SetMasterPoseComponent(Master);
    EXPECT_EQ(Master->PoseFollowers.Num(), 1);
    // A follower keeps no space bases of its own; its bone queries read the master's pose, so it
    // sees the posed hand.
    EXPECT_EQ(Follower->GetSpaceBases().Num(), 0);
    ExpectBoneVector(Follower->GetBoneLocationInSpace(FName(u"hand"), EBoneSpaces::ComponentSpace), FVector(-5.0f, 5.0f, 10.0f));

    Follower->HideBoneIndex(Arm, PBO_None);
    // Hiding a bone on the follower itself has no effect on what the follower reports; hiding on
    // the master does, including the hidden arm's child, the hand.
    EXPECT_FALSE(Follower->IsBoneIndexHidden(Arm));
    Master->HideBoneIndex(Arm, PBO_None);
    EXPECT_TRUE(Follower->IsBoneIndexHidden(Hand));

    // A follower with its own mesh maps bones by name; bones the master lacks read as identity.
    USkeletalMesh* Other = SkeletalTest::MakeMesh();
    Other->RefSkeleton = FReferenceSkeleton();
    Other->RefSkeleton.AddBone(FName(u"root"), -1, FTransform());
    Other->RefSkeleton.AddBone(FName(u"hand"), 0, FTransform());
    Other->RefSkeleton.AddBone(FName(u"tail"), 0, FTransform());
    UPoseableMeshComponent* Mapped = AddComponent<UPoseableMeshComponent>(nullptr, Other);
    Mapped->SetMasterPoseComponent(Master);
    // Each of the follower mesh's bones maps by name to a master index: root to 0, hand to 3, and
    // tail, which the master lacks, to -1.
    EXPECT_EQ(Mapped->MasterBoneIndexMap, (TArray<int32>{0, 3, -1}));
    ExpectBoneVector(Mapped->GetBoneWorldTransform(1).GetTranslation(), FVector(-5.0f, 5.0f, 10.0f));
    ExpectBoneVector(Mapped->GetBoneWorldTransform(2).GetTranslation(), FVector::ZeroVector);
    // MakeMesh roots each mesh it builds, so an extra mesh has to be unrooted by the test that
    // made it.
    Other->RemoveFromRoot();
}

TEST_F(PosedMeshTest, CpuSkinnedPositionsMatchHandComputedOnes) {
    UPoseableMeshComponent* Component = AddPosed();
    // The skinned position depends on the render mesh object, so it reads zero until the render
    // state exists.
    EXPECT_EQ(Component->GetVertexSkinnedPosition(0), FVector::ZeroVector);  // no render object yet
    Component->CreateRenderState_Concurrent();
    // Rigid: 3 along the arm, turned a quarter left. Soft: 20% of (-7, 5, 10) on the arm, 80% of
    // (-5, 7, 10) on the hand.
    ExpectBoneVector(Component->GetVertexSkinnedPosition(0), FVector(-3.0f, 5.0f, 10.0f));
    // The soft vertex weights are 51/255 = 0.2 on the arm and 204/255 = 0.8 on the hand, so
    // 0.2·(-7, 5, 10) + 0.8·(-5, 7, 10) = (-5.4, 6.6, 10).
    ExpectBoneVector(Component->GetVertexSkinnedPosition(1), FVector(-5.4f, 6.6f, 10.0f));
    // An index past the two vertices gives zero.
    EXPECT_EQ(Component->GetVertexSkinnedPosition(2), FVector::ZeroVector);

    TArray<FVector> All;
    Component->ComputeAllSkinnedPositions(All);
    // There is one entry per vertex, with the rigid vertex first and the soft vertex second, in
    // the same order as the per-index query.
    ASSERT_EQ(All.Num(), 2);
    ExpectBoneVector(All[0], Component->GetVertexSkinnedPosition(0), 1e-4f);
    ExpectBoneVector(All[1], Component->GetVertexSkinnedPosition(1), 1e-4f);
    // Index 1 is the soft vertex, the only one given a colour.
    EXPECT_EQ(Component->GetVertexColourAt(1), FColor(10, 20, 30, 255));
    Component->DestroyRenderState_Concurrent();
}

TEST_F(SkeletalMeshTest, LODFollowsScreenSizeWithinForcedMinimumAndBias) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    Component->CreateRenderState_Concurrent();
    FSkeletalMeshObject* MeshObject = Component->GetRenderMeshObject();
    ASSERT_NE(MeshObject, nullptr);
    struct FCase {
        float ScreenSize;
        int32 Forced;
        int32 Min;
        int32 Bias;
        int32 Expected;
    };
    // Fields are screen size, forced LOD, minimum LOD, bias and expected level. Screen thresholds
    // are 1, 0.5 and 0.25, so 0.6 gives 0 and 0.3 gives 1. A forced value of 1 selects LOD 0, and
    // 9 clamps to 2. A minimum of 5, beyond the three LODs, is ignored. A bias of 1 moves 0.3 from
    // LOD 1 to 2, and moves 0.1 to 3, which clamps to 2.
    const FCase Cases[] = {
        {1.0f, 0, 0, 0, 0}, {0.6f, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 1}, {0.3f, 0, 0, 0, 1}, {0.1f, 0, 0, 0, 2},
        {0.1f, 1, 0, 0, 0}, {1.0f, 9, 0, 0, 2}, {1.0f, 0, 1, 0, 1}, {1.0f, 0, 5, 0, 0}, {0.3f, 0, 0, 1, 2},
        {0.1f, 0, 0, 1, 2},
    };
    for (const FCase& Case : Cases) {
        // The screen size goes into the mesh object first because UpdatePredictedLOD reads it
        // there, along with the forced level, the minimum level and the bias set below.
        MeshObject->UpdateFromScreenSize(Case.ScreenSize);
        Component->ForcedLodModel = Case.Forced;
        Component->MinLodModel = Case.Min;
        GSkeletalMeshLODBias = Case.Bias;
        Component->UpdatePredictedLOD();
        EXPECT_EQ(Component->PredictedLODLevel, Case.Expected) << Case.ScreenSize << " forced " << Case.Forced << " min " << Case.Min;
        EXPECT_EQ(Component->MaxDistanceFactor, Case.ScreenSize);
    }
    GSkeletalMeshLODBias = 0;
    // The last case already left LOD 2, and screen size 0.1 with no bias still gives 2, so no
    // change is reported.
    EXPECT_FALSE(Component->UpdatePredictedLOD());
    Component->DestroyRenderState_Concurrent();
}

TEST_F(SkeletalMeshTest, UnrenderedComponentSendsNoRenderUpdateOnceUpdated) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    // With this flag, the component is expected to send only the first dynamic update while it is
    // not rendered.
    Component->MeshComponentUpdateFlag = OnlyTickPoseWhenRendered;
    Component->CreateRenderState_Concurrent();
    FSkeletalMeshObject* MeshObject = Component->GetRenderMeshObject();
    const int32 UpdatesAfterCreation = MeshObject->UpdateCount;
    Component->SendRenderDynamicData();
    Component->SendRenderDynamicData();
    // Two sends raise the count by one: the first goes through and the second is skipped.
    EXPECT_EQ(MeshObject->UpdateCount, UpdatesAfterCreation + 1);
    Component->DestroyRenderState_Concurrent();
}

TEST_F(SkeletalMeshTest, MaterialsPreferOverridesAndListEverySlot) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    // These casts are compared only as distinct pointer values that stand for two materials.
    UMaterialInterface* const MeshMaterial = reinterpret_cast<UMaterialInterface*>(Mesh);
    UMaterialInterface* const Override = reinterpret_cast<UMaterialInterface*>(Component);
    Mesh->Materials = {MeshMaterial};
    Component->OverrideMaterials = {nullptr, nullptr, Override};
    // A null override falls back to the mesh's slot.
    EXPECT_EQ(Component->GetMaterial(0), MeshMaterial);
    EXPECT_EQ(Component->GetMaterial(2), Override);
    // Slot 1 has neither a mesh material nor a non-null override, so it reads null.
    EXPECT_EQ(Component->GetMaterial(1), nullptr);
    // The count comes from the mesh's material list, not from the longer override list.
    EXPECT_EQ(Component->GetNumMaterials(), 1);
    TArray<UMaterialInterface*> Used;
    Component->CollectUsedMaterials(Used);
    // Collection walks every override slot, filling each with the override, else the mesh
    // material, else null.
    EXPECT_EQ(Used, (TArray<UMaterialInterface*>{MeshMaterial, nullptr, Override}));
    Mesh->Materials.Empty();
}

TEST_F(SkeletalMeshTest, ExchangingTheMeshReregistersAndDropsUnknownBones) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    // Setting the mesh the component already has leaves the bone arrays at the four bones.
    Component->SetSkeletalMesh(Mesh);  // the same mesh: nothing happens
    EXPECT_EQ(Component->GetSpaceBases().Num(), 4);
    USkeletalMesh* Smaller = SkeletalTest::MakeMesh();
    Smaller->RefSkeleton = FReferenceSkeleton();
    Smaller->RefSkeleton.AddBone(FName(u"root"), -1, FTransform(FQuat::Identity, FVector(0.0f, 0.0f, 3.0f)));
    Component->SetSkeletalMesh(Smaller);
    EXPECT_TRUE(Component->IsRegistered());
    // Both bone arrays shrink to the new mesh's single bone.
    EXPECT_EQ(Component->GetSpaceBases().Num(), 1);
    EXPECT_EQ(Component->BoneSpaceTransforms.Num(), 1);
    // Root has no parent, so its component-space translation is its reference offset (0, 0, 3).
    ExpectBoneVector(Component->GetBoneTransformByName(FName(u"root"), EBoneSpaces::ComponentSpace).GetTranslation(),
                     FVector(0.0f, 0.0f, 3.0f));
    Smaller->RemoveFromRoot();
}

TEST_F(SkeletalMeshTest, PoseableBonesReadBackWhatWasWritten) {
    UPoseableMeshComponent* Component = AddComponent<UPoseableMeshComponent>();
    const FTransform Written(YawQuat(0.5f), FVector(1.0f, 2.0f, 3.0f));
    Component->SetBoneTransformByName(FName(u"hand"), Written, EBoneSpaces::ComponentSpace);
    const FTransform Read = Component->GetBoneTransformByName(FName(u"hand"), EBoneSpaces::ComponentSpace);
    ExpectBoneVector(Read.GetTranslation(), Written.GetTranslation());
    // The rotations are compared by absolute Z because q and -q are the same rotation.
    EXPECT_NEAR(FMath::Abs(Read.GetRotation().Z), FMath::Abs(Written.GetRotation().Z), 1e-4f);
    // Moving the hand leaves its parent, the arm, at its reference position.
    ExpectBoneVector(Component->GetBoneLocationByName(FName(u"arm"), EBoneSpaces::ComponentSpace), FVector(0.0f, 5.0f, 10.0f));

    Component->SetBoneLocationByName(FName(u"root"), FVector(0.0f, 0.0f, 4.0f), EBoneSpaces::ComponentSpace);
    // Root has no parent, so the component-space location is stored unchanged as its bone-space
    // translation.
    ExpectBoneVector(Component->BoneSpaceTransforms[Root].GetTranslation(), FVector(0.0f, 0.0f, 4.0f));
    // An unknown bone name is accepted, and nothing afterwards depends on it.
    Component->SetBoneTransformByName(FName(u"tail"), Written, EBoneSpaces::ComponentSpace);

    Component->ResetBoneTransformByName(FName(u"hand"));
    // Reset returns the hand to its reference bone-space offset.
    ExpectBoneVector(Component->BoneSpaceTransforms[Hand].GetTranslation(), FVector(0.0f, 5.0f, 0.0f));

    UPoseableMeshComponent* Meshless = AddComponent<UPoseableMeshComponent>();
    Meshless->SetSkeletalMesh(nullptr);
    // With no mesh, bone lookups give zero.
    EXPECT_EQ(Meshless->GetBoneLocationByName(FName(u"hand"), EBoneSpaces::WorldSpace), FVector::ZeroVector);
}
