#include "Windows/WindowsPlatformProcess.h"

#include "HAL/PlatformTime.h"
#include "HAL/SingleThreadEvent.h"
#include "HAL/ThreadSingleton.h"
#include "HAL/ThreadingBase.h"
#include "Win32Threads.h"
#include "Win32Time.h"
#include "Windows/WindowsEvent.h"
#include "Windows/WindowsRunnableThread.h"

namespace {
// Whole milliseconds, cut toward zero; negative times sleep 0.
DWORD SleepMilliseconds(float Seconds) { return Seconds > 0.0f ? DWORD(Seconds * 1000.0f) : 0; }
} // namespace

FEvent* FWindowsPlatformProcess::CreateSynchEvent(bool bIsManualReset) {
    FEvent* Event = SupportsMultithreading() ? static_cast<FEvent*>(new FWindowsEvent()) : new FSingleThreadEvent();
    if (!Event->Create(bIsManualReset)) {
        delete Event;
        Event = nullptr;
    }
    return Event;
}

FRunnableThread* FWindowsPlatformProcess::CreateRunnableThread() { return new FWindowsRunnableThread(); }

void FWindowsPlatformProcess::SetThreadAffinityMask(uint64 Mask) {
    if (Mask != ~uint64(0)) ::SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(Mask));
}

void FWindowsPlatformProcess::Sleep(float Seconds) {
    const uint32 Start = FPlatformTime::Cycles();
    ::Sleep(SleepMilliseconds(Seconds));
    FThreadIdleStats::Get()->Waits += FPlatformTime::Cycles() - Start;
}

void FWindowsPlatformProcess::SleepWithoutStats(float Seconds) { ::Sleep(SleepMilliseconds(Seconds)); }
