// Console cheats typed into a player controller that possesses a character standing on a real
// floor in a standalone game: who gets a cheat manager, the line splitting and routing of
// ConsoleCommand, and what the cheat commands do to the pawn, the world and the view.
#include "../Components/CharacterMovementTestFixture.h"

#include "Actors/CheatManager.h"
#include "Actors/DefaultPawn.h"
#include "Actors/GameMode.h"
#include "Actors/PlayerController.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Engine/LocalPlayer.h"
#include "Misc/LogRedirector.h"
#include "UObject/NativeClass.h"
#include "World/ActorIterator.h"
#include "World/URL.h"
#include "World/WorldSettings.h"

#include <string>
#include <vector>

// Keeps the player messages the commands send.
class ACheatTestController : public APlayerController {
    DECLARE_OBJECT_CLASS(ACheatTestController, APlayerController)
public:
    explicit ACheatTestController(const FObjectInitializer& Initializer) : APlayerController(Initializer) {}
    // Records each message as text, a bar, then the type name, in the order sent; the float
    // argument is ignored.
    void ClientMessage(const FString& S, FName Type, float) override {
        Messages.push_back(std::u16string(*S) + u"|" + std::u16string(*Type.ToString()));
    }
    std::vector<std::u16string> Messages;
};

// Stands anywhere: its root has no collision.
class ACheatTestAnchorPawn : public APawn {
    DECLARE_OBJECT_CLASS(ACheatTestAnchorPawn, APawn)
public:
    // The root is a plain scene component with no collision shape.
    explicit ACheatTestAnchorPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
        AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root")));
    }
};

// Both classes are registered under /Script/EngineTests, so ViewClass can find the anchor pawn by
// its short name.
IMPLEMENT_OBJECT_CLASS(ACheatTestController, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ACheatTestAnchorPawn, u"/Script/EngineTests", CLF_None) {}

namespace {

// While alive it receives every log line through FLogRedirector, so it must exist before the
// command whose output is checked.
struct FCheatLogLines : FOutputDevice {
    FCheatLogLines() { FLogRedirector::Get().AddDevice(this); }
    ~FCheatLogLines() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.emplace_back(Text); }
    std::vector<std::u16string> Lines;
};

// Skips actors pending kill, so actors removed by DestroyAll stop counting even if the iterator
// still visits them.
int32 CountLiveCheatActors(UWorld* World, UClass* Class) {
    int32 Count = 0;
    for (FActorIterator It(World, Class); It; ++It) Count += (*It)->IsPendingKill() ? 0 : 1;
    return Count;
}

class CheatManagerTest : public CharacterMovementTest {
protected:
    void SetUp() override {
        CharacterMovementTest::SetUp();
        // The game mode comes first because cheat permission is decided from it when the
        // controller initialises.
        ASSERT_TRUE(World->SetGameMode(FURL(nullptr, u"/Game/Maps/House", TRAVEL_Absolute)));
        SpawnCharacter(0.0f);
        Controller = static_cast<ACheatTestController*>(World->SpawnActor(ACheatTestController::StaticClass()));
        ASSERT_NE(Controller, nullptr);
        // Initialising by hand when spawning did not do it is what gives the controller its cheat
        // manager.
        if (!Controller->IsActorInitialized()) Controller->PostInitializeComponents();
        Player = NewObject<ULocalPlayer>(GetTransientPackageObject());
        // Rooting keeps the transient local player alive for the whole test; TearDown unroots it.
        Player->AddToRoot();
        // The player is attached before possession, and commands need a player to run at all.
        Controller->AttachPlayer(Player);
        Controller->Possess(Character);
        ASSERT_EQ(Controller->GetPawn(), Character);
    }
    void TearDown() override {
        if (Player) Player->RemoveFromRoot();
        CharacterMovementTest::TearDown();
    }
    FString Run(const TCHAR* Line) { return Controller->ConsoleCommand(Line, false); }
    std::u16string TakeMessage() {
        if (Controller->Messages.empty()) return u"<none>";
        std::u16string First = Controller->Messages.front();
        Controller->Messages.erase(Controller->Messages.begin());
        return First;
    }
    // The cheats trace complex collision, which sees a box only when its simple shape serves as
    // complex collision too.
    AActor* AddTraceableBlock(const FVector& At, const FVector& Half) {
        AActor* Owner = World->SpawnActor<AActor>();
        UTestBoxComponent* Box = AddBox(Owner, At, Half, true);
        UBodySetup* Setup = Box->BodyInstance.GetBodySetup();
        Setup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        // The body is rebuilt after the flag changes, so the scene holds a body made with the new
        // flag.
        Box->BodyInstance.TermBody();
        Box->BodyInstance.InitBody(Setup, Box->GetComponentTransform(), Box, World->PhysicsScene);
        return Owner;
    }
    void PlaceCharacter(const FVector& Location, const FRotator& ControlRotation) {
        Capsule->SetWorldLocation(Location);
        // The control rotation is the view direction the cheats trace along.
        Controller->SetControlRotation(ControlRotation);
    }

