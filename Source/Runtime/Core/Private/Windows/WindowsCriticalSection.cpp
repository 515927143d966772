/*
 * Wraps a Windows critical section kept in raw byte storage inside the object. The constructor
 * places and initializes it with a spin count of 4000, and the destructor deletes it. Lock,
 * TryLock and Unlock pass straight to the system calls.
 */
#include "Windows/WindowsCriticalSection.h"

#include "Misc/AssertionMacros.h"
#include "Win32Threads.h"

#include <new>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(FWindowsCriticalSection), "critical section storage too small");
static_assert(alignof(CRITICAL_SECTION) <= 8, "critical section storage misaligned");

namespace {
// std::launder reaches the object that placement new created in the bytes through a reinterpreted
// pointer.
CRITICAL_SECTION* NativeSection(uint8* Storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(Storage)); }
}

FWindowsCriticalSection::FWindowsCriticalSection() {
    CRITICAL_SECTION* Section = new (Storage) CRITICAL_SECTION;
    verify(InitializeCriticalSectionAndSpinCount(Section, 4000));
}

FWindowsCriticalSection::~FWindowsCriticalSection() { DeleteCriticalSection(NativeSection(Storage)); }

void FWindowsCriticalSection::Lock() { EnterCriticalSection(NativeSection(Storage)); }

bool FWindowsCriticalSection::TryLock() { return TryEnterCriticalSection(NativeSection(Storage)) != FALSE; }

void FWindowsCriticalSection::Unlock() { LeaveCriticalSection(NativeSection(Storage)); }
