// World transforms down the attachment tree, attaching and detaching, and the tree queries.
#include "SceneTestFixture.h"

#include "UObject/ObjectProperty.h"

// Registers the three test classes declared in the fixture header under /Script/EngineTests. Only
// the box body class adds a reflected property, bound to its Setup member.
IMPLEMENT_OBJECT_CLASS(UCountingSceneComponent, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ARecordingVolume, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UBoxBodyTestComponent, u"/Script/EngineTests", CLF_None) { Builder.Property(u"Setup", &UBoxBodyTestComponent::Setup); }

namespace {

// A parent at (10, 0, 0), turned 90 degrees about Z (so +X goes to +Y), scaled by 2.
const FVector ParentLocation(10.0f, 0.0f, 0.0f);
const FRotator ParentRotation(0.0f, 90.0f, 0.0f);
const FVector ParentScale(2.0f, 2.0f, 2.0f);

} // namespace

// Each case sets its absolute flags before AttachTo and checks the world transform right after
// that call, without registering the child.
TEST_F(SceneTest, WorldTransformTakesEachPartFromTheParentUnlessThatPartIsAbsolute) {
    struct FCase {
        bool bAbsoluteLocation, bAbsoluteRotation, bAbsoluteScale;
        FVector Location;
        float Yaw;
        float Scale;
    };
    // Worked case with the parent at (10, 0, 0), yaw 90 and scale 2, and the child at relative (1,
    // 0, 0). Scaled by 2 the offset gives (2, 0, 0), turned by the yaw it gives (0, 2, 0), and
    // adding the parent location gives (10, 2, 0). An absolute location keeps (1, 0, 0). An
    // absolute rotation or scale changes only that part; the location is still (10, 2, 0).
    const FCase Cases[] = {
        {false, false, false, FVector(10.0f, 2.0f, 0.0f), 90.0f, 2.0f},
        {true, false, false, FVector(1.0f, 0.0f, 0.0f), 90.0f, 2.0f},
        {false, true, false, FVector(10.0f, 2.0f, 0.0f), 0.0f, 2.0f},
        {false, false, true, FVector(10.0f, 2.0f, 0.0f), 90.0f, 1.0f},
    };
    UCountingSceneComponent* Parent = Add(nullptr, ParentLocation, ParentRotation, ParentScale);
    for (const FCase& Case : Cases) {
        UCountingSceneComponent* Child = NewObject<UCountingSceneComponent>(Actor, UCountingSceneComponent::StaticClass());
        Child->bAbsoluteLocation = Case.bAbsoluteLocation;
        Child->bAbsoluteRotation = Case.bAbsoluteRotation;
        Child->bAbsoluteScale = Case.bAbsoluteScale;
        Child->RelativeLocation = FVector(1.0f, 0.0f, 0.0f);
        Child->AttachTo(Parent);
        ExpectNear(Child->GetComponentLocation(), Case.Location);
        EXPECT_TRUE(SameRotation(Child->GetComponentQuat(), FRotator(0.0f, Case.Yaw, 0.0f).Quaternion()));
        ExpectNear(Child->GetComponentScale(), FVector(Case.Scale));
    }
}

// Moving only the root carries the grandchild two levels down, to (100, 0, 0) + (0, 1, 0) + (0, 0,
// 1), with exactly one transform change.
TEST_F(SceneTest, MovingTheRootCarriesTheTreeAndAnUnchangedTransformStillRefreshesBoundsAndChildren) {
    UCountingSceneComponent* Root = Add();
    UCountingSceneComponent* Child = Add(Root, FVector(0.0f, 1.0f, 0.0f));
    UCountingSceneComponent* Grandchild = Add(Child, FVector(0.0f, 0.0f, 1.0f));
    const int32 ChangesBefore = Grandchild->TransformChanges;
    Root->SetWorldLocation(FVector(100.0f, 0.0f, 0.0f));
    ExpectNear(Grandchild->GetComponentLocation(), FVector(100.0f, 1.0f, 1.0f));
    EXPECT_EQ(Grandchild->TransformChanges, ChangesBefore + 1);

    // Nothing moves, so nothing reaches the transform-changed hook, yet the bounds are redone
    // and a child that borrows its parent's bounds sees the new ones.
    Child->bUseAttachParentBound = true;
    // Root->Extent is given no value until this line, so a box extent of 5 can only come from
    // bounds recomputed during the update below.
    Root->Extent = FVector(5.0f, 5.0f, 5.0f);
    const int32 RootChanges = Root->TransformChanges;
    Root->UpdateComponentToWorld();
    EXPECT_EQ(Root->TransformChanges, RootChanges);
    ExpectNear(Root->Bounds.BoxExtent, FVector(5.0f));
    ExpectNear(Child->Bounds.BoxExtent, FVector(5.0f));
}

