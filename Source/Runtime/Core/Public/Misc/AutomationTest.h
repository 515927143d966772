// The automation test framework: tests that run inside the running process. A test is an
// object registered under a name (IMPLEMENT_SIMPLE_AUTOMATION_TEST makes and registers one); the
// framework lists the tests this process may run, starts one by name with parameters, records
// every warning, error and log line written to the process feedback context while it runs, and
// gathers the outcome. The smoke-test pass runs every smoke test when smoke tests are forced
// (ini key "bForceSmokeTests" of section "AutomationTesting" in the engine ini, or the switch
// "bForceSmokeTests"). Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Misc/FeedbackContext.h"
#include "Templates/SharedPointer.h"

// What a test needs (returned by GetTestFlags).
enum EAutomationTestFlags : uint32 {
    // Application bits: where the test runs. The editor is never available here.
    ATF_EditorContext = 0x1,
    ATF_GameContext = 0x2,
    ATF_CommandletContext = 0x4,
    // Feature bits: what the test needs.
    ATF_NeedsRendering = 0x100,
    ATF_NeedsUser = 0x200,
    // Listed only when the extra group is selected.
    ATF_ExtraGroup = 0x10000,
    ATF_SmokeTest = 0x1000000,

    ATF_ApplicationMask = ATF_EditorContext | ATF_GameContext | ATF_CommandletContext,
    ATF_FeatureMask = ATF_NeedsRendering | ATF_NeedsUser,
};

struct FAutomationTestResult {
    bool bSuccessful = false;
    TArray<FString> Errors;
    TArray<FString> Warnings;
    TArray<FString> LogItems;
    double Duration = 0.0;

    // Empties the three lists and frees their storage; the outcome and duration stay.
    void Clear();
};

// One runnable variant of a test, as listed.
struct FAutomationTestInfo {
    // The beautified name, with "." and the variant's display name for a variant.
    FString DisplayName;
    // The registered name, with " " and the variant's command for a variant: what
    // StartTestByName takes.
    FString TestName;
    FString TestParameter;
    // 4 for a complex task, else 1 for a smoke test, else 2.
    uint8 TestType = 0;
    int32 NumParticipantsRequired = 0;
    int32 NumDevicesRunning = 0;
};

// A command a running test leaves for later frames. What runs them is up to their owner; the
// framework drops those still pending when a test is cut short.
class IAutomationLatentCommand {
public:
    virtual ~IAutomationLatentCommand() = default;
    // True when the command is done.
    virtual bool Update() = 0;
};

class FAutomationTestBase {
public:
    // Registers the test under InName (a test of the same name is replaced); the destructor
    // unregisters it.
    FAutomationTestBase(const FString& InName, bool bInComplexTask);
    virtual ~FAutomationTestBase();
    FAutomationTestBase(const FAutomationTestBase&) = delete;
    FAutomationTestBase& operator=(const FAutomationTestBase&) = delete;

    virtual uint32 GetTestFlags() const = 0;
    // How many participants the test needs.
    virtual int32 GetRequiredDeviceNum() const = 0;
    // One display name and one command per runnable variant; an empty command is the test
    // itself.
    virtual void GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const = 0;
    virtual bool RunTest(const FString& Parameters) = 0;
    virtual FString GetBeautifiedTestName() const = 0;

    // Appends this test's variants.
    void GenerateTestNames(TArray<FAutomationTestInfo>& OutTestInfo) const;

    bool bComplexTask;
    // Nothing the test writes is recorded (so its errors cannot fail it).
    bool bSuppressLogs = false;
    FString TestName;
    // What the current or last run recorded.
    FAutomationTestResult ExecutionInfo;
};

// The feedback context installed while a test runs: records each line against the test.
class FAutomationTestFeedbackContext : public FFeedbackContext {
public:
    // Warnings go to Errors when warnings count as errors; errors to Errors; everything else
    // to LogItems. Colour lines are skipped outside commandlets.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;

    FAutomationTestBase* CurrentTest = nullptr;
};

class FAutomationTestFramework {
public:
    // Made on first use, destroyed at exit.
    static FAutomationTestFramework& Get();
    FAutomationTestFramework(const FAutomationTestFramework&) = delete;
    FAutomationTestFramework& operator=(const FAutomationTestFramework&) = delete;

