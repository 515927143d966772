// Win32 stand-in: structured exceptions. Processor faults arrive here as signals (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE) and become exception records with the faulting thread's registers;
// RaiseException makes one from the caller's registers. An exception is offered to the filters
// of the calling thread's guards, innermost first (SehGuardedCall stands in for the compiler's
// __try/__except, which this compiler lacks), then to the unhandled-exception filter. Filters run
// on the failing thread; for a fault, inside the signal handler on the thread's alternate stack.
// A thread gets a large alternate stack (1 MB, for crash handlers that symbolise and write
// files) when it enters a guard or calls SetUnhandledExceptionFilter; on other threads a
// fault's filters run on whatever stack the thread has.
#pragma once

#include "Win32StandIn.h"
#include "Win32Threads.h"

using DWORD64 = std::uint64_t;

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cu
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu

#define EXCEPTION_MAXIMUM_PARAMETERS 15

// The x64 registers the engine and the debug-help functions read (the integer registers, the
// instruction pointer and the flags); floating-point state is not kept.
struct CONTEXT {
    DWORD ContextFlags;
    DWORD EFlags;
    DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
};
using PCONTEXT = CONTEXT*;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

struct EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(PEXCEPTION_POINTERS);

// The caller's registers, as they are where this call returns to.
void RtlCaptureContext(PCONTEXT ContextRecord);

// RaiseException (declared in Win32Threads.h) raises a structured exception with the caller's
// registers (at most 15 parameters are kept). It returns only when a filter answers
// EXCEPTION_CONTINUE_EXECUTION; a guard whose filter answers EXCEPTION_EXECUTE_HANDLER takes
// control (see SehGuardedCall). When no guard takes it and the unhandled-exception filter
// answers anything but EXCEPTION_CONTINUE_EXECUTION, or there is no such filter, the process ends
// at once with the exit status of the low 8 bits of the code (exit statuses are 8 bits here).
// Installs the filter asked when no guard takes an exception and returns the one it replaces
// (null: none). The first call installs the signal handlers and gives the calling thread an
// alternate signal stack, so a stack overflow can still be reported.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER Filter);

// Stands in for "__try { Body(Parameter); } __except (Filter(pointers, FilterParameter)) { }":
// TRUE when Body returned. FALSE when an exception raised on this thread inside Body was taken
// by Filter (EXCEPTION_EXECUTE_HANDLER): Body's frames are then abandoned without running any
// destructor, as the compiler's handler would, and the caller runs its handler code. Filter may
// be asked on a different stack than Body's; the exception pointers are valid only during the
// call of Filter. Guards nest; each thread has its own. Not async-signal-safe to enter.
BOOL SehGuardedCall(void (*Body)(void*), void* Parameter, LONG (*Filter)(PEXCEPTION_POINTERS, void*),
                    void* FilterParameter);

// The C run time's handler for a call of a pure virtual function; returns the previous one
// (null: none, and such a call then ends the process as this system's run time does).
using _purecall_handler = void (*)();
_purecall_handler _set_purecall_handler(_purecall_handler Function);
