// The primitive component's sweeping move against real bodies in a world's physics scene: where
// a swept box stops in front of a wall, the hit it reports and dispatches to both sides, moves
// out of a penetration, unswept and pure-rotation moves, and the cached-descendants answer.
#include "MovementTestFixture.h"

#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

#include <string>
#include <vector>

// Tests MoveComponent and the single-body queries of the test box against bodies that the fixture
// helpers create in the world's physics scene. A swept move stops short of a wall by a pull-back
// that depends on the move's length, reports the blocking hit and raises OnComponentHit on both
// components. Unswept, collision-free, near-zero and pending-kill moves skip the sweep. Hit and
// overlap events reach UMoveHitListener through script bindings and are appended to GHits, which
// SetUp clears so each test can compare the whole sequence. Other tests cover leaving or pushing
// into a penetration, line, sweep, overlap and penetration queries, and the cached answer about
// collidable descendants.
IMPLEMENT_OBJECT_CLASS(UTestBoxComponent, u"/Script/EngineTests", CLF_None) {}

namespace {
// The listeners' only output: one line per event in dispatch order, compared whole by the tests.
std::vector<std::string> GHits;
}

// Writes "Label hit <other component>" for each OnComponentHit; the handler takes the leading
// arguments of the hit signature.
class UMoveHitListener : public UObject {
    DECLARE_OBJECT_CLASS(UMoveHitListener, UObject)
public:
    // The other component is named only relative to Other: "other" when it is the component this
    // listener expects, "unknown" for any other, and "null" when none is passed. " of its actor"
    // is appended only when the reported actor owns that component, so each line also checks that
    // the hit carries a matching actor and component.
    void Hit(AActor* OtherActor, UPrimitiveComponent* OtherComp) {
        GHits.push_back(Label + " hit " + (OtherComp ? std::string(OtherComp == Other ? "other" : "unknown") : "null") +
                        (OtherActor && OtherComp && OtherActor == OtherComp->GetOwner() ? " of its actor" : ""));
    }
    void Begin(AActor*, UPrimitiveComponent* OtherComp) { GHits.push_back(Label + " begin " + Describe(OtherComp)); }
    void End(AActor*, UPrimitiveComponent* OtherComp) { GHits.push_back(Label + " end " + Describe(OtherComp)); }
    // Unlike Hit, this reports no "null" case, so a missing component reads as "unknown" unless
    // Other is also null.
    std::string Describe(const UPrimitiveComponent* Component) const { return Component == Other ? "other" : "unknown"; }
    std::string Label;
    UPrimitiveComponent* Other = nullptr;
};

IMPLEMENT_OBJECT_CLASS(UMoveHitListener, u"/Script/EngineTests", CLF_None) {
    // Each handler is registered with its parameter names in the order of its C++ signature.
    Builder.Function<&UMoveHitListener::Hit>(u"Hit", FNF_None, u"OtherActor", u"OtherComp");
    Builder.Function<&UMoveHitListener::Begin>(u"Begin", FNF_None, u"OtherActor", u"OtherComp");
    Builder.Function<&UMoveHitListener::End>(u"End", FNF_None, u"OtherActor", u"OtherComp");
}

namespace {

class PrimitiveSweepTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        GHits.clear();
        Mover = World->SpawnActor<AActor>();
        // The mover is initialised so that overlaps involving it are kept. Its box sits at the
        // origin with faces at ±10 on each axis, which the distances in the tests are measured
        // from.
        Mover->PostInitializeComponents();
        Box = AddBox(Mover, FVector(0, 0, 0), FVector(10, 10, 10), false);
    }
    // Binds Hit on Component to a new listener that expects Other. The listener is returned so a
    // test can bind begin and end handlers to it under the same label.
    UMoveHitListener* Listen(UPrimitiveComponent* Component, UPrimitiveComponent* Other, const char* Label) {
        UMoveHitListener* Listener = NewObject<UMoveHitListener>(World, UMoveHitListener::StaticClass());
        Listener->Label = Label;
        Listener->Other = Other;
        Component->OnComponentHit.InvocationList.Add(FScriptBinding(Listener, FName(u"Hit")));
        return Listener;
    }
    // A box that only overlaps, centred at X.
    UTestBoxComponent* AddTriggerAtX(float CentreX) {
        AActor* Owner = World->SpawnActor<AActor>();
        // Overlaps are kept only between initialised actors.
        Owner->PostInitializeComponents();
        UTestBoxComponent* Trigger = NewObject<UTestBoxComponent>(Owner, UTestBoxComponent::StaticClass());
        // Overlap on every channel lets a swept box pass through the trigger instead of stopping
        // at it.
        Trigger->SetCollisionResponseToAllChannels(ECR_Overlap);
        Owner->AssignRootComponent(Trigger);
        Trigger->SetWorldLocation(FVector(CentreX, 0, 0));
        Trigger->RegisterComponentWithWorld(World);
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Elem;
        Elem.X = Elem.Y = Elem.Z = 20.0f;
        Setup->AggGeom.BoxElems.Add(Elem);
        // The body is built by hand from a one-box setup, after the location is set and the
        // component is registered, so it starts at CentreX.
        Trigger->BodyInstance.InitBody(Setup, Trigger->GetComponentTransform(), Trigger, World->PhysicsScene);
        Boxes.push_back(Trigger);
        return Trigger;
    }
    AActor* Mover = nullptr;
    UTestBoxComponent* Box = nullptr;
};

