/*
 * Tests how a required-bone set maps skeleton indices to compact pose indices, both for a skeleton
 * asset directly and for a mesh that maps through its skeleton by bone name, along with its
 * ancestry queries. It also checks how an animation segment's played length treats the play rate,
 * and how a linkable element attaches to a montage segment and converts its link value between
 * methods. Objects come from the engine test fixture and are taken off the root set at the end.
 */
#include "../Engine/EngineTestFixture.h"

#include "Animation/AnimationAsset.h"
#include "Animation/RequiredBoneSet.h"
#include "Animation/SkeletalMesh.h"
#include "Animation/Skeleton.h"

namespace {
// Tree: root 0, pelvis 1 under it, thigh 2 under pelvis, calf 3 under thigh, spine 4 under pelvis.
USkeleton* MakeFiveBoneSkeleton() {
    EngineTest::StartObjectSystem();
    USkeleton* Skeleton = EngineTest::MakeObject<USkeleton>();
    FReferenceSkeleton& Ref = Skeleton->ReferenceSkeleton;
    Ref.AddBone(FName(u"root"), -1, FTransform());
    Ref.AddBone(FName(u"pelvis"), 0, FTransform());
    Ref.AddBone(FName(u"thigh"), 1, FTransform());
    Ref.AddBone(FName(u"calf"), 2, FTransform());
    Ref.AddBone(FName(u"spine"), 1, FTransform());
    return Skeleton;
}
} // namespace

TEST(RequiredBoneSet, SkeletonAssetMapsOnlyTheRequiredBones) {
    FRequiredBoneSet Set;
    EXPECT_EQ(Set.RequiredBits.Num(), 0);
    EXPECT_EQ(Set.Hierarchy, nullptr);
    USkeleton* Skeleton = MakeFiveBoneSkeleton();
    // Required bones keep their skeleton index and the rest map to -1; for a skeleton asset both
    // maps come out equal.
    Set.AssignRequiredBones({0, 2, 3}, Skeleton);
    EXPECT_EQ(Set.SkeletonIndexToPoseIndex, (TArray<int32>{0, -1, 2, 3, -1}));
    EXPECT_EQ(Set.PoseIndexToSkeletonIndex, Set.SkeletonIndexToPoseIndex);
    EXPECT_TRUE(Set.RequiredBits[2]);
    EXPECT_FALSE(Set.RequiredBits[1]);
    // Passing the set's own list back in leaves it unchanged.
    Set.AssignRequiredBones(Set.RequiredBones, Skeleton);
    EXPECT_EQ(Set.RequiredBones, (TArray<uint16>{0, 2, 3}));

    // Calf reaches pelvis in two steps (calf, thigh, pelvis). A bone is not its own descendant,
    // and a bone that is not an ancestor gives -1 steps.
    EXPECT_TRUE(Set.IsDescendantOf(3, 1));
    EXPECT_FALSE(Set.IsDescendantOf(3, 3));
    EXPECT_FALSE(Set.IsDescendantOf(4, 2));
    EXPECT_EQ(Set.StepsUpTo(3, 3), 0);
    EXPECT_EQ(Set.StepsUpTo(3, 1), 2);
    EXPECT_EQ(Set.StepsUpTo(4, 2), -1);
    EXPECT_EQ(Set.IndexOfBoneNamed(FName(u"calf")), 3);
    Skeleton->RemoveFromRoot();
}

