// Win32 stand-in: threads, events, waits, critical sections and thread-local storage, over
// pthreads. Handles are objects of the stand-in; CloseHandle releases them. Thread ids are the
// kernel's thread ids (never 0), so every thread has one, also threads not made here.
#pragma once

#include "Win32StandIn.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID Parameter);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_BELOW_NORMAL (-1)

// --- Threads ---------------------------------------------------------------------------------

// Starts StartAddress(Parameter) on a new thread. StackSize 0 takes the default (1 MB); a size
// below the floor that this platform's threads need (see Win32Threads.cpp) is raised to it.
// CreationFlags: only STACK_SIZE_PARAM_IS_A_RESERVATION (no effect here: every stack is reserved,
// not committed). Returns a handle (signalled when the thread ends) or null; *ThreadId receives
// the new thread's id when ThreadId is not null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES ThreadAttributes, SIZE_T StackSize, LPTHREAD_START_ROUTINE StartAddress,
                    LPVOID Parameter, DWORD CreationFlags, DWORD* ThreadId);
// A pseudo handle meaning "the calling thread"; needs no CloseHandle.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
// Priorities map to the thread's nice value relative to the process (above normal = one step
// higher). Raising it may need privileges: FALSE when the system refuses.
BOOL SetThreadPriority(HANDLE Thread, int Priority);
// Returns the previous mask, or 0 when the mask names no usable processor.
DWORD_PTR SetThreadAffinityMask(HANDLE Thread, DWORD_PTR Mask);
// Suspend counts nest as on Windows: both return the previous count, or (DWORD)-1 on failure.
// Only threads made by CreateThread can be suspended; SuspendThread returns once the thread
// has stopped.
DWORD SuspendThread(HANDLE Thread);
DWORD ResumeThread(HANDLE Thread);

// --- Events and waits ------------------------------------------------------------------------

// Unnamed events only (Name must be null). A manual-reset event stays signalled until
// ResetEvent; an auto-reset event releases one waiter and clears itself.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES EventAttributes, BOOL ManualReset, BOOL InitialState, LPCWSTR Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
// Events and threads. WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT after Milliseconds
// (INFINITE waits without limit), WAIT_FAILED for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds);
// --- Named mutexes ---------------------------------------------------------------------------

// Named, process-wide mutexes for telling a first instance from later ones. The creator that
// finds no other holder owns the mutex (last error ERROR_SUCCESS); otherwise the handle owns
// nothing and the last error is ERROR_ALREADY_EXISTS. Null for an empty name or when the lock
// cannot be made. Ownership ends with ReleaseMutex, CloseHandle or process exit.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES MutexAttributes, BOOL InitialOwner, LPCWSTR Name);
// FALSE with ERROR_NOT_OWNER when the handle does not own the mutex.
BOOL ReleaseMutex(HANDLE Mutex);
// Closes an event, mutex or thread handle. A thread keeps running after its handle is closed.
BOOL CloseHandle(HANDLE Handle);

// --- Critical sections -----------------------------------------------------------------------

// Re-entrant: the owning thread may enter again and must leave as often as it entered.
// The storage holds the stand-in's own lock; its layout is private.
struct CRITICAL_SECTION {
    alignas(8) unsigned char Opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// A contended enter spins SpinCount times before it blocks.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION CriticalSection, DWORD SpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION CriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION CriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION CriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION CriticalSection);

// --- Thread-local storage --------------------------------------------------------------------

// TLS_OUT_OF_INDEXES when no slot is left. A new slot reads null on every thread.
DWORD TlsAlloc();
BOOL TlsFree(DWORD TlsIndex);
LPVOID TlsGetValue(DWORD TlsIndex);
BOOL TlsSetValue(DWORD TlsIndex, LPVOID TlsValue);

// --- Exceptions ------------------------------------------------------------------------------

// The debugger's thread-naming exception (code 0x406D1388, arguments: the naming record
// {DWORD type 0x1000, const char* name, DWORD thread id, DWORD flags}) is delivered to the
// stand-in's debugger side, which records the name, and returns as handled. Any other code is
// a structured exception raised with the caller's registers (see Win32Exceptions.h).
void RaiseException(DWORD ExceptionCode, DWORD ExceptionFlags, DWORD NumberOfArguments, const ULONG_PTR* Arguments);

// --- Stand-in diagnostics (no Windows counterpart) -------------------------------------------

// The full name last given to the thread through the naming exception, as a debugger keeps it
// (the system's own thread names hold only 15 characters). Copies at most BufferSize - 1
// characters and a terminator; false when the thread was never named.
bool StandInGetThreadName(DWORD ThreadId, char* Buffer, SIZE_T BufferSize);
// The stack size a thread created with StackSize really gets.
SIZE_T StandInEffectiveStackSize(SIZE_T StackSize);
