// The actor's own input on player controllers' stacks, and the world limits it checks each
// frame: the kill height and the world cube, both off when the world settings switch checks off.
#include "ActorTestWorld.h"
#include "PlayerControllerTestFixture.h"

#include "Input/InputComponent.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"

// Notes the damage type it fell out of the world with.
class AFallJournalActor : public AActor {
    // Records the damage type object it is handed, then calls the base handler so the base effects
    // still happen. Those effects are hiding, collision off and pending kill.
    DECLARE_OBJECT_CLASS(AFallJournalActor, AActor)
public:
    explicit AFallJournalActor(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    void OnBelowKillHeight(UObject* DamageTypeObject) override {
        FellWith = DamageTypeObject;
        AActor::OnBelowKillHeight(DamageTypeObject);
    }
    UObject* FellWith = nullptr;
};
IMPLEMENT_OBJECT_CLASS(AFallJournalActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class ActorInputTest : public PlayerControllerTest {
protected:
    // The controller's input stack as it is collected, with the top entry last.
    TArray<UInputComponent*> StackOf(APlayerController* Controller) {
        TArray<UInputComponent*> Stack;
        Controller->CollectInputStack(Stack);
        return Stack;
    }
    // Counts matches rather than testing membership, so a component pushed twice shows up as 2.
    int32 CountOn(APlayerController* Controller, UInputComponent* Component) {
        int32 Count = 0;
        for (UInputComponent* Entry : StackOf(Controller)) Count += Entry == Component ? 1 : 0;
        return Count;
    }
};

using ActorWorldLimitsTest = ActorWorldTest;

} // namespace

TEST_F(ActorInputTest, EnableInputPutsOneInputComponentOnTopOfEachControllersStack) {
    ARecordingPlayerController* First = SpawnLocalController();
    ARecordingPlayerController* Second = SpawnLocalController();
    AActor* Actor = World->SpawnActor<AActor>();
    // Blocking and priority are set before EnableInput because the new component copies them.
    Actor->bBlockInput = true;
    Actor->InputPriority = 2;
    AActor* Other = World->SpawnActor<AActor>();
    Other->InputPriority = 2;

    Actor->EnableInput(First);
    UInputComponent* Component = Actor->InputComponent;
    ASSERT_NE(Component, nullptr);
    EXPECT_EQ(Component->GetOuter(), Actor);
    EXPECT_TRUE(Component->bBlockInput);
    EXPECT_EQ(Component->Priority, 2);

    // Enabled again after another actor of the same priority: back on top, still once.
    Other->EnableInput(First);
    // Enabling again after Other, which has the same priority, must move the component back to the
    // top without adding a second copy.
    Actor->EnableInput(First);
    EXPECT_EQ(Actor->InputComponent, Component);
    EXPECT_EQ(CountOn(First, Component), 1);
    EXPECT_EQ(StackOf(First).Last(), Component);

    Actor->EnableInput(Second);
    EXPECT_EQ(CountOn(Second, Component), 1);
    // A null controller removes the component from every stack it is on, here both stacks, and
    // leaves Other's component in place.
    Actor->DisableInput(nullptr);
    EXPECT_EQ(CountOn(First, Component), 0);
    EXPECT_EQ(CountOn(Second, Component), 0);
    EXPECT_EQ(CountOn(First, Other->InputComponent), 1);
}

TEST_F(ActorInputTest, AxisValuesAreZeroWithoutAnInputComponent) {
    AActor* Actor = World->SpawnActor<AActor>();
    // With no controller, EnableInput creates no component, and each axis query falls back to
    // zero.
    Actor->EnableInput(nullptr);
    EXPECT_EQ(Actor->InputComponent, nullptr);
    EXPECT_EQ(Actor->GetInputAxisValue(FName(u"MoveForward")), 0.0f);
    EXPECT_EQ(Actor->GetInputAxisKeyValue(EKeys::MouseX), 0.0f);
    EXPECT_EQ(Actor->GetInputVectorAxisValue(EKeys::MouseX), FVector(0, 0, 0));
}

TEST_F(ActorWorldLimitsTest, BelowTheKillHeightTheActorFallsOutOfTheWorld) {
    Settings->KillZ = -100.0f;
    struct FCase {
        float Z;
        bool bStays;
    };
    // The boundary is inclusive: a Z exactly at KillZ stays. Just below it, at -100.01, the actor
    // falls out.
    for (const FCase& Case : {FCase{-100.0f, true}, FCase{-100.01f, false}, FCase{-5000.0f, false}}) {
        SCOPED_TRACE(Case.Z);
        AFallJournalActor* Actor = SpawnPlaced<AFallJournalActor>(FVector(0, 0, Case.Z));
        EXPECT_EQ(Actor->CheckStillInWorld(), Case.bStays);
        EXPECT_EQ(Actor->IsPendingKillPending(), !Case.bStays);
        if (Case.bStays) continue;
        EXPECT_TRUE(Actor->bHidden);
        EXPECT_FALSE(Actor->GetActorEnableCollision());
    }
}

TEST_F(ActorWorldLimitsTest, AKillDamageTypeThatIsNoDamageTypeCountsAsUnset) {
    Settings->KillZ = 0.0f;
    UClass* const DamageType = FindEngineClass(u"UDamageType");
    ASSERT_NE(DamageType, nullptr);
    // A class that is not a damage type is passed as the kill damage type. The handler still
    // receives a UDamageType instance, so the invalid setting is treated as unset.
    Settings->KillZDamageType = AActor::StaticClass();
    AFallJournalActor* Actor = SpawnPlaced<AFallJournalActor>(FVector(0, 0, -10));
    EXPECT_FALSE(Actor->CheckStillInWorld());
    ASSERT_NE(Actor->FellWith, nullptr);
    EXPECT_EQ(Actor->FellWith->GetClass(), DamageType);
}

TEST_F(ActorWorldLimitsTest, OutsideTheWorldCubeTheActorIsDestroyed) {
    struct FCase {
        FVector Location;
        bool bStays;
    };
    const float Edge = AActor::WorldBoundsHalfSize;
    // Exactly at the half size on either sign stays. Half a unit past it on any axis destroys the
    // actor.
    for (const FCase& Case : {FCase{FVector(Edge, 0, 0), true}, FCase{FVector(0, -Edge, 0), true}, FCase{FVector(Edge + 0.5f, 0, 0), false},
                              FCase{FVector(0, 0, -Edge - 0.5f), false}}) {
        // X plus Z differs for each of the four cases, so the trace tells them apart.
        SCOPED_TRACE(Case.Location.X + Case.Location.Z);
        AActor* Actor = SpawnPlaced(Case.Location);
        // KillZ goes to twice the edge below, so the kill height cannot be what removes the -Z
        // case; only the world cube can.
        Settings->KillZ = -2.0f * Edge;
        EXPECT_EQ(Actor->CheckStillInWorld(), Case.bStays);
        EXPECT_EQ(Actor->IsPendingKillPending(), !Case.bStays);
    }
}

TEST_F(ActorWorldLimitsTest, WithChecksOffNeitherLimitApplies) {
    // The switch turns off both limits at once. Low sits 10 below a KillZ of 0, and Far sits a
    // whole half size outside the cube.
    Settings->bEnableWorldBoundsChecks = false;
    Settings->KillZ = 0.0f;
    AActor* Low = SpawnPlaced(FVector(0, 0, -10));
    AActor* Far = SpawnPlaced(FVector(2.0f * AActor::WorldBoundsHalfSize, 0, 0));
    EXPECT_TRUE(Low->CheckStillInWorld());
    EXPECT_TRUE(Far->CheckStillInWorld());
    EXPECT_FALSE(Low->IsPendingKillPending());
}
