// The objects behind the stand-in's handles. Every handle points at an FStandInObject whose
// Magic tells a live handle from garbage (best effort: Windows rejects bad handles, and so do we
// when the memory still reads as one of ours).
#pragma once

#include "Win32Threads.h"

#include <atomic>
#include <pthread.h>
#include <semaphore.h>

namespace Win32StandIn {

enum class EObjectKind : std::uint32_t {
    Event = 0x45564E54u,
    Thread = 0x54485244u,
    Process = 0x50524F43u,
    Snapshot = 0x534E4150u,
    File = 0x46494C45u,
    Mutex = 0x4D555458u,
};

struct FStandInObject {
    explicit FStandInObject(EObjectKind InKind) : Magic(InKind) {}
    virtual ~FStandInObject() { Magic = EObjectKind(0); }
    // WAIT_OBJECT_0 or WAIT_TIMEOUT.
    virtual DWORD Wait(DWORD Milliseconds) = 0;
    // Drops the caller's reference; the object goes when the last one does.
    virtual void Close() = 0;

    EObjectKind Magic;
};

// The waitable state shared by events and threads: a flag under a mutex, waited on through a
// condition variable that runs on CLOCK_MONOTONIC (wall-clock changes must not stretch waits).
struct FSignal {
    FSignal(bool bInManualReset, bool bInitialState);
    ~FSignal();
    void Set();
    void Reset();
    DWORD Wait(DWORD Milliseconds);

    pthread_mutex_t Mutex;
    pthread_cond_t Cond;
    bool bSignalled;
    bool bManualReset;
};

FStandInObject* ToObject(HANDLE Handle);

// CLOCK_MONOTONIC now plus Milliseconds.
struct timespec DeadlineAfter(DWORD Milliseconds);

} // namespace Win32StandIn
