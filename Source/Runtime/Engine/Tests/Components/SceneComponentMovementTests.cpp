// Moves of scene components: setters, the non-sweeping move, movement scopes, physics volumes
// and the world-origin shift.
#include "SceneTestFixture.h"

#include <cmath>

// Each case uses a fresh component at the origin and compares against its own count taken just
// before the set. An offset of 5e-5 is expected to be dropped entirely: RelativeLocation.X stays 0
// and the transform-changed hook does not fire. An offset of 2e-4 is expected to be stored and to
// fire the hook exactly once, so the setter's tolerance lies between the two.
TEST_F(SceneTest, SmallRelativeChangesBelowTheToleranceDoNotMove) {
    struct FCase {
        float Offset;
        bool bMoves;
    };
    for (const FCase& Case : {FCase{5e-5f, false}, FCase{2e-4f, true}}) {
        UCountingSceneComponent* Component = Add();
        const int32 Changes = Component->TransformChanges;
        Component->SetRelativeLocation(FVector(Case.Offset, 0.0f, 0.0f));
        // Streaming the offset into the failure message tells the two cases apart when one fails.
        EXPECT_EQ(Component->RelativeLocation.X != 0.0f, Case.bMoves) << Case.Offset;
        EXPECT_EQ(Component->TransformChanges, Changes + (Case.bMoves ? 1 : 0)) << Case.Offset;
    }
}

// A quaternion and its negation describe the same rotation. With a zero delta, MoveComponent is
// expected to report success but skip both the transform-changed hook and the overlap update.
TEST_F(SceneTest, AZeroMoveToTheSameRotationChangesNothingEvenAsTheNegatedQuaternion) {
    // The 45 degree yaw makes the quaternion differ component by component from its negation, so
    // an exact comparison alone would see a change.
    UCountingSceneComponent* Component = Add(nullptr, FVector(1.0f, 2.0f, 3.0f), FRotator(0.0f, 45.0f, 0.0f));
    const int32 Changes = Component->TransformChanges;
    const int32 Overlaps = Component->OverlapUpdates;
    EXPECT_TRUE(Component->MoveComponent(FVector::ZeroVector, -Component->GetComponentQuat(), false));
    EXPECT_EQ(Component->TransformChanges, Changes);
    EXPECT_EQ(Component->OverlapUpdates, Overlaps);
}

// Refusal needs three things: the component is not Movable, play has begun, and the persistent
// level is visible. Before play, the first move of (1, 0, 0) from the origin goes through.
TEST_F(SceneTest, ComponentsThatAreNotMovableRefuseMovesOncePlayHasBegunInAVisibleLevel) {
    UCountingSceneComponent* Component = Add();
    Component->Mobility = EComponentMobility::Stationary;
    World->PersistentLevel->bIsVisible = true;
    EXPECT_TRUE(Component->MoveComponent(FVector(1.0f, 0.0f, 0.0f), FQuat::Identity, false));
    ExpectNear(Component->GetComponentLocation(), FVector(1.0f, 0.0f, 0.0f));

    World->bBegunPlay = true;
    // The refused move returns false and leaves the location at (1, 0, 0), where the first move
    // put it.
    EXPECT_FALSE(Component->MoveComponent(FVector(1.0f, 0.0f, 0.0f), FQuat::Identity, false));
    ExpectNear(Component->GetComponentLocation(), FVector(1.0f, 0.0f, 0.0f));
    // Hiding the level lifts the refusal even though play has begun.
    World->PersistentLevel->bIsVisible = false;
    EXPECT_TRUE(Component->MoveComponent(FVector(1.0f, 0.0f, 0.0f), FQuat::Identity, false));
}

// The parent sits at (10, 0, 0), turned 90 degrees and scaled by 2, so every world setter has to
// undo the parent's transform. For example, a child wanting world (0, 0, 7) must store a relative
// location divided by 2 and turned back by the yaw.
TEST_F(SceneTest, WorldSettersReachTheWantedWorldTransformUnderATurnedScaledParent) {
    UCountingSceneComponent* Parent = Add(nullptr, FVector(10.0f, 0.0f, 0.0f), FRotator(0.0f, 90.0f, 0.0f), FVector(2.0f));
    UCountingSceneComponent* Child = Add(Parent, FVector(1.0f, 0.0f, 0.0f));

    Child->SetWorldLocation(FVector(0.0f, 0.0f, 7.0f));
    ExpectNear(Child->GetComponentLocation(), FVector(0.0f, 0.0f, 7.0f));
    Child->SetWorldRotation(FRotator(0.0f, 10.0f, 0.0f));
    EXPECT_TRUE(SameRotation(Child->GetComponentQuat(), FRotator(0.0f, 10.0f, 0.0f).Quaternion()));

    // A pitch and a uniform scale of 3 exercise all three parts of the inverse at once.
    const FTransform Wanted(FRotator(20.0f, -30.0f, 0.0f).Quaternion(), FVector(-4.0f, 3.0f, 1.0f), FVector(3.0f));
    Child->SetWorldTransform(Wanted);
    ExpectNear(Child->GetComponentLocation(), Wanted.GetTranslation());
    EXPECT_TRUE(SameRotation(Child->GetComponentQuat(), Wanted.GetRotation()));
    ExpectNear(Child->GetComponentScale(), FVector(3.0f));

    // A world transform added on top leaves the world scale at 1.
    Child->AddWorldTransform(FTransform(FQuat::Identity, FVector(1.0f, 0.0f, 0.0f)));
    ExpectNear(Child->GetComponentLocation(), Wanted.GetTranslation() + FVector(1.0f, 0.0f, 0.0f));
    ExpectNear(Child->GetComponentScale(), FVector(1.0f));
}

