// Possession between controllers and pawns (both sides of the link, the events, the hand-over
// from one controller to another), the controller's states and locality, control rotation and
// the pawn's aim, movement input and view-pitch compression.
#include "../Engine/EngineTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Components/SceneComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "World/World.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
// Points at the running test's Journal between SetUp and TearDown and is null otherwise, so Note
// does nothing outside a test.
std::vector<std::string>* GJournal = nullptr;
void Note(const std::string& Line) {
    if (GJournal) GJournal->push_back(Line);
}
// Gives the object's name for journal lines, or "null". Each TCHAR is narrowed to char, which
// keeps plain ASCII names such as C1 and P1 intact.
std::string NameOf(const UObject* Object) {
    if (!Object) return "null";
    std::string Out;
    const FString Name = Object->GetFName().ToString();
    for (const TCHAR* C = *Name; *C; ++C) Out += char(*C);
    return Out;
}
// Moves the actor and sets its rotation in one call; used to set where a pawn stands and faces
// before it is possessed.
void Place(AActor* Actor, const FVector& Location, const FRotator& Rotation) { Actor->MoveActorToWithRotation(Location, Rotation); }
// Rotations come back through the root's quaternion.
void ExpectRotation(const FRotator& Actual, const FRotator& Expected) {
    EXPECT_NEAR(Actual.Pitch, Expected.Pitch, 1e-3f);
    EXPECT_NEAR(Actual.Yaw, Expected.Yaw, 1e-3f);
    EXPECT_NEAR(Actual.Roll, Expected.Roll, 1e-3f);
}
} // namespace

// Counts its inactive-state hooks, so tests can check that each state change fires them exactly
// once.
class ATestController : public AController {
    DECLARE_OBJECT_CLASS(ATestController, AController)
public:
    void OnEnterInactive() override { ++EnterInactiveCalls; }
    void OnLeaveInactive() override { ++LeaveInactiveCalls; }
    int32 EnterInactiveCalls = 0;
    int32 LeaveInactiveCalls = 0;
};
IMPLEMENT_OBJECT_CLASS(ATestController, u"/Script/EngineTests", CLF_None) {}

// A pawn with a scene component root: its place is the root's.
class ATestPawn : public APawn {
    DECLARE_OBJECT_CLASS(ATestPawn, APawn)
public:
    // The root is created at construction, so the pawn's location and rotation are the root's
    // transform.
    explicit ATestPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
        AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root")));
    }
    // Both possession hooks append to the journal, which gives the order of events and each
    // controller's name.
    void ReceivePossessed(AController* NewController) override { Note("possessed by " + NameOf(NewController)); }
    void ReceiveUnpossessed(AController* OldController) override { Note("unpossessed from " + NameOf(OldController)); }
};
IMPLEMENT_OBJECT_CLASS(ATestPawn, u"/Script/EngineTests", CLF_None) {}

class PawnPossessionTest : public ::testing::Test {
protected:
    // The world is kept rooted until TearDown. The journal is hooked up before any actor exists,
    // so every possession event in the test is recorded.
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        GJournal = &Journal;
    }
    // The journal is unhooked first, so nothing torn down by the collection writes to it. Removing
    // the world from the root lets the blocking collection free it, keeping only objects with the
    // keep flags.
    void TearDown() override {
        GJournal = nullptr;
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    ATestController* SpawnController(const char* Name) {
        return static_cast<ATestController*>(World->SpawnActor(ATestController::StaticClass(), FName(Name)));
    }
    // A null name passes an empty FName, so the world picks the name.
    ATestPawn* SpawnPawn(const char* Name) {
        return static_cast<ATestPawn*>(World->SpawnActor(ATestPawn::StaticClass(), Name ? FName(Name) : FName()));
    }
    UWorld* World = nullptr;
    std::vector<std::string> Journal;
};

TEST_F(PawnPossessionTest, PossessAndUnpossessKeepBothSidesOfTheLink) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Place(Pawn, FVector(10, 20, 30), FRotator(0, 90, 0));
    Pawn->BaseEyeHeight = 12.0f;
    // Input added before possession stays pending. Possession restarts the pawn, which clears the
    // pending input (X back to 0) and sets BaseEyeHeight from 12 back to 64.
    Pawn->AddMovementInput(FVector(1, 0, 0));

    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, Pawn);
    EXPECT_EQ(Pawn->Controller, Controller);
    // The controller aims where the pawn faces; the pawn restarts.
    ExpectRotation(Controller->GetControlRotation(), FRotator(0, 90, 0));
    ExpectRotation(Pawn->GetControlRotation(), FRotator(0, 90, 0));
    EXPECT_EQ(Pawn->BaseEyeHeight, 64.0f);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector().X, 0.0f);
    // The controller takes the pawn as its view target and returns the view to itself on
    // UnPossess.
    EXPECT_EQ(Controller->GetViewTarget(), Pawn);
    // A controller that is not a player controller takes the class's remote role.
    EXPECT_EQ(Pawn->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_TRUE(Pawn->IsLocallyControlled());
    EXPECT_FALSE(Pawn->IsControlled());

    Controller->UnPossess();
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_EQ(Controller->GetViewTarget(), Controller);
    EXPECT_EQ(Journal, (std::vector<std::string>{"possessed by C1", "unpossessed from C1"}));
    // Unpossessing twice changes nothing.
    Controller->UnPossess();
    EXPECT_EQ(Journal.size(), 2u);
}

