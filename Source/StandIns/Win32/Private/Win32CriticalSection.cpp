// Critical sections: a recursive pthread mutex with a bounded spin before blocking.
#include "Win32Threads.h"
#include "Win32Interlocked.h"

#include <new>
#include <pthread.h>

namespace {
struct FCriticalSectionState {
    pthread_mutex_t Mutex;
    DWORD SpinCount;
};
static_assert(sizeof(FCriticalSectionState) <= sizeof(CRITICAL_SECTION::Opaque), "CRITICAL_SECTION storage too small");
static_assert(alignof(FCriticalSectionState) <= alignof(CRITICAL_SECTION), "CRITICAL_SECTION storage misaligned");

FCriticalSectionState* StateOf(LPCRITICAL_SECTION CriticalSection) {
    return std::launder(reinterpret_cast<FCriticalSectionState*>(CriticalSection->Opaque));
}
} // namespace

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION CriticalSection, DWORD SpinCount) {
    FCriticalSectionState* State = new (CriticalSection->Opaque) FCriticalSectionState;
    State->SpinCount = SpinCount;
    pthread_mutexattr_t Attr;
    pthread_mutexattr_init(&Attr);
    pthread_mutexattr_settype(&Attr, PTHREAD_MUTEX_RECURSIVE);
    const int Result = pthread_mutex_init(&State->Mutex, &Attr);
    pthread_mutexattr_destroy(&Attr);
    return Result == 0 ? TRUE : FALSE;
}

void EnterCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    FCriticalSectionState* State = StateOf(CriticalSection);
    // Sections guard short pieces of work: a few thousand pauses usually outlast the holder and
    // save the two system calls of sleeping and waking.
    for (DWORD Spin = 0; Spin < State->SpinCount; ++Spin) {
        if (pthread_mutex_trylock(&State->Mutex) == 0) return;
        YieldProcessor();
    }
    pthread_mutex_lock(&State->Mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    return pthread_mutex_trylock(&StateOf(CriticalSection)->Mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION CriticalSection) { pthread_mutex_unlock(&StateOf(CriticalSection)->Mutex); }

void DeleteCriticalSection(LPCRITICAL_SECTION CriticalSection) {
    FCriticalSectionState* State = StateOf(CriticalSection);
    pthread_mutex_destroy(&State->Mutex);
    State->~FCriticalSectionState();
}
