/*
 * Console output for feedback: error, warning and display lines go to standard output, prefixed by
 * the context when one is set, and are collected into Errors or Warnings while a commandlet runs.
 * Every message is also handed to the log redirector, unless this device is among its devices, and
 * to the auxiliary device. YesNo asks on standard input, and one shared instance is handed out.
 */
#include "Misc/ConsoleFeedbackDevice.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Misc/StdStreamText.h"

#include <atomic>
#include <cstdio>

namespace {
// The switch alone (not the process's unattended flag): tested once the command line is set.
bool HasUnattendedSwitch() {
    // 0 not tested yet, 1 no switch, 2 switch present; relaxed order is enough, as every thread
    // computes the same answer.
    static std::atomic<int32> State{0};
    int32 Value = State.load(std::memory_order_relaxed);
    if (Value == 0 && FCommandLine::IsInitialized()) {
        Value = FParseHelpers::HasParam(FCommandLine::Get(), u"UNATTENDED") ? 2 : 1;
        State.store(Value, std::memory_order_relaxed);
    }
    return Value == 2;
}
} // namespace

void FConsoleFeedbackDevice::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    const int32 Level = Verbosity & EVerbosityLevel::VerbosityMask;
    if (Level == EVerbosityLevel::Error || Level == EVerbosityLevel::Warning || Level == EVerbosityLevel::Display) {
        if (Level == EVerbosityLevel::Warning && bTreatWarningsAsErrors) {
            // Only the level bits are replaced, so the flags stay and the line is then collected
            // as an error.
            Verbosity = EVerbosityLevel::Type((Verbosity & ~EVerbosityLevel::VerbosityMask) | EVerbosityLevel::Error);
        }
        FString Line;
        if (Context) {
            Line = Context->GetContext();
            Line += u" : ";
        }
        Line += FormatLogLine(Verbosity, Category, Text, ELogTimes::None);
        if (GIsRunningCommandlet) {
            if ((Verbosity & EVerbosityLevel::VerbosityMask) == EVerbosityLevel::Error) {
                Errors.Add(Line);
            } else {
                Warnings.Add(Line);
            }
        }
        WriteTextToStream(stdout, *Line);
        std::fputc('\n', stdout);
    }
    FLogRedirector& Redirector = FLogRedirector::Get();
    // Skipped when this device is registered there, so the message does not come back to it.
    if (!Redirector.HasDevice(this)) Redirector.Serialize(Text, Verbosity, Category);
    if (AuxiliaryDevice) AuxiliaryDevice->Serialize(Text, Verbosity, Category);
    std::fflush(stdout);
}

bool FConsoleFeedbackDevice::YesNo(const FText& Question) {
    if (!GIsClient) return true;
    WriteTextToStream(stdout, *Question.ToString());
    std::fputs(" (Y/N): ", stdout);
    if (HasUnattendedSwitch() || AutomationTestsRunning) {
        std::fputs("Y", stdout);
        std::fflush(stdout);
        return true;
    }
    std::fflush(stdout);
    char Answer[256];
    // End of input or a read error counts as yes.
    if (!std::fgets(Answer, sizeof(Answer), stdin)) return true;
    return Answer[0] == 'Y' || Answer[0] == 'y';
}

FConsoleFeedbackDevice* GetConsoleFeedbackDevice() {
    static FConsoleFeedbackDevice Device;
    return &Device;
}