TEST_F(PawnPossessionTest, TakingAPawnReleasesItsControllerAndTheOtherPawn) {
    ATestController* First = SpawnController("C1");
    ATestController* Second = SpawnController("C2");
    ATestPawn* PawnA = SpawnPawn("PA");
    ATestPawn* PawnB = SpawnPawn("PB");

    First->Possess(PawnA);
    // Possessing a pawn that already has a controller first unpossesses it from that controller,
    // so First ends with no pawn. The journal records the release before the new possession.
    Second->Possess(PawnA);
    EXPECT_EQ(First->Pawn, nullptr);
    EXPECT_EQ(Second->Pawn, PawnA);
    EXPECT_EQ(PawnA->Controller, Second);

    // Moving Second to another pawn releases PawnA. Each hand-over is an unpossess followed by a
    // possess, which gives the five journal lines in order.
    Second->Possess(PawnB);
    EXPECT_EQ(PawnA->Controller, nullptr);
    EXPECT_EQ(PawnB->Controller, Second);
    EXPECT_EQ(Journal, (std::vector<std::string>{"possessed by C1", "unpossessed from C1", "possessed by C2",
                                                 "unpossessed from C2", "possessed by C2"}));
}

TEST_F(PawnPossessionTest, PossessingTheSamePawnAgainRunsAFullReleaseAndRestart) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);
    Pawn->BaseEyeHeight = 5.0f;
    // Possessing the pawn it already holds is not skipped: the journal gets an unpossess and a
    // fresh possess, and the restart sets BaseEyeHeight from 5 back to 64.
    Controller->Possess(Pawn);
    EXPECT_EQ(Pawn->Controller, Controller);
    EXPECT_EQ(Pawn->BaseEyeHeight, 64.0f);
    EXPECT_EQ(Journal, (std::vector<std::string>{"possessed by C1", "unpossessed from C1", "possessed by C1"}));
}

TEST_F(PawnPossessionTest, OnlyTheAuthorityPossessesAndNullIsIgnored) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    // A null pawn is ignored, and a controller whose Role is not authority does not possess. No
    // hook runs, so the journal stays empty.
    Controller->Possess(nullptr);
    Controller->Role = ROLE_SimulatedProxy;
    Controller->Possess(Pawn);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_TRUE(Journal.empty());
}

TEST_F(PawnPossessionTest, ADestroyedPawnLeavesItsControllerInactive) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);

    // Destroying the pawn unpossesses it and moves the controller to the Inactive state with one
    // OnEnterInactive call.
    Pawn->Destroy();
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Controller->CurrentStateName(), FName(NAME_Inactive));
    EXPECT_EQ(Controller->EnterInactiveCalls, 1);
    // Without a player to keep it for, the controller goes with its pawn.
    EXPECT_TRUE(Controller->IsPendingKillPending());
    EXPECT_EQ(Journal, (std::vector<std::string>{"possessed by C1", "unpossessed from C1"}));
}

TEST_F(PawnPossessionTest, ADestroyedControllerReleasesItsPawn) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);
    // Destroying the controller also clears the pawn's side of the link.
    Controller->Destroy();
    EXPECT_EQ(Pawn->Controller, nullptr);
}

TEST_F(PawnPossessionTest, StateHooksRunOncePerChange) {
    ATestController* Controller = SpawnController("C1");
    // A new controller starts in the state with the empty name.
    EXPECT_TRUE(Controller->IsInStateNamed(FName()));
    // Entering the state it is already in does not run the hook again. Leaving Inactive runs
    // OnLeaveInactive once, and going from Playing to Spectating runs neither hook.
    Controller->EnterState(NAME_Inactive);
    Controller->EnterState(NAME_Inactive);
    EXPECT_EQ(Controller->EnterInactiveCalls, 1);
    Controller->EnterState(NAME_Playing);
    Controller->EnterState(NAME_Spectating);
    EXPECT_EQ(Controller->LeaveInactiveCalls, 1);
    EXPECT_TRUE(Controller->IsInStateNamed(NAME_Spectating));
    // A failed pawn spawn sends the controller back to Inactive, so this is the second entry.
    Controller->OnPawnSpawnFailed();
    EXPECT_EQ(Controller->EnterInactiveCalls, 2);
}