// The parent's X scale is 0. A world scale of 4 gives a relative scale of 4 / 2 = 2 on Y and 4 / 1
// = 4 on Z. On X the expected relative value is 0, not a division by zero.
TEST_F(SceneTest, ScaleSettersGuardAgainstZeroParentsAndInvalidValues) {
    UCountingSceneComponent* Parent = Add(nullptr, FVector(), FRotator(), FVector(0.0f, 2.0f, 1.0f));
    UCountingSceneComponent* Child = Add(Parent);
    Child->SetWorldScale3D(FVector(4.0f));
    ExpectNear(Child->RelativeScale3D, FVector(0.0f, 2.0f, 4.0f));

    // No NaN may survive. The expected (1, 1, 1) is the same scale Child already had from Add.
    Child->SetRelativeScale3D(FVector(1.0f, std::nanf(""), 1.0f));
    EXPECT_EQ(Child->RelativeScale3D, FVector(1.0f, 1.0f, 1.0f));

    // A local transform replaces the relative scale and moves along the relative rotation.
    UCountingSceneComponent* Turned = Add(nullptr, FVector(), FRotator(0.0f, 90.0f, 0.0f), FVector(5.0f));
    // The relative location becomes (0, 1, 0): the (1, 0, 0) offset is turned by the 90 degree yaw
    // but not multiplied by the relative scale of 5. The scale becomes 2, not 5 * 2.
    Turned->AddLocalTransform(FTransform(FQuat::Identity, FVector(1.0f, 0.0f, 0.0f), FVector(2.0f)));
    ExpectNear(Turned->RelativeLocation, FVector(0.0f, 1.0f, 0.0f));
    ExpectNear(Turned->RelativeScale3D, FVector(2.0f));
}

