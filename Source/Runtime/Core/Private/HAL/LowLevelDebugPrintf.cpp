#include "HAL/LowLevelDebugPrintf.h"

#include "HAL/DebugOutput.h"

#include <cstdlib>

namespace {
constexpr int32 GDebugPrintfStackChars = 512;
constexpr int32 GDebugPrintfFirstHeapChars = 1024;
// Beyond this a text is sent cut rather than doubling the buffer further.
constexpr int32 GDebugPrintfMaxHeapChars = 1 << 26;
} // namespace

void LowLevelDebugPrintfV(const TCHAR* Format, va_list Args) {
    TCHAR StackText[GDebugPrintfStackChars];
    va_list Pass;
    va_copy(Pass, Args);
    const int32 Length = FCString::FormatIntoV(StackText, GDebugPrintfStackChars, Format, Pass);
    va_end(Pass);
    if (Length >= 0) {
        PlatformDebugOutput(StackText);
        return;
    }
    for (int32 Capacity = GDebugPrintfFirstHeapChars; Capacity <= GDebugPrintfMaxHeapChars; Capacity *= 2) {
        TCHAR* HeapText = static_cast<TCHAR*>(std::malloc(SIZE_T(Capacity) * sizeof(TCHAR)));
        if (!HeapText) break;
        va_copy(Pass, Args);
        const int32 Written = FCString::FormatIntoV(HeapText, Capacity, Format, Pass);
        va_end(Pass);
        if (Written >= 0) {
            PlatformDebugOutput(HeapText);
            std::free(HeapText);
            return;
        }
        std::free(HeapText);
    }
    // No heap for the whole text: the first 511 characters are better than nothing.
    PlatformDebugOutput(StackText);
}

void LowLevelDebugPrintfUnchecked(const TCHAR* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    LowLevelDebugPrintfV(Format, Args);
    va_end(Args);
}
