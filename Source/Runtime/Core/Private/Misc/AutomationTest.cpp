/*
 * Keeps a registry of automation tests keyed by name and runs them one at a time. Each
 * FAutomationTestBase registers itself with the singleton framework when constructed and
 * unregisters when destroyed. A run prepares by swapping the global feedback context for one that
 * routes log lines into the current test's result, then calls RunTest, copies the result out in
 * StopTest, and restores the context in ConcludeAutomationTests. GetValidTestNames filters the
 * registry by the flags the current context supports, and RunSmokeTests drives that sequence over
 * the listed smoke tests.
 */
#include "Misc/AutomationTest.h"

#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/ScopedSlowTask.h"

DEFINE_LOG_CATEGORY_STATIC(LogAutomationTest, Log, All);

namespace AutomationTestDetail {

// The framework can be asked before start-up has set the command line; no switch is set then.
bool HasSwitch(const TCHAR* Switch) {
    return FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), Switch);
}

// Splits "Name parameters" at the first space; without a space the whole text is the name.
void SplitTestString(const FString& TestString, FString& OutName, FString* OutParameters) {
    // For example, "Math.Vector Fast Mode" gives the name "Math.Vector" and the parameters "Fast
    // Mode".
    const int32 Space = TestString.Find(u" ", ESearchCase::CaseSensitive);
    if (Space == INDEX_NONE) {
        OutName = TestString;
        if (OutParameters) OutParameters->Empty();
        return;
    }
    OutName = TestString.Left(Space);
    if (OutParameters) *OutParameters = TestString.Mid(Space + 1);
}

} // namespace AutomationTestDetail

// ---- FAutomationTestResult ----

void FAutomationTestResult::Clear() {
    Errors.Empty();
    Warnings.Empty();
    LogItems.Empty();
}

// ---- FAutomationTestBase ----

FAutomationTestBase::FAutomationTestBase(const FString& InName, bool bInComplexTask)
    : bComplexTask(bInComplexTask), TestName(InName) {
    // The name is the registry key, so two tests with one name collide; unregistering checks the
    // stored pointer, so destroying one does not remove the other.
    FAutomationTestFramework::Get().RegisterAutomationTest(InName, this);
}

FAutomationTestBase::~FAutomationTestBase() { FAutomationTestFramework::Get().UnregisterAutomationTest(TestName, this); }

void FAutomationTestBase::GenerateTestNames(TArray<FAutomationTestInfo>& OutTestInfo) const {
    TArray<FString> BeautifiedNames;
    TArray<FString> Commands;
    GetTests(BeautifiedNames, Commands);
    const FString BeautifiedTestName = GetBeautifiedTestName();
    const uint32 Flags = GetTestFlags();
    // Complex is 4, smoke is 1, anything else is 2; RunSmokeTests runs only type 1, so a complex
    // test that carries the smoke flag is not run there.
    const uint8 Type = bComplexTask ? 4 : ((Flags & ATF_SmokeTest) ? 1 : 2);
    // One entry is appended per command, so a test whose GetTests returns no commands adds
    // nothing.
    for (int32 Index = 0; Index < Commands.Num(); ++Index) {
        FAutomationTestInfo& Info = OutTestInfo[OutTestInfo.AddDefaulted()];
        const FString& Command = Commands[Index];
        // An empty command stands for the test itself, so its names are left unadorned.
        if (Command.IsEmpty()) {
            Info.DisplayName = BeautifiedTestName;
            Info.TestName = TestName;
        } else {
            // When there are fewer beautified names than commands, the command serves as the
            // display suffix. With the test "Math.Vector", the beautified name "Vector" and the
            // command "Fast", this gives "Vector.Fast" and "Math.Vector Fast", which
            // SplitTestString later splits back into name and parameter.
            const FString VariantName = Index < BeautifiedNames.Num() ? BeautifiedNames[Index] : Command;
            Info.DisplayName = FString::Printf(u"%s.%s", *BeautifiedTestName, *VariantName);
            Info.TestName = FString::Printf(u"%s %s", *TestName, *Command);
        }
        Info.TestParameter = Command;
        Info.TestType = Type;
        Info.NumParticipantsRequired = GetRequiredDeviceNum();
        Info.NumDevicesRunning = 0;
    }
}

// ---- FAutomationTestFeedbackContext ----

void FAutomationTestFeedbackContext::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) {
    if (!CurrentTest) return;
    // Colour changes are not recorded unless a commandlet is running.
    if (Verbosity == EVerbosityLevel::SetColor && !GIsRunningCommandlet) return;
    if (CurrentTest->bSuppressLogs) return;
    FAutomationTestResult& Result = CurrentTest->ExecutionInfo;
    const FString Line(Text ? Text : u"");
    switch (Verbosity & EVerbosityLevel::VerbosityMask) {
        case EVerbosityLevel::Warning:
            (bTreatWarningsAsErrors ? Result.Errors : Result.Warnings).Add(Line);
            break;
        case EVerbosityLevel::Error: Result.Errors.Add(Line); break;
        default: Result.LogItems.Add(Line); break;
    }
}

