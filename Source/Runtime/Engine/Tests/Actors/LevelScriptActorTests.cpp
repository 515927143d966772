// The level script actor: events sent by name to every level's script, cinematic mode for every
// player, level-script input on and off for all players at once, and its defaults; with the
// world's lookups and map-change requests the level scripts use.
#include "../World/LevelStreamingTestFixture.h"

#include "Actors/LevelScriptActor.h"
#include "Actors/PlayerController.h"
#include "Engine/WorldContext.h"

// A level script class with two script functions: OpenGate takes nothing and adds one to
// GatesOpened, while TakesArgument takes an Amount. The tests read GatesOpened to see which
// function a remote event ran.
class ALevelScriptTestActor : public ALevelScriptActor {
    DECLARE_OBJECT_CLASS(ALevelScriptTestActor, ALevelScriptActor)
public:
    explicit ALevelScriptTestActor(const FObjectInitializer& Initializer) : ALevelScriptActor(Initializer) {}
    void OpenGate() { ++GatesOpened; }
    void TakesArgument(int32 Amount) { GatesOpened += Amount; }
    int32 GatesOpened = 0;
};
// OpenGate is registered with no parameters and TakesArgument with one parameter named Amount; the
// remote-event test depends on that difference.
IMPLEMENT_OBJECT_CLASS(ALevelScriptTestActor, u"/Script/EngineTests", CLF_None) {
    Builder.Function<&ALevelScriptTestActor::OpenGate>(u"OpenGate");
    Builder.Function<&ALevelScriptTestActor::TakesArgument>(u"TakesArgument", FNF_None, u"Amount");
}

namespace {

class FLevelScriptActorTest : public FLevelStreamingTest {
protected:
    // Builds a host world with two levels whose scripts have different classes. Only the
    // persistent level's script has the gate functions, so an event sent through the streamed
    // script can only show up in PersistentScript's count.
    void SetUp() override {
        FLevelStreamingTest::SetUp();
        MakeHost();
        // A second level beside the persistent one, each with its own script.
        Streamed = NewObject<ULevel>(Host, ULevel::StaticClass());
        Host->Levels.Add(Streamed);
        PersistentScript = Host->SpawnActor<ALevelScriptTestActor>();
        StreamedScript = Host->SpawnActor<ALevelScriptActor>();
        Host->PersistentLevel->LevelScriptActor = PersistentScript;
        Streamed->LevelScriptActor = StreamedScript;
    }
    ULevel* Streamed = nullptr;
    ALevelScriptTestActor* PersistentScript = nullptr;
    ALevelScriptActor* StreamedScript = nullptr;
};

} // namespace

// The result says whether some level's script ran the event. OpenGate runs on the persistent
// script although it is sent through the streamed one. A function with a parameter and an unknown
// name both return false and leave the count at 1.
TEST_F(FLevelScriptActorTest, RemoteEventsRunOnlyParameterlessFunctionsOfTheLevelsThatHaveThem) {
    EXPECT_TRUE(StreamedScript->RemoteEvent(FName(u"OpenGate")));
    EXPECT_EQ(PersistentScript->GatesOpened, 1);
    EXPECT_FALSE(StreamedScript->RemoteEvent(FName(u"TakesArgument")));
    EXPECT_FALSE(StreamedScript->RemoteEvent(FName(u"NoSuchEvent")));
    EXPECT_EQ(PersistentScript->GatesOpened, 1);

    // A persistent level without a script still lets the others' scripts be reached.
    ALevelScriptTestActor* StreamedTestScript = Host->SpawnActor<ALevelScriptTestActor>();
    Streamed->LevelScriptActor = StreamedTestScript;
    // PersistentScript is no longer any level's script, so sending from it reaches only the
    // streamed level's new script, and PersistentScript's own count stays at 1.
    Host->PersistentLevel->LevelScriptActor = nullptr;
    EXPECT_TRUE(PersistentScript->RemoteEvent(FName(u"OpenGate")));
    EXPECT_EQ(StreamedTestScript->GatesOpened, 1);
    EXPECT_EQ(PersistentScript->GatesOpened, 1);
}

TEST_F(FLevelScriptActorTest, CinematicModeAndInputReachEveryPlayer) {
    APlayerController* First = Host->SpawnActor<APlayerController>();
    APlayerController* Second = Host->SpawnActor<APlayerController>();
    // Only the first argument, which turns cinematic mode on, is checked here: it reaches both
    // spawned player controllers.
    StreamedScript->SetCinematicMode(true, false, false, true, true);
    EXPECT_TRUE(First->bCinematicModeActive);
    EXPECT_TRUE(Second->bCinematicModeActive);

    // One flag serves all players: disabling through First clears it and enabling through Second
    // sets it again, whichever controller is passed.
    StreamedScript->DisableInput(First);
    EXPECT_FALSE(StreamedScript->bInputEnabled);
    StreamedScript->EnableInput(Second);
    EXPECT_TRUE(StreamedScript->bInputEnabled);
    // A native level script class makes no input component of its own.
    StreamedScript->PreInitializeComponents();
    EXPECT_EQ(StreamedScript->InputComponent, nullptr);

    // Defaults every level script carries: replicated, always relevant, not damageable, and a
    // simulated proxy on the remote side.
    EXPECT_TRUE(StreamedScript->bReplicates);
    EXPECT_TRUE(StreamedScript->bAlwaysRelevant);
    EXPECT_FALSE(StreamedScript->bCanBeDamaged);
    EXPECT_EQ(StreamedScript->ReadRemoteRole(), ROLE_SimulatedProxy);
}

TEST_F(FLevelScriptActorTest, TheWorldFindsScriptsAndCamerasAndForwardsMapChangeRequests) {
    Host->CurrentLevel = Streamed;
    // With no argument the lookup uses the world's CurrentLevel, here the streamed one; given a
    // level, it returns that level's script.
    EXPECT_EQ(Host->GetLevelScriptActor(), StreamedScript);
    EXPECT_EQ(Host->GetLevelScriptActor(Host->PersistentLevel), PersistentScript);

    Host->RegisterAutoActivateCamera(PersistentScript, 0);
    // Registering the same actor again for player 1 after player 0 adds no second entry.
    Host->RegisterAutoActivateCamera(PersistentScript, 1);
    EXPECT_EQ(Host->AutoCameraActorList.Num(), 1);

    TArray<AActor*> Matinees = {PersistentScript};
    Host->GetMatineeActors(Matinees);
    EXPECT_EQ(Matinees.Num(), 1) << "appends only, and the level has none";

    FWorldContext& Context = Engine->GetWorldContextFromWorld(Host);
    Host->CommitMapChange();
    EXPECT_FALSE(Context.bCommitMapChange) << "nothing is being prepared";
    // A pending level name is what makes the world count as preparing. While it is pending a
    // second PrepareMapChange is refused and a commit sets the context's flag. Cancelling clears
    // the names, the flag and the earlier failure text.
    Context.MapChangeLevelNames.Add(FName(u"/Stream/Next"));
    Context.MapChangeFailure = FString(u"earlier");
    EXPECT_TRUE(Host->IsPreparingMapChange());
    EXPECT_FALSE(Host->PrepareMapChange({FName(u"/Stream/Other")}));
    Host->CommitMapChange();
    EXPECT_TRUE(Context.bCommitMapChange);
    Host->CancelPendingMapChange();
    EXPECT_FALSE(Host->IsPreparingMapChange());
    EXPECT_FALSE(Context.bCommitMapChange);
    EXPECT_TRUE(Context.MapChangeFailure.IsEmpty());
}
