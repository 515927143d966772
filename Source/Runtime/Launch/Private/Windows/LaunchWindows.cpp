// Process entry: the Windows entry function over the process's arguments. Sets up crash
// handling, decides whether this is the first running instance and runs the engine's whole
// life inside the crash guards.
#include "LaunchEngineLoop.h"

#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Windows/WindowsConsoleOutputDevice.h"
#include "Windows/WindowsErrorOutputDevice.h"
#include "Windows/WindowsPlatformCrashHandler.h"

#include "Win32Exceptions.h"

namespace {

struct FGuardedRunCall {
    const TCHAR* CmdLine;
    int32 ErrorLevel;
};

void EndAfterHandledCrash() {
    ReleaseFirstInstanceMutex();
    static_cast<FWindowsErrorOutputDevice*>(ErrorOutputDevice)->HandleError();
    FPlatformMisc::RequestExit(true);
}

void RunEngineBody(void* Data) {
    auto* Call = static_cast<FGuardedRunCall*>(Data);
    Call->ErrorLevel = RunEngine(Call->CmdLine);
}

// The inner filter reports the crash and lets the search go on to the entry's own guard.
LONG InnerCrashFilter(PEXCEPTION_POINTERS ExceptionInfo, void*) {
    HandleUnhandledException(ExceptionInfo);
    return EXCEPTION_CONTINUE_SEARCH;
}

void RunEngineWithCrashFilter(void* Data) {
    if (GUseInnerCrashFilter) {
        SehGuardedCall(&RunEngineBody, Data, &InnerCrashFilter, nullptr);
    } else {
        RunEngineBody(Data);
    }
}

// With the inner filter the crash has been reported already; this only picks the handler.
LONG EntryCrashFilter(PEXCEPTION_POINTERS ExceptionInfo, void*) {
    if (!GUseInnerCrashFilter) HandleUnhandledException(ExceptionInfo);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Failures on threads outside the guarded run. Only the thread that reports the first failure
// ends the process; any other waits for it, so that the report is not cut short.
LONG UnguardedThreadFilter(PEXCEPTION_POINTERS ExceptionInfo) {
    HandleUnhandledException(ExceptionInfo);
    if (!IsCriticalErrorThread()) FPlatformProcess::SleepInfinite();
    EndAfterHandledCrash();
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv) {
    // The engine reads one command-line text, as Windows hands it over: the executable's path,
    // then the arguments. The shell has already removed the quotes around arguments holding
    // blanks; they are put back so that a value such as "-map=My House" stays one switch.
    FString CmdLine;
    for (int Index = 0; Index < argc; ++Index) {
        const FString Argument(argv[Index]); // UTF-8
        if (Index > 0) CmdLine += u" ";
        const bool bQuote = Argument.Contains(u" ") || Argument.Contains(u"\t");
        if (bQuote) CmdLine += u"\"";
        CmdLine += Argument;
        if (bQuote) CmdLine += u"\"";
    }

    GIsFirstProcessInstance = MakeFirstInstanceMutex(*CmdLine);
    if (FParseHelpers::HasParam(*CmdLine, u"noinnerexception")) GUseInnerCrashFilter = false;
    if (FParseHelpers::HasParam(*CmdLine, u"useautoreporter")) GCrashToReportClient = false;
    // The values the crash context reports, the pure-call handler and the last-resort filter.
    FGenericCrashContext::CaptureStaticInfo();
    InstallPureVirtualCallHandler();
    SetUnhandledExceptionFilter(&UnguardedThreadFilter);
    // There is no game window to close yet: Ctrl+C in the terminal (or SIGINT, SIGTERM) asks for
    // the same normal exit, a second one ends the process at once.
    InstallConsoleCtrlHandler();

    FGuardedRunCall Call{*CmdLine, 0};
    GInsideGuardedRun = true;
    const BOOL bReturned = SehGuardedCall(&RunEngineWithCrashFilter, &Call, &EntryCrashFilter, nullptr);
    GInsideGuardedRun = false;
    if (!bReturned) {
        Call.ErrorLevel = 1;
        EndAfterHandledCrash();
    }
    EngineProcessCleanup();
    return Call.ErrorLevel;
}
