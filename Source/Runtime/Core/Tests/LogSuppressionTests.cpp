// Log categories by name: registration, the "Log" console command with its words, lists and
// pseudo-categories, and the boot settings of the engine ini's [Core.Log] section. Commands
// that change every category of the process ("Log global", "Log reset", the ini) run in a
// child process so that the other tests keep their categories as declared.
#include "Logging/LogSuppression.h"

#include "Containers/String.h"
#include "Logging/LogCategory.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Exec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace LogSuppressionTests {

using ELevel = EVerbosityLevel::Type;

// Keeps only the text of each line, without verbosity or category.
class FLineRecorder : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
    std::vector<std::u16string> Lines;
};

// Runs a console line through the handler chain as the console would; returns what it wrote.
std::vector<std::u16string> RunCommand(const TCHAR* Command, bool* bOutHandled = nullptr) {
    FLineRecorder Recorder;
    // Passes a null first argument. Whether any handler took the command is reported through
    // bOutHandled when it is given.
    const bool bHandled = FRegisteredExec::StaticExec(nullptr, Command, Recorder);
    if (bOutHandled) *bOutHandled = bHandled;
    return Recorder.Lines;
}

std::u16string ListLine(const char16_t* Name, const char16_t* Verbosity, bool bBreak = false) {
    // One list line: the name left-aligned in 40 columns, the level name in 12, then ' -
    // DebugBreak' when the break flag is set.
    return std::u16string(*FString::Printf(u"%-40s  %-12s  %s", Name, Verbosity, bBreak ? u" - DebugBreak" : u""));
}

// A level with the BreakOnLog bit added when bBreak is true.
ELevel Level(ELevel Value, bool bBreak = false) { return ELevel(Value | (bBreak ? EVerbosityLevel::BreakOnLog : 0)); }

// For tests run in a child process: collects mismatches and ends the child with exit code 0
// only when there was none (the parent sees the mismatches on the child's standard error).
class FChildChecks {
public:
    // Reports a failed condition on standard error and remembers it, without stopping.
    void Expect(bool bCondition, const char* What) {
        if (!bCondition) {
            std::fprintf(stderr, "mismatch: %s\n", What);
            bFailed = true;
        }
    }
    [[noreturn]] void Finish() {
        std::fflush(stderr);
        // _Exit skips destructors and static teardown, so stderr is flushed first to get the
        // mismatch lines out to the parent.
        std::_Exit(bFailed ? 1 : 0);
    }

private:
    bool bFailed = false;
};

