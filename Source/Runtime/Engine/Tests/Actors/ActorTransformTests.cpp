// The actor's transform, attachment and spatial queries, all through its root component.
#include "../Components/SceneTestFixture.h"

#include <cmath>

class ActorTransformTest : public SceneTest {
protected:
    // Spawns a host actor and makes a component from the fixture's Add, at Location with unit
    // scale and owned by the new actor. That component becomes the actor's root.
    AComponentHostActor* SpawnWithRoot(FVector Location = FVector()) {
        AComponentHostActor* Spawned = World->SpawnActor<AComponentHostActor>();
        Spawned->AssignRootComponent(Add(nullptr, Location, FRotator(), FVector(1.0f), Spawned));
        return Spawned;
    }
};

// The fixture's Actor has no root here. Queries give zero location, unit scale and +X forward, and
// every move or set returns false.
TEST_F(ActorTransformTest, AnActorWithoutRootAnswersNeutralValuesAndRefusesMoves) {
    EXPECT_EQ(Actor->K2_GetActorLocation(), FVector::ZeroVector);
    EXPECT_EQ(Actor->GetActorScale3D(), FVector(1.0f));
    EXPECT_EQ(Actor->GetActorRelativeScale3D(), FVector(1.0f));
    EXPECT_EQ(Actor->GetActorForwardVector(), FVector(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Actor->MoveActorTo(FVector(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Actor->SetActorTransform(FTransform::Identity));
    EXPECT_FALSE(Actor->SetActorRotation(FRotator(0.0f, 10.0f, 0.0f)));
    EXPECT_FALSE(Actor->HasStaticRoot());
}

TEST_F(ActorTransformTest, MovesAndSettersForwardToTheRoot) {
    AComponentHostActor* Mover = SpawnWithRoot(FVector(1.0f, 0.0f, 0.0f));
    // A yaw of 90 turns the forward vector from +X to +Y.
    EXPECT_TRUE(Mover->MoveActorToWithRotation(FVector(5.0f, 0.0f, 0.0f), FRotator(0.0f, 90.0f, 0.0f)));
    ExpectNear(Mover->K2_GetActorLocation(), FVector(5.0f, 0.0f, 0.0f));
    ExpectNear(Mover->GetActorForwardVector(), FVector(0.0f, 1.0f, 0.0f));

    // The root's local offset follows its rotation.
    Mover->AddRootLocalOffset(FVector(2.0f, 0.0f, 0.0f));
    ExpectNear(Mover->K2_GetActorLocation(), FVector(5.0f, 2.0f, 0.0f));

    // A transform with a NaN is reported as handled but not applied.
    const FTransform Poisoned(FQuat::Identity, FVector(std::nanf(""), 0.0f, 0.0f));
    // The call returns true, yet the location is unchanged.
    EXPECT_TRUE(Mover->SetActorTransform(Poisoned));
    ExpectNear(Mover->K2_GetActorLocation(), FVector(5.0f, 2.0f, 0.0f));

    Mover->SetActorScale3D(FVector(3.0f));
    ExpectNear(Mover->GetActorScale3D(), FVector(3.0f));
}

TEST_F(ActorTransformTest, AnInvalidRelativeScaleIsNotAppliedAndWarnsOnce) {
    AComponentHostActor* Scaled = SpawnWithRoot();
    FLogCapture Log(u"Blueprint");
    // The NaN in Y makes the scale invalid, so the root keeps unit scale and exactly one Blueprint
    // warning is logged. Only the text on either side of the Y value is matched.
    Scaled->SetActorRelativeScale3D(FVector(1.0f, std::nanf(""), 1.0f));
    EXPECT_EQ(Scaled->GetActorRelativeScale3D(), FVector(1.0f));
    ASSERT_EQ(Log.Texts().Num(), 1);
    EXPECT_TRUE(Log.Texts()[0].Contains(FString(u"Scale 'X=1.000 Y=")));
    EXPECT_TRUE(Log.Texts()[0].Contains(FString(u" Z=1.000' is not valid.")));
}

TEST_F(ActorTransformTest, TeleportingAStaticRootFailsOnceActorsAreInitialised) {
    AComponentHostActor* Teleported = SpawnWithRoot(FVector(1.0f, 2.0f, 3.0f));
    // Teleporting onto the current location still counts as success.
    EXPECT_TRUE(Teleported->TeleportToLocation(FVector(1.0f, 2.0f, 3.0f), FRotator(), true));
    EXPECT_TRUE(Teleported->K2_TeleportTo(FVector(4.0f, 0.0f, 0.0f), FRotator()));
    ExpectNear(Teleported->K2_GetActorLocation(), FVector(4.0f, 0.0f, 0.0f));

    // A teleport fails only when both hold: a static root and an initialised world. The location
    // stays at 4.
    Teleported->RootComponent->Mobility = EComponentMobility::Static;
    World->bActorsInitialized = true;
    EXPECT_FALSE(Teleported->K2_TeleportTo(FVector(9.0f, 0.0f, 0.0f), FRotator()));
    ExpectNear(Teleported->K2_GetActorLocation(), FVector(4.0f, 0.0f, 0.0f));
}

// The chain is Base root, then Arm at Shoulder, then A's root at Grip, then B's root at Top.
TEST_F(ActorTransformTest, AttachmentQueriesStopAtTheFirstForeignComponent) {
    AComponentHostActor* Base = SpawnWithRoot();
    UCountingSceneComponent* Arm = Add(nullptr, FVector(), FRotator(), FVector(1.0f), Base);
    Arm->AttachTo(Base->RootComponent, FName(u"Shoulder"));
    AComponentHostActor* A = SpawnWithRoot();
    AComponentHostActor* B = SpawnWithRoot();
    A->RootComponent->AttachTo(Arm, FName(u"Grip"));
    B->RootComponent->AttachTo(A->RootComponent, FName(u"Top"));

    TArray<AActor*> Attached;
    // Only A is collected. B hangs on a component of A, another actor, and the walk does not go
    // past it.
    Base->CollectAttachedActors(Attached);
    ASSERT_EQ(Attached.Num(), 1);
    EXPECT_EQ(Attached[0], A);

    EXPECT_EQ(B->FindAttachParentActor(), A);
    EXPECT_EQ(A->FindAttachParentActor(), Base);
    // The socket of the parent actor's component, not the one A's root hangs at.
    EXPECT_EQ(A->FindAttachParentSocket(), FName(u"Shoulder"));
    // B's root reaches Base through A's root and Arm, so the answer is true; the reverse is false.
    EXPECT_TRUE(B->IsRootAttachedTo(Base));
    EXPECT_FALSE(Base->IsRootAttachedTo(B));

    UCountingSceneComponent* Hat = Add(B->RootComponent, FVector(), FRotator(), FVector(1.0f), B);
    // Detaching everything on B's root clears Hat's attach parent.
    B->DetachComponentsAttachedTo(B->RootComponent, true);
    EXPECT_EQ(Hat->AttachParent, nullptr);
}

TEST_F(ActorTransformTest, DistancesAndFacing) {
    AComponentHostActor* Here = SpawnWithRoot();
    AComponentHostActor* There = SpawnWithRoot(FVector(3.0f, 4.0f, 12.0f));
    // The offset (3, 4, 12) gives length 13, horizontal 5 and vertical 12. With forward +X, the
    // horizontal dot is 3/5 = 0.6 and the full dot is 3/13.
    EXPECT_FLOAT_EQ(Here->GetDistanceTo(There), 13.0f);
    EXPECT_FLOAT_EQ(Here->GetHorizontalDistanceTo(There), 5.0f);
    EXPECT_FLOAT_EQ(Here->GetVerticalDistanceTo(There), 12.0f);
    EXPECT_NEAR(Here->GetHorizontalDotProductTo(There), 0.6f, 1e-5f);
    EXPECT_NEAR(Here->GetDotProductTo(There), 3.0f / 13.0f, 1e-5f);
    // A null target gives distance 0 and a dot of -2, a value no real direction reaches. A target
    // at the same spot gives a dot of 0.
    EXPECT_EQ(Here->GetDistanceTo(nullptr), 0.0f);
    EXPECT_EQ(Here->GetDotProductTo(nullptr), -2.0f);
    AComponentHostActor* Same = SpawnWithRoot();
    EXPECT_EQ(Here->GetDotProductTo(Same), 0.0f);

    // Origin and Extent start at 1 so that zeros afterwards show the call wrote them. A root with
    // no extent yields zero bounds.
    FVector Origin(1.0f), Extent(1.0f);
    Here->GetActorBounds(true, Origin, Extent);
    EXPECT_EQ(Origin, FVector::ZeroVector);
    EXPECT_EQ(Extent, FVector::ZeroVector);
}