TEST_F(PawnPossessionTest, LocalityFollowsNetModeAndRoles) {
    struct FCase {
        ENetMode NetMode;
        ENetRole Role;
        ENetRole RemoteRole;
        bool bLocal;
    };
    // Standalone is local whatever the roles, and a client is local only as an autonomous proxy. A
    // listen server's authority with a simulated remote is local; a dedicated server's authority
    // with an autonomous remote is not.
    const FCase Cases[] = {
        {NM_Standalone, ROLE_SimulatedProxy, ROLE_None, true},
        {NM_Client, ROLE_AutonomousProxy, ROLE_Authority, true},
        {NM_Client, ROLE_SimulatedProxy, ROLE_Authority, false},
        {NM_ListenServer, ROLE_Authority, ROLE_SimulatedProxy, true},
        // A server's controller of a remote player.
        {NM_DedicatedServer, ROLE_Authority, ROLE_AutonomousProxy, false},
    };
    ATestController* Controller = SpawnController("C1");
    for (const FCase& Case : Cases) {
        World->NetMode = Case.NetMode;
        Controller->Role = Case.Role;
        Controller->RemoteRole = Case.RemoteRole;
        EXPECT_EQ(Controller->IsLocalController(), Case.bLocal) << int(Case.NetMode) << " " << int(Case.Role);
    }
    // The net mode is put back to standalone before the world is torn down.
    World->NetMode = NM_Standalone;
}

TEST_F(PawnPossessionTest, ControlRotationTurnsOnlyTheAxesThePawnTakes) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Place(Pawn, FVector::ZeroVector, FRotator(5, 10, 15));
    Controller->Possess(Pawn);

    // No use-controller-rotation bit: the pawn keeps its rotation.
    Controller->ClientSetRotation(FRotator(30, 40, 50), false);
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(30, 40, 50));
    ExpectRotation(Pawn->K2_GetActorRotation(), FRotator(5, 10, 15));

    // With only the yaw bit set, the pawn takes yaw 40 from the control rotation and keeps its own
    // pitch 5 and roll 15.
    Pawn->bUseControllerRotationYaw = true;
    Controller->ClientSetRotation(FRotator(30, 40, 50), false);
    ExpectRotation(Pawn->K2_GetActorRotation(), FRotator(5, 40, 15));
    // The aim is the controller's view point: the pawn's eyes, looking along the control rotation.
    EXPECT_EQ(Pawn->GetBaseAimRotation(), FRotator(30, 40, 50));
}

TEST_F(PawnPossessionTest, DesiredRotationIsReachedWithinTheToleranceEitherWayRound) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);
    struct FCase {
        float DesiredYaw;
        float ActorYaw;
        bool bReached;
    };
    // The yaw gap is measured the short way round. 355 against 3 is 8 degrees and -350 (that is,
    // 10) against 3 is 7, so both are reached. 13.98 is a 10.98 gap and is reached, while 14 (11)
    // and 20 (17) are not.
    const FCase Cases[] = {{355, 3, true}, {20, 3, false}, {-350, 3, true}, {13.98f, 3, true}, {14, 3, false}};
    for (const FCase& Case : Cases) {
        Place(Pawn, FVector::ZeroVector, FRotator(0, Case.ActorYaw, 0));
        Controller->SetControlRotation(FRotator(0, Case.DesiredYaw, 0));
        EXPECT_EQ(Pawn->HasReachedDesiredRotation(), Case.bReached) << Case.DesiredYaw;
    }
}

TEST_F(PawnPossessionTest, MovementInputGathersUntilConsumed) {
    ATestPawn* Pawn = SpawnPawn("P1");
    // Each call adds direction times scale: two halves of X make 1, and 2 × 0.25 of Y makes 0.5.
    // Consuming returns the sum and resets what is pending. The last consumed vector stays
    // readable, and a second consume returns zero.
    Pawn->AddMovementInput(FVector(1, 0, 0), 0.5f);
    Pawn->AddMovementInput(FVector(1, 0, 0), 0.5f);
    Pawn->AddMovementInput(FVector(0, 2, 0), 0.25f, true);
    const FVector Consumed = Pawn->ConsumeMovementInputVector();
    EXPECT_EQ(Consumed.X, 1.0f);
    EXPECT_EQ(Consumed.Y, 0.5f);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector().X, 0.0f);
    EXPECT_EQ(Pawn->GetLastMovementInputVector().X, 1.0f);
    EXPECT_EQ(Pawn->ConsumeMovementInputVector().X, 0.0f);
}

