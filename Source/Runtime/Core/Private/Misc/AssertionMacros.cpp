// The fatal-error path: record the error (ReportFatalError), hand it to the error output
// device (ReportAssertionFailure), and make sure the process ends even when that device
// returns. Everything here works without the engine allocator (the path may be taken because
// it failed) and with little stack: the message buffers are static, guarded by the error
// lock, because fatal errors also happen on threads with 16 KB stacks.
#include "CoreTypes.h"

#include "HAL/CriticalSection.h"
#include "HAL/DebugOutput.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CString.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"

#include <atomic>
#include <cstdarg>
#include <unistd.h>

namespace {

// The native id of the thread handling the critical error, 0 while there is none.
std::atomic<uint32> CriticalErrorThread{0};

// Constructed on first use, so a fatal error during static initialisation still has it.
// Re-entrant: a fatal error raised while one is being recorded on the same thread gets in.
FCriticalSection& GetErrorLock() {
    static FCriticalSection ErrorLock;
    return ErrorLock;
}

// Written only under the error lock. The failing paths keep the lock until the process ends,
// so a second thread failing meanwhile waits instead of overwriting the text being reported.
TCHAR FatalMessage[4096];
TCHAR FatalHeading[1024];
TCHAR AssertionMessage[4096];

void FormatMessageV(TCHAR (&Message)[4096], const TCHAR* Format, va_list Args) {
    Message[0] = 0;
    // A cut message is kept: FormatIntoV leaves the first 4095 characters terminated.
    FCString::FormatIntoV(Message, 4096, Format ? Format : u"", Args);
}

} // namespace

bool BeginCriticalError() {
    uint32 Expected = 0;
    const bool bFirst =
        CriticalErrorThread.compare_exchange_strong(Expected, FPlatformTLS::GetCurrentThreadId(), std::memory_order_acq_rel);
    bCriticalErrorInProgress = true;
    return bFirst;
}

bool IsCriticalErrorThread() {
    return CriticalErrorThread.load(std::memory_order_acquire) == FPlatformTLS::GetCurrentThreadId();
}

void ReportFatalError(const TCHAR* Heading, const char* File, int Line, const TCHAR* Message, bool bNoFlush) {
    if (!bNoFlush) FLogRedirector::Get().EmergencyFlush();
    FScopeLock Lock(&GetErrorLock());
    FCString::FormatInto(ErrorDescription, 4096, u"%s [File:%hs] [Line: %i] \n%s\n", Heading ? Heading : u"",
                         File ? File : "", Line, Message ? Message : u"");
    PlatformDebugOutput(ErrorDescription);
    // The history holds at most 16383 characters and its last character stays zero.
    FCString::Strcpy(ErrorHistory, 16384, ErrorDescription);
    FCString::Strcat(ErrorHistory, 16384, u"\r\n\r\n");
}

void ReportAssertionFailure(const char* Expr, const char* File, int Line, const TCHAR* Format, ...) {
    if (bCriticalErrorInProgress) return;
    FScopeLock Lock(&GetErrorLock());
    va_list Args;
    va_start(Args, Format);
    FormatMessageV(AssertionMessage, Format, Args);
    va_end(Args);
    ErrorOutputDevice->LogFormat(u"Assertion failed: %hs [File:%hs] [Line: %i] \n%s\n", Expr ? Expr : "",
                                 File ? File : "", Line, AssertionMessage);
}

void LowLevelFatalError(const char* File, int Line, const TCHAR* Format, ...) {
    GetErrorLock().Lock(); // held until the process ends
    va_list Args;
    va_start(Args, Format);
    FormatMessageV(FatalMessage, Format, Args);
    va_end(Args);
    ReportFatalError(u"LowLevelFatalError", File, Line, FatalMessage);
    ReportAssertionFailure(nullptr, File, Line, u"%s", FatalMessage);
    AssertionDetail::EndProcessAfterFatalError();
}

void AssertionDetail::FailedCheck(const char* Expr, const char* File, int Line, const TCHAR* Format, ...) {
    GetErrorLock().Lock(); // held until the process ends
    va_list Args;
    va_start(Args, Format);
    FormatMessageV(FatalMessage, Format, Args);
    va_end(Args);
    FCString::FormatInto(FatalHeading, 1024, u"Assertion failed: %hs", Expr ? Expr : "");
    ReportFatalError(FatalHeading, File, Line, FatalMessage);
    ReportAssertionFailure(Expr, File, Line, u"%s", FatalMessage);
    EndProcessAfterFatalError();
}

void AssertionDetail::EndProcessAfterFatalError() {
    const uint32 Handler = CriticalErrorThread.load(std::memory_order_acquire);
    if (Handler != 0 && Handler != FPlatformTLS::GetCurrentThreadId()) {
        // Another thread is reporting the first fatal error and will end the process; ending it
        // here would cut that report short.
        for (;;) FPlatformProcess::SleepWithoutStats(1.0f);
    }
    // An error device that returned, or a fatal error raised while this thread was already
    // handling one: the process ends here, without running exit handlers on a broken state.
    _exit(3);
}
