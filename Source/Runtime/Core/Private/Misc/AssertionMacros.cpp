// First cut of the fatal path: enough for checks to end the process with exit code 3 and a
// readable message until the full error history and error device are in place.
#include "CoreTypes.h"
#include "Misc/CString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void WriteNarrow(const char16_t* Text) {
    for (; Text && *Text; ++Text) std::fputc(*Text < 128 ? char(*Text) : '?', stderr);
}

// Static rather than on the stack: fatal paths may run on small thread stacks. The process ends
// right after, so two threads failing at once at worst mix their texts.
TCHAR FatalMessage[4096];

void ReportAssertionFailureV(const char* Expr, const char* File, int Line, const char16_t* Format, va_list Args) {
    FCString::FormatIntoV(FatalMessage, 4096, Format, Args);
    std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %i] \n", Expr ? Expr : "", File ? File : "", Line);
    WriteNarrow(FatalMessage);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace

void LowLevelFatalError(const char* File, int Line, const char16_t* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    FCString::FormatIntoV(FatalMessage, 4096, Format, Args);
    va_end(Args);
    std::fprintf(stderr, "LowLevelFatalError [File:%s] [Line: %i] \n", File ? File : "", Line);
    WriteNarrow(FatalMessage);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    _exit(3);
}

void ReportAssertionFailure(const char* Expr, const char* File, int Line, const char16_t* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    ReportAssertionFailureV(Expr, File, Line, Format, Args);
    va_end(Args);
}

void AssertionDetail::FailedCheck(const char* Expr, const char* File, int Line, const char16_t* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    ReportAssertionFailureV(Expr, File, Line, Format, Args);
    va_end(Args);
    _exit(3);
}
