#include "RenderingThread.h"

#include "HAL/CriticalSection.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "Misc/AssertionMacros.h"

bool GIsThreadedRendering = false;
bool GUseThreadedRendering = false;

namespace RenderingThreadDetail {

class FRenderingThread : public FRunnable {
public:
    uint32 Run() override {
        FTaskGraph* TaskGraph = GetTaskGraph();
        TaskGraph->AttachCurrentThread(ENamedThreads::RenderThread);
        TaskGraph->ProcessUntilReturn(ENamedThreads::RenderThread);
        return 0;
    }
};

FRenderingThread* GRenderingRunnable = nullptr;

FCriticalSection& CleanupLock() {
    static FCriticalSection Lock;
    return Lock;
}
TArray<FDeferredCleanupInterface*>& QueuedCleanup() {
    static TArray<FDeferredCleanupInterface*> List;
    return List;
}
TArray<FDeferredUpdateResource*>& DeferredUpdateResources() {
    static TArray<FDeferredUpdateResource*> List;
    return List;
}

} // namespace RenderingThreadDetail

void StartRenderingThread() {
    using namespace RenderingThreadDetail;
    if (GIsThreadedRendering || !GUseThreadedRendering || !SupportsMultithreading() || !GetTaskGraph()) return;
    GRenderingRunnable = new FRenderingThread();
    RenderingThreadObject = FRunnableThread::Create(GRenderingRunnable, u"RenderingThread", 0, EThreadPriority::Normal);
    checkf(RenderingThreadObject, u"The rendering thread could not be started.");
    GIsThreadedRendering = true;
}

void StopRenderingThread() {
    using namespace RenderingThreadDetail;
    if (!GIsThreadedRendering) return;
    FlushRenderingCommands();
    // Queued behind everything else: the thread returns once the commands before it have run.
    TGraphTask<FReturnTask>::CreateTask().ConstructAndDispatchWhenReady(int32(ENamedThreads::RenderThread));
    RenderingThreadObject->WaitForCompletion();
    delete RenderingThreadObject;
    RenderingThreadObject = nullptr;
    delete GRenderingRunnable;
    GRenderingRunnable = nullptr;
    GIsThreadedRendering = false;
}

void FlushRenderingCommands() {
    if (!GIsThreadedRendering) return;
    FRenderCommandFence Fence;
    Fence.BeginFence();
    Fence.Wait();
}

void FRenderCommandFence::BeginFence() {
    if (!GIsThreadedRendering) {
        CompletionEvent.SafeRelease();
        return;
    }
    CompletionEvent = TGraphTask<FNullTask>::CreateTask().ConstructAndDispatchWhenReady(int32(ENamedThreads::RenderThread));
}

bool FRenderCommandFence::IsFenceComplete() const {
    return !CompletionEvent.IsValid() || CompletionEvent->IsComplete();
}

void FRenderCommandFence::Wait(bool bProcessGameThreadTasks) const {
    if (IsFenceComplete()) return;
    FTaskGraphEventArray Events;
    Events.Add(CompletionEvent);
    // From the game thread, waiting lets its own queue run (an attached thread always does).
    GetTaskGraph()->WaitForEvents(Events, bProcessGameThreadTasks ? int32(ENamedThreads::GameThread)
                                                                  : int32(ENamedThreads::AnyThread));
}

FPendingCleanupObjects::FPendingCleanupObjects() {
    using namespace RenderingThreadDetail;
    FScopeLock Lock(&CleanupLock());
    Objects = std::move(QueuedCleanup());
    QueuedCleanup().Empty();
}

FPendingCleanupObjects::~FPendingCleanupObjects() {
    for (FDeferredCleanupInterface* Object : Objects) Object->FinishCleanup();
}

int32 FPendingCleanupObjects::Num() const { return Objects.Num(); }

void BeginCleanup(FDeferredCleanupInterface* CleanupObject) {
    using namespace RenderingThreadDetail;
    FScopeLock Lock(&CleanupLock());
    QueuedCleanup().Add(CleanupObject);
}

FPendingCleanupObjects* GetPendingCleanupObjects() { return new FPendingCleanupObjects(); }

FDeferredUpdateResource::FDeferredUpdateResource() { RenderingThreadDetail::DeferredUpdateResources().Add(this); }

FDeferredUpdateResource::~FDeferredUpdateResource() { RenderingThreadDetail::DeferredUpdateResources().Remove(this); }

void FDeferredUpdateResource::ResetNeedsUpdate() {
    for (FDeferredUpdateResource* Resource : RenderingThreadDetail::DeferredUpdateResources()) Resource->bNeedsUpdate = true;
}