// ---- FAutomationTestFramework ----

FAutomationTestFramework& FAutomationTestFramework::Get() {
    static FAutomationTestFramework Framework;
    return Framework;
}

void FAutomationTestFramework::RegisterAutomationTest(const FString& InTestName, FAutomationTestBase* InTest) {
    TestsByName.Add(InTestName, InTest);
}

void FAutomationTestFramework::UnregisterAutomationTest(const FString& InTestName, FAutomationTestBase* InTest) {
    FAutomationTestBase** Registered = TestsByName.Find(InTestName);
    if (!Registered || *Registered != InTest) return;
    // A test destroyed while it runs must not be reached through the framework afterwards.
    if (CurrentTest == InTest) {
        CurrentTest = nullptr;
        AutomationFeedbackContext.CurrentTest = nullptr;
    }
    TestsByName.Remove(InTestName);
}

void FAutomationTestFramework::GetValidTestNames(TArray<FAutomationTestInfo>& OutTestInfo) const {
    OutTestInfo.Empty();

    uint32 ApplicationSupport = ATF_GameContext;
    if (GIsRunningCommandlet) ApplicationSupport |= ATF_CommandletContext;
    uint32 FeatureSupport = ATF_FeatureMask;
    // A commandlet or nullrhi run supports only ATF_NeedsUser among the feature flags. An
    // unattended run then removes that flag too, which leaves only tests with no feature flags
    // listed.
    if (GIsRunningCommandlet || AutomationTestDetail::HasSwitch(u"nullrhi")) {
        FeatureSupport = ATF_NeedsUser;
    }
    if (IsUnattended()) FeatureSupport &= ~uint32(ATF_NeedsUser);

    for (const auto& Pair : TestsByName) {
        const FAutomationTestBase& Test = *Pair.Value;
        const uint32 Flags = Test.GetTestFlags();
        const uint32 Application = Flags & ATF_ApplicationMask;
        const uint32 Features = Flags & ATF_FeatureMask;
        // A zero application or feature mask means the test needs nothing from that group.
        // Extra-group tests are listed only when the extra group is selected, and the others only
        // when it is not.
        const bool bListed = (Application == 0 || (Application & ApplicationSupport) != 0) &&
                             (Features == 0 || (Features & FeatureSupport) != 0) &&
                             (((Flags & ATF_ExtraGroup) != 0) == bExtraGroupSelected) &&
                             (!bRunningSmokeTests || (Flags & ATF_SmokeTest) != 0);
        if (bListed) Test.GenerateTestNames(OutTestInfo);
    }
}

void FAutomationTestFramework::StartTestByName(const FString& InTestToRun, int32 InRoleIndex) {
    // A test still running is abandoned: its pending commands are dropped, its result is discarded
    // and the context is restored before the new one starts.
    if (GIsRunningAutomationTest) {
        LatentCommands.Empty();
        NetworkCommands.Empty();
        FAutomationTestResult Discarded;
        StopTest(Discarded);
        ConcludeAutomationTests();
    }

    FString Name;
    AutomationTestDetail::SplitTestString(InTestToRun, Name, nullptr);
    NetworkRoleIndex = InRoleIndex;

    // When nothing starts here, a following StopTest finds no current test and reports failure.
    if (!GIsSlowTaskActive && !GIsLoadingPlayInEditorWorld && TestsByName.Contains(Name)) {
        PrepForAutomationTests();
        InternalStartTest(InTestToRun);
    }
}

bool FAutomationTestFramework::StopTest(FAutomationTestResult& OutExecutionInfo) {
    const double Now = FPlatformTime::Seconds();
    // Detached first, so log lines written from here on no longer reach the result.
    AutomationFeedbackContext.CurrentTest = nullptr;
    if (!CurrentTest) {
        OutExecutionInfo = FAutomationTestResult();
        bTestSuccessful = false;
        return false;
    }

    FAutomationTestResult& Info = CurrentTest->ExecutionInfo;
    // Success needs both a true RunTest and no error recorded through the feedback context during
    // the run.
    bTestSuccessful = bTestSuccessful && Info.Errors.Num() == 0;
    Info.bSuccessful = bTestSuccessful;

    OutExecutionInfo.bSuccessful = Info.bSuccessful;
    OutExecutionInfo.Errors = Info.Errors;
    OutExecutionInfo.Warnings = Info.Warnings;
    OutExecutionInfo.LogItems = Info.LogItems;
    OutExecutionInfo.Duration = Now - StartTime;

    CurrentTest = nullptr;
    return bTestSuccessful;
}

