// The game engine's console commands and the order in which a command falls through to the
// console variables.
#include "GameTestClasses.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"

using namespace EngineTest;

namespace {

// Registering through a function-local static happens once per process, so every test's SetUp
// reuses the same variable instead of registering the name again; it starts at 1.
IConsoleVariable* ToggleVariable() {
    static IConsoleVariable* const Variable = FConsoleManager::Get().RegisterIntVariable(u"fw.GameEngineToggle", 1, u"", 0);
    return Variable;
}

// The engine is started in SetUp, so each test runs commands against an initialized game engine.
class FGameEngineCommandsTest : public FGameEngineTest {
protected:
    void SetUp() override {
        FGameEngineTest::SetUp();
        InitEngine();
        // The world exists only after InitEngine has made the game instance, so this read must
        // follow it.
        World = Engine->GameInstance->GetWorld();
        // The variable outlives each test, so it is put back to 1 here; otherwise a test would see
        // the value the previous one left.
        ToggleVariable()->Set(u"1", EConsoleSetBy::Console);
    }
    // The return value tells whether the engine claimed the command; replies go to Output, not to
    // the log.
    bool Run(const TCHAR* Command) { return Engine->Exec(World, Command, Output); }

    UWorld* World = nullptr;
    FLineRecorder Output;
};

} // namespace

// The command word is matched without regard to case, and each successful call swaps 1 and 0.
TEST_F(FGameEngineCommandsTest, ToggleCVarSwitchesBetweenItsTwoValuesAndReportsMistakes) {
    EXPECT_TRUE(Run(u"TOGGLECVAR fw.GameEngineToggle 0 1"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 0);
    EXPECT_TRUE(Run(u"togglecvar fw.GameEngineToggle 0 1"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 1);
    EXPECT_TRUE(Output.Lines.IsEmpty()) << "the variable's own reply goes to the log";

    // Each of these three mistakes is still reported as handled. A missing value prints the usage
    // line. With no arguments, the name is empty and is reported as not found. None of them
    // changes the variable.
    EXPECT_TRUE(Run(u"TOGGLECVAR fw.NoSuchToggle 0 1"));
    EXPECT_TRUE(Run(u"TOGGLECVAR fw.GameEngineToggle 0"));
    EXPECT_TRUE(Run(u"TOGGLECVAR"));
    ASSERT_EQ(Output.Lines.Num(), 3);
    EXPECT_EQ(Output.Lines[0], FString(u"TOGGLECVAR: cvar 'fw.NoSuchToggle' was not found"));
    EXPECT_EQ(Output.Lines[1], FString(u"Usage: TOGGLECVAR CVarName Value1 Value2"));
    EXPECT_EQ(Output.Lines[2], FString(u"TOGGLECVAR: cvar '' was not found"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 1);
}

TEST_F(FGameEngineCommandsTest, QuitAndExitAnnounceThemselvesAndAskToEnd) {
    int32 Announced = 0;
    // Announced counts the broadcasts of the exit event, one for each command that is run.
    const FDelegateHandle Handle = UGameEngine::OnExitCommand.AddLambda([&] { ++Announced; });
    for (const TCHAR* Command : {u"quit background", u"EXIT"}) {
        // The flag is cleared before each command, so each one must set it itself.
        bRequestingExit = false;
        Output.Lines.Empty();
        EXPECT_TRUE(Run(Command));
        EXPECT_TRUE(bRequestingExit);
        ASSERT_EQ(Output.Lines.Num(), 1);
        EXPECT_EQ(Output.Lines[0], FString(u"Closing by request"));
    }
    EXPECT_EQ(Announced, 2);
    // The lambda captures Announced by reference, so it is unbound before the local goes away.
    UGameEngine::OnExitCommand.Remove(Handle);
    // A longer word is another command.
    bRequestingExit = false;
    EXPECT_FALSE(Run(u"QUITTER"));
    EXPECT_FALSE(bRequestingExit);
}

// SET is refused while the world is a network client. It is also refused while a net game is
// pending, and the refusal leaves GDisallowNetworkTravel alone.
TEST_F(FGameEngineCommandsTest, SetIsRefusedInNetworkPlayAndOtherwiseBarsHostingLater) {
    GDisallowNetworkTravel = false;
    World->NetMode = NM_Client;
    EXPECT_TRUE(Run(u"SET fw.GameEngineToggle 7"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 1);
    EXPECT_FALSE(GDisallowNetworkTravel);

    World->NetMode = NM_Standalone;
    FWorldContext& Context = *Engine->GameInstance->GetWorldContext();
    // Only the pointer's presence matters here; CANCEL must clear it.
    Context.PendingNetGame = reinterpret_cast<UPendingNetGame*>(uintptr_t(0x6000));
    EXPECT_TRUE(Run(u"SETNOPEC fw.GameEngineToggle 7"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 1);
    EXPECT_TRUE(Run(u"CANCEL"));
    EXPECT_EQ(Context.PendingNetGame, nullptr);

    // With no network play and nothing pending, SET applies the value (1 to 7) and bars network
    // travel. The global is cleared afterwards because later tests share it.
    EXPECT_TRUE(Run(u"SET fw.GameEngineToggle 7"));
    EXPECT_EQ(ToggleVariable()->GetInt(), 7);
    EXPECT_TRUE(GDisallowNetworkTravel);
    GDisallowNetworkTravel = false;
}

TEST_F(FGameEngineCommandsTest, SmallCommandsAreHandledAndUnknownOnesAreNot) {
    EXPECT_TRUE(Run(u"REATTACHCOMPONENTS"));
    EXPECT_TRUE(Run(u"ReRegisterComponents"));
    EXPECT_TRUE(Output.Lines.IsEmpty());
    EXPECT_TRUE(Run(u"GETMAXTICKRATE"));
    ASSERT_EQ(Output.Lines.Num(), 1);
    // The reply is the engine's own max tick rate formatted with %f, so a rate of 60 would print
    // 60.000000.
    EXPECT_EQ(Output.Lines[0], FString::Printf(u"%f", Engine->ComputeMaxTickRate(0.0f, false)));
    EXPECT_FALSE(Run(u"NOSUCHCOMMAND"));
}
