/*
 * Drives UConsole through a viewport client the way a player would. Keys and characters enter
 * through the client's InputKey and InputChar, and each test checks the resulting mode changes,
 * line editing, history, completion matches, command dispatch and scrollback. FConsoleTest builds
 * on the viewport client fixture: it makes tilde the only console key, points the input
 * configuration at a test file holding the scrollback size, and makes a one-player client game
 * whose viewport console the tests use. TearDown restores the key and configuration settings and
 * removes the console from the log redirector, which the console has joined as an output device.
 * FRecordedCommand registers a console command for its own lifetime and records each run's
 * arguments.
 */
#include "ViewportTestClasses.h"

#include "Actors/PlayerController.h"
#include "Engine/Console.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Input/InputSettings.h"
#include "Input/Keys.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"

namespace {

// A console command that records the arguments of every run.
struct FRecordedCommand {
    // The lambda captures this, so the object has to stay in place while the command is
    // registered. The destructor unregisters the command.
    explicit FRecordedCommand(const TCHAR* Name) {
        Command = FConsoleManager::Get().RegisterCommand(
            Name, u"Records its runs.",
            FConsoleCommandWithArgsDelegate::CreateLambda([this](const TArray<FString>& Args) { Runs.Add(FString::Join(Args, u" ")); }), 0);
    }
    ~FRecordedCommand() { FConsoleManager::Get().UnregisterConsoleObject(Command, false); }
    IConsoleCommand* Command;
    TArray<FString> Runs;
};

} // namespace

class FConsoleTest : public FViewportClientTest {
protected:
    void SetUp() override {
        FViewportClientTest::SetUp();
        EKeys::BuildKeyTable();
        // The input file name and console keys are saved here and restored in TearDown, so the
        // test values do not outlast the test.
        SavedInputIni = GInputIniFile;
        GInputIniFile = u"ConsoleTestInput.ini";
        SavedConsoleKeys = UInputSettings::Get()->ConsoleKeys;
        UInputSettings::Get()->ConsoleKeys = {EKeys::Tilde};
        // The console class and scrollback size are set before the client game is made; the tests
        // then take its viewport console.
        Engine->ConsoleClass = UConsole::StaticClass();
        SetMaxScrollback(100);
        MakeClientGame(1);
        Console = Client->ViewportConsole;
        ASSERT_NE(Console, nullptr);
        // The class defaults may hold the history an earlier test saved.
        Console->HistoryBuffer.Empty();
    }
    void TearDown() override {
        FLogRedirector::Get().RemoveDevice(Console);
        UInputSettings::Get()->ConsoleKeys = SavedConsoleKeys;
        GInputIniFile = SavedInputIni;
        FViewportClientTest::TearDown();
    }

    // Returns whether the viewport client consumed the key.
    bool Key(const FKey& Which, EInputEvent Event) { return Client->InputKey(&Viewport, 0, Which, Event); }
    void Press(const FKey& Which) {
        Key(Which, IE_Pressed);
        Key(Which, IE_Released);
    }
    // Each character arrives as the platform sends it: a key press, the character, the release.
    void Type(const FString& Text) {
        for (int32 Index = 0; Index < Text.Len(); ++Index) {
            // EKeys::A only frames the character; what gets typed is the character sent through
            // InputChar.
            Key(EKeys::A, IE_Pressed);
            Client->InputChar(&Viewport, 0, Text[Index]);
            Key(EKeys::A, IE_Released);
        }
    }
    void RunTyped(const FString& Text) {
        // The mode is switched directly instead of through the console key. bSwallowInput is
        // cleared so that the Enter press is not swallowed.
        Console->SwitchMode(UConsole::TypingMode);
        Console->bSwallowInput = false;
        Console->InsertText(Text);
        Press(EKeys::Enter);
    }
    // The player's controller in the world, or null when it cannot be spawned. A client's
    // controller takes its seat when the server admits it; the test seats it.
    APlayerController* SeatPlayer(ULocalPlayer* Player) {
        // Sets the controller class the player spawns with; SpawnPlayActor gets an empty URL.
        Player->PendingLevelPlayerControllerClass = APlayerController::StaticClass();
        FString Error;
        // Returns null if spawning fails or leaves the player without a controller.
        if (!Player->SpawnPlayActor(FString(), Error, Setup.World) || !Player->PlayerController) return nullptr;
        Player->PlayerController->AttachPlayer(Player);
        return Player->PlayerController;
    }
    void SetMaxScrollback(int32 Size) {
        // The value is written to whatever GInputIniFile names, which is the test file during a
        // test.
        GConfig->SetInt(u"/Script/EngineSettings.ConsoleSettings", u"MaxScrollbackSize", Size, GInputIniFile);
    }

