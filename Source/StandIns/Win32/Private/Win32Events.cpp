// Events, the shared wait and CloseHandle.
#include "Win32Objects.h"

#include <cerrno>
#include <ctime>

namespace Win32StandIn {

// Turns a relative timeout into an absolute CLOCK_MONOTONIC deadline. Both nanosecond terms are
// below one second, so one carry is enough: 1500 ms added to {10 s, 800000000 ns} gives {11 s,
// 1300000000 ns}, which becomes {12 s, 300000000 ns}.
timespec DeadlineAfter(DWORD Milliseconds) {
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    Now.tv_sec += Milliseconds / 1000;
    Now.tv_nsec += long(Milliseconds % 1000) * 1000000L;
    if (Now.tv_nsec >= 1000000000L) {
        Now.tv_sec += 1;
        Now.tv_nsec -= 1000000000L;
    }
    return Now;
}

FSignal::FSignal(bool bInManualReset, bool bInitialState) : bSignalled(bInitialState), bManualReset(bInManualReset) {
    pthread_mutex_init(&Mutex, nullptr);
    pthread_condattr_t Attr;
    pthread_condattr_init(&Attr);
    // Timed waits must use the same clock as DeadlineAfter; with the default realtime clock, a
    // change to the wall clock would lengthen or shorten a wait.
    pthread_condattr_setclock(&Attr, CLOCK_MONOTONIC);
    pthread_cond_init(&Cond, &Attr);
    pthread_condattr_destroy(&Attr);
}

FSignal::~FSignal() {
    pthread_cond_destroy(&Cond);
    pthread_mutex_destroy(&Mutex);
}

void FSignal::Set() {
    pthread_mutex_lock(&Mutex);
    bSignalled = true;
    // An auto-reset event lets exactly one waiter through, so waking one is enough; the woken
    // waiter clears the flag under the mutex before anyone else can see it.
    if (bManualReset) pthread_cond_broadcast(&Cond);
    else pthread_cond_signal(&Cond);
    pthread_mutex_unlock(&Mutex);
}

void FSignal::Reset() {
    pthread_mutex_lock(&Mutex);
    bSignalled = false;
    pthread_mutex_unlock(&Mutex);
}

// A zero timeout only polls the flag. The loops also absorb spurious wakeups, and an auto-reset
// event clears the flag as the one waiter that consumes it returns.
DWORD FSignal::Wait(DWORD Milliseconds) {
    pthread_mutex_lock(&Mutex);
    if (!bSignalled && Milliseconds != 0) {
        if (Milliseconds == INFINITE) {
            while (!bSignalled) pthread_cond_wait(&Cond, &Mutex);
        } else {
            const timespec Deadline = DeadlineAfter(Milliseconds);
            while (!bSignalled) {
                // On a timeout the flag is still read once more below, so a Set that lands just as
                // the wait times out still counts as signalled.
                if (pthread_cond_timedwait(&Cond, &Mutex, &Deadline) == ETIMEDOUT) break;
            }
        }
    }
    const bool bWasSignalled = bSignalled;
    if (bWasSignalled && !bManualReset) bSignalled = false;
    pthread_mutex_unlock(&Mutex);
    return bWasSignalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

namespace {
// The HANDLE returned by CreateEventW is this object itself; CloseHandle reaches Close through
// ToObject, and that deletes it.
struct FStandInEvent final : FStandInObject {
    FStandInEvent(bool bManualReset, bool bInitialState) : FStandInObject(EObjectKind::Event), Signal(bManualReset, bInitialState) {}
    DWORD Wait(DWORD Milliseconds) override { return Signal.Wait(Milliseconds); }
    void Close() override { delete this; }
    FSignal Signal;
};

// Handles of any other kind give null, so SetEvent and ResetEvent return FALSE for them.
FStandInEvent* ToEvent(HANDLE Handle) {
    FStandInObject* Object = ToObject(Handle);
    return Object && Object->Magic == EObjectKind::Event ? static_cast<FStandInEvent*>(Object) : nullptr;
}
} // namespace

FStandInObject* ToObject(HANDLE Handle) {
    // The pseudo handles of the calling thread (-2) and process (-1, also INVALID_HANDLE_VALUE)
    // are no objects.
    if (!Handle || Handle == GetCurrentThread() || Handle == reinterpret_cast<HANDLE>(std::intptr_t(-1))) return nullptr;
    FStandInObject* Object = static_cast<FStandInObject*>(Handle);
    // Magic is read from whatever a non-null handle points at, and only the six listed kinds are
    // accepted; any other value gives null.
    switch (Object->Magic) {
    case EObjectKind::Event:
    case EObjectKind::Thread:
    case EObjectKind::Process:
    case EObjectKind::Snapshot:
    case EObjectKind::File:
    case EObjectKind::Mutex:
        return Object;
    }
    return nullptr;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL ManualReset, BOOL InitialState, LPCWSTR Name) {
    // Named events would be shared between processes; nothing in the engine asks for that.
    if (Name) return nullptr;
    return new FStandInEvent(ManualReset != FALSE, InitialState != FALSE);
}

BOOL SetEvent(HANDLE Event) {
    FStandInEvent* Object = ToEvent(Event);
    if (!Object) return FALSE;
    Object->Signal.Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE Event) {
    FStandInEvent* Object = ToEvent(Event);
    if (!Object) return FALSE;
    Object->Signal.Reset();
    return TRUE;
}

// The object's own Wait decides the result: events go through FSignal and files always answer
// WAIT_OBJECT_0. Pseudo handles and unknown handles give WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds) {
    FStandInObject* Object = ToObject(Handle);
    return Object ? Object->Wait(Milliseconds) : WAIT_FAILED;
}

// Close frees an event, so the handle is dead after a TRUE result; pseudo handles return FALSE.
BOOL CloseHandle(HANDLE Handle) {
    FStandInObject* Object = ToObject(Handle);
    if (!Object) return FALSE;
    Object->Close();
    return TRUE;
}