TEST(RequiredBoneSet, MeshAssetMapsThroughItsSkeletonByName) {
    USkeleton* Skeleton = MakeFiveBoneSkeleton();
    USkeletalMesh* Mesh = EngineTest::MakeObject<USkeletalMesh>();
    Mesh->Skeleton = Skeleton;
    Mesh->RefSkeleton.AddBone(FName(u"root"), -1, FTransform());
    Mesh->RefSkeleton.AddBone(FName(u"spine"), 0, FTransform());
    FRequiredBoneSet Set;
    // The mesh's spine, its bone 1, matches skeleton bone 4 by name, so the skeleton map holds 4
    // -> 1 and the pose map 1 -> 4; the bits are sized to the skeleton's five bones.
    Set.AssignRequiredBones({0, 1}, Mesh);
    EXPECT_EQ(Set.Hierarchy, &Mesh->RefSkeleton);
    EXPECT_EQ(Set.RequiredBits.Num(), 5);
    EXPECT_EQ(Set.SkeletonIndexToPoseIndex, (TArray<int32>{0, -1, -1, -1, 1}));
    EXPECT_EQ(Set.PoseIndexToSkeletonIndex, (TArray<int32>{0, 4}));
    // An unknown retarget source falls back to the reference pose.
    EXPECT_EQ(&Skeleton->PoseForRetargetSource(FName(u"unknown")), &Skeleton->ReferenceSkeleton.PoseTransforms);
    Mesh->RemoveFromRoot();
    Skeleton->RemoveFromRoot();
}

TEST(AnimLinkableElement, SegmentLengthUsesTheAbsolutePlayRate) {
    FAnimSegment Segment;
    Segment.AnimStartTime = 1.0f;
    Segment.AnimEndTime = 3.0f;
    Segment.LoopingCount = 2;
    Segment.AnimPlayRate = 0.0f;
    // The segment spans 2 s and loops twice: 4 s at a rate of 0, and 4 / |-2| = 2 s at a rate of
    // -2.
    EXPECT_FLOAT_EQ(Segment.PlayedLength(), 4.0f);
    Segment.AnimPlayRate = -2.0f;
    EXPECT_FLOAT_EQ(Segment.PlayedLength(), 2.0f);
}

TEST(AnimLinkableElement, SwitchingMethodKeepsTheAbsoluteTime) {
    EngineTest::StartObjectSystem();
    UAnimMontage* Montage = EngineTest::MakeObject<UAnimMontage>();
    FSlotAnimationTrack& Slot = Montage->SlotAnimTracks[Montage->SlotAnimTracks.AddDefaulted()];
    FAnimSegment Segment;
    Segment.StartPos = 2.0f;
    Segment.AnimEndTime = 4.0f;
    Slot.AnimTrack.AnimSegments.Add(Segment);

    FAnimLinkableElement Element;
    Element.LinkMethod = Element.CachedLinkMethod = EAnimLinkMethod::Relative;
    // The segment starts at 2.0 and runs 4 s, so time 2.5 is 0.5 into it. Proportionally that is
    // 0.5 / 4 = 0.125, and the absolute time stays 2.5.
    Element.AttachToMontage(Montage, 2.5f, 0);
    EXPECT_EQ(Element.SegmentIndex, 0);
    EXPECT_FLOAT_EQ(Element.LinkValue, 0.5f);
    EXPECT_FLOAT_EQ(Element.TimeInMethod(EAnimLinkMethod::Relative), 0.5f);
    Element.SwitchLinkMethod(EAnimLinkMethod::Proportional);
    EXPECT_FLOAT_EQ(Element.LinkValue, 0.125f);
    EXPECT_FLOAT_EQ(Element.GetAbsoluteTime(), 2.5f);

    FAnimLinkableElement Beyond;
    // Time 9 falls in no segment, so the element drops to absolute linking with the raw time.
    Beyond.AttachToMontage(Montage, 9.0f, 0);
    EXPECT_EQ(Beyond.SegmentIndex, -1);
    EXPECT_EQ(Beyond.LinkMethod, EAnimLinkMethod::Absolute);
    EXPECT_FLOAT_EQ(Beyond.LinkValue, 9.0f);

    UAnimSequenceBase* Empty = EngineTest::MakeObject<UAnimSequenceBase>();
    // An empty sequence does not get linked.
    Beyond.AttachToSequence(Empty, 1.0f);
    EXPECT_EQ(Beyond.LinkedSequence, nullptr);
    Montage->RemoveFromRoot();
    Empty->RemoveFromRoot();
}