    FString SavedInputIni;
    TArray<FKey> SavedConsoleKeys;
    UConsole* Console = nullptr;
};

TEST_F(FConsoleTest, TheConsoleKeyCyclesTheModesAndItsCharacterNeverReachesTheLine) {
    // By the end of SetUp the console is a device of the log redirector.
    EXPECT_TRUE(FLogRedirector::Get().HasDevice(Console));
    // Closed: other keys go on to the player.
    EXPECT_FALSE(Console->IsActive());
    // A closed console returns false, so the key is not consumed.
    EXPECT_FALSE(Console->HandleKey(0, EKeys::A, IE_Pressed));

    // The console key opens typing mode and is consumed. The character that follows is consumed
    // too and never lands in the line.
    EXPECT_TRUE(Key(EKeys::Tilde, IE_Pressed));
    EXPECT_EQ(Console->GetMode(), UConsole::TypingMode);
    EXPECT_TRUE(Client->InputChar(&Viewport, 0, u'`'));
    EXPECT_TRUE(Console->InputLine.IsEmpty());
    // A released or repeated console key, or one pressed with a modifier held, changes nothing.
    Key(EKeys::Tilde, IE_Released);
    Key(EKeys::Tilde, IE_Repeat);
    // Shift, right Alt and Command held with the console key each leave the mode unchanged;
    // Control is tried on its own below.
    for (const FKey& Modifier : {EKeys::LeftShift, EKeys::RightAlt, EKeys::LeftCommand}) {
        Key(Modifier, IE_Pressed);
        Key(EKeys::Tilde, IE_Pressed);
        Key(Modifier, IE_Released);
        EXPECT_EQ(Console->GetMode(), UConsole::TypingMode);
    }
    Key(EKeys::LeftControl, IE_Pressed);
    Key(EKeys::Tilde, IE_Pressed);
    Key(EKeys::LeftControl, IE_Released);
    EXPECT_EQ(Console->GetMode(), UConsole::TypingMode);

    // Without modifiers the key steps from typing to open mode, then closes the console.
    Key(EKeys::Tilde, IE_Pressed);
    EXPECT_EQ(Console->GetMode(), UConsole::OpenMode);
    Key(EKeys::Tilde, IE_Pressed);
    EXPECT_FALSE(Console->IsActive());
}

TEST_F(FConsoleTest, EnterRunsTheTypedLineAsAConsoleCommand) {
    FRecordedCommand Recorded(u"ctest.Record");
    Press(EKeys::Tilde);
    // Each character typed while the console is open is appended to InputLine.
    Type(u"ctest.Record one two");
    EXPECT_EQ(Console->InputLine, FString(u"ctest.Record one two"));
    Press(EKeys::Enter);

    // No player controller in the world: the viewport client runs it through the engine.
    ASSERT_EQ(Recorded.Runs.Num(), 1);
    // The arguments arrive joined by spaces, without the command name.
    EXPECT_EQ(Recorded.Runs[0], FString(u"one two"));
    // Enter in typing mode closes the console, clears the line and stores it in the history.
    EXPECT_FALSE(Console->IsActive());
    EXPECT_TRUE(Console->InputLine.IsEmpty());
    EXPECT_EQ(Console->HistoryBuffer, TArray<FString>({u"ctest.Record one two"}));
    ASSERT_GE(Console->OutputLines.Num(), 2);
    // The echo of the command follows an empty line and is framed by >>> and <<<.
    EXPECT_EQ(Console->OutputLines[0], FString());
    EXPECT_EQ(Console->OutputLines[1], FString(u">>> ctest.Record one two <<<"));

    // Open stays open after a command; an empty line closes either mode.
    Console->SwitchMode(UConsole::OpenMode);
    Console->bSwallowInput = false;
    Console->InsertText(u"ctest.Record");
    Press(EKeys::Enter);
    EXPECT_EQ(Recorded.Runs.Num(), 2);
    // Enter in open mode runs the command and leaves the console open.
    EXPECT_EQ(Console->GetMode(), UConsole::OpenMode);
    Press(EKeys::Enter);
    EXPECT_FALSE(Console->IsActive());
}

