/*
 * Answers which engine thread the caller is on and creates runnable threads. The game,
 * loading-screen and rendering thread globals drive the queries, which answer true while the
 * thread in question is not yet known or the rendering thread is suspended. Create makes a real
 * platform thread when multithreading is supported and otherwise a fake one that
 * FFakeThreadRegistry::Tick advances. RunnableTlsSlot holds each thread's FRunnableThread, which
 * CleanupThreadObjects clears before deleting that thread's singleton objects.
 */
#include "HAL/ThreadingBase.h"

#include "HAL/FakeRunnableThread.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSingleton.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

uint32 GGameThreadIdentifier = 0;
// While false, IsOnGameThread answers true on every thread.
bool GGameThreadKnown = false;
// 0 means no loading-screen thread, so IsInLoadingThread answers false everywhere.
volatile uint32 LoadingScreenThreadId = 0;
FRunnableThread* RenderingThreadObject = nullptr;
// Any nonzero count makes IsOnRenderThread answer true on every thread.
volatile int32 RenderingThreadSuspendCount = 0;

namespace {
// -1 until decided, then 0 or 1.
volatile int32 GSupportsMultithreading = -1;
} // namespace

bool SupportsMultithreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GSupportsMultithreading);
    if (Cached >= 0) return Cached != 0;
    // Code running before start-up sets the command line cannot have been told "nothreading";
    // answering without caching keeps the switch effective once the command line is known.
    if (!FCommandLine::IsInitialized()) return true;
    const bool bSupports = !FParseHelpers::HasParam(FCommandLine::Get(), TEXT("nothreading"));
    FPlatformAtomics::AtomicStore(&GSupportsMultithreading, bSupports ? 1 : 0);
    return bSupports;
}

bool IsOnGameThread() {
    if (!GGameThreadKnown) return true;
    const uint32 CurrentThreadId = FPlatformTLS::GetCurrentThreadId();
    return CurrentThreadId == GGameThreadIdentifier || CurrentThreadId == LoadingScreenThreadId;
}

bool IsInLoadingThread() {
    const uint32 LoadingThreadId = LoadingScreenThreadId;
    return LoadingThreadId != 0 && LoadingThreadId == FPlatformTLS::GetCurrentThreadId();
}

bool IsOnRenderThread() {
    FRunnableThread* const RenderingThread = RenderingThreadObject;
    if (!RenderingThread || RenderingThreadSuspendCount != 0) return true;
    return FPlatformTLS::GetCurrentThreadId() == RenderingThread->GetThreadID();
}

TArray<FRunnableThread*>& FFakeThreadRegistry::Get() {
    // Allocated and held through a plain pointer, so no static destructor ever destroys the
    // registry and it stays usable late in shutdown.
    static TArray<FRunnableThread*>* const Registry = new TArray<FRunnableThread*>();
    return *Registry;
}

void FFakeThreadRegistry::Tick() {
    TArray<FRunnableThread*>& Registry = Get();
    // By index: a tick may start or end fake threads.
    for (int32 Index = 0; Index < Registry.Num(); ++Index) static_cast<FFakeRunnableThread*>(Registry[Index])->Tick();
}

// Allocated during static initialisation, before any thread is created through Create.
uint32 FRunnableThread::RunnableTlsSlot = FPlatformTLS::AllocTlsSlot();

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 StackSize,
                                         EThreadPriority Priority, uint64 AffinityMask) {
    FRunnableThread* NewThread = nullptr;
    if (SupportsMultithreading()) {
        NewThread = FPlatformProcess::CreateRunnableThread();
        // A failed start deletes the half-made thread object, so the caller only ever gets a
        // running thread or null.
        if (!NewThread->CreateInternal(InRunnable, ThreadName, StackSize, Priority, AffinityMask)) {
            delete NewThread;
            NewThread = nullptr;
        }
    } else if (InRunnable->GetSingleThreadInterface()) {
        NewThread = new FFakeRunnableThread();
        // The fake thread runs on the caller's own thread, so no affinity is passed.
        if (!NewThread->CreateInternal(InRunnable, ThreadName, StackSize, Priority, 0)) {
            delete NewThread;
            NewThread = nullptr;
        }
    }
    return NewThread;
}

FRunnableThread::~FRunnableThread() {}

FRunnableThread* FRunnableThread::GetRunnableThread() {
    return static_cast<FRunnableThread*>(FPlatformTLS::GetTlsValue(RunnableTlsSlot));
}

void FRunnableThread::CleanupThreadObjects() {
    // Cleared first, so GetRunnableThread answers null on this thread while the objects are being
    // deleted.
    FPlatformTLS::SetTlsValue(RunnableTlsSlot, nullptr);
    for (int32 Index = 0; Index < TlsInstances.Num(); ++Index) {
        // Each entry is nulled after deletion so that a second cleanup deletes nothing twice.
        delete TlsInstances[Index];
        TlsInstances[Index] = nullptr;
    }
}