    ACheatTestController* Controller = nullptr;
    ULocalPlayer* Player = nullptr;
};

TEST_F(CheatManagerTest, CheatsComeOnlyWithTheGameModesPermissionOrByForce) {
    // A standalone game allows cheats: the controller got its manager when it was initialised.
    UCheatManager* Made = Controller->CheatManager;
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->GetOuterPlayerController(), Controller);
    Run(u"EnableCheats");
    EXPECT_EQ(Controller->CheatManager, Made);

    // On a listen server the game mode gives no permission, so EnableCheats installs nothing.
    World->NetMode = NM_ListenServer;
    Controller->CheatManager = nullptr;
    Run(u"EnableCheats");
    EXPECT_EQ(Controller->CheatManager, nullptr);
    // Passing true installs a manager anyway, and a second forced install replaces it with a new
    // object.
    Controller->InstallCheatManager(true);
    ASSERT_NE(Controller->CheatManager, nullptr);
    UCheatManager* Forced = Controller->CheatManager;
    Controller->InstallCheatManager(true);
    EXPECT_NE(Controller->CheatManager, Forced);

    // A class that is not a cheat manager gives none.
    Controller->CheatClass = AActor::StaticClass();
    Controller->InstallCheatManager(true);
    EXPECT_EQ(Controller->CheatManager, nullptr);
}

TEST_F(CheatManagerTest, ConsoleLinesSplitAndUnknownWordsAreReported) {
    // An unknown command echoes the whole line, arguments included, ending in a newline.
    EXPECT_EQ(Run(u"NoSuchCheat 1 2"), FString(u"Command not recognized: NoSuchCheat 1 2\n"));
    EXPECT_EQ(Controller->ConsoleCommand(u"NoSuchCheat", true), FString());

    // A bar splits the line into commands run in order. God toggles, so on then off, and the two
    // messages differ in case.
    Run(u"God|God");
    EXPECT_EQ(TakeMessage(), u"God mode on|None");
    EXPECT_EQ(TakeMessage(), u"God Mode off|None");
    Run(u"ViewActor \"A|B\"");
    EXPECT_EQ(TakeMessage(), u"<none>");  // one line: the bar inside quotes did not split it
    // Text after // is dropped, so God still runs and returns no output.
    EXPECT_EQ(Run(u"God // makes the player safe"), FString());
    EXPECT_EQ(TakeMessage(), u"God mode on|None");

    // Without a player nothing runs.
    Controller->Player = nullptr;
    EXPECT_EQ(Run(u"NoSuchCheat"), FString());
}

TEST_F(CheatManagerTest, GodTogglesDamageAndNeedsAPawn) {
    Run(u"God");
    EXPECT_FALSE(Character->bCanBeDamaged);
    // Command names match without regard to case.
    Run(u"god");
    EXPECT_TRUE(Character->bCanBeDamaged);
    Controller->Messages.clear();
    // Without a pawn, God only reports.
    Controller->UnPossess();
    Run(u"God");
    EXPECT_EQ(TakeMessage(), u"No APawn* possessed|None");
}