    // Names compare ignoring case. Register replaces a test of the same name.
    void RegisterAutomationTest(const FString& InTestName, FAutomationTestBase* InTest);
    // Removes the name only while it still names this test.
    void UnregisterAutomationTest(const FString& InTestName, FAutomationTestBase* InTest);

    void EnqueueLatentCommand(const TSharedPtr<IAutomationLatentCommand>& Command) { LatentCommands.Add(Command); }
    void EnqueueNetworkCommand(const TSharedPtr<IAutomationLatentCommand>& Command) { NetworkCommands.Add(Command); }
    int32 GetNumPendingLatentCommands() const { return LatentCommands.Num() + NetworkCommands.Num(); }

    // Empties the array, then appends the variants of every test this process may run.
    void GetValidTestNames(TArray<FAutomationTestInfo>& OutTestInfo) const;

    // "Name" or "Name parameters". Stops a test still running first. Does nothing for an
    // unknown name, during a slow task or while a play-in-editor world loads; otherwise
    // installs the test environment and runs the test.
    void StartTestByName(const FString& InTestToRun, int32 InRoleIndex);
    // Ends the current test into OutExecutionInfo and returns whether it succeeded: it returned
    // true and recorded no error. False, with an empty result, when no test is current.
    bool StopTest(FAutomationTestResult& OutExecutionInfo);
    // Takes down the test environment after StopTest: the process feedback context saved at the
    // start is current again. Nothing happens when no environment is installed; starting the
    // next test does this itself.
    void ConcludeAutomationTests();

    // Runs every smoke test when smoke tests are forced; true when all succeeded (also when
    // none ran).
    bool RunSmokeTests();
    // Reports each result to the log.
    void DumpResults(const TMap<FString, FAutomationTestResult>& InResults) const;

    // Reads whether smoke tests are forced: the engine ini's key or the command-line switch.
    // Called once during start-up.
    void LoadForceSmokeTestsSetting();
    bool IsForcingSmokeTests() const { return bForceSmokeTests; }
    bool IsRunningSmokeTests() const { return bRunningSmokeTests; }
    int32 GetNetworkRoleIndex() const { return NetworkRoleIndex; }
    void SetExtraGroupSelected(bool bSelected) { bExtraGroupSelected = bSelected; }

    FSimpleMulticastDelegate OnTestingStarting;
    FSimpleMulticastDelegate OnTestingFinished;

private:
    FAutomationTestFramework() = default;
    void PrepForAutomationTests();
    void InternalStartTest(const FString& InTestToRun);

    FFeedbackContext* CachedFeedbackContext = nullptr;
    FAutomationTestFeedbackContext AutomationFeedbackContext;
    TMap<FString, FAutomationTestBase*> TestsByName;
    TArray<TSharedPtr<IAutomationLatentCommand>> LatentCommands;
    TArray<TSharedPtr<IAutomationLatentCommand>> NetworkCommands;
    bool bRunningSmokeTests = false;
    double StartTime = 0.0;
    bool bTestSuccessful = false;
    FAutomationTestBase* CurrentTest = nullptr;
    FString Parameters;
    bool bExtraGroupSelected = false;
    int32 NetworkRoleIndex = 0;
    bool bForceSmokeTests = false;
};

// Declares and registers a test of one variant under the class name; the caller then defines
// bool TClass::RunTest(const FString& Parameters).
#define IMPLEMENT_SIMPLE_AUTOMATION_TEST(TClass, PrettyName, TFlags)                                              \
    class TClass : public FAutomationTestBase {                                                                    \
    public:                                                                                                        \
        explicit TClass(const FString& InName) : FAutomationTestBase(InName, false) {}                            \
        uint32 GetTestFlags() const override { return TFlags; }                                                    \
        int32 GetRequiredDeviceNum() const override { return 1; }                                                  \
        void GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const override {      \
            OutBeautifiedNames.Add(GetBeautifiedTestName());                                                       \
            OutTestCommands.Add(FString());                                                                        \
        }                                                                                                          \
        bool RunTest(const FString& Parameters) override;                                                          \
        FString GetBeautifiedTestName() const override { return FString(PrettyName); }                            \
    };                                                                                                             \
    static TClass TClass##AutomationTestInstance(FString(TEXT(#TClass)));
