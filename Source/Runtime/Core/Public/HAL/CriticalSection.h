// FCriticalSection, the engine's lock (re-entrant, spin count 4000), and FScopeLock, which
// holds one for the length of a scope.
#pragma once

#include "Windows/WindowsCriticalSection.h"

typedef FWindowsCriticalSection FCriticalSection;

class FScopeLock {
public:
    // The section must outlive the scope.
    explicit FScopeLock(FCriticalSection* InSynchObject) : SynchObject(InSynchObject) { SynchObject->Lock(); }
    ~FScopeLock() { SynchObject->Unlock(); }
    FScopeLock(const FScopeLock&) = delete;
    FScopeLock& operator=(const FScopeLock&) = delete;

private:
    FCriticalSection* SynchObject;
};
