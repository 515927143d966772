// The automation test framework: which tests a process lists, how a test string starts a test,
// what a run records and decides, and the smoke-test pass.
#include "Misc/AutomationTest.h"

#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/ScopedSlowTask.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace AutomationTestFrameworkTests {

// Registered statically, as game code registers its tests.
int32 GStaticSmokeRuns = 0;
// Returned by the static smoke test's RunTest.
bool GStaticSmokeSucceeds = true;
// The game context plus the smoke flag put it in every forced smoke pass below, and
// GStaticSmokeRuns counts its runs.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FAutomationFrameworkStaticSmoke, u"Framework.StaticSmoke", ATF_GameContext | ATF_SmokeTest)
bool FAutomationFrameworkStaticSmoke::RunTest(const FString&) {
    ++GStaticSmokeRuns;
    // Logged through whichever feedback context is current while the test runs.
    GFeedbackContext->Log(u"static smoke ran");
    return GStaticSmokeSucceeds;
}

// A test whose flags and run are given by the case that makes it.
class FScriptedTest : public FAutomationTestBase {
public:
    // Run is optional; without it, RunTest simply passes.
    FScriptedTest(const FString& InName, uint32 InFlags, std::function<bool(const FString&)> InRun = nullptr)
        : FAutomationTestBase(InName, false), Flags(InFlags), Run(std::move(InRun)) {}
    uint32 GetTestFlags() const override { return Flags; }
    int32 GetRequiredDeviceNum() const override { return 1; }
    // Lists each variant with the command at the same index, so VariantCommands needs at least as
    // many entries as Variants. With no variants, it lists the test's own name with an empty
    // command.
    void GetTests(TArray<FString>& OutNames, TArray<FString>& OutCommands) const override {
        for (int32 Index = 0; Index < Variants.Num(); ++Index) {
            OutNames.Add(Variants[Index]);
            OutCommands.Add(VariantCommands[Index]);
        }
        if (Variants.Num() == 0) {
            OutNames.Add(TestName);
            OutCommands.Add(FString());
        }
    }
    // Keeps the parameters and counts calls, so cases can see whether and how the framework
    // started this test.
    bool RunTest(const FString& InParameters) override {
        LastParameters = InParameters;
        ++Runs;
        return Run ? Run(InParameters) : true;
    }
    // The "Pretty." prefix appears in listed display names, such as Pretty.Variants.Second.
    FString GetBeautifiedTestName() const override { return FString(u"Pretty.") + TestName; }

    uint32 Flags;
    std::function<bool(const FString&)> Run;
    TArray<FString> Variants;
    TArray<FString> VariantCommands;
    FString LastParameters;
    int32 Runs = 0;
};

// Drops every line it is given; the tests read outcomes from FAutomationTestResult instead.
class FCollectingContext : public FFeedbackContext {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Each case runs with a known process feedback context and command line, and leaves no test
// environment behind.
class AutomationFrameworkTest : public ::testing::Test {
protected:
    // Saves the process feedback context and command line, then installs Context as the current
    // one.
    void SetUp() override {
        SavedContext = GFeedbackContext;
        if (FCommandLine::IsInitialized()) SavedCommandLine = FString(FCommandLine::Get());
        GFeedbackContext = &Context;
    }
    // Concludes any open run first, then checks that the framework put Context back and cleared
    // GIsRunningAutomationTest before the globals are restored.
    void TearDown() override {
        FAutomationTestFramework::Get().ConcludeAutomationTests();
        EXPECT_EQ(GFeedbackContext, &Context);
        EXPECT_FALSE(GIsRunningAutomationTest);
        GFeedbackContext = SavedContext;
        // Restoring the command line before reloading the smoke setting undoes a -bForceSmokeTests
        // set by a case.
        FCommandLine::Set(*SavedCommandLine);
        FAutomationTestFramework::Get().LoadForceSmokeTestsSetting();
        GIsRunningCommandlet = false;
        GIsUnattended = false;
    }
    // Looks the name up among the tests the framework currently lists for this process.
    static bool IsListed(const TCHAR* Name) {
        TArray<FAutomationTestInfo> Listed;
        FAutomationTestFramework::Get().GetValidTestNames(Listed);
        for (const FAutomationTestInfo& Info : Listed) {
            if (Info.TestName == Name) return true;
        }
        return false;
    }
    // Starts, stops and concludes as one step, and returns the outcome StopTest reports.
    bool RunToResult(const TCHAR* TestString, FAutomationTestResult& Result) {
        FAutomationTestFramework::Get().StartTestByName(FString(TestString), 0);
        const bool bPassed = FAutomationTestFramework::Get().StopTest(Result);
        FAutomationTestFramework::Get().ConcludeAutomationTests();
        return bPassed;
    }