TEST_F(CheatManagerTest, MovementCheatsSetTheModeAndCollision) {
    struct Case {
        const TCHAR* Command;
        EMovementMode Mode;
        bool bCollision;
        const char16_t* Message;
    };
    // The cases run in order on the same character. Fly keeps collision, and Ghost turns it off.
    // Walk turns collision back on and leaves the flying mode for falling, with no message.
    const Case Cases[] = {
        {u"Fly", MOVE_Flying, true, u"You feel much lighter|None"},
        {u"Ghost", MOVE_Flying, false, u"You feel ethereal|None"},
        {u"Walk", MOVE_Falling, true, u"<none>"},
    };
    for (const Case& C : Cases) {
        Controller->Messages.clear();
        Run(C.Command);
        EXPECT_EQ(Movement->MovementMode, C.Mode);
        EXPECT_EQ(bool(Character->bActorEnableCollision), C.bCollision);
        EXPECT_EQ(TakeMessage(), C.Message);
    }
}

TEST_F(CheatManagerTest, SlomoClampsTimeDilationAndBadArgumentsAreReported) {
    AWorldSettings* Settings = World->GetWorldSettings();
    // Slomo clamps its value: 0 becomes 0.0001 and 50 becomes 20.
    const std::pair<const TCHAR*, float> Cases[] = {{u"Slomo 2", 2.0f}, {u"Slomo 0", 0.0001f}, {u"Slomo 50", 20.0f}};
    for (const auto& [Line, Dilation] : Cases) {
        Run(Line);
        EXPECT_FLOAT_EQ(Settings->TimeDilation, Dilation);
    }
    // Reset so the failed call below can be seen to leave the value untouched.
    Settings->TimeDilation = 1.0f;
    EXPECT_EQ(Run(u"Slomo"), FString(u"'Slomo': Bad or missing property 'T'\n"));
    EXPECT_EQ(Settings->TimeDilation, 1.0f);
}

TEST_F(CheatManagerTest, LogLocWritesBothBookmarkStrings) {
    PlaceCharacter(FVector(100, 200, 300), FRotator(10, 90, 0));
    FVector ViewLocation;
    FRotator ViewRotation;
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    // The view yaw matches the control rotation, so the logged rotation is the one placed.
    ASSERT_EQ(ViewRotation.Yaw, 90.0f);

    FCheatLogLines Log;
    Run(u"LogLoc");
    // BugItGo prints all six numbers with six decimals. BugLoc prints the location with three
    // decimals and the rotation with six.
    const std::u16string Go = u"BugItGo 100.000000 200.000000 300.000000 10.000000 90.000000 0.000000";
    const std::u16string Loc = u"?BugLoc=X=100.000 Y=200.000 Z=300.000?BugRot=P=10.000000 Y=90.000000 R=0.000000";
    int32 Found = 0;
    for (const std::u16string& Line : Log.Lines) Found += (Line.find(Go) != std::u16string::npos) + (Line.find(Loc) != std::u16string::npos);
    // Two matches are expected in total across the captured lines.
    EXPECT_EQ(Found, 2);
}

TEST_F(CheatManagerTest, BookmarksPutTheGhostedPawnBackInPlace) {
    // The arguments are location then pitch, yaw and roll. The pawn is also ghosted, with
    // collision off and flying.
    Run(u"BugItGo 1 2 300 0 90 0");
    EXPECT_EQ(Location(), FVector(1, 2, 300));
    EXPECT_EQ(Controller->GetControlRotation().Yaw, 90.0f);
    EXPECT_FALSE(Character->bActorEnableCollision);
    EXPECT_EQ(Movement->MovementMode, MOVE_Flying);

    // Missing parts of a URL bookmark count as 0.
    Controller->CheatManager->BugItGoFromText(u"10,20,400", u"0,45");
    // The missing roll counts as 0.
    EXPECT_EQ(Location(), FVector(10, 20, 400));
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(0, 45, 0));
    // The form the bookmark strings are written in reads back to the same place.
    Controller->CheatManager->BugItGoFromText(u"X=30.000 Y=-20.500 Z=350.000", u"P=5.000000 Y=90.000000 R=0.000000");
    EXPECT_EQ(Location(), FVector(30, -20.5f, 350));
    EXPECT_EQ(Controller->GetControlRotation(), FRotator(5, 90, 0));

    // A missing Z is reported and the pawn stays where the previous bookmark put it.
    EXPECT_EQ(Run(u"BugItGo 1 2"), FString(u"'BugItGo': Bad or missing property 'Z'\n"));
    EXPECT_EQ(Location(), FVector(30, -20.5f, 350));
}

