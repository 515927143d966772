// check/verify/checkf: an impossible state ends the process through the fatal-error pair
// (LowLevelFatalError then ReportAssertionFailure), naming the source file and line.
#pragma once

#include "HAL/Platform.h"


// Formats the message and ends the process with the fatal-error report. The file is 8-bit text.
FW_NORETURN void LowLevelFatalError(const char* File, int Line, const char16_t* Format, ...);

// Records a failed assertion (expression may be null). Does nothing while a critical error
// is already being handled.
void ReportAssertionFailure(const char* Expr, const char* File, int Line, const char16_t* Format, ...);

namespace AssertionDetail {
FW_NORETURN void FailedCheck(const char* Expr, const char* File, int Line, const char16_t* Format, ...);
}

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
