// The Windows critical section: a re-entrant lock whose contended entry spins 4000 times before
// it sleeps. The owner may lock again and must unlock as often as it locked.
#pragma once

#include "CoreTypes.h"

class FWindowsCriticalSection {
public:
    FWindowsCriticalSection();
    ~FWindowsCriticalSection();
    FWindowsCriticalSection(const FWindowsCriticalSection&) = delete;
    FWindowsCriticalSection& operator=(const FWindowsCriticalSection&) = delete;

    void Lock();
    // False when another thread holds it.
    bool TryLock();
    void Unlock();

private:
    // The native CRITICAL_SECTION, kept opaque so this header does not pull in the system's.
    alignas(8) uint8 Storage[64];
};
