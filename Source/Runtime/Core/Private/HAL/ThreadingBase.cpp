#include "HAL/ThreadingBase.h"

#include "HAL/FakeRunnableThread.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSingleton.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"

uint32 GGameThreadIdentifier = 0;
bool GGameThreadKnown = false;
volatile uint32 LoadingScreenThreadId = 0;
FRunnableThread* RenderingThreadObject = nullptr;
volatile int32 RenderingThreadSuspendCount = 0;

namespace {
// Whether the command line holds the switch Name ("-Name" or "/Name" as a whole word, any case).
bool ThreadingCommandLineHasSwitch(const TCHAR* CommandLine, const TCHAR* Name) {
    const SIZE_T NameLength = FCString::Strlen(Name);
    for (const TCHAR* Cursor = CommandLine; *Cursor;) {
        while (*Cursor == u' ' || *Cursor == u'\t') ++Cursor;
        const TCHAR* const Token = Cursor;
        while (*Cursor && *Cursor != u' ' && *Cursor != u'\t') ++Cursor;
        if ((*Token == u'-' || *Token == u'/') && SIZE_T(Cursor - Token - 1) == NameLength &&
            FCString::Strnicmp(Token + 1, Name, NameLength) == 0) {
            return true;
        }
    }
    return false;
}

// -1 until decided, then 0 or 1.
volatile int32 GSupportsMultithreading = -1;
} // namespace

bool SupportsMultithreading() {
    const int32 Cached = FPlatformAtomics::AtomicRead(&GSupportsMultithreading);
    if (Cached >= 0) return Cached != 0;
    // Code running before start-up sets the command line cannot have been told "nothreading";
    // answering without caching keeps the switch effective once the command line is known.
    if (!FCommandLine::IsInitialized()) return true;
    const bool bSupports = !ThreadingCommandLineHasSwitch(FCommandLine::Get(), TEXT("nothreading"));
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
    static TArray<FRunnableThread*>* const Registry = new TArray<FRunnableThread*>();
    return *Registry;
}

void FFakeThreadRegistry::Tick() {
    TArray<FRunnableThread*>& Registry = Get();
    // By index: a tick may start or end fake threads.
    for (int32 Index = 0; Index < Registry.Num(); ++Index) static_cast<FFakeRunnableThread*>(Registry[Index])->Tick();
}

uint32 FRunnableThread::RunnableTlsSlot = FPlatformTLS::AllocTlsSlot();

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 StackSize,
                                         EThreadPriority Priority, uint64 AffinityMask) {
    FRunnableThread* NewThread = nullptr;
    if (SupportsMultithreading()) {
        NewThread = FPlatformProcess::CreateRunnableThread();
        if (!NewThread->CreateInternal(InRunnable, ThreadName, StackSize, Priority, AffinityMask)) {
            delete NewThread;
            NewThread = nullptr;
        }
    } else if (InRunnable->GetSingleThreadInterface()) {
        NewThread = new FFakeRunnableThread();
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
    FPlatformTLS::SetTlsValue(RunnableTlsSlot, nullptr);
    for (int32 Index = 0; Index < TlsInstances.Num(); ++Index) {
        delete TlsInstances[Index];
        TlsInstances[Index] = nullptr;
    }
}
