// Formatted text for a developer's debugger, for code that must not rely on the log or the
// engine allocator (the crash-time allocator, fatal paths). Nothing reaches anyone when no
// debugger is attached.
#pragma once

#include "CoreTypes.h"
#include "Misc/CString.h"

#include <cstdarg>

// printf-style formatting with FCString's rules. Texts of up to 511 characters are formatted on
// the stack; longer ones in a buffer of the C run-time heap (never the engine allocator), so the
// whole text is sent. Any thread.
template <typename... ArgTypes>
void LowLevelDebugPrintf(CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args);

void LowLevelDebugPrintfUnchecked(const TCHAR* Format, ...);
void LowLevelDebugPrintfV(const TCHAR* Format, va_list Args);

template <typename... ArgTypes>
void LowLevelDebugPrintf(CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args) {
    LowLevelDebugPrintfUnchecked(Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
}
