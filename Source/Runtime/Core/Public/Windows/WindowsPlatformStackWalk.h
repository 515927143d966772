// Call stacks of the Windows platform: return addresses captured quickly or walked from a
// register context, symbols (module, function, file, line) through the debug-help library, and
// a whole stack as text. Symbols are loaded once, and again after the module set changed.
// InitStackWalking is serialised by the symbol lock; the captures, look-ups and dumps call the
// library without it and are for one thread at a time (the crash handler, diagnostics).
#pragma once

#include "CoreTypes.h"

struct FProgramCounterSymbolInfo;

struct FWindowsPlatformStackWalk {
    // Whether full walks and symbol look-ups are available; loads the symbols on the first
    // successful call and reloads them after OnModulesChanged. Safe to call often.
    static bool InitStackWalking();
    // Fills BackTrace (MaxDepth entries) with return addresses, innermost first, and zeros after
    // the last frame. Context: a register context (CONTEXT*) to walk from, or null for the
    // calling thread. Without a context and before InitStackWalking succeeded, a fast capture of
    // at most 128 frames (62 before Windows Vista).
    static void CaptureCallStack(uint64* BackTrace, uint32 MaxDepth, void* Context);
    // The walk from Context (a CONTEXT*, not changed); entries after the last frame are 0.
    // Returns true.
    static bool WalkStackFromContext(uint64* BackTrace, uint32 MaxDepth, void* Context);
    // Fills the record's program counter and, where found, function (with "()"), file and line,
    // and module path. Fields not found are left as they were.
    static void LookUpSymbol(uint64 ProgramCounter, FProgramCounterSymbolInfo& OutSymbolInfo);
    // Appends one line per frame ("\r\n" after each) of the stack of Context (null: the calling
    // thread) to the 8-bit text in HumanReadableString (HumanReadableStringSize bytes), skipping
    // the first IgnoreCount frames. With the switches "CrashForVAT" and "stdout" the text is
    // also written to the debugger and to standard output.
    static void DumpCallStack(ANSICHAR* HumanReadableString, SIZE_T HumanReadableStringSize, int32 IgnoreCount,
                              void* Context);
    // The callback platform start-up subscribes to the module manager's change event: the next
    // InitStackWalking reloads the symbols.
    static void OnModulesChanged();
};