TEST(LogSuppressionTest, ToggleOnOffAndLevelWords) {
    // Toggled is at Log. The two NeverOn records start at NoLogging, one bounded at Warning and
    // the other at All.
    FLogCategory Toggled(u"LogSupToggled", EVerbosityLevel::Log, EVerbosityLevel::All);
    FLogCategory NeverOn(u"LogSupNeverOn", EVerbosityLevel::NoLogging, EVerbosityLevel::Warning);
    FLogCategory NeverOnAll(u"LogSupNeverOnAll", EVerbosityLevel::NoLogging, EVerbosityLevel::All);

    // A bare name toggles: off (level 0), then back to the level it had.
    EXPECT_EQ(RunCommand(u"Log LogSupToggled"), std::vector<std::u16string>{ListLine(u"LogSupToggled", u"NoLogging")});
    // A bare name switches the category off and lists it once, since its level changed.
    EXPECT_EQ(Toggled.GetVerbosity(), EVerbosityLevel::NoLogging);
    // Names match regardless of case; this second toggle restores Log.
    RunCommand(u"log logsuptoggled");
    EXPECT_EQ(Toggled.GetVerbosity(), EVerbosityLevel::Log);

    // "on" for a name that never showed anything: everything, within the compile-time bound.
    RunCommand(u"Log LogSupNeverOn on");
    // For a category that was never shown, 'on' gives the most it may show, here its Warning
    // bound.
    EXPECT_EQ(NeverOn.GetVerbosity(), EVerbosityLevel::Warning);
    RunCommand(u"Log LogSupNeverOnAll");
    // A bare name on a never-shown category turns it on the same way, to VeryVerbose under an All
    // bound.
    EXPECT_EQ(NeverOnAll.GetVerbosity(), EVerbosityLevel::VeryVerbose);

    struct FCase {
        const TCHAR* Words;
        ELevel Expected;
    };
    // Level words match regardless of case. none and off mean Fatal, not NoLogging, and all means
    // VeryVerbose. In 'error display' the later word wins.
    const FCase Cases[] = {
        {u"none", EVerbosityLevel::Fatal},     {u"OFF", EVerbosityLevel::Fatal},     {u"fatal", EVerbosityLevel::Fatal},
        {u"error", EVerbosityLevel::Error},    {u"Warning", EVerbosityLevel::Warning}, {u"display", EVerbosityLevel::Display},
        {u"log", EVerbosityLevel::Log},        {u"verbose", EVerbosityLevel::Verbose}, {u"all", EVerbosityLevel::VeryVerbose},
        {u"veryverbose", EVerbosityLevel::VeryVerbose},
        // Words apply in order; unknown ones change nothing.
        {u"error nonsense", EVerbosityLevel::Error}, {u"error display", EVerbosityLevel::Display},
    };
    for (const FCase& Case : Cases) {
        RunCommand(*(FString(u"Log LogSupToggled ") + Case.Words));
        // Streams the word list's length to tell failing cases apart.
        EXPECT_EQ(Toggled.GetVerbosity(), Case.Expected) << std::u16string(Case.Words).size();
        // Level words never set the break flag.
        EXPECT_FALSE(Toggled.GetBreakOnLog());
    }
    // "on" restores the last level the name showed, not everything.
    RunCommand(u"Log LogSupToggled verbose");
    RunCommand(u"Log LogSupToggled");
    EXPECT_EQ(Toggled.GetVerbosity(), EVerbosityLevel::NoLogging);
    RunCommand(u"Log LogSupToggled on");
    // The toggle memory holds Verbose, the last level shown, so 'on' brings it back.
    EXPECT_EQ(Toggled.GetVerbosity(), EVerbosityLevel::Verbose);
}

TEST(LogSuppressionTest, BreakFlipsAndDefaultRestoresTheDeclaredVerbosity) {
    // Declared at Log with the break flag, bound All.
    FLogCategory Category(u"LogSupBreaking", Level(EVerbosityLevel::Log, true), EVerbosityLevel::All);
    ASSERT_TRUE(Category.GetBreakOnLog());

    // 'break' flips the flag, here from set to clear. The level changed, so one list line is
    // printed.
    EXPECT_EQ(RunCommand(u"Log LogSupBreaking verbose break"),
              std::vector<std::u16string>{ListLine(u"LogSupBreaking", u"Verbose")});
    EXPECT_EQ(Category.GetVerbosity(), EVerbosityLevel::Verbose);
    EXPECT_FALSE(Category.GetBreakOnLog());
    // The level is unchanged, so nothing is listed; the flag flips back all the same.
    EXPECT_TRUE(RunCommand(u"Log LogSupBreaking verbose break").empty());
    // The second identical command changes no level but flips the flag back on.
    EXPECT_TRUE(Category.GetBreakOnLog());

    RunCommand(u"Log LogSupBreaking error break");
    // The flag flips off again alongside the change to Error.
    EXPECT_FALSE(Category.GetBreakOnLog());
    RunCommand(u"Log LogSupBreaking default");
    // 'default' restores the declared level and break flag together.
    EXPECT_EQ(Category.GetVerbosity(), EVerbosityLevel::Log);
    EXPECT_TRUE(Category.GetBreakOnLog());
    // Toggling off keeps the break flag.
    RunCommand(u"Log LogSupBreaking");
    EXPECT_EQ(Category.GetVerbosity(), EVerbosityLevel::NoLogging);
    EXPECT_TRUE(Category.GetBreakOnLog());
}