TEST_F(FConsoleTest, CommandsGoThroughAPlayersControllerOrAreDropped) {
    FRecordedCommand Recorded(u"ctest.Record");
    ULocalPlayer* const Player = Setup.GameInstance->GetLocalPlayers()[0];
    // SeatPlayer spawns a controller and attaches the player, so typed lines go through that
    // controller.
    APlayerController* const Controller = SeatPlayer(Player);
    ASSERT_NE(Controller, nullptr);

    RunTyped(u"ctest.Record first");
    EXPECT_EQ(Recorded.Runs, TArray<FString>({u"first"}));
    // A word nobody takes is answered on the console.
    RunTyped(u"ctest.NoSuchWord");
    // An unknown word leaves "Command not recognized" as the last output line.
    EXPECT_EQ(Console->OutputLines.Last(), FString(u"Command not recognized: ctest.NoSuchWord"));

    // Controllers exist but none has a player: nobody runs the line.
    UPlayer* const Seat = Controller->Player;
    // The player is detached only for this one line and put back before the check.
    Controller->Player = nullptr;
    RunTyped(u"ctest.Record second");
    Controller->Player = Seat;
    // The count is still one, so the second line never ran.
    EXPECT_EQ(Recorded.Runs.Num(), 1);

    // The target player's controller runs it, whatever the world holds.
    Console->ConsoleTargetPlayer = Player;
    // The third line runs through the target player's controller.
    RunTyped(u"ctest.Record third");
    EXPECT_EQ(Recorded.Runs, TArray<FString>({u"first", u"third"}));
}

TEST_F(FConsoleTest, TypedLinesReachThePlayersCheatManagerAndTheEngine) {
    APlayerController* const Controller = SeatPlayer(Setup.GameInstance->GetLocalPlayers()[0]);
    ASSERT_NE(Controller, nullptr);
    // InstallCheatManager gives the controller a cheat manager, which the LogLoc line reaches.
    Controller->InstallCheatManager(true);

    struct FLogLines : FOutputDevice {
        void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    } Log;
    // A temporary log device captures the output. Buffered lines are flushed before the device is
    // removed, so none are missed.
    FLogRedirector::Get().AddDevice(&Log);
    RunTyped(u"LogLoc");
    FLogRedirector::Get().FlushBufferedLines();
    FLogRedirector::Get().RemoveDevice(&Log);
    // LogLoc logs a line that starts with BugItGo.
    EXPECT_TRUE(Log.Lines.ContainsByPredicate([](const FString& Line) { return Line.StartsWith(u"BugItGo "); }));

    // bRequestingExit is saved and restored so that the exit request made here does not outlast
    // the test.
    const bool bSavedRequestingExit = bRequestingExit;
    bRequestingExit = false;
    RunTyped(u"exit");
    EXPECT_TRUE(bRequestingExit);
    // The console answers "Closing by request".
    EXPECT_EQ(Console->OutputLines.Last(), FString(u"Closing by request"));
    bRequestingExit = bSavedRequestingExit;
}

