#include "Misc/CoreGlobals.h"

#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include <atomic>

bool GIsRunning = false;
bool bRequestingExit = false;
bool GIsClient = false;
bool AutomationTestsRunning = false;
bool& GIsRunningAutomationTest = AutomationTestsRunning;
bool GIsSlowTaskActive = false;
bool GIsLoadingPlayInEditorWorld = false;
bool GIsSilent = false;
bool GIsUnattended = false;
TCHAR GGameName[64] = u"Fencewatch";

uint64 GFrameCounter = 0;
double GStartTime = FPlatformTime::InitTiming();
ELogTimes::Type GLogTimeMode = ELogTimes::None;

FFeedbackContext* WarningOutputDevice = nullptr;
FFeedbackContext*& GFeedbackContext = WarningOutputDevice;
FOutputDevice* GLogConsole = nullptr;

bool bCriticalErrorInProgress = false;
TCHAR ErrorHistory[16384] = {};
TCHAR ErrorDescription[4096] = {};

bool IsUnattended() {
    // 0: not tested yet, 1: no switch, 2: switch present. Tested only once the command line is
    // set, so an early question does not fix the answer for the whole run.
    static std::atomic<int32> SwitchState{0};
    int32 State = SwitchState.load(std::memory_order_relaxed);
    if (State == 0 && FCommandLine::IsInitialized()) {
        State = FParseHelpers::HasParam(FCommandLine::Get(), u"UNATTENDED") ? 2 : 1;
        SwitchState.store(State, std::memory_order_relaxed);
    }
    return State == 2 || GIsUnattended;
}
