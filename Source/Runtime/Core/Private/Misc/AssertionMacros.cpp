// First cut of the fatal path: enough for checks to end the process with exit code 3 and a
// readable message until the full error history and error device are in place.
#include "CoreTypes.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void WriteNarrow(const char16_t* Text) {
    for (; Text && *Text; ++Text) std::fputc(*Text < 128 ? char(*Text) : '?', stderr);
}
}

void LowLevelFatalError(const char* File, int Line, const char16_t* Format, ...) {
    std::fprintf(stderr, "LowLevelFatalError [File:%s] [Line: %i] \n", File ? File : "", Line);
    WriteNarrow(Format);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    _exit(3);
}

void ReportAssertionFailure(const char* Expr, const char* File, int Line, const char16_t* Format, ...) {
    std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %i] \n", Expr ? Expr : "", File ? File : "", Line);
    WriteNarrow(Format);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void AssertionDetail::FailedCheck(const char* Expr, const char* File, int Line, const char16_t* Format, ...) {
    ReportAssertionFailure(Expr, File, Line, Format);
    _exit(3);
}