TEST_F(FConsoleTest, LineEditingKeys) {
    Press(EKeys::Tilde);
    Type(u"ab.cd ef");
    struct FStep {
        FKey Key;
        bool bControl;
        int32 Cursor;
        const TCHAR* Line;
    };
    const FStep Steps[] = {
        {EKeys::Left, true, 5, u"ab.cd ef"},  {EKeys::Left, true, 2, u"ab.cd ef"}, {EKeys::Left, true, 0, u"ab.cd ef"},
        {EKeys::BackSpace, false, 0, u"ab.cd ef"}, {EKeys::Right, true, 2, u"ab.cd ef"}, {EKeys::Delete, false, 2, u"abcd ef"},
        {EKeys::End, false, 7, u"abcd ef"},   {EKeys::Delete, false, 7, u"abcd ef"}, {EKeys::BackSpace, false, 6, u"abcd e"},
        {EKeys::Home, false, 0, u"abcd e"},   {EKeys::Right, false, 1, u"abcd e"},
    };
    // After "ab.cd ef" the cursor sits at 8. Control+Left stops at 5 and 2 (the space and the
    // dot), then at 0, and Control+Right from 0 stops at the dot again. Backspace at 0 and Delete
    // at the end change nothing. Delete at 2 removes the dot, and Backspace at 7 removes the f.
    for (const FStep& Step : Steps) {
        // The trace gives the index of the failing step.
        SCOPED_TRACE(testing::Message() << (&Step - Steps));
        // Control is held only around the steps that ask for it.
        if (Step.bControl) Key(EKeys::LeftControl, IE_Pressed);
        Press(Step.Key);
        if (Step.bControl) Key(EKeys::LeftControl, IE_Released);
        EXPECT_EQ(Console->InputCursor, Step.Cursor);
        EXPECT_EQ(Console->InputLine, FString(Step.Line));
    }
    // Characters outside Latin-1 and control characters are dropped.
    Type(u"\u0416\u00e9\t");
    // With the cursor at 1, only é lands, between a and b.
    EXPECT_EQ(Console->InputLine, FString(u"a\u00e9bcd e"));
    // Escape clears a line, then closes the console.
    Press(EKeys::Escape);
    EXPECT_TRUE(Console->InputLine.IsEmpty());
    EXPECT_TRUE(Console->IsActive());
    Press(EKeys::Escape);
    EXPECT_FALSE(Console->IsActive());
}

TEST_F(FConsoleTest, HistoryIsBrowsedNewestFirstAndKeptInTheInputConfiguration) {
    Console->HistoryBuffer = {u"a", u"b", u"c"};
    Press(EKeys::Tilde);
    // Up on an empty line lists the whole history as matches, newest first, with descriptions
    // prefixed "> ", and puts the newest entry into the line.
    Press(EKeys::Up);
    ASSERT_EQ(Console->Matches.Num(), 3);
    EXPECT_EQ(Console->Matches[0].Desc, FString(u"> c"));
    EXPECT_EQ(Console->Matches[2].Command, FString(u"a"));
    EXPECT_EQ(Console->InputLine, FString(u"c"));
    // Further Up presses move to older entries, and Down moves back to newer ones.
    Press(EKeys::Up);
    EXPECT_EQ(Console->InputLine, FString(u"b"));
    Press(EKeys::Down);
    EXPECT_EQ(Console->InputLine, FString(u"c"));
    // Typing drops the browsed list; the character joins the applied match.
    Console->bMatchApplied = false;
    Type(u"x");
    EXPECT_EQ(Console->InputLine, FString(u"cx"));
    // The typed character clears the match list.
    EXPECT_EQ(Console->Matches.Num(), 0);

    // The 51st command drops the oldest; the history survives in the configuration.
    Console->HistoryBuffer.Empty();
    // MaxHistory + 1 unknown commands are run. Each is stored even though it is not recognised, so
    // the first one drops out.
    for (int32 Index = 0; Index <= UConsole::MaxHistory; ++Index) RunTyped(FString::Printf(u"ctest.Unknown%d", Index));
    ASSERT_EQ(Console->HistoryBuffer.Num(), UConsole::MaxHistory);
    EXPECT_EQ(Console->HistoryBuffer[0], FString(u"ctest.Unknown1"));
    // A new console reloads the history from the configuration. Its defaults are emptied first, so
    // only the loaded history can match.
    UConsole* const Reloaded = NewObject<UConsole>(Client);
    Reloaded->HistoryBuffer.Empty();
    Reloaded->LoadConfig();
    EXPECT_EQ(Reloaded->HistoryBuffer, Console->HistoryBuffer);
}

