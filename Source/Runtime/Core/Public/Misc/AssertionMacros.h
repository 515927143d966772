// check/verify/checkf and the fatal-error path. An impossible state ends the process: the
// error is recorded (ReportFatalError: log flush, error history), then handed to the error
// output device, which reports it and ends the process with exit code 3. Fatal paths never
// return and never throw. The file names passed are 8-bit text (__FILE__).
#pragma once

#include "HAL/Platform.h"

// Formats the message (printf rules, at most 4095 characters), records it with the heading
// "LowLevelFatalError" and hands it to the error output device. Never returns.
FW_NORETURN void LowLevelFatalError(const char* File, int Line, const char16_t* Format, ...);

// Records a fatal error: flushes the log redirector's waiting lines to the devices (unless
// bNoFlush), writes "<Heading> [File:<File>] [Line: <Line>] \n<Message>\n" to the debugger,
// into ErrorDescription and to the start of ErrorHistory (followed by "\r\n\r\n" while room
// remains). Does not end the process. File and Message may be null. Any thread; serialised.
void ReportFatalError(const char16_t* Heading, const char* File, int Line, const char16_t* Message, bool bNoFlush = false);

// Hands a fatal error to the error output device as "Assertion failed: <Expr> [File:<File>]
// [Line: <Line>] \n<Message>\n" (Expr may be null). Does nothing while a critical error is
// already in progress; otherwise the error device does not return.
void ReportAssertionFailure(const char* Expr, const char* File, int Line, const char16_t* Format, ...);

// For error output devices: marks the critical error as in progress and remembers the calling
// thread as the one handling it. Returns false when another error got there first.
bool BeginCriticalError();
// Whether the calling thread is the one handling the critical error.
bool IsCriticalErrorThread();

namespace AssertionDetail {
// The failed-check path: records "Assertion failed: <Expr>" and hands it to the error device.
FW_NORETURN void FailedCheck(const char* Expr, const char* File, int Line, const char16_t* Format, ...);
// Ends the process when the error device returned: a thread that is not handling the critical
// error waits for the handler to end the process; otherwise exit code 3.
FW_NORETURN void EndProcessAfterFatalError();
} // namespace AssertionDetail

#if DO_CHECK
#define check(expr)                                                                            \
    do {                                                                                       \
        if (FW_UNLIKELY(!(expr))) ::AssertionDetail::FailedCheck(#expr, __FILE__, __LINE__, u""); \
    } while (0)
#define checkf(expr, format, ...)                                                              \
    do {                                                                                       \
        if (FW_UNLIKELY(!(expr)))                                                              \
            ::AssertionDetail::FailedCheck(#expr, __FILE__, __LINE__, format, ##__VA_ARGS__);  \
    } while (0)
#define verify(expr) check(expr)
#define verifyf(expr, format, ...) checkf(expr, format, ##__VA_ARGS__)
#define checkNoEntry() ::AssertionDetail::FailedCheck("Enclosing block should never be called", __FILE__, __LINE__, u"")
#else
#define check(expr) do { } while (0)
#define checkf(expr, format, ...) do { } while (0)
#define verify(expr) do { (void)(expr); } while (0)
#define verifyf(expr, format, ...) do { (void)(expr); } while (0)
#define checkNoEntry() do { } while (0)
#endif

#define checkSlow(expr) do { } while (0)
#define checkfSlow(expr, format, ...) do { } while (0)