TEST(LogSuppressionTest, CommaSeparatedPiecesApplyInTurn) {
    FLogCategory First(u"LogSupPieceA", EVerbosityLevel::Warning, EVerbosityLevel::All);
    FLogCategory Second(u"LogSupPieceB", EVerbosityLevel::Warning, EVerbosityLevel::All);
    FLogCategory Third(u"LogSupPieceC", EVerbosityLevel::Warning, EVerbosityLevel::Display);

    // A quoted argument splits at commas. Empty pieces are skipped, a piece's own leading Log word
    // and extra spaces are ignored, and each applied piece prints its list line.
    const std::vector<std::u16string> Lines =
        RunCommand(u"Log \"LogSupPieceA off,, Log LogSupPieceB verbose, log   LogSupPieceC all\"");
    EXPECT_EQ(First.GetVerbosity(), EVerbosityLevel::Fatal);
    EXPECT_EQ(Second.GetVerbosity(), EVerbosityLevel::Verbose);
    // 'all' stops at Third's Display bound; off gives Fatal, as it does for single commands.
    EXPECT_EQ(Third.GetVerbosity(), EVerbosityLevel::Display);
    EXPECT_EQ(Lines.size(), 3u);
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), ListLine(u"LogSupPieceB", u"Verbose")), Lines.end());
}

TEST(LogSuppressionTest, ListShowsMatchingRecordsSortedAndOtherCommandsAreDeclined) {
    FLogCategory Beta(u"LogSupListBeta", EVerbosityLevel::Warning, EVerbosityLevel::All);
    FLogCategory Alpha(u"logsuplistalpha", Level(EVerbosityLevel::Error, true), EVerbosityLevel::All);
    FLogCategory GammaFirst(u"LogSupListGamma", EVerbosityLevel::Display, EVerbosityLevel::All);
    FLogCategory Unrelated(u"LogSupOther", EVerbosityLevel::Display, EVerbosityLevel::All);

    // Gamma is raised before its second record is declared.
    RunCommand(u"Log LogSupListGamma verbose");
    // A second record of a name shares the settings of the first, whatever it declares.
    FLogCategory GammaSecond(u"LogSupListGamma", EVerbosityLevel::Error, EVerbosityLevel::All);
    EXPECT_EQ(GammaSecond.GetVerbosity(), EVerbosityLevel::Verbose);
    // The second record also takes the first's default, Display, not its own Error.
    EXPECT_EQ(GammaSecond.GetDefaultVerbosity(), EVerbosityLevel::Display);

    // The command word and the filter match regardless of case, and the filter matches as a
    // substring. Matches are sorted by name ignoring case, each record of a shared name is listed,
    // and LogSupOther is left out.
    EXPECT_EQ(RunCommand(u"LOG LIST suplist"),
              (std::vector<std::u16string>{ListLine(u"logsuplistalpha", u"Error", true),
                                           ListLine(u"LogSupListBeta", u"Warning"),
                                           ListLine(u"LogSupListGamma", u"Verbose"),
                                           ListLine(u"LogSupListGamma", u"Verbose")}));
    // Both records change together.
    RunCommand(u"Log LogSupListGamma error");
    EXPECT_EQ(GammaFirst.GetVerbosity(), EVerbosityLevel::Error);
    EXPECT_EQ(GammaSecond.GetVerbosity(), EVerbosityLevel::Error);

    // Starts true, so the check proves the call set it to false.
    bool bHandled = true;
    // Logging is not the Log command: no handler takes it, nothing is written, and the category
    // keeps its level.
    EXPECT_TRUE(RunCommand(u"Logging LogSupOther off", &bHandled).empty());
    EXPECT_FALSE(bHandled);
    EXPECT_EQ(Unrelated.GetVerbosity(), EVerbosityLevel::Display);
}

TEST(LogSuppressionTest, BareCommandPrintsTheHelpText) {
    // Surrounding spaces are ignored; with no arguments the command prints 24 lines of help.
    const std::vector<std::u16string> Lines = RunCommand(u"  log  ");
    ASSERT_EQ(Lines.size(), 24u);
    EXPECT_EQ(Lines.front(), u"------- Log conventions");
    EXPECT_EQ(Lines[14], u"-LogCmds=\"[arguments],[arguments]...\"           - applies a list of console commands at boot time");
    EXPECT_EQ(Lines.back(), u"foo=verbose break");
}

