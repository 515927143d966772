// Critical sections: an owner, a recursion count and a futex word, as Windows keeps them. The
// uncontended enter and leave are one atomic exchange each with no system call; a contended
// enter spins SpinCount times before it sleeps on the futex.
#include "Win32Threads.h"
#include "Win32Interlocked.h"

#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// LockWord: 0 free, 1 held, 2 held and a thread may be sleeping on it.
struct FCriticalSectionState {
    std::atomic<std::uint32_t> LockWord{0};
    // The identity of the owning thread (see CurrentThreadIdentity), 0 when free. Only the owner
    // writes its own identity here, so a thread that reads its own identity is the owner.
    std::atomic<std::uintptr_t> Owner{0};
    DWORD RecursionCount = 0;
    DWORD SpinCount = 0;
};
static_assert(sizeof(FCriticalSectionState) <= sizeof(CRITICAL_SECTION::Opaque), "CRITICAL_SECTION storage too small");
static_assert(alignof(FCriticalSectionState) <= alignof(CRITICAL_SECTION), "CRITICAL_SECTION storage misaligned");

FCriticalSectionState* StateOf(LPCRITICAL_SECTION CriticalSection) {
    return std::launder(reinterpret_cast<FCriticalSectionState*>(CriticalSection->Opaque));
}

// The address of a thread-local byte: unique among the live threads of the process and read
// without a system call (the kernel's thread id would need one on every enter).
thread_local char GCriticalSectionThreadTag;
inline std::uintptr_t CurrentThreadIdentity() { return reinterpret_cast<std::uintptr_t>(&GCriticalSectionThreadTag); }

void FutexWait(std::atomic<std::uint32_t>* Word, std::uint32_t Expected) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(Word), FUTEX_WAIT_PRIVATE, Expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<std::uint32_t>* Word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(Word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool TryAcquire(FCriticalSectionState* State) {
    std::uint32_t Expected = 0;
    return State->LockWord.compare_exchange_strong(Expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void AcquireContended(FCriticalSectionState* State) {
    // Sections guard short pieces of work: a few thousand pauses usually outlast the holder and
    // save the two system calls of sleeping and waking.
    for (DWORD Spin = 0; Spin < State->SpinCount; ++Spin) {
        if (State->LockWord.load(std::memory_order_relaxed) == 0 && TryAcquire(State)) return;
        YieldProcessor();
    }
    // Marking the word 2 makes the holder's leave wake a sleeper; whoever takes the lock this way
    // keeps it marked, since other sleepers may remain.
    while (State->LockWord.exchange(2, std::memory_order_acquire) != 0) FutexWait(&State->LockWord, 2);
}
} // namespace

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION CriticalSection, DWORD SpinCount) {
    FCriticalSectionState* State = new (CriticalSection->Opaque) FCriticalSectionState;
    State->SpinCount = SpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    FCriticalSectionState* State = StateOf(CriticalSection);
    const std::uintptr_t Self = CurrentThreadIdentity();
    if (State->Owner.load(std::memory_order_relaxed) == Self) {
        ++State->RecursionCount;
        return;
    }
    if (!TryAcquire(State)) AcquireContended(State);
    State->Owner.store(Self, std::memory_order_relaxed);
    State->RecursionCount = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    FCriticalSectionState* State = StateOf(CriticalSection);
    const std::uintptr_t Self = CurrentThreadIdentity();
    if (State->Owner.load(std::memory_order_relaxed) == Self) {
        ++State->RecursionCount;
        return TRUE;
    }
    if (!TryAcquire(State)) return FALSE;
    State->Owner.store(Self, std::memory_order_relaxed);
    State->RecursionCount = 1;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    FCriticalSectionState* State = StateOf(CriticalSection);
    if (--State->RecursionCount != 0) return;
    State->Owner.store(0, std::memory_order_relaxed);
    if (State->LockWord.exchange(0, std::memory_order_release) == 2) FutexWakeOne(&State->LockWord);
}

void DeleteCriticalSection(LPCRITICAL_SECTION CriticalSection) { StateOf(CriticalSection)->~FCriticalSectionState(); }