TEST_F(PawnPossessionTest, ViewPitchIsCompressedToOneByte) {
    struct FCase {
        float Pitch;
        uint8 Byte;
    };
    // The cases fit 255 steps per turn, truncated after the pitch is brought into [0, 360). So 90
    // gives 63.75 → 63, 359.9 gives 254.9 → 254, 360 wraps to 0, and -90 becomes 270 → 191.25 →
    // 191.
    const FCase Cases[] = {{0, 0}, {90, 63}, {359.9f, 254}, {360, 0}, {-90, 191}};
    for (const FCase& Case : Cases) EXPECT_EQ(APawn::CompressViewPitch(Case.Pitch), Case.Byte) << Case.Pitch;

    // The authority compresses its controller's pitch every tick.
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);
    Controller->SetControlRotation(FRotator(-90, 0, 0));
    // One tick stores the controller's -90 pitch in RemoteViewPitch as 191.
    Pawn->PerFrameTick(0.1f);
    EXPECT_EQ(Pawn->RemoteViewPitch, 191);

    // Without a controller a flat pawn aims with the replicated pitch.
    Controller->UnPossess();
    // 191 expanded back is 191 × 360 / 255 ≈ 269.647. Once the pawn is tilted to pitch 10, it aims
    // with its own pitch instead.
    EXPECT_NEAR(Pawn->GetBaseAimRotation().Pitch, 269.647f, 1e-3f);
    Place(Pawn, FVector::ZeroVector, FRotator(10, 0, 0));
    EXPECT_NEAR(Pawn->GetBaseAimRotation().Pitch, 10.0f, 1e-3f);
}

TEST_F(PawnPossessionTest, LookInputWithoutAPlayerControllerChangesNothing) {
    ATestController* Controller = SpawnController("C1");
    ATestPawn* Pawn = SpawnPawn("P1");
    Controller->Possess(Pawn);
    Controller->SetControlRotation(FRotator(1, 2, 3));
    // A yaw, a NaN pitch and a zero roll all pass through the pawn and leave the control rotation
    // exactly as set.
    Pawn->AddControllerYawInput(5.0f);
    Pawn->AddControllerPitchInput(std::nanf(""));
    Pawn->AddControllerRollInput(0.0f);
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(1, 2, 3));
}

TEST_F(PawnPossessionTest, DefaultControllerIsSpawnedForAnUncontrolledPawn) {
    ATestPawn* Pawn = SpawnPawn("P1");
    Place(Pawn, FVector(1, 2, 3), FRotator(0, 45, 0));
    // With AIControllerClass left as the pawn has it, no controller is spawned.
    Pawn->SpawnDefaultController();
    EXPECT_EQ(Pawn->Controller, nullptr);

    // Not a controller class: nothing.
    Pawn->AIControllerClass = ATestPawn::StaticClass();
    Pawn->SpawnDefaultController();
    EXPECT_EQ(Pawn->Controller, nullptr);

    Pawn->AIControllerClass = ATestController::StaticClass();
    // A client spawns none either, even with a controller class set.
    World->NetMode = NM_Client;
    Pawn->SpawnDefaultController();
    EXPECT_EQ(Pawn->Controller, nullptr);
    World->NetMode = NM_Standalone;

    // In standalone the controller is spawned transient, at the pawn's location and facing its yaw
    // of 45, and it possesses the pawn.
    Pawn->SpawnDefaultController();
    ASSERT_NE(Pawn->Controller, nullptr);
    EXPECT_EQ(Pawn->Controller->Pawn, Pawn);
    EXPECT_TRUE(Pawn->Controller->HasAnyFlags(RF_Transient));
    ExpectRotation(Pawn->Controller->GetControlRotation(), FRotator(0, 45, 0));
    EXPECT_EQ(Pawn->Controller->K2_GetActorLocation(), FVector(1, 2, 3));
    // A pawn with a controller keeps it.
    AController* First = Pawn->Controller;
    Pawn->SpawnDefaultController();
    EXPECT_EQ(Pawn->Controller, First);
}

TEST_F(PawnPossessionTest, APawnStandsWhereItsRootIs) {
    ATestPawn* Pawn = SpawnPawn("P1");
    Pawn->BaseEyeHeight = 10.0f;
    // Moving the root moves the pawn. The eye view location adds BaseEyeHeight to Z: 3 + 10 = 13.
    Pawn->RootComponent->SetWorldLocationAndRotation(FVector(1, 2, 3), FRotator(0, 30, 0));
    EXPECT_EQ(Pawn->K2_GetActorLocation(), FVector(1, 2, 3));
    EXPECT_EQ(Pawn->GetEyesViewLocation(), FVector(1, 2, 13));
    Place(Pawn, FVector(4, 5, 6), FRotator(0, 60, 0));
    EXPECT_EQ(Pawn->RootComponent->GetComponentLocation(), FVector(4, 5, 6));
    ExpectRotation(Pawn->RootComponent->GetComponentRotation(), FRotator(0, 60, 0));
}