TEST_F(PrimitiveSweepTest, ASweepIntoAWallStopsPulledBackAndDispatchesTheHitToBothSides) {
    UTestBoxComponent* Wall = AddWallAtX(90.0f);  // 80 units ahead of the box's face
    Listen(Box, Wall, "mover");
    Listen(Wall, Box, "wall");

    FHitResult Hit;
    EXPECT_TRUE(Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, true, &Hit));

    // Contact after 80 of 150 units, pulled back by 1/150 + 0.001 of the move (1.15 units).
    EXPECT_NEAR(Box->GetComponentLocation().X, 78.85f, 0.05f);
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_FALSE(Hit.bStartPenetrating);
    EXPECT_NEAR(Hit.Time, 79.0f / 150.0f - 0.001f, 0.0005f);
    EXPECT_NEAR(Hit.Normal.X, -1.0f, 1e-3f);
    EXPECT_NEAR(Hit.ImpactNormal.X, -1.0f, 1e-3f);
    EXPECT_EQ(Hit.GetComponent(), Wall);
    EXPECT_EQ(Hit.GetActor(), Wall->GetOwner());
    // The mover's handler runs before the wall's, and each handler sees the other side's component
    // together with the actor that owns it.
    EXPECT_EQ(GHits, (std::vector<std::string>{"mover hit other of its actor", "wall hit other of its actor"}));
}

TEST_F(PrimitiveSweepTest, OverlapsBeforeTheBlockingHitBeginOnTheWayAndThoseBehindItDoNot) {
    UTestBoxComponent* Passed = AddTriggerAtX(40.0f);
    UTestBoxComponent* Behind = AddTriggerAtX(130.0f);
    AddWallAtX(90.0f);
    UMoveHitListener* PassedListener = Listen(Box, Passed, "passed");
    Box->OnComponentBeginOverlap.InvocationList.Add(FScriptBinding(PassedListener, FName(u"Begin")));
    Box->OnComponentEndOverlap.InvocationList.Add(FScriptBinding(PassedListener, FName(u"End")));
    // Clears anything logged while the triggers and wall were set up, so only the move's events
    // are compared.
    GHits.clear();

    FHitResult Hit;
    Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, true, &Hit);

    EXPECT_TRUE(Hit.bBlockingHit);
    // The trigger met on the way began from the sweep and ended, as the box is no longer in it;
    // then the wall's hit ("unknown" to this listener) was dispatched.
    EXPECT_EQ(GHits, (std::vector<std::string>{"passed begin other", "passed end other", "passed hit unknown of its actor"}));
    // The trigger at 130 lies beyond where the wall stopped the box, so no overlap with it is
    // begun.
    EXPECT_FALSE(Box->IsOverlappingComponent(Behind));
}

TEST_F(PrimitiveSweepTest, OfTwoPenetrationsTheOneTheMovePushesIntoMostIsReported) {
    UTestBoxComponent* Side = AddWallAtX(8.0f);  // 2 units into the box's +X face
    AActor* FloorOwner = World->SpawnActor<AActor>();
    UTestBoxComponent* Floor = AddBox(FloorOwner, FVector(0, 0, -28), FVector(400, 400, 20), true);  // top 2 units into it
    (void)Floor;

    FHitResult Hit;
    // The move pushes 5 units along X into the side wall but only 1 unit down into the floor, so
    // the side wall's penetration is the one reported.
    Box->MoveComponent(FVector(5, 0, -1), FQuat::Identity, true, &Hit);
    EXPECT_TRUE(Hit.bStartPenetrating);
    EXPECT_EQ(Hit.GetComponent(), Side);
    EXPECT_EQ(Hit.Time, 0.0f);
    // A move that starts by pushing into a penetration is not applied at all.
    EXPECT_EQ(Box->GetComponentLocation(), FVector(0, 0, 0));
}