    FCollectingContext Context;
    FFeedbackContext* SavedContext = nullptr;
    FString SavedCommandLine;
};

TEST_F(AutomationFrameworkTest, ListingFollowsTheProcessAndTheFlags) {
    struct FCase {
        const char* Name;
        uint32 Flags;
        bool bNullRhi;
        bool bUnattended;
        bool bCommandlet;
        bool bListed;
    };
    // Each row sets the command line, unattended and commandlet flags, then checks whether a test
    // with those flags is listed. Tests with no context bits list everywhere and editor-only ones
    // do not list here. Commandlet tests list only in a commandlet, and rendering tests list
    // neither with -nullrhi nor in a commandlet. User tests do not list when unattended, yet a
    // test needing user or rendering still lists unattended.
    const FCase Cases[] = {
        {"no bits", 0, false, false, false, true},
        {"no bits, anywhere", 0, true, true, true, true},
        {"game", ATF_GameContext, false, false, false, true},
        {"editor only", ATF_EditorContext, false, false, false, false},
        {"editor only in a commandlet", ATF_EditorContext, false, false, true, false},
        {"commandlet outside one", ATF_CommandletContext, false, false, false, false},
        {"commandlet inside one", ATF_CommandletContext, false, false, true, true},
        {"rendering", ATF_NeedsRendering, false, false, false, true},
        {"rendering with nullrhi", ATF_NeedsRendering, true, false, false, false},
        {"rendering in a commandlet", ATF_NeedsRendering, false, false, true, false},
        {"user", ATF_NeedsUser, false, false, false, true},
        {"user, unattended", ATF_NeedsUser, false, true, false, false},
        {"user or rendering, unattended", ATF_NeedsUser | ATF_NeedsRendering, false, true, false, true},
        {"extra group not selected", ATF_GameContext | ATF_ExtraGroup, false, false, false, false},
    };
    for (const FCase& Case : Cases) {
        // The test exists for one iteration only, so each check sees only this row's flags under
        // the name ListingCase.
        FScriptedTest Test(FString(u"ListingCase"), Case.Flags);
        FCommandLine::Set(Case.bNullRhi ? u"-nullrhi" : u"");
        GIsUnattended = Case.bUnattended;
        GIsRunningCommandlet = Case.bCommandlet;
        EXPECT_EQ(IsListed(u"ListingCase"), Case.bListed) << Case.Name;
    }
    GIsUnattended = false;
    GIsRunningCommandlet = false;
    FCommandLine::Set(u"");
    FScriptedTest Extra(FString(u"ExtraCase"), ATF_ExtraGroup);
    // Selecting the extra group lists ATF_ExtraGroup tests, and it is turned off again afterwards.
    FAutomationTestFramework::Get().SetExtraGroupSelected(true);
    EXPECT_TRUE(IsListed(u"ExtraCase"));
    EXPECT_FALSE(IsListed(u"AutomationFrameworkTests_NoSuch"));
    FAutomationTestFramework::Get().SetExtraGroupSelected(false);
}

TEST_F(AutomationFrameworkTest, VariantsAreListedUnderTheirCommands) {
    FScriptedTest Test(FString(u"Variants"), ATF_GameContext);
    Test.Variants = {FString(u"First"), FString(u"Second")};
    Test.VariantCommands = {FString(u"one"), FString(u"two")};
    TArray<FAutomationTestInfo> Listed;
    // Produces one entry per variant from GetTests.
    Test.GenerateTestNames(Listed);
    ASSERT_EQ(Listed.Num(), 2);
    EXPECT_EQ(Listed[1].DisplayName, FString(u"Pretty.Variants.Second"));
    // The test name gains the variant's command after a space, and that command becomes the
    // parameter.
    EXPECT_EQ(Listed[1].TestName, FString(u"Variants two"));
    EXPECT_EQ(Listed[1].TestParameter, FString(u"two"));
    EXPECT_EQ(Listed[1].TestType, 2);
    // Taken from GetRequiredDeviceNum.
    EXPECT_EQ(Listed[1].NumParticipantsRequired, 1);
}

TEST_F(AutomationFrameworkTest, TestStringNamesTheTestInAnyCaseAndCarriesParameters) {
    FScriptedTest Test(FString(u"ParamTest"), ATF_GameContext, [](const FString&) {
        EXPECT_TRUE(GIsRunningAutomationTest);
        EXPECT_NE(GFeedbackContext, nullptr);
        return true;
    });
    int32 Starting = 0;
    int32 Finished = 0;
    const FDelegateHandle StartHandle = FAutomationTestFramework::Get().OnTestingStarting.AddLambda([&Starting]() { ++Starting; });
    const FDelegateHandle EndHandle = FAutomationTestFramework::Get().OnTestingFinished.AddLambda([&Finished]() { ++Finished; });

    // The name part matches ParamTest ignoring case; everything after the first space, "two
    // words", is passed as parameters, and 3 is the network role index.
    FAutomationTestFramework::Get().StartTestByName(FString(u"paramTEST two words"), 3);
    // While a test runs, the framework installs a feedback context of its own.
    EXPECT_NE(GFeedbackContext, &Context);
    EXPECT_EQ(Test.LastParameters, FString(u"two words"));
    EXPECT_EQ(FAutomationTestFramework::Get().GetNetworkRoleIndex(), 3);
    FAutomationTestResult Result;
    EXPECT_TRUE(FAutomationTestFramework::Get().StopTest(Result));
    FAutomationTestFramework::Get().ConcludeAutomationTests();
    // Concluding puts the saved context back.
    EXPECT_EQ(GFeedbackContext, &Context);
    EXPECT_EQ(Starting, 1);
    EXPECT_EQ(Finished, 1);
    // The handlers capture locals by reference, so they are removed before those locals go out of
    // scope.
    FAutomationTestFramework::Get().OnTestingStarting.Remove(StartHandle);
    FAutomationTestFramework::Get().OnTestingFinished.Remove(EndHandle);

    // A bare name passes empty parameters.
    RunToResult(u"ParamTest", Result);
    EXPECT_TRUE(Test.LastParameters.IsEmpty());
}

TEST_F(AutomationFrameworkTest, OutcomeComesFromTheResultAndTheRecordedLines) {
    struct FCase {
        const char* Name;
        EVerbosityLevel::Type Verbosity;
        bool bReturn;
        bool bWarningsAsErrors;
        bool bSuppressLogs;
        bool bPassed;
        int32 Errors, Warnings, LogItems;
    };
    // Log lines land in LogItems, and an error fails the run even when the test returns true.
    // Warnings pass unless the context treats them as errors, which records them as errors.
    // bSuppressLogs drops the error so the run passes, and a SetColor line records nothing.
    const FCase Cases[] = {
        {"clean", EVerbosityLevel::Log, true, false, false, true, 0, 0, 1},
        {"returned false", EVerbosityLevel::Log, false, false, false, false, 0, 0, 1},
        {"logged an error", EVerbosityLevel::Error, true, false, false, false, 1, 0, 0},
        {"logged a warning", EVerbosityLevel::Warning, true, false, false, true, 0, 1, 0},
        {"warning treated as error", EVerbosityLevel::Warning, true, true, false, false, 1, 0, 0},
        {"suppressed error", EVerbosityLevel::Error, true, false, true, true, 0, 0, 0},
        {"colour line", EVerbosityLevel::SetColor, true, false, false, true, 0, 0, 0},
    };
    for (const FCase& Case : Cases) {
        FScriptedTest Test(FString(u"OutcomeCase"), ATF_GameContext, [&Case](const FString&) {
            GFeedbackContext->LogWithVerbosity(Case.Verbosity, u"line");
            return Case.bReturn;
        });
        Test.bSuppressLogs = Case.bSuppressLogs;
        // Set on the fixture's context, which is current when each run starts.
        Context.bTreatWarningsAsErrors = Case.bWarningsAsErrors;
        FAutomationTestResult Result;
        EXPECT_EQ(RunToResult(u"OutcomeCase", Result), Case.bPassed) << Case.Name;
        EXPECT_EQ(Result.bSuccessful, Case.bPassed) << Case.Name;
        EXPECT_EQ(Result.Errors.Num(), Case.Errors) << Case.Name;
        EXPECT_EQ(Result.Warnings.Num(), Case.Warnings) << Case.Name;
        EXPECT_EQ(Result.LogItems.Num(), Case.LogItems) << Case.Name;
        EXPECT_GE(Result.Duration, 0.0) << Case.Name;
    }
    Context.bTreatWarningsAsErrors = false;
}

TEST_F(AutomationFrameworkTest, NothingStartsForUnknownNamesOrDuringSlowTasks) {
    FScriptedTest Test(FString(u"Blocked"), ATF_GameContext);
    FAutomationTestResult Result;
    // The stale error shows that a failed start still resets the result.
    Result.Errors.Add(FString(u"stale"));
    // No test has this name, so nothing starts and StopTest reports failure.
    EXPECT_FALSE(RunToResult(u"NoSuchAutomationTest", Result));
    EXPECT_EQ(Result.Errors.Num(), 0);
    EXPECT_FALSE(GIsRunningAutomationTest);

    // An active slow task blocks starting, as does loading a play-in-editor world below.
    GIsSlowTaskActive = true;
    EXPECT_FALSE(RunToResult(u"Blocked", Result));
    GIsSlowTaskActive = false;
    GIsLoadingPlayInEditorWorld = true;
    EXPECT_FALSE(RunToResult(u"Blocked", Result));
    GIsLoadingPlayInEditorWorld = false;
    // Neither blocked attempt reached RunTest, and the feedback context was never swapped.
    EXPECT_EQ(Test.Runs, 0);
    EXPECT_EQ(GFeedbackContext, &Context);
}

class FNeverDone : public IAutomationLatentCommand {
public:
    // Returning false means the command never finishes, so it stays pending.
    bool Update() override { return false; }
};

TEST_F(AutomationFrameworkTest, StartingAnotherTestEndsTheRunningOne) {
    FScriptedTest First(FString(u"FirstRunning"), ATF_GameContext, [](const FString&) {
        // One latent and one network command, both counted as pending.
        FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FNeverDone>());
        FAutomationTestFramework::Get().EnqueueNetworkCommand(MakeShared<FNeverDone>());
        return true;
    });
    FScriptedTest Second(FString(u"SecondRunning"), ATF_GameContext);
    FAutomationTestFramework::Get().StartTestByName(FString(u"FirstRunning"), 0);
    EXPECT_EQ(FAutomationTestFramework::Get().GetNumPendingLatentCommands(), 2);
    // Starting Second drops First's pending commands, latent and network alike.
    FAutomationTestFramework::Get().StartTestByName(FString(u"SecondRunning"), 0);
    EXPECT_EQ(FAutomationTestFramework::Get().GetNumPendingLatentCommands(), 0);
    FAutomationTestResult Result;
    EXPECT_TRUE(FAutomationTestFramework::Get().StopTest(Result));
    FAutomationTestFramework::Get().ConcludeAutomationTests();
    EXPECT_EQ(Second.Runs, 1);
}

