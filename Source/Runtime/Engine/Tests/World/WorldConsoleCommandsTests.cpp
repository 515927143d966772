// The world's console commands, alone and as the game engine's dispatch reaches them.
#include "../Engine/GameTestClasses.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "World/Level.h"

using namespace EngineTest;

namespace {

// Fixture that starts the game engine and runs world console commands on the game instance's
// world, with every line a command prints collected in Output.
class FWorldConsoleCommandsTest : public FGameEngineTest {
protected:
    void SetUp() override {
        FGameEngineTest::SetUp();
        InitEngine();
        World = Engine->GameInstance->GetWorld();
    }
    // The command runs on the fixture's World, but InWorld is passed separately so tests can check
    // which world a command acts on; the return value says whether the command was handled.
    bool Run(UWorld* InWorld, const TCHAR* Command) { return World->Exec(InWorld, Command, Output); }

    UWorld* World = nullptr;
    // Tests read Lines to see replies and clear it between cases.
    FLineRecorder Output;
};

} // namespace

TEST_F(FWorldConsoleCommandsTest, TraceTagIsAWholeWordInAnyCaseAndAloneClearsTheTag) {
    EXPECT_TRUE(Run(World, u"tracetag Doors"));
    EXPECT_EQ(World->DebugDrawTraceTag, FName(u"Doors"));
    // "tracetags" starts with the same letters but is not handled, because the command word must
    // match whole; the tag stays Doors.
    EXPECT_FALSE(Run(World, u"tracetags Windows")) << "a longer word is another command";
    EXPECT_EQ(World->DebugDrawTraceTag, FName(u"Doors"));
    // Upper case still matches, and with no argument the tag goes back to none.
    EXPECT_TRUE(Run(World, u"TRACETAG"));
    EXPECT_TRUE(World->DebugDrawTraceTag.IsNone());
    EXPECT_TRUE(Output.Lines.IsEmpty());
}

TEST_F(FWorldConsoleCommandsTest, ActorCountsAddTheSlotsOfEveryLevelOfTheWorldTheCommandRunsIn) {
    // A world other than the engine's, so a correct count can only come from the world passed in.
    UWorld* Counted = UWorld::CreateInPackage(EWorldType::Game, false);
    ASSERT_NE(Counted->PersistentLevel, nullptr);
    ULevel* Streamed = NewObject<ULevel>(Counted);
    Counted->Levels.Add(Streamed);
    // Empty slots count as well: the expected total is the persistent level's slots plus these 5.
    for (int32 Index = 0; Index < 5; ++Index) Streamed->Actors.Add(nullptr);
    const int32 Persistent = Counted->PersistentLevel->Actors.Num();

    // The actors counted are those of the world the command was typed in, not the running one.
    EXPECT_TRUE(Run(Counted, u"LOGACTORCOUNTS"));
    // With no world the reply is a count of zero, not an error.
    EXPECT_TRUE(Run(nullptr, u"LogActorCounts"));
    ASSERT_EQ(Output.Lines.Num(), 2);
    EXPECT_EQ(Output.Lines[0], FString::Printf(u"Num Actors: %i", Persistent + 5));
    EXPECT_EQ(Output.Lines[1], FString(u"Num Actors: 0"));
    // CreateInPackage leaves the world rooted, so the test unroots it to let it be collected.
    Counted->RemoveFromRoot();
}

TEST_F(FWorldConsoleCommandsTest, ReplayCommandsNameWhatIsMissingAndAreAlwaysHandled) {
    // Kept to check afterwards that no replay command changed the running world's game instance.
    const UGameInstance* Instance = World->OwningGameInstance;
    struct FCase {
        UWorld* InWorld;
        const TCHAR* Command;
        const TCHAR* Reply;  // null: none
    };
    // A world that has no game instance, for the reply about a missing instance.
    UWorld* Bare = EngineTest::MakeObject<UWorld>();
    const FCase Cases[] = {
        {World, u"DEMOPLAY", u"You must specify a filename"},
        {nullptr, u"DEMOPLAY Cellar", u"InWorld is null"},
        {Bare, u"DEMOPLAY Cellar", u"InWorld->GetGameInstance() is null"},
        {nullptr, u"DEMOREC", nullptr},
        {Bare, u"DEMOSTOP", nullptr},
    };
    for (const FCase& Case : Cases) {
        // Cleared for each case so the reply count covers one command only.
        Output.Lines.Empty();
        EXPECT_TRUE(Run(Case.InWorld, Case.Command));
        if (Case.Reply) {
            ASSERT_EQ(Output.Lines.Num(), 1);
            EXPECT_EQ(Output.Lines[0], FString(Case.Reply));
        } else {
            EXPECT_TRUE(Output.Lines.IsEmpty());
        }
    }
    EXPECT_EQ(World->OwningGameInstance, Instance);
    Bare->RemoveFromRoot();
}

TEST_F(FWorldConsoleCommandsTest, OtherCommandsGoToThePhysicsCommandsAndTheGameEngineReachesTheWorld) {
    // An unknown command reports not handled and prints nothing.
    EXPECT_FALSE(Run(World, u"NOSUCHWORLDCOMMAND"));
    EXPECT_TRUE(Output.Lines.IsEmpty()) << "no actor count for an unknown command";
    // Sent to the engine rather than the world, to show the engine's dispatch reaches the world's
    // commands.
    EXPECT_TRUE(Engine->Exec(World, u"TRACETAG Stairs", Output));
    EXPECT_EQ(World->DebugDrawTraceTag, FName(u"Stairs"));
}