TEST_F(PrimitiveSweepTest, ThePullBackDependsOnTheLengthOfTheMove) {
    struct FCase {
        float Gap;
        float Delta;
        float ExpectedX;
        float ExpectedTime;
    };
    // Below 1 unit the pull-back is 0.1/D in time, up to 10 units 0.1, beyond that 1/D; plus
    // 0.001. A contact closer than the pull-back keeps the box where it is, at time 0.
    const FCase Cases[] = {
        {0.3f, 0.5f, 0.5f * (0.6f - 0.201f), 0.6f - 0.201f},
        {3.0f, 5.0f, 5.0f * (0.6f - 0.101f), 0.6f - 0.101f},
        {1.0f, 150.0f, 0.0f, 0.0f},
    };
    // Contact time is Gap / Delta. For 0.3 / 0.5 = 0.6, the pull-back is 0.1 / 0.5 + 0.001 =
    // 0.201, giving X ≈ 0.1995. For 3 / 5 = 0.6, the pull-back is 0.1 + 0.001, giving X ≈ 2.495.
    // For 1 / 150 ≈ 0.0067, the pull-back of 1/150 + 0.001 is larger, so the box stays at 0.
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Delta);
        // The box's +X face is at 10, so the wall's front face is exactly Gap ahead.
        UTestBoxComponent* Wall = AddWallAtX(10.0f + Case.Gap);
        // Puts the box back at the origin, since the previous case moved it.
        Box->SetWorldLocation(FVector(0, 0, 0));
        FHitResult Hit;
        Box->MoveComponent(FVector(Case.Delta, 0, 0), FQuat::Identity, true, &Hit);
        EXPECT_TRUE(Hit.bBlockingHit);
        EXPECT_NEAR(Hit.Time, Case.ExpectedTime, 0.01f);
        EXPECT_NEAR(Box->GetComponentLocation().X, Case.ExpectedX, 0.01f);
        // Ends this case's wall body so the next case's wall is the only one in front of the box.
        Wall->BodyInstance.TermBody();
    }
}

TEST_F(PrimitiveSweepTest, AMoveLeavingAPenetrationPassesUnlessInitialOverlapsAreKept) {
    AddWallAtX(90.0f);
    Box->SetWorldLocation(FVector(82, 0, 0));  // 2 units inside the wall

    FHitResult Hit;
    // At 82 the box's +X face is at 92, 2 units inside the wall that starts at 90. With the
    // initial overlap kept, even a move away is blocked at time 0.
    Box->MoveComponent(FVector(-20, 0, 0), FQuat::Identity, true, &Hit, EMoveOption::KeepInitialBlockingOverlaps);
    EXPECT_EQ(Box->GetComponentLocation().X, 82.0f);
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_TRUE(Hit.bStartPenetrating);
    EXPECT_EQ(Hit.Time, 0.0f);

    // Without the option, a move that leaves the penetration goes the full 20 units.
    EXPECT_TRUE(Box->MoveComponent(FVector(-20, 0, 0), FQuat::Identity, true, &Hit));
    EXPECT_NEAR(Box->GetComponentLocation().X, 62.0f, 1e-3f);
    EXPECT_FALSE(Hit.bBlockingHit);

    // Pushing further in is refused.
    Box->SetWorldLocation(FVector(82, 0, 0));
    // A move deeper into the wall returns false and leaves the box where it was.
    EXPECT_FALSE(Box->MoveComponent(FVector(5, 0, 0), FQuat::Identity, true, &Hit));
    EXPECT_EQ(Box->GetComponentLocation().X, 82.0f);
    EXPECT_TRUE(Hit.bStartPenetrating);
}

TEST_F(PrimitiveSweepTest, UnsweptAndCollisionlessMovesGoThroughWalls) {
    AddWallAtX(90.0f);
    FHitResult Hit;
    // With sweep off, the box is placed at the end of the move straight through the wall, and no
    // blocking hit is reported.
    EXPECT_TRUE(Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, false, &Hit));
    EXPECT_EQ(Box->GetComponentLocation().X, 150.0f);
    EXPECT_FALSE(Hit.bBlockingHit);

    Box->SetWorldLocation(FVector(0, 0, 0));
    Box->SetCollisionEnabled(NoCollision);
    // A swept move also passes through once the box has no collision.
    EXPECT_TRUE(Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, true, &Hit));
    EXPECT_EQ(Box->GetComponentLocation().X, 150.0f);
}

