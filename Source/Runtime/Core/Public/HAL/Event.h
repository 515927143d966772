// FEvent lets one thread sleep until another signals it; the only blocking primitive of the
// threading layer. Events are recycled through two process-wide pools (FPlatformProcess::
// GetSyncEventFromPool). Any thread may trigger, reset or wait on an event.
#pragma once

#include "CoreTypes.h"

class FEvent {
public:
    // Sets the event up; false when the system refuses.
    virtual bool Create(bool bIsManualReset = false) = 0;
    virtual bool IsManualReset() = 0;
    // A manual-reset event stays signalled until Reset; an auto-reset event releases one waiter
    // and clears itself.
    virtual void Trigger() = 0;
    virtual void Reset() = 0;
    // Waits up to WaitTime milliseconds (0xFFFFFFFF: no limit); true when signalled, false on
    // time-out. The wait is charged to the thread's idle time unless bIgnoreIdleStats.
    virtual bool Wait(uint32 WaitTime = 0xFFFFFFFFu, bool bIgnoreIdleStats = false) = 0;
    virtual ~FEvent() {}
};

// Takes an auto-reset event from the pool for the length of a scope; the scope's end waits for
// it (no time limit) and puts it back. Hand Get() to the code that will trigger it.
class FScopedSyncEvent {
public:
    FScopedSyncEvent();
    ~FScopedSyncEvent();
    FScopedSyncEvent(const FScopedSyncEvent&) = delete;
    FScopedSyncEvent& operator=(const FScopedSyncEvent&) = delete;

    FEvent* Get() const { return Event; }

private:
    FEvent* Event;
};
