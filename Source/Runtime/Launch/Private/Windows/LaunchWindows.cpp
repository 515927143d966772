// Process entry: joins the arguments into one command line, runs the guarded main inside the
// crash guards and tears the log down after it.
#include "LaunchEngineLoop.h"

#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Internationalization.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Windows/WindowsErrorOutputDevice.h"
#include "Windows/WindowsPlatformCrashHandler.h"

#include "Win32Exceptions.h"

namespace {

struct FGuardedMainCall {
    const TCHAR* CmdLine;
    int32 ErrorLevel;
};

bool bInnerExceptionGuard = true;

void EndAfterHandledCrash() {
    FPlatformProcess::ReleaseFirstInstanceMutex();
    static_cast<FWindowsErrorOutputDevice*>(ErrorOutputDevice)->HandleError();
    FPlatformMisc::RequestExit(true);
}

void RunGuardedMain(void* Data) {
    auto* Call = static_cast<FGuardedMainCall*>(Data);
    Call->ErrorLevel = GuardedMain(Call->CmdLine);
}

// The inner guard reports the crash and lets the search go on to the entry's own guard.
LONG InnerGuardFilter(PEXCEPTION_POINTERS ExceptionInfo, void*) {
    HandleUnhandledException(ExceptionInfo);
    return EXCEPTION_CONTINUE_SEARCH;
}

void RunInnerGuard(void* Data) {
    if (bInnerExceptionGuard) {
        SehGuardedCall(&RunGuardedMain, Data, &InnerGuardFilter, nullptr);
    } else {
        RunGuardedMain(Data);
    }
}

LONG EntryGuardFilter(PEXCEPTION_POINTERS ExceptionInfo, void*) {
    if (!bInnerExceptionGuard) HandleUnhandledException(ExceptionInfo);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Failures on threads outside the guarded main. Only the thread that reports the first failure
// ends the process; any other waits for it, so that the report is not cut short.
LONG UnguardedThreadFilter(PEXCEPTION_POINTERS ExceptionInfo) {
    HandleUnhandledException(ExceptionInfo);
    if (!IsCriticalErrorThread()) FPlatformProcess::SleepInfinite();
    EndAfterHandledCrash();
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv) {
    // The engine reads one command-line text, as Windows hands it over. The shell has already
    // removed the quotes around arguments holding blanks; they are put back so that a value
    // such as "-map=My House" stays one switch.
    FString CmdLine;
    for (int Index = 1; Index < argc; ++Index) {
        const FString Argument(argv[Index]); // UTF-8
        if (Index > 1) CmdLine += u" ";
        const bool bQuote = Argument.Contains(u" ") || Argument.Contains(u"\t");
        if (bQuote) CmdLine += u"\"";
        CmdLine += Argument;
        if (bQuote) CmdLine += u"\"";
    }

    // Set here already: the folders of the crash files depend on its switches.
    FCommandLine::Set(*CmdLine);
    if (FParseHelpers::HasParam(*CmdLine, u"useautoreporter")) GUseCrashReportClient = false;
    if (FParseHelpers::HasParam(*CmdLine, u"noinnerexception")) bInnerExceptionGuard = false;
    FPlatformProcess::SetupFirstInstance(*CmdLine);
    PrepareMiniDumpFilename();
    // Platform start-up: the values the crash context reports and the pure-call handler.
    FGenericCrashContext::CaptureStaticInfo();
    InstallPureVirtualCallHandler();
    SetUnhandledExceptionFilter(&UnguardedThreadFilter);

    FGuardedMainCall Call{*CmdLine, 0};
    GIsGuarded = true;
    const BOOL bReturned = SehGuardedCall(&RunInnerGuard, &Call, &EntryGuardFilter, nullptr);
    GIsGuarded = false;
    if (!bReturned) {
        Call.ErrorLevel = 1;
        EndAfterHandledCrash();
    }
    EngineExit();
    // After the engine has shut down: ends ICU.
    FInternationalization::TearDown();
    FLogRedirector::Get().TearDown();
    return Call.ErrorLevel;
}
