// The rendering thread and the commands the game thread sends it. A render command is a task of
// the task graph queued to the rendering thread; commands run in the order they were enqueued.
// Without threaded rendering (no rendering thread) a command enqueued on the game thread runs at
// once. Fences tell the game thread how far the rendering thread has come.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "HAL/ThreadingBase.h"

#include <utility>

// Whether rendering is threaded: set by StartRenderingThread, cleared by StopRenderingThread.
extern bool GIsThreadedRendering;
// Whether pre-initialisation asked for threaded rendering (StartRenderingThread does nothing
// without it).
extern bool GUseThreadedRendering;

// Starts the rendering thread ("RenderingThread"), which attaches to the task graph as its
// rendering thread and processes render commands until stopped. Nothing when threaded
// rendering is off or the thread runs already. Game thread.
void StartRenderingThread();
// Lets the rendering thread finish every command enqueued so far, then ends it. Game thread.
void StopRenderingThread();
// Blocks the game thread until every render command enqueued so far has run.
void FlushRenderingCommands();

namespace RenderCommandDetail {
template <typename LambdaType>
class TRenderCommandTask {
public:
    static constexpr bool bFireAndForget = true;
    explicit TRenderCommandTask(LambdaType&& InLambda) : Lambda(std::move(InLambda)) {}
    int32 GetDesiredThread() const { return ENamedThreads::RenderThread; }
    void DoTask(int32, const FTaskGraphEventRef&) { Lambda(); }

private:
    LambdaType Lambda;
};
} // namespace RenderCommandDetail

// Runs Lambda on the rendering thread after every command enqueued before it; at once when
// rendering is not threaded and the caller is the game thread. The command (its captures
// included) must fit a 256-byte task block; it lives in the task graph's per-thread block cache
// and frees itself after running.
template <typename LambdaType>
void EnqueueRenderCommand(LambdaType&& Lambda) {
    using FCommand = RenderCommandDetail::TRenderCommandTask<std::decay_t<LambdaType>>;
    if (!GIsThreadedRendering && IsOnGameThread()) {
        Lambda();
        return;
    }
    TGraphTask<FCommand>::CreateTask().ConstructAndDispatchWhenReady(std::forward<LambdaType>(Lambda));
}

// Marks a point in the stream of render commands; complete once the rendering thread has run
// every command enqueued before BeginFence. A fence never begun counts as complete.
class FRenderCommandFence {
public:
    // Game thread.
    void BeginFence();
    bool IsFenceComplete() const;
    // Blocks until the fence is complete. With bProcessGameThreadTasks the game thread's queued
    // tasks run meanwhile.
    void Wait(bool bProcessGameThreadTasks = false) const;

private:
    FTaskGraphEventRef CompletionEvent;
};

// Something whose release must wait until the rendering thread is done with it: queued with
// BeginCleanup during a frame, deleted when the frame's pending clean-up list is deleted.
class FDeferredCleanupInterface {
public:
    virtual ~FDeferredCleanupInterface() = default;
    virtual void FinishCleanup() = 0;
};

// The objects queued by BeginCleanup since the previous list was taken. Deleting the list calls
// FinishCleanup on each, in the order queued. Game thread.
class FPendingCleanupObjects {
public:
    FPendingCleanupObjects();
    ~FPendingCleanupObjects();
    FPendingCleanupObjects(const FPendingCleanupObjects&) = delete;
    FPendingCleanupObjects& operator=(const FPendingCleanupObjects&) = delete;
    int32 Num() const;

private:
    TArray<FDeferredCleanupInterface*> Objects;
};

// Queues an object for clean-up (any thread).
void BeginCleanup(FDeferredCleanupInterface* CleanupObject);
// Takes everything queued so far into a new list, owned by the caller.
FPendingCleanupObjects* GetPendingCleanupObjects();

// A render resource whose contents are recomputed at most once a frame, on demand. Registered
// while it exists.
class FDeferredUpdateResource {
public:
    FDeferredUpdateResource();
    virtual ~FDeferredUpdateResource();
    bool NeedsUpdate() const { return bNeedsUpdate; }
    void ClearNeedsUpdate() { bNeedsUpdate = false; }
    // Marks every registered resource as needing an update; once per frame, rendering thread.
    static void ResetNeedsUpdate();

private:
    bool bNeedsUpdate = true;
};