TEST_F(CheatManagerTest, ABookmarkedMapURLPutsThePlayerBackWhenTheMatchStarts) {
    PlaceCharacter(FVector(120, -40, 260), FRotator(0, 30, 0));
    FString GoString;
    FString LocString;
    // Only LocString is used below; it is the URL-option form of the bookmark.
    Controller->CheatManager->BugItStringCreator(FVector(120, -40, 260), FRotator(0, 30, 0), GoString, LocString);
    // Moved away first so the return to the bookmark is visible.
    PlaceCharacter(FVector(0, 0, 200), FRotator(0, 0, 0));
    AGameMode* GameMode = World->AuthorityGameMode;
    GameMode->OptionsString = LocString;
    // Starting the match reads the bookmark from the options string and moves the possessed pawn
    // and its view back.
    GameMode->SetMatchState(MatchState::InProgress());
    EXPECT_TRUE(Location().Equals(FVector(120, -40, 260), 0.01f));
    EXPECT_EQ(Controller->GetControlRotation().Yaw, 30.0f);
}

TEST_F(CheatManagerTest, TeleportGoesWhereTheViewHitsOrToTheOriginWithoutAHit) {
    // A pawn without collision, so the place found is the place taken.
    APawn* Anchor = World->SpawnActor<ACheatTestAnchorPawn>();
    Controller->Possess(Anchor);
    // The wall's near face is at X = 410 - 10 = 400, so four units off it is 396.
    AddTraceableBlock(FVector(410, 0, 200), FVector(10, 400, 400));
    Anchor->RootComponent->SetWorldLocation(FVector(0, 0, 200));
    Controller->SetControlRotation(FRotator(0, 0, 0));
    FVector Eyes;
    FRotator Facing;
    // The eye height is read before teleporting, because the expected place is at that height.
    Controller->GetPlayerViewPoint(Eyes, Facing);
    Run(u"Teleport");
    // Four units off the wall's face, at eye height.
    EXPECT_TRUE(Anchor->K2_GetActorLocation().Equals(FVector(396, 0, Eyes.Z), 0.01f));

    // Looking into the empty sky: the world's origin.
    Controller->SetControlRotation(FRotator(80, 180, 0));
    Run(u"Teleport");
    EXPECT_EQ(Anchor->K2_GetActorLocation(), FVector::ZeroVector);
}

TEST_F(CheatManagerTest, ChangeSizeScalesTheCapsuleFromTheClassDefaults) {
    // Sizes scale from the defaults of 34 and 88: 2 gives 68 and 176.
    Run(u"ChangeSize 2");
    EXPECT_EQ(Capsule->GetUnscaledCapsuleRadius(), 68.0f);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 176.0f);
    Run(u"ChangeSize 0.5");
    // 0.5 gives 17, half of 34 and not half of the current 68, so scaling starts from the class
    // defaults each time.
    EXPECT_EQ(Capsule->GetUnscaledCapsuleRadius(), 17.0f);
}

TEST_F(CheatManagerTest, DestroyTargetRemovesWhatTheCameraLooksAt) {
    // The block's near face is at X = 280, straight ahead of the pawn placed next.
    AActor* Target = AddTraceableBlock(FVector(300, 0, 200), FVector(20, 200, 400));
    PlaceCharacter(FVector(0, 0, 200), FRotator(0, 0, 0));
    // The camera frame is updated so the camera's view reflects the new placement before the
    // trace.
    Controller->PlayerCameraManager->UpdateCameraFrame(0.0f);
    Run(u"DestroyTarget");
    EXPECT_TRUE(Target->IsPendingKill());
    // The player's own pawn was not in the way.
    EXPECT_FALSE(Character->IsPendingKill());
}