TEST_F(FConsoleTest, MatchWindowMovesOverManyMatches) {
    for (int32 Index = 0; Index < 25; ++Index) Console->HistoryBuffer.Add(FString::Printf(u"cmd%02d", Index));
    Press(EKeys::Tilde);
    // Only presses are sent, without releases.
    for (int32 Press = 0; Press < 30; ++Press) Key(EKeys::Up, IE_Pressed);
    // Row 19 of the window, window start 4 (start + 1 stays below 25 - 20): match 23.
    EXPECT_EQ(Console->MatchIndex, 19);
    EXPECT_EQ(Console->MatchWindowStart, 4);
    EXPECT_EQ(Console->InputLine, FString(u"cmd01"));
    // Down with one match does nothing.
    Console->Matches.SetNum(1);
    Console->MatchIndex = 0;
    Console->MatchWindowStart = 0;
    // The line is set by hand so that any change Down made would show.
    Console->InputLine = u"kept";
    Key(EKeys::Down, IE_Pressed);
    EXPECT_EQ(Console->InputLine, FString(u"kept"));
}

TEST_F(FConsoleTest, CompletionOffersConsoleObjectsByPrefixAndTabAppliesTheSelection) {
    FRecordedCommand Alpha(u"ctest.Alpha");
    FRecordedCommand Beta(u"ctest.beta");
    FRecordedCommand LongAlpha(u"ctest.AlphaLong");
    Press(EKeys::Tilde);
    // The list is built from registered console objects by prefix. Case is ignored, so "CTEST."
    // finds the "ctest." names.
    Type(u"CTEST.");
    ASSERT_EQ(Console->Matches.Num(), 3);
    // Largest first, case ignored; a prefix sorts after the longer command.
    EXPECT_EQ(Console->Matches[0].Command, FString(u"ctest.beta"));
    EXPECT_EQ(Console->Matches[1].Command, FString(u"ctest.AlphaLong"));
    EXPECT_EQ(Console->Matches[2].Command, FString(u"ctest.Alpha"));
    // Adding "a" narrows the list to the two Alpha commands. Tab puts the first of them,
    // AlphaLong, into the line and moves the cursor to the end.
    Type(u"a");
    EXPECT_EQ(Console->Matches.Num(), 2);
    Press(EKeys::Tab);
    EXPECT_EQ(Console->InputLine, FString(u"ctest.AlphaLong"));
    EXPECT_EQ(Console->InputCursor, Console->InputLine.Len());

    // Objects registered after the list was built are offered too; unknown prefixes offer none.
    {
        FRecordedCommand Late(u"ctest.Gamma");
        // The line and cursor are reset through their setters before typing again.
        Console->SetInputLine(FString());
        Console->SetInputCursor(0);
        Type(u"ctest.g");
        ASSERT_EQ(Console->Matches.Num(), 1);
        EXPECT_EQ(Console->Matches[0].Command, FString(u"ctest.Gamma"));
    }
    // This appends to "ctest.g", giving a prefix that matches nothing.
    Type(u"zzz");
    EXPECT_EQ(Console->Matches.Num(), 0);
}

