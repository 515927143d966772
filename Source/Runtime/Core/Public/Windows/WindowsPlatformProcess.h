// Process services of the Windows platform: events, threads, affinity and sleeping.
#pragma once

#include "GenericPlatform/GenericPlatformProcess.h"

class FRunnableThread;

struct FWindowsPlatformProcess : public FGenericPlatformProcess {
    // A new event, owned by the caller (delete it, or prefer the pools). Without multithreading a
    // single-thread event whose waits return at once. Null when the system refuses.
    static FEvent* CreateSynchEvent(bool bIsManualReset = false);
    // A new native thread object with no thread yet (FRunnableThread::Create uses it).
    static FRunnableThread* CreateRunnableThread();
    // Restricts the calling thread to Mask; all ones leaves it unrestricted.
    static void SetThreadAffinityMask(uint64 Mask);
    // Sleeps Seconds (cut to whole milliseconds; below one gives up the time slice) and charges
    // the time to the calling thread's idle statistics.
    static void Sleep(float Seconds);
    // The same without charging idle time.
    static void SleepWithoutStats(float Seconds);
    // The directory of the running executable with "/" separators and a trailing "/". Valid for
    // the process's life.
    static const TCHAR* BaseDir();
};