TEST_F(CheatManagerTest, SummonSpawnsOnlyForAcceptedClassNames) {
    const int32 Before = CountLiveCheatActors(World, ADefaultPawn::StaticClass());
    // Each refused name returns no output and spawns no default pawn.
    for (const TCHAR* Refused : {u"Summon Default Pawn", u"Summon /Game/NoDot", u"Summon NoSuchClass", u"Summon PlayerState"}) {
        EXPECT_EQ(Run(Refused), FString());
    }
    EXPECT_EQ(CountLiveCheatActors(World, ADefaultPawn::StaticClass()), Before);
    Run(u"Summon DefaultPawn");
    EXPECT_EQ(CountLiveCheatActors(World, ADefaultPawn::StaticClass()), Before + 1);
    // DestroyAll removes every live default pawn, including any present before the test, hence 0.
    Run(u"DestroyAll DefaultPawn");
    EXPECT_EQ(CountLiveCheatActors(World, ADefaultPawn::StaticClass()), 0);
}

TEST_F(CheatManagerTest, PlayersOnlyAsksTheWorldAndASecondCallUndoes) {
    // Only the pending flag changes; the world's own flag is not set by the command.
    Run(u"PlayersOnly");
    EXPECT_TRUE(World->bOnlyPlayersTickPending);
    EXPECT_FALSE(World->bOnlyPlayersTick);
    // A second call clears the pending request.
    Run(u"PlayersOnly");
    EXPECT_FALSE(World->bOnlyPlayersTickPending);
}

TEST_F(CheatManagerTest, ViewCommandsChangeTheViewTarget) {
    // ViewActor finds the actor by the name given at spawn and switches the camera to third
    // person.
    AActor* Other = World->SpawnActor<AActor>(FName(u"Lookout"));
    Run(u"ViewActor Lookout");
    EXPECT_EQ(Controller->GetViewTarget(), Other);
    EXPECT_EQ(Controller->PlayerCameraManager->CameraStyle, FName(u"ThirdPerson"));

    Run(u"ViewSelf");
    EXPECT_EQ(Controller->GetViewTarget(), Character);
    // ViewSelf reports with the Event type, not None.
    EXPECT_EQ(TakeMessage(), u"Viewing from own camera|Event");

    // An unknown player name leaves the view on the pawn and sends no message.
    Run(u"ViewPlayer Nobody");
    EXPECT_EQ(Controller->GetViewTarget(), Character);
    EXPECT_EQ(TakeMessage(), u"<none>");
}

TEST_F(CheatManagerTest, ViewClassCyclesThroughTheActorsOfTheClassAndWraps) {
    AActor* First = World->SpawnActor<ACheatTestAnchorPawn>();
    AActor* Second = World->SpawnActor<ACheatTestAnchorPawn>();
    std::vector<AActor*> Seen;
    for (int32 Step = 0; Step < 3; ++Step) {
        Run(u"ViewClass CheatTestAnchorPawn");
        Seen.push_back(Controller->GetViewTarget());
    }
    // Each call moves to the next actor of the class and wraps after the last: First, Second, then
    // First again.
    EXPECT_EQ(Seen, (std::vector<AActor*>{First, Second, First}));
}

TEST_F(CheatManagerTest, ProbeListsKeepOneRecordPerActiveSweep) {
    UCheatManager* Cheats = Controller->CheatManager;
    Run(u"DebugCapsuleSweep");
    Run(u"DebugCapsuleSweepCapture");
    // Each of the two commands adds one capsule sweep record.
    EXPECT_EQ(Cheats->CapsuleSweepRecords.Num(), 2);
    Run(u"DebugCapsuleSweepPawn");
    // One DebugCapsuleSweepPawn leaves ten pawn records.
    EXPECT_EQ(Cheats->PawnSweepRecords.Num(), 10);
    Run(u"DebugCapsuleSweepPawn");
    Run(u"DebugCapsuleSweepClear");
    // After DebugCapsuleSweepClear, one capsule record remains and the pawn records are empty.
    EXPECT_EQ(Cheats->CapsuleSweepRecords.Num(), 1);
    EXPECT_EQ(Cheats->PawnSweepRecords.Num(), 0);
    // The arguments set half-height 30, then radius 12.
    Run(u"DebugCapsuleSweepSize 30 12");
    EXPECT_EQ(Cheats->CapsuleSweepHalfHeight, 30.0f);
    EXPECT_EQ(Cheats->CapsuleSweepRadius, 12.0f);
}

} // namespace