// Lowering global caps every category at the new level. Raising it lifts each less detailed
// category up to the new level within its bound and leaves more detailed ones alone. Global copies
// its break flag to all categories only when that flag itself changes.
TEST(LogSuppressionDeathTest, GlobalCapsAndLiftsEveryCategory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FChildChecks Checks;
            FLogCategory Shown(u"LogSupGlobalShown", EVerbosityLevel::Display, EVerbosityLevel::All);
            FLogCategory Bounded(u"LogSupGlobalBounded", EVerbosityLevel::Error, EVerbosityLevel::Log);
            FLogCategory Quiet(u"LogSupGlobalQuiet", EVerbosityLevel::Warning, EVerbosityLevel::All);

            RunCommand(u"Log global error");
            Checks.Expect(Shown.GetVerbosity() == EVerbosityLevel::Error, "lowered global caps a display category");
            Checks.Expect(Quiet.GetVerbosity() == EVerbosityLevel::Error, "lowered global caps a warning category");
            Checks.Expect(Bounded.GetVerbosity() == EVerbosityLevel::Error, "an error category stays");
            // Raising to 3 lifts all to at least 3: the display category does not get its 4 back.
            RunCommand(u"Log global warning");
            Checks.Expect(Shown.GetVerbosity() == EVerbosityLevel::Warning, "raised global lifts to warning");
            RunCommand(u"Log LogSupGlobalQuiet verbose");
            RunCommand(u"Log global display");
            Checks.Expect(Quiet.GetVerbosity() == EVerbosityLevel::Verbose, "a more detailed category keeps its level");
            Checks.Expect(Shown.GetVerbosity() == EVerbosityLevel::Display, "raised global lifts to display");
            RunCommand(u"Log global all");
            Checks.Expect(Shown.GetVerbosity() == EVerbosityLevel::VeryVerbose, "all lifts to everything");
            Checks.Expect(Bounded.GetVerbosity() == EVerbosityLevel::Log, "within the compile-time bound");
            // The break flag spreads only when Global's own flag changes.
            RunCommand(u"Log global all break");
            Checks.Expect(Shown.GetBreakOnLog() && Bounded.GetBreakOnLog(), "global break spreads");
            RunCommand(u"Log LogSupGlobalShown break");
            RunCommand(u"Log global all");
            Checks.Expect(Shown.GetBreakOnLog() == false && Bounded.GetBreakOnLog(), "unchanged global break spreads nothing");
            Checks.Finish();
        },
        ::testing::ExitedWithCode(0), "");
}

// Reset returns each category to its declared level and break flag. It also records that level as
// the one a later toggle brings back.
TEST(LogSuppressionDeathTest, ResetRestoresDefaultsAndRemembersThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FChildChecks Checks;
            FLogCategory Category(u"LogSupReset", Level(EVerbosityLevel::Log, true), EVerbosityLevel::All);
            RunCommand(u"Log LogSupReset verbose break");
            Checks.Expect(Category.GetVerbosity() == EVerbosityLevel::Verbose && !Category.GetBreakOnLog(), "set");
            RunCommand(u"Log reset");
            Checks.Expect(Category.GetVerbosity() == EVerbosityLevel::Log && Category.GetBreakOnLog(), "reset");
            // Switched off and on again: the level reset recorded, not the verbose set before it.
            RunCommand(u"Log LogSupReset");
            RunCommand(u"Log LogSupReset");
            Checks.Expect(Category.GetVerbosity() == EVerbosityLevel::Log, "toggle memory holds the reset level");
            Checks.Finish();
        },
        ::testing::ExitedWithCode(0), "");
}