// The inner scope asks for immediate updates but still reports deferring while the outer scope is
// open. Two offsets of 1 leave the root at (2, 0, 0), while the child's world location stays put
// until the outer scope closes.
TEST_F(SceneTest, NestedDeferredScopesPropagateAndUpdateOverlapsOnceWhenTheOuterCloses) {
    UCountingSceneComponent* Root = Add();
    UCountingSceneComponent* Child = Add(Root, FVector(0.0f, 1.0f, 0.0f));
    const int32 ChildChanges = Child->TransformChanges;
    const int32 RootOverlaps = Root->OverlapUpdates;
    {
        FScopedMovementUpdate Outer(Root);
        {
            FScopedMovementUpdate Inner(Root, EScopedUpdate::ImmediateUpdates);
            EXPECT_TRUE(Inner.IsDeferringUpdates());
            Root->AddWorldOffset(FVector(1.0f, 0.0f, 0.0f));
            Root->AddWorldOffset(FVector(1.0f, 0.0f, 0.0f));
            // A blocking hit added to the inner scope is expected to show up in the outer scope's
            // count once the inner one closes.
            Inner.AppendBlockingHit();
        }
        EXPECT_EQ(Outer.GetBlockingHitCount(), 1);
        ExpectNear(Root->GetComponentLocation(), FVector(2.0f, 0.0f, 0.0f));
        ExpectNear(Child->GetComponentLocation(), FVector(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(Root->OverlapUpdates, RootOverlaps);
        EXPECT_TRUE(Root->IsDeferringMoves());
    }
    EXPECT_FALSE(Root->IsDeferringMoves());
    // Both offsets reach the child in a single transform change and a single root overlap update.
    ExpectNear(Child->GetComponentLocation(), FVector(2.0f, 1.0f, 0.0f));
    EXPECT_EQ(Child->TransformChanges, ChildChanges + 1);
    EXPECT_EQ(Root->OverlapUpdates, RootOverlaps + 1);
}

// UndoMoves is expected to restore the relative location, rotation and scale exactly, not just
// close to the old values. The world location of the root and its child must come back too.
TEST_F(SceneTest, UndoMovesRestoresWhatTheScopeCaptured) {
    UCountingSceneComponent* Root = Add(nullptr, FVector(1.0f, 2.0f, 3.0f), FRotator(0.0f, 15.0f, 0.0f), FVector(2.0f));
    UCountingSceneComponent* Child = Add(Root, FVector(1.0f, 0.0f, 0.0f));
    const FTransform RootBefore = Root->ComponentToWorld;
    const FVector ChildBefore = Child->GetComponentLocation();
    {
        FScopedMovementUpdate Scope(Root, EScopedUpdate::ImmediateUpdates);
        Root->SetRelativeLocationAndRotation(FVector(50.0f, 0.0f, 0.0f), FRotator(0.0f, 80.0f, 0.0f));
        Root->SetRelativeScale3D(FVector(4.0f));
        EXPECT_TRUE(Scope.HasTransformChanged());
        Scope.UndoMoves();
        EXPECT_FALSE(Scope.HasTransformChanged());
    }
    EXPECT_EQ(Root->RelativeLocation, FVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Root->RelativeRotation, FRotator(0.0f, 15.0f, 0.0f));
    EXPECT_EQ(Root->RelativeScale3D, FVector(2.0f));
    ExpectNear(Root->GetComponentLocation(), RootBefore.GetTranslation());
    ExpectNear(Child->GetComponentLocation(), ChildBefore);
}

// Once the component is pending kill, the scope reports no transform change even though an offset
// was applied. Closing the scope must leave no scope on the component.
TEST_F(SceneTest, AScopeWhoseComponentWasDestroyedAppliesNothingAndLeavesNoScopeBehind) {
    UCountingSceneComponent* Root = Add();
    {
        FScopedMovementUpdate Scope(Root);
        Root->AddWorldOffset(FVector(3.0f, 0.0f, 0.0f));
        Root->MarkPendingKill();
        EXPECT_FALSE(Scope.HasTransformChanged());
    }
    EXPECT_FALSE(Root->IsDeferringMoves());
    EXPECT_EQ(Root->GetInnermostMovementScope(), nullptr);
}

// Low covers X from -100 to 100 and High covers X from -50 to 150. At X = 1000 the mover is
// outside both, so it gets the world's default volume.
TEST_F(SceneTest, ThePhysicsVolumeIsTheHighestPriorityVolumeAroundTheComponent) {
    ARecordingVolume* Low = AddVolume(FVector(0.0f, 0.0f, 0.0f), FVector(100.0f), 1);
    ARecordingVolume* High = AddVolume(FVector(50.0f, 0.0f, 0.0f), FVector(100.0f), 5);
    UCountingSceneComponent* Mover = Add(nullptr, FVector(1000.0f, 0.0f, 0.0f));
    Mover->bShouldUpdatePhysicsVolume = true;

    Mover->UpdateOverlaps();
    APhysicsVolume* Default = World->GetDefaultPhysicsVolume();
    ASSERT_NE(Default, nullptr);
    EXPECT_EQ(Mover->GetPhysicsVolume(), Default);

    // Inside both: the higher priority wins.
    Mover->SetWorldLocation(FVector(60.0f, 0.0f, 0.0f));
    EXPECT_EQ(Mover->GetPhysicsVolume(), High);
    EXPECT_EQ(High->Entered, 1);
    EXPECT_EQ(Low->Entered, 0);

    // Inside the low one only, then out of both.
    Mover->SetWorldLocation(FVector(-90.0f, 0.0f, 0.0f));
    // At X = -90 only Low contains the mover, so High receives one leave notification.
    EXPECT_EQ(Mover->GetPhysicsVolume(), Low);
    EXPECT_EQ(High->Left, 1);
    Mover->SetWorldLocation(FVector(-1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(Mover->GetPhysicsVolume(), Default);
    EXPECT_EQ(Low->Left, 1);

    // A first assignment has nothing to leave; without notifiers only the pointer changes.
    UCountingSceneComponent* Fresh = Add();
    // Low->Entered reaches 2 here, which shows the earlier move to X = -90 had already counted one
    // entry for Low.
    Fresh->AssignPhysicsVolume(Low, true);
    EXPECT_EQ(Low->Entered, 2);
    Fresh->AssignPhysicsVolume(High, false);
    EXPECT_EQ(Fresh->GetPhysicsVolume(), High);
    EXPECT_EQ(Low->Left, 1);
    EXPECT_EQ(High->Entered, 1);
}

// With the flag false, the shift is added to the root's world location: (1, 2, 3) + (100, 0, 0) =
// (101, 2, 3). The child's relative location is untouched and its world location follows the root.
TEST_F(SceneTest, OriginShiftMovesRootsAndKeepsChildrenRelative) {
    UCountingSceneComponent* Root = Add(nullptr, FVector(1.0f, 2.0f, 3.0f));
    UCountingSceneComponent* Child = Add(Root, FVector(1.0f, 0.0f, 0.0f));
    Root->ApplyOriginShift(FVector(100.0f, 0.0f, 0.0f), false);
    ExpectNear(Root->GetComponentLocation(), FVector(101.0f, 2.0f, 3.0f));
    ExpectNear(Child->RelativeLocation, FVector(1.0f, 0.0f, 0.0f));
    ExpectNear(Child->GetComponentLocation(), FVector(102.0f, 2.0f, 3.0f));
}