TEST_F(PrimitiveSweepTest, NothingToDoForATinyDeltaAndTheSameOrNegatedRotation) {
    const FQuat Turned = FRotator(0, 90, 0).Quaternion();
    Box->SetWorldRotation(Turned);
    FHitResult Hit;
    // Preset to 0.5 so the test can see that the call resets Time to 1.
    Hit.Time = 0.5f;
    // The negated quaternion is the same rotation as Turned, and the 0.0001 step is too small to
    // apply, so the box stays at X = 0.
    EXPECT_TRUE(Box->MoveComponent(FVector(0.0001f, 0, 0), Turned * -1.0f, true, &Hit));
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Box->GetComponentLocation().X, 0.0f);
}

TEST_F(PrimitiveSweepTest, APendingKillComponentDoesNotMove) {
    Box->MarkPendingKill();
    FHitResult Hit;
    // Preset to 0.5 so the test can see that the call resets Time to 1.
    Hit.Time = 0.5f;
    // A component marked pending kill returns false without moving.
    EXPECT_FALSE(Box->MoveComponent(FVector(10, 0, 0), FQuat::Identity, true, &Hit));
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Box->GetComponentLocation().X, 0.0f);
}

TEST_F(PrimitiveSweepTest, QueriesAgainstTheComponentsOwnBody) {
    UTestBoxComponent* Target = AddWallAtX(90.0f);  // faces X = 90 .. 110, wide in Y and Z
    AddWallAtX(40.0f);                              // another body the queries do not see

    FHitResult Hit;
    // The wall at 40 would block a world trace first, but this query tests only Target's body.
    // Contact at 90 of 200 gives a Time of 0.45.
    ASSERT_TRUE(Target->LineTraceComponent(Hit, FVector(0, 0, 0), FVector(200, 0, 0), FTraceQueryParams()));
    EXPECT_NEAR(Hit.Time, 0.45f, 1e-3f);
    EXPECT_NEAR(Hit.ImpactPoint.X, 90.0f, 1e-2f);
    EXPECT_NEAR(Hit.Normal.X, -1.0f, 1e-3f);
    EXPECT_EQ(Hit.GetComponent(), Target);
    // A trace ending at 80 stops short of the face at 90.
    EXPECT_FALSE(Target->LineTraceComponent(Hit, FVector(0, 0, 0), FVector(80, 0, 0), FTraceQueryParams()));

    ASSERT_TRUE(Target->SweepComponent(Hit, FVector(0, 0, 0), FVector(200, 0, 0), FQuat::Identity, FTraceShape::MakeSphere(5)));
    // The sphere's centre stops one radius before the face: 90 − 5 = 85, so Time is 85 / 200.
    EXPECT_NEAR(Hit.Time, 85.0f / 200.0f, 1e-3f);
    EXPECT_NEAR(Hit.Location.X, 85.0f, 0.05f);

    // At 88 the sphere reaches 93, past the face at 90; at 70 it reaches only 75.
    EXPECT_TRUE(Target->OverlapComponent(FVector(88, 0, 0), FQuat::Identity, FTraceShape::MakeSphere(5)));
    EXPECT_FALSE(Target->OverlapComponent(FVector(70, 0, 0), FQuat::Identity, FTraceShape::MakeSphere(5)));

    FMTDResult MTD;
    ASSERT_TRUE(Target->ComputeShapePenetration(MTD, FTraceShape::MakeSphere(5), FVector(88, 0, 0), FQuat::Identity));
    // The sphere reaching 93 is 3 units past the face at 90, so it is pushed out by 3 along −X.
    EXPECT_NEAR(MTD.Distance, 3.0f, 0.05f);
    EXPECT_NEAR(MTD.Direction.X, -1.0f, 1e-3f);
    EXPECT_FALSE(Target->ComputeShapePenetration(MTD, FTraceShape::MakeSphere(5), FVector(70, 0, 0), FQuat::Identity));
}

TEST_F(PrimitiveSweepTest, AnAbsoluteCollidingDescendantMakesTheAnswerNegativeForOneSecond) {
    UTestBoxComponent* Child = NewObject<UTestBoxComponent>(Mover, UTestBoxComponent::StaticClass());
    Child->AttachTo(Box);
    // With one relative child, the answer is true whether or not the held value may be used.
    EXPECT_TRUE(Box->AreCollideableDescendantsRelative(false));
    EXPECT_TRUE(Box->AreCollideableDescendantsRelative(true));

    Child->bAbsoluteLocation = true;
    // Only a negative answer is held. The true from the call above did not stop this call from
    // seeing the absolute child.
    EXPECT_FALSE(Box->AreCollideableDescendantsRelative(true));
    // Within the second the cached answer stands, even once the child is relative again.
    Child->bAbsoluteLocation = false;
    EXPECT_FALSE(Box->AreCollideableDescendantsRelative(true));
    // With false the children are looked at again, so the child's relative location counts.
    EXPECT_TRUE(Box->AreCollideableDescendantsRelative(false));
}

} // namespace