// ParseIniText then ApplyConfiguration. Named entries set matching records, global applies within
// bounds, and a quoted value carries several words. A boot setting also becomes the record's
// default. Entries listed before global are dropped, and records declared afterwards still pick up
// their settings.
TEST(LogSuppressionDeathTest, EngineIniSettingsApplyAtStartAndToLaterRecords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FChildChecks Checks;
            FLogCategory Foo(u"LogSupIniFoo", EVerbosityLevel::Warning, EVerbosityLevel::All);
            FLogCategory Bar(u"LogSupIniBar", EVerbosityLevel::Warning, EVerbosityLevel::Display);
            FLogCategory Breaking(u"LogSupIniBreak", EVerbosityLevel::Warning, EVerbosityLevel::All);

            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            GConfig = &Cache;
            GEngineIni = u"LogSuppressionEngine.ini";
            Cache.Find(GEngineIni, true)->ParseIniText(
                u"[Core.Log]\nLogSupIniEarly=error\nglobal=verbose\nLogSupIniFoo=log\nLogSupIniBreak=\"error break\"\n"
                u"LogSupIniLater=display\n");
            FLogSuppression::Get().ApplyConfiguration();

            Checks.Expect(Foo.GetVerbosity() == EVerbosityLevel::Log, "named setting");
            Checks.Expect(Bar.GetVerbosity() == EVerbosityLevel::Display, "global within the compile-time bound");
            Checks.Expect(Breaking.GetVerbosity() == EVerbosityLevel::Error && Breaking.GetBreakOnLog(), "quoted value");
            Checks.Expect(Breaking.GetDefaultVerbosity() == Level(EVerbosityLevel::Error, true), "boot setting becomes the default");
            // "global" empties the boot settings: the name before it falls back to global.
            FLogCategory Early(u"LogSupIniEarly", EVerbosityLevel::Warning, EVerbosityLevel::All);
            Checks.Expect(Early.GetVerbosity() == EVerbosityLevel::Verbose, "settings before global are dropped");
            FLogCategory Later(u"LogSupIniLater", EVerbosityLevel::Warning, EVerbosityLevel::All);
            Checks.Expect(Later.GetVerbosity() == EVerbosityLevel::Display, "a later record gets its boot setting");
            // Reset goes back to the defaults the ini gave.
            RunCommand(u"Log LogSupIniFoo error");
            RunCommand(u"Log reset");
            Checks.Expect(Foo.GetVerbosity() == EVerbosityLevel::Log, "reset to the boot default");
            GConfig = nullptr;
            Checks.Finish();
        },
        ::testing::ExitedWithCode(0), "");
}

// Registering the same record object a second time is fatal with exit code 3. So are two records
// of one name with different compile-time bounds.
TEST(LogSuppressionDeathTest, DuplicateRegistrationsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FLogCategory Category(u"LogSupTwice", EVerbosityLevel::Log, EVerbosityLevel::All);
            FLogSuppression::Get().RegisterCategory(&Category);
        },
        ::testing::ExitedWithCode(3), "Log suppression category LogSupTwice was somehow declared twice with the same data\\.");
    EXPECT_EXIT(
        {
            FLogCategory First(u"LogSupBounds", EVerbosityLevel::Log, EVerbosityLevel::All);
            FLogCategory Second(u"LogSupBounds", EVerbosityLevel::Log, EVerbosityLevel::Warning);
        },
        ::testing::ExitedWithCode(3),
        "Log suppression category LogSupBounds is defined multiple times with different compile time verbosity\\.");
}

TEST(LogSuppressionTest, RecordsLeaveTheRegistryWhenDestroyed) {
    {
        FLogCategory Temporary(u"LogSupTemporary", EVerbosityLevel::Log, EVerbosityLevel::All);
        // While the record exists, listing its name gives one line.
        EXPECT_EQ(RunCommand(u"Log list LogSupTemporary").size(), 1u);
    }
    EXPECT_TRUE(RunCommand(u"Log list LogSupTemporary").empty());
    // A name without records still remembers its level for the next record.
    RunCommand(u"Log LogSupTemporary verbose");
    // Declared at NoLogging, so 'on' reaches for the level remembered from the command above,
    // Verbose.
    FLogCategory Again(u"LogSupTemporary", EVerbosityLevel::NoLogging, EVerbosityLevel::All);
    RunCommand(u"Log LogSupTemporary on");
    EXPECT_EQ(Again.GetVerbosity(), EVerbosityLevel::Verbose);
}

} // namespace LogSuppressionTests