void FAutomationTestFramework::PrepForAutomationTests() {
    OnTestingStarting.Broadcast();
    // The previous context is cached before it is replaced, so ConcludeAutomationTests can put it
    // back.
    CachedFeedbackContext = GFeedbackContext;
    AutomationFeedbackContext.bTreatWarningsAsErrors =
        CachedFeedbackContext ? CachedFeedbackContext->bTreatWarningsAsErrors : false;
    GFeedbackContext = &AutomationFeedbackContext;
    GIsRunningAutomationTest = true;
}

void FAutomationTestFramework::ConcludeAutomationTests() {
    // The guard makes restoring happen once; a second call would otherwise set GFeedbackContext to
    // the cleared cache.
    if (!GIsRunningAutomationTest) return;
    GIsRunningAutomationTest = false;
    GFeedbackContext = CachedFeedbackContext;
    CachedFeedbackContext = nullptr;
    OnTestingFinished.Broadcast();
}

void FAutomationTestFramework::InternalStartTest(const FString& InTestToRun) {
    FString Name;
    AutomationTestDetail::SplitTestString(InTestToRun, Name, &Parameters);
    FAutomationTestBase** Found = TestsByName.Find(Name);
    if (!Found) return;
    CurrentTest = *Found;
    CurrentTest->ExecutionInfo.Clear();
    AutomationFeedbackContext.CurrentTest = CurrentTest;
    StartTime = FPlatformTime::Seconds();
    // This is only the first verdict; errors logged during the run can still turn it into a
    // failure in StopTest.
    bTestSuccessful = CurrentTest->RunTest(Parameters);
}

bool FAutomationTestFramework::RunSmokeTests() {
    bRunningSmokeTests = true;
    // Without the setting nothing runs, and that counts as success.
    if (!bForceSmokeTests) {
        bRunningSmokeTests = false;
        return true;
    }

    bool bAllSuccessful = true;
    TArray<FAutomationTestInfo> TestInfo;
    GetValidTestNames(TestInfo);
    if (TestInfo.Num() > 0) {
        const double PassStart = FPlatformTime::Seconds();
        TMap<FString, FAutomationTestResult> Results;
        {
            FScopedSlowTask SlowTask(float(TestInfo.Num()), FText());
            for (const FAutomationTestInfo& Info : TestInfo) {
                SlowTask.EnterProgressFrame(1.0f);
                // Progress advances over every listed test, but only smoke tests (type 1) are run.
                if (Info.TestType != 1) continue;
                // The result slot is added before the run, so StopTest writes straight into the
                // map entry that DumpResults reads.
                FAutomationTestResult& Result = Results.Get(Results.Add(Info.TestName, FAutomationTestResult())).Value;
                StartTestByName(Info.TestName, 0);
                const bool bPassed = StopTest(Result);
                // Concluding after each test restores the feedback context before the next test
                // starts.
                ConcludeAutomationTests();
                bAllSuccessful = bPassed && bAllSuccessful;
            }
            FW_LOG(LogAutomationTest, Log, u"Smoke tests took %.3f seconds", FPlatformTime::Seconds() - PassStart);
            DumpResults(Results);
        }
    }
    bRunningSmokeTests = false;
    return bAllSuccessful;
}

void FAutomationTestFramework::DumpResults(const TMap<FString, FAutomationTestResult>& InResults) const {
    const FText Success(FString(u"Success"), FString(u"VortanEd"), FString(u"AutomationTest_Success"), 0);
    const FText Fail(FString(u"Fail"), FString(u"VortanEd"), FString(u"AutomationTest_Fail"), 0);
    for (const auto& Pair : InResults) {
        const FAutomationTestResult& Result = Pair.Value;
        FW_LOG(LogAutomationTest, Log, u"%s: %s", *Pair.Key, *(Result.bSuccessful ? Success : Fail).ToString());
        for (const FString& Error : Result.Errors) FW_LOG(LogAutomationTest, Log, u"  Error: %s", *Error);
        for (const FString& Warning : Result.Warnings) FW_LOG(LogAutomationTest, Log, u"  Warning: %s", *Warning);
        for (const FString& Item : Result.LogItems) FW_LOG(LogAutomationTest, Log, u"  %s", *Item);
    }
}

void FAutomationTestFramework::LoadForceSmokeTestsSetting() {
    bool bFromIni = false;
    if (GConfig) GConfig->GetBool(u"AutomationTesting", u"bForceSmokeTests", bFromIni, GEngineIni);
    // Either the ini setting or the command-line switch turns it on.
    bForceSmokeTests = bFromIni || AutomationTestDetail::HasSwitch(u"bForceSmokeTests");
}