TEST_F(AutomationFrameworkTest, SmokePassRunsOnlyWhenForced) {
    FScriptedTest NotSmoke(FString(u"NotSmoke"), ATF_GameContext);
    GStaticSmokeRuns = 0;
    // Without -bForceSmokeTests the pass runs nothing and still reports success.
    FCommandLine::Set(u"");
    FAutomationTestFramework::Get().LoadForceSmokeTestsSetting();
    EXPECT_TRUE(FAutomationTestFramework::Get().RunSmokeTests());
    EXPECT_EQ(GStaticSmokeRuns, 0);

    FCommandLine::Set(u"-bForceSmokeTests");
    FAutomationTestFramework::Get().LoadForceSmokeTestsSetting();
    EXPECT_TRUE(FAutomationTestFramework::Get().RunSmokeTests());
    // When forced, the registered smoke test runs once, and NotSmoke, which lacks the smoke flag,
    // is skipped.
    EXPECT_EQ(GStaticSmokeRuns, 1);
    EXPECT_EQ(NotSmoke.Runs, 0);
    EXPECT_EQ(GFeedbackContext, &Context);
    // The smoke-pass state is cleared once the pass returns.
    EXPECT_FALSE(FAutomationTestFramework::Get().IsRunningSmokeTests());

    {
        FScriptedTest FailingSmoke(FString(u"FailingSmoke"), ATF_SmokeTest, [](const FString&) {
            GFeedbackContext->LogWithVerbosity(EVerbosityLevel::Error, u"broken");
            return true;
        });
        // The error line fails this smoke test even though it returns true, so the whole pass
        // fails, and the static smoke test runs again as well.
        EXPECT_FALSE(FAutomationTestFramework::Get().RunSmokeTests());
        EXPECT_EQ(FailingSmoke.Runs, 1);
    }
    EXPECT_EQ(GStaticSmokeRuns, 2);

    // Inside an open progress dialog no test can start, so none can pass.
    {
        FScopedSlowTask Outer(1.0f, FText(), &Context);
        ASSERT_TRUE(Outer.MakeDialog());
        EXPECT_FALSE(FAutomationTestFramework::Get().RunSmokeTests());
        EXPECT_EQ(GFeedbackContext, &Context);
    }
    // The static smoke test did not run inside the dialog, so its count stays at 2.
    EXPECT_EQ(GStaticSmokeRuns, 2);
}

} // namespace AutomationTestFrameworkTests