// Three refused attachments are tried: a cycle through the existing child, a component attached to
// itself, and a static component under a non-static one. Each is expected to leave the attachment
// links unchanged and log one message to the captured log.
TEST_F(SceneTest, RefusedAttachmentsWarnAndChangeNothing) {
    UCountingSceneComponent* Parent = Add();
    UCountingSceneComponent* Child = Add(Parent);
    FLogCapture Log(u"PIE");

    Parent->AttachTo(Child);
    EXPECT_EQ(Parent->AttachParent, nullptr);
    EXPECT_EQ(Child->AttachParent, Parent);
    EXPECT_EQ(Child->AttachChildren.Num(), 0);
    EXPECT_TRUE(TextsContain(Log.Texts(), FString(u"AttachTo: '") + Child->GetPathString() + u"' already attached to '" +
                                              Parent->GetPathString() + u"', would form cycle. Aborting."));

    Parent->AttachTo(Parent);
    EXPECT_TRUE(TextsContain(Log.Texts(), FString(u"AttachTo: '") + Parent->GetPathString() + u"' cannot be attached to itself. Aborting."));

    UCountingSceneComponent* Static = Add();
    Static->Mobility = EComponentMobility::Static;
    Static->AttachTo(Parent);
    EXPECT_EQ(Static->AttachParent, nullptr);
    EXPECT_TRUE(TextsContain(Log.Texts(), FString(u"AttachTo: '") + Parent->GetPathString() + u"' is not static , cannot attach '" +
                                              Static->GetPathString() + u"' which is static to it. Aborting."));
    // Exactly three texts shows each refusal logs once and nothing else reaches that log.
    EXPECT_EQ(Log.Texts().Num(), 3);

    // The owner's construction script may build such trees.
    Actor->bInUserConstructionScript = true;
    // The same static-under-movable attachment that was refused above is accepted while the
    // owner's construction-script flag is set.
    Static->AttachTo(Parent);
    Actor->bInUserConstructionScript = false;
    EXPECT_EQ(Static->AttachParent, Parent);
}

TEST_F(SceneTest, ReattachingUnderAnotherSocketKeepsThePlaceAmongSiblings) {
    UCountingSceneComponent* Parent = Add();
    UCountingSceneComponent* First = Add(Parent);
    UCountingSceneComponent* Second = Add(Parent);
    UCountingSceneComponent* Third = Add(Parent);
    // Second is already a child of Parent. Re-attaching it with only a socket change keeps it at
    // index 1 instead of moving it to the end.
    Second->AttachTo(Parent, FName(u"Hand"));
    ASSERT_EQ(Parent->AttachChildren.Num(), 3);
    EXPECT_EQ(Parent->AttachChildren[0], First);
    EXPECT_EQ(Parent->AttachChildren[1], Second);
    EXPECT_EQ(Parent->AttachChildren[2], Third);
    EXPECT_EQ(Second->AttachSocketName, FName(u"Hand"));
}

// Worked values: the parent sits at (10, 0, 0), yaw 90 and scale 2; each attached component starts
// at (5, 5, 5), yaw 30 and scale 3.
TEST_F(SceneTest, AttachTypesDecideWhatStaysOfTheWorldTransform) {
    UCountingSceneComponent* Parent = Add(nullptr, ParentLocation, ParentRotation, ParentScale);
    const FVector Location(5.0f, 5.0f, 5.0f);
    const FRotator Rotation(0.0f, 30.0f, 0.0f);
    const FVector Scale(3.0f, 3.0f, 3.0f);

    UCountingSceneComponent* Kept = Add(nullptr, Location, Rotation, Scale);
    const FTransform Before = Kept->ComponentToWorld;
    Kept->AttachTo(Parent, FName(), EAttachLocation::KeepWorldPosition);
    ExpectNear(Kept->GetComponentLocation(), Before.GetTranslation());
    EXPECT_TRUE(SameRotation(Kept->GetComponentQuat(), Before.GetRotation()));
    ExpectNear(Kept->GetComponentScale(), Before.GetScale3D());

    UCountingSceneComponent* Absolute = Add(nullptr, Location, Rotation, Scale);
    Absolute->bAbsoluteLocation = true;
    // With an absolute location, the relative location already holds the world value, so keeping
    // the world position leaves it at (5, 5, 5).
    Absolute->AttachTo(Parent, FName(), EAttachLocation::KeepWorldPosition);
    ExpectNear(Absolute->RelativeLocation, Location);

    UCountingSceneComponent* Snapped = Add(nullptr, Location, Rotation, Scale);
    // SnapToTarget moves the component onto the parent's location but keeps its own world scale of
    // 3 instead of taking on the parent's 2.
    Snapped->AttachTo(Parent, FName(), EAttachLocation::SnapToTarget);
    ExpectNear(Snapped->GetComponentLocation(), ParentLocation);
    ExpectNear(Snapped->GetComponentScale(), Scale);

    UCountingSceneComponent* SnappedWithScale = Add(nullptr, Location, Rotation, Scale);
    // Including scale resets the relative scale to 1, so the world scale becomes the parent's 2.
    SnappedWithScale->AttachTo(Parent, FName(), EAttachLocation::SnapToTargetIncludingScale);
    ExpectNear(SnappedWithScale->RelativeScale3D, FVector(1.0f));
    ExpectNear(SnappedWithScale->GetComponentScale(), ParentScale);
}

