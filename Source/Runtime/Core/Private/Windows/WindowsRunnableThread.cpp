#include "Windows/WindowsRunnableThread.h"

#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Windows/WindowsErrorOutputDevice.h"
#include "Windows/WindowsPlatformCrashHandler.h"
#include "Win32Exceptions.h"
#include "Win32Threads.h"
#include "Win32Time.h"

namespace {
// Tells an attached debugger the thread's name through the naming exception it watches for.
void AnnounceThreadNameToDebugger(uint32 ThreadId, const char* Name) {
    // Give the new thread a moment to start before the debugger is told about it.
    ::Sleep(10);
    struct FThreadNameInfo {
        DWORD Type;        // always 0x1000
        const char* Name;  // 8-bit text
        DWORD ThreadId;
        DWORD Flags;       // reserved, 0
    } Info = {0x1000, Name, ThreadId, 0};
    // The stand-in hands the exception to its debugger side and returns: it is handled at once.
    RaiseException(0x406D1388, 0, sizeof(Info) / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR*>(&Info));
}

int ToNativeThreadPriority(EThreadPriority Priority) {
    switch (Priority) {
        case EThreadPriority::AboveNormal: return THREAD_PRIORITY_ABOVE_NORMAL;
        case EThreadPriority::BelowNormal: return THREAD_PRIORITY_BELOW_NORMAL;
        default: return THREAD_PRIORITY_NORMAL;
    }
}
} // namespace

FWindowsRunnableThread::~FWindowsRunnableThread() {
    if (Thread) {
        if (Runnable) Runnable->Stop();
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
}

uint32 FWindowsRunnableThread::ThreadProc(void* This) { return static_cast<FWindowsRunnableThread*>(This)->GuardedRun(); }

bool FWindowsRunnableThread::CreateInternal(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize,
                                            EThreadPriority InPriority, uint64 InAffinityMask) {
    Runnable = InRunnable;
    ThreadAffinityMask = InAffinityMask;
    ThreadInitSyncEvent = FPlatformProcess::GetSyncEventFromPool(true);

    DWORD NewThreadId = 0;
    Thread = CreateThread(nullptr, InStackSize, &FWindowsRunnableThread::ThreadProc, this, STACK_SIZE_PARAM_IS_A_RESERVATION,
                          &NewThreadId);
    if (Thread) {
        ThreadID = NewThreadId;
        // The new thread signals once its runnable's Init has run.
        ThreadInitSyncEvent->Wait(0xFFFFFFFFu);
        ThreadName = InThreadName ? InThreadName : TEXT("Unnamed VT4");

        char NarrowName[256];
        int32 Length = 0;
        for (; Length < ThreadName.Len() && Length + 1 < int32(sizeof(NarrowName)); ++Length) {
            const TCHAR Char = (*ThreadName)[Length];
            NarrowName[Length] = Char < 128 ? char(Char) : '?';
        }
        NarrowName[Length] = 0;
        AnnounceThreadNameToDebugger(ThreadID, NarrowName);
        SetThreadPriority(InPriority);
    } else {
        Runnable = nullptr;
    }

    FPlatformProcess::ReturnSyncEventToPool(ThreadInitSyncEvent);
    ThreadInitSyncEvent = nullptr;
    return Thread != nullptr;
}

uint32 FWindowsRunnableThread::GuardedRun() {
    FPlatformProcess::SetThreadAffinityMask(ThreadAffinityMask);
    struct FGuardedBody {
        FWindowsRunnableThread* Thread;
        uint32 ExitCode;
    } Body{this, 0};
    const BOOL bReturned = SehGuardedCall(
        [](void* Data) {
            auto* Call = static_cast<FGuardedBody*>(Data);
            Call->ExitCode = Call->Thread->Run();
        },
        &Body, [](PEXCEPTION_POINTERS ExceptionInfo, void*) -> LONG { return HandleUnhandledException(ExceptionInfo); }, nullptr);
    if (bReturned) return Body.ExitCode;

    // Another thread is reporting an earlier failure and will end the process; the history is
    // its text until then.
    if (!IsCriticalErrorThread()) FPlatformProcess::SleepInfinite();
    FLogRedirector::Get().EmergencyFlush();
    FCString::Strcat(ErrorHistory, 16384, u"\r\nCrash in runnable thread ");
    FCString::Strcat(ErrorHistory, 16384, *ThreadName);
    static_cast<FWindowsErrorOutputDevice*>(ErrorOutputDevice)->HandleError();
    LowLevelFatalError("Runtime/Core/Private/Windows/WindowsRunnableThread", 42, u"Runnable thread %s crashed.", *ThreadName);
    return 1;
}

uint32 FWindowsRunnableThread::Run() {
    const bool bInitialized = Runnable->Init();
    ThreadInitSyncEvent->Trigger();
    if (!bInitialized) return 1;

    FPlatformTLS::SetTlsValue(RunnableTlsSlot, this);
    const uint32 ExitCode = Runnable->Run();
    Runnable->Exit();
    CleanupThreadObjects();
    return ExitCode;
}

void FWindowsRunnableThread::SetThreadPriority(EThreadPriority Priority) {
    if (Priority == ThreadPriority) return;
    ThreadPriority = Priority;
    ::SetThreadPriority(Thread, ToNativeThreadPriority(Priority));
}

void FWindowsRunnableThread::Suspend(bool bShouldPause) {
    if (bShouldPause) SuspendThread(Thread);
    else ResumeThread(Thread);
}

bool FWindowsRunnableThread::Kill(bool bShouldWait) {
    if (Runnable) Runnable->Stop();
    // Without the wait the handle is kept: the thread still runs code of this object, so its
    // destructor (or WaitForCompletion) must still be able to wait for it.
    if (bShouldWait && Thread) {
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
    return true;
}

void FWindowsRunnableThread::WaitForCompletion() {
    if (Thread) WaitForSingleObject(Thread, INFINITE);
}
