// The actor's side of collision on real bodies: overlap notifications as a box moves through a
// trigger, hit notifications of a blocking sweep seen from both sides, the overlap queries, the
// collision switch and the combined collision cylinder.
#include "../Components/MovementTestFixture.h"

#include "Collision/HitResult.h"
#include "UObject/NativeClass.h"

#include <string>
#include <vector>

// Notes every overlap and hit notification it gets, naming the other actor by its Label.
class ANotifyJournalActor : public AActor {
    DECLARE_OBJECT_CLASS(ANotifyJournalActor, AActor)
public:
    explicit ANotifyJournalActor(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    void HandleBeginOverlap(AActor* OtherActor) override { Journal.push_back("begin " + LabelOf(OtherActor)); }
    void HandleEndOverlap(AActor* OtherActor) override { Journal.push_back("end " + LabelOf(OtherActor)); }
    void HandleHit(UPrimitiveComponent*, AActor* Other, UPrimitiveComponent*, bool bSelfMoved, FVector, FVector HitNormal,
                   FVector NormalImpulse, const FHitResult&) override {
        // bSelfMoved tells the moving side ("moved") from the side that was run into ("struck").
        Journal.push_back("hit " + LabelOf(Other) + (bSelfMoved ? " moved" : " struck"));
        LastHitNormal = HitNormal;
        LastImpulse = NormalImpulse;
    }
    static std::string LabelOf(AActor* Actor) {
        // Null or a foreign actor class gives "?", so an unexpected partner still shows up in the
        // journal.
        return Actor && Actor->IsA(ANotifyJournalActor::StaticClass()) ? static_cast<ANotifyJournalActor*>(Actor)->Label : "?";
    }
    std::string Label;
    std::vector<std::string> Journal;
    FVector LastHitNormal = FVector(0, 0, 0);
    // Starts non-zero, so a zero after a hit shows that the handler wrote it.
    FVector LastImpulse = FVector(1, 1, 1);
};
IMPLEMENT_OBJECT_CLASS(ANotifyJournalActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class ActorCollisionTest : public MovementTest {
protected:
    ANotifyJournalActor* SpawnJournal(const char* Label) {
        ANotifyJournalActor* Actor = World->SpawnActor<ANotifyJournalActor>();
        // Overlaps are kept only between initialised actors.
        Actor->PostInitializeComponents();
        Actor->Label = Label;
        return Actor;
    }
    // A box of half size 20 at X that only overlaps.
    ANotifyJournalActor* SpawnTrigger(const char* Label, float X) {
        ANotifyJournalActor* Trigger = SpawnJournal(Label);
        UTestBoxComponent* Box = AddBox(Trigger, FVector(X, 0, 0), FVector(20, 20, 20), true);
        // Overlap on every channel, so movers pass through the trigger without being blocked.
        Box->SetCollisionResponseToAllChannels(ECR_Overlap);
        return Trigger;
    }
};

} // namespace

TEST_F(ActorCollisionTest, MovingThroughATriggerBeginsAndEndsTheOverlapOnBothActors) {
    ANotifyJournalActor* Mover = SpawnJournal("mover");
    UTestBoxComponent* Box = AddBox(Mover, FVector(0, 0, 0), FVector(10, 10, 10), false);
    ANotifyJournalActor* Trigger = SpawnTrigger("trigger", 100.0f);

    // The mover box (half size 10) moves onto the trigger at X 100, so they overlap. The trigger
    // does not block, so the sweep reaches X 100.
    Box->MoveComponent(FVector(100, 0, 0), FQuat::Identity, true);
    EXPECT_EQ(Mover->Journal, (std::vector<std::string>{"begin trigger"}));
    EXPECT_EQ(Trigger->Journal, (std::vector<std::string>{"begin mover"}));
    EXPECT_TRUE(Mover->IsOverlappingActor(Trigger));
    TArray<AActor*> Overlapping;
    Mover->GetOverlappingActors(Overlapping);
    ASSERT_EQ(Overlapping.Num(), 1);
    EXPECT_EQ(Overlapping[0], Trigger);

    // At X 150 the mover spans 140..160 and the trigger spans 80..120, so they no longer touch.
    Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, true);
    EXPECT_EQ(Mover->Journal, (std::vector<std::string>{"begin trigger", "end trigger"}));
    EXPECT_EQ(Trigger->Journal, (std::vector<std::string>{"begin mover", "end mover"}));
    // The same array is filled again and comes back empty.
    Mover->GetOverlappingActors(Overlapping);
    EXPECT_EQ(Overlapping.Num(), 0);
}