TEST_F(FConsoleTest, LogLinesReachTheScrollbackByVerbosity) {
    // con.MinLogVerbosity sets which lines reach the scrollback. At 0 a fatal game line is held
    // back but a LogConsoleResponse line shows, at 3 warnings show but display lines do not, and
    // at 7 very verbose lines show.
    IConsoleVariable* const MinVerbosity = FConsoleManager::Get().FindConsoleVariable(u"con.MinLogVerbosity");
    ASSERT_NE(MinVerbosity, nullptr);
    const FName Game(u"LogGame");
    struct FCase {
        int32 Level;
        EVerbosityLevel::Type Verbosity;
        FName Category;
        bool bShown;
    };
    const FCase Cases[] = {
        {0, EVerbosityLevel::Fatal, Game, false},   {0, EVerbosityLevel::Log, FName(u"LogConsoleResponse"), true},
        {3, EVerbosityLevel::Warning, Game, true},  {3, EVerbosityLevel::Display, Game, false},
        {7, EVerbosityLevel::VeryVerbose, Game, true},
    };
    SetMaxScrollback(100);
    for (const FCase& Case : Cases) {
        MinVerbosity->Set(Case.Level, EConsoleSetBy::Console);
        Console->ClearScrollback();
        // Lines go through the log redirector, which passes them to the console as one of its
        // devices.
        FLogRedirector::Get().Serialize(u"line", Case.Verbosity, Case.Category);
        EXPECT_EQ(Console->OutputLines.Num(), Case.bShown ? 1 : 0) << Case.Level << " " << int32(Case.Verbosity);
    }
    // The variable is set back to 0 so that later tests see the starting level.
    MinVerbosity->Set(0, EConsoleSetBy::Console);

    // Text splits at line breaks; a final break adds no empty line.
    Console->ClearScrollback();
    // "a\nb\n" adds a and b, "\nx" adds an empty line and then x, and empty text adds nothing.
    Console->WriteText(u"a\nb\n");
    Console->WriteText(u"\nx");
    Console->WriteText(u"");
    EXPECT_EQ(Console->OutputLines, TArray<FString>({u"a", u"b", u"", u"x"}));
}

TEST_F(FConsoleTest, ScrollbackKeepsItsCapacityAndScrollsWithinIt) {
    struct FCase {
        int32 Capacity;
        TArray<FString> Kept;
        int32 Head;
    };
    const FCase Cases[] = {
        {3, {u"2", u"3", u"4", u"5"}, 2},
        {0, {u"5"}, -1},
        // A negative capacity from the configuration counts as none.
        {-4, {u"5"}, -1},
    };
    for (const FCase& Case : Cases) {
        SetMaxScrollback(Case.Capacity);
        Console->ClearScrollback();
        for (int32 Line = 1; Line <= 5; ++Line) Console->AddOutputLine(FString::Printf(u"%d", Line));
        EXPECT_EQ(Console->OutputLines, Case.Kept) << Case.Capacity;
        EXPECT_EQ(Console->OutputHead, Case.Head) << Case.Capacity;
    }

    SetMaxScrollback(100);
    Console->ClearScrollback();
    Console->SwitchMode(UConsole::OpenMode);
    // Page Up with no lines leaves the scroll at 0; with eight lines, Page Up scrolls by one.
    Press(EKeys::PageUp);
    EXPECT_EQ(Console->OutputScroll, 0);
    for (int32 Line = 0; Line < 8; ++Line) Console->AddOutputLine(u"line");
    Press(EKeys::PageUp);
    EXPECT_EQ(Console->OutputScroll, 1);
    // A release does not scroll.
    Key(EKeys::PageUp, IE_Released);
    EXPECT_EQ(Console->OutputScroll, 1);
    // With Control held, Page Up scrolls by 5 (from 1 to 6), the wheel up by 1 (to 7), and Page
    // Down back by 5 (to 2).
    Key(EKeys::LeftControl, IE_Pressed);
    Press(EKeys::PageUp);
    EXPECT_EQ(Console->OutputScroll, 6);
    Press(EKeys::MouseScrollUp);
    EXPECT_EQ(Console->OutputScroll, 7);
    Press(EKeys::PageDown);
    EXPECT_EQ(Console->OutputScroll, 2);
    Key(EKeys::LeftControl, IE_Released);
    // Opening again starts at the newest line.
    Console->SwitchMode(FName());
    Console->SwitchMode(UConsole::OpenMode);
    EXPECT_EQ(Console->OutputScroll, 0);
}