// Both children sit at relative (1, 0, 0), which is world (10, 2, 0) under this parent. Detaching
// with true keeps that world place and the parent's scale of 2. Detaching with false turns the old
// relative values into world values, so Dropped lands at (1, 0, 0).
TEST_F(SceneTest, DetachingKeepsTheWorldPlaceOnlyWhenAsked) {
    UCountingSceneComponent* Parent = Add(nullptr, ParentLocation, ParentRotation, ParentScale);
    UCountingSceneComponent* Kept = Add(Parent, FVector(1.0f, 0.0f, 0.0f));
    UCountingSceneComponent* Dropped = Add(Parent, FVector(1.0f, 0.0f, 0.0f));
    Kept->DetachFromParent(true);
    Dropped->DetachFromParent(false);
    EXPECT_EQ(Parent->AttachChildren.Num(), 0);
    ExpectNear(Kept->GetComponentLocation(), FVector(10.0f, 2.0f, 0.0f));
    ExpectNear(Kept->GetComponentScale(), ParentScale);
    ExpectNear(Dropped->GetComponentLocation(), FVector(1.0f, 0.0f, 0.0f));
}

// The root belongs to another actor, while its descendants belong to the fixture's actor.
// GetRootAttachmentOwner is expected to return the root's owner, not A11's.
TEST_F(SceneTest, TreeQueriesWalkTheAttachmentChain) {
    AComponentHostActor* Other = World->SpawnActor<AComponentHostActor>();
    UCountingSceneComponent* Root = Add(nullptr, FVector(), FRotator(), FVector(1.0f), Other);
    UCountingSceneComponent* A = Add(Root);
    UCountingSceneComponent* B = Add(Root);
    UCountingSceneComponent* A1 = Add(A);
    UCountingSceneComponent* A2 = Add(A);
    UCountingSceneComponent* A11 = Add(A1);
    UCountingSceneComponent* B1 = Add(B);

    TArray<USceneComponent*> Found;
    Root->GetChildrenComponents(true, Found);
    // The expected order lists a component's direct children first, then each child's descendants
    // in the same order, recursively: A, B, then A1, A2, A11 from A, then B1 from B.
    const TArray<USceneComponent*> Expected = {A, B, A1, A2, A11, B1};
    EXPECT_TRUE(Found == Expected);
    // Found still holds six entries from the previous call, so a count of 2 shows the array is
    // replaced rather than appended to.
    Root->GetChildrenComponents(false, Found);
    EXPECT_EQ(Found.Num(), 2);

    A11->GetParentComponents(Found);
    // Parents are listed nearest first, up to the root.
    const TArray<USceneComponent*> Parents = {A1, A, Root};
    EXPECT_TRUE(Found == Parents);
    EXPECT_EQ(A11->GetAttachmentRootComponent(), Root);
    EXPECT_EQ(A11->GetRootAttachmentOwner(), Other);
    EXPECT_TRUE(A11->IsDescendantOf(Root));
    EXPECT_FALSE(A11->IsDescendantOf(A11));
    EXPECT_FALSE(A11->IsDescendantOf(B));
    // Indices outside 0 to Num - 1, including negative ones, give null instead of failing.
    EXPECT_EQ(Root->GetChildComponent(-1), nullptr);
    EXPECT_EQ(Root->GetChildComponent(2), nullptr);
    EXPECT_EQ(Root->GetChildComponent(1), B);
}

TEST_F(SceneTest, OldPackagesCopyTheOlderTranslationMembers) {
    // With version 217 the fixup copies RelativeTranslation and bAbsoluteTranslation into the
    // location members. With 218 it leaves the location members untouched.
    for (int32 Version : {217, 218}) {
        UCountingSceneComponent* Component = NewObject<UCountingSceneComponent>(Actor, UCountingSceneComponent::StaticClass());
        Component->RelativeTranslation = FVector(1.0f, 2.0f, 3.0f);
        Component->bAbsoluteTranslation = true;
        Component->ApplyLoadFixups(Version);
        EXPECT_EQ(Component->RelativeLocation == FVector(1.0f, 2.0f, 3.0f), Version == 217);
        EXPECT_EQ(bool(Component->bAbsoluteLocation), Version == 217);
    }
}