TEST_F(ActorCollisionTest, OverlapQueriesListEachOtherActorOnceAndNeverTheActorItself) {
    ANotifyJournalActor* Mover = SpawnJournal("mover");
    UTestBoxComponent* Root = AddBox(Mover, FVector(0, 0, 0), FVector(10, 10, 10), false);
    UTestBoxComponent* Second = AddBox(Mover, FVector(0, 0, 0), FVector(10, 10, 10), false);
    // Both boxes belong to the mover and sit inside the trigger at the origin.
    Second->AttachTo(Root);
    ANotifyJournalActor* Trigger = SpawnTrigger("trigger", 0.0f);
    // Nothing moves in this test, so the overlaps are computed on request.
    Root->UpdateOverlaps();

    TArray<AActor*> Actors;
    Mover->GetOverlappingActors(Actors);
    ASSERT_EQ(Actors.Num(), 1);
    EXPECT_EQ(Actors[0], Trigger);
    TArray<UPrimitiveComponent*> Components;
    Mover->GetOverlappingComponents(Components);
    // A single overlapping component is reported, even though two of the mover's boxes sit inside
    // the trigger.
    EXPECT_EQ(Components.Num(), 1);
    // The actor-level begin is told once although two of the mover's components overlap.
    EXPECT_EQ(Mover->Journal, (std::vector<std::string>{"begin trigger"}));

    // Clears the overlap state without any movement.
    Mover->EndAllComponentOverlaps();
    Mover->GetOverlappingActors(Actors);
    EXPECT_EQ(Actors.Num(), 0);
}

TEST_F(ActorCollisionTest, ABlockingSweepNotifiesTheMoverAndTheStruckActorWithReversedNormal) {
    ANotifyJournalActor* Mover = SpawnJournal("mover");
    UTestBoxComponent* Box = AddBox(Mover, FVector(0, 0, 0), FVector(10, 10, 10), false);
    ANotifyJournalActor* Wall = SpawnJournal("wall");
    // A thin wall spanning X 90..110, too wide to slip past.
    AddBox(Wall, FVector(100, 0, 0), FVector(10, 400, 400), true);

    // The sweep toward X 150 stops at X 80, where the mover's front face meets the wall.
    Box->MoveComponent(FVector(150, 0, 0), FQuat::Identity, true);

    EXPECT_EQ(Mover->Journal, (std::vector<std::string>{"hit wall moved"}));
    EXPECT_EQ(Wall->Journal, (std::vector<std::string>{"hit mover struck"}));
    // The mover meets the wall's face that points back along -X. The wall is told the opposite
    // normal, +X.
    EXPECT_NEAR(Mover->LastHitNormal.X, -1.0f, 1e-3f);
    EXPECT_NEAR(Wall->LastHitNormal.X, 1.0f, 1e-3f);
    // A sweep reports no impulse.
    EXPECT_EQ(Mover->LastImpulse, FVector(0, 0, 0));
}

TEST_F(ActorCollisionTest, TheCollisionSwitchGovernsResponsesAndTheCollisionCylinder) {
    AActor* Actor = World->SpawnActor<AActor>();
    AddBox(Actor, FVector(0, 0, 0), FVector(6, 8, 100), false);
    AddBox(Actor, FVector(300, 0, 0), FVector(30, 40, 20), false);

    float Radius = 0, HalfHeight = 0;
    Actor->ComputeComponentsBoundingCylinder(Radius, HalfHeight);
    // The larger radius and the larger height, whatever component each comes from.
    EXPECT_FLOAT_EQ(Radius, 50.0f);
    EXPECT_FLOAT_EQ(HalfHeight, 100.0f);
    Actor->ComputeCollisionCylinder(Radius, HalfHeight);
    // 10 = sqrt(6^2 + 8^2), the first box's extent; the larger second box does not count here.
    EXPECT_FLOAT_EQ(Radius, 10.0f);
    EXPECT_FLOAT_EQ(HalfHeight, 100.0f);
    EXPECT_EQ(Actor->MaxCollisionResponseToChannel(ECC_Pawn), ECR_Block);

    Actor->SetActorEnableCollision(false);
    EXPECT_FALSE(Actor->GetActorEnableCollision());
    // With collision switched off, the actor's strongest response on every channel is Ignore.
    EXPECT_EQ(Actor->MaxCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);
    Actor->ComputeCollisionCylinder(Radius, HalfHeight);
    EXPECT_EQ(Radius, 0.0f);
    EXPECT_EQ(HalfHeight, 0.0f);
    // With the third argument true, the components still give radius 50 although collision is off.
    Actor->ComputeComponentsBoundingCylinder(Radius, HalfHeight, true);
    EXPECT_FLOAT_EQ(Radius, 50.0f);
}
