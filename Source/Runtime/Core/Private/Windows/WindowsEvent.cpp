/*
 * Wraps a Windows event object as an FEvent. Create makes the handle and records the reset mode;
 * Trigger and Reset set and clear the event. Wait blocks on the event and, unless told not to,
 * adds the cycles it spent waiting to the thread's idle statistics.
 */
#include "Windows/WindowsEvent.h"

#include "HAL/PlatformTime.h"
#include "HAL/ThreadSingleton.h"
#include "Win32Threads.h"

FWindowsEvent::~FWindowsEvent() {
    if (Event) CloseHandle(Event);
}

bool FWindowsEvent::Create(bool bIsManualReset) {
    Event = CreateEventW(nullptr, bIsManualReset ? TRUE : FALSE, FALSE, nullptr);
    bManualReset = bIsManualReset;
    return Event != nullptr;
}

void FWindowsEvent::Trigger() { SetEvent(Event); }

void FWindowsEvent::Reset() { ResetEvent(Event); }

bool FWindowsEvent::Wait(uint32 WaitTime, bool bIgnoreIdleStats) {
    const uint32 Start = FPlatformTime::Cycles();
    const bool bSignalled = WaitForSingleObject(Event, WaitTime) == WAIT_OBJECT_0;
    if (!bIgnoreIdleStats) FThreadIdleStats::Get()->Waits += FPlatformTime::Cycles() - Start;
    return bSignalled;
}
