// The rendering thread and the commands the game thread sends it. The game thread never touches
// rendering-side state itself: it enqueues render commands, which run on the rendering thread in
// the order each thread enqueued them, marks points in that stream with fences, and defers the
// destruction of objects the rendering thread may still use. Without a rendering thread a command
// enqueued on the game thread runs at once, so every caller works in both configurations.
// Threading: start, stop, suspension and flushes are game-thread operations; any thread may
// enqueue commands and defer clean-ups.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "RenderCommandQueue.h"

#include <type_traits>
#include <utility>

// A rendering thread exists and owns render commands: set by StartRenderingThread, cleared by
// StopRenderingThread.
extern bool GIsThreadedRendering;
// The configuration asks for a rendering thread (StartRenderingThread does nothing without it).
extern bool GUseThreadedRendering;
// The task-graph thread render commands are aimed at: the game thread (1) while no rendering
// thread is attached, the rendering thread (2) while it is; the local-queue forms are 257 / 258.
extern volatile int32 GRenderThreadIndex;
extern volatile int32 GRenderThreadLocalIndex;
// The rendering thread's OS id while it runs, else 0.
extern volatile uint32 GRenderThreadId;
// How often rendering-thread tickables tick while rendering idles (per second).
extern float GRenderingIdleTickFrequency;
// Installed by higher layers, empty by default: block until texture streaming is done (called
// before the rendering thread stops), and suspend / resume asynchronous package loading
// (around a rendering suspension).
extern void (*GFlushStreamingHook)();
extern void (*GSuspendAsyncLoadingHook)();
extern void (*GResumeAsyncLoadingHook)();

// Whether a render command enqueued now is deferred: a rendering thread runs, or the caller is
// not the game thread.
inline bool RenderCommandsAreDeferred() { return GIsThreadedRendering || !IsOnGameThread(); }

namespace RenderCommandDetail {
// The game thread's commands while a rendering thread runs.
extern FRenderCommandQueue GGameThreadCommands;
// The thread allowed to write GGameThreadCommands: the one that started the rendering thread.
extern volatile uint32 GCommandProducerThreadId;

// A command enqueued from any other thread: one task of the task graph, whose 256-byte block
// holds bodies up to this size.
constexpr size_t MaxTaskBodySize = 192;
template <typename LambdaType>
class TRenderCommandTask {
public:
    static constexpr bool bFireAndForget = true;
    TRenderCommandTask(int32 InDesiredThread, LambdaType&& InLambda) : DesiredThread(InDesiredThread), Lambda(std::move(InLambda)) {}
    int32 GetDesiredThread() const { return DesiredThread; }
    void DoTask(int32, const FTaskGraphEventRef&) { Lambda(); }

private:
    int32 DesiredThread;
    LambdaType Lambda;
};
} // namespace RenderCommandDetail

// Runs Lambda after every command the calling thread enqueued before it: on the rendering thread,
// or at once when the caller is the game thread and no rendering thread runs. From another thread
// without a rendering thread it runs on the game thread's queue. The lambda is moved; the game
// thread's commands go to a chunked buffer (no allocation per command), others' to one task each.
template <typename LambdaType>
void EnqueueRenderCommand(LambdaType&& Lambda) {
    using namespace RenderCommandDetail;
    if (!RenderCommandsAreDeferred()) {
        Lambda();
        return;
    }
    if (GIsThreadedRendering && FPlatformTLS::GetCurrentThreadId() == GCommandProducerThreadId) {
        GGameThreadCommands.Enqueue(std::forward<LambdaType>(Lambda));
        return;
    }
    using FBody = std::decay_t<LambdaType>;
    if constexpr (sizeof(FBody) <= MaxTaskBodySize) {
        TGraphTask<TRenderCommandTask<FBody>>::CreateTask().ConstructAndDispatchWhenReady(int32(GRenderThreadIndex),
                                                                                          FBody(std::forward<LambdaType>(Lambda)));
    } else {
        // Too large for a task block: the task carries it boxed.
        FBody* const Boxed = new FBody(std::forward<LambdaType>(Lambda));
        EnqueueRenderCommand([Boxed] {
            (*Boxed)();
            delete Boxed;
        });
    }
}

// Marks a point in the stream of render commands; complete once the rendering thread has run
// every command the game thread enqueued before BeginFence. A fence never begun counts as
// complete, and so does every fence while no rendering thread runs. Game thread.
class FRenderCommandFence {
public:
    // Consecutive fences complete in order.
    void BeginFence();
    // Releases the event once it has completed. Fatal when the rendering thread has failed.
    bool IsFenceComplete();
    // Blocks until the fence is complete; with bProcessGameThreadTasks the game thread's queued
    // tasks run meanwhile.
    void Wait(bool bProcessGameThreadTasks = false);

private:
    FTaskGraphEventRef CompletionEvent;
};

// Blocks the game thread until Event completes, polling the rendering thread's health every
// "g.TimeToBlockOnRenderFence" milliseconds (at most 33). A wait that can never finish, because
// the rendering thread is parked by a suspension or gone, is logged as an error and returns;
// a long wait logs a warning every 10 seconds. Returns whether the event completed.
bool WaitForTaskOnGameThread(const FTaskGraphEventRef& Event, bool bProcessGameThreadTasks);

// Returns when every render command the game thread enqueued before the call has run, the
// immediate command list included, and finishes the clean-ups deferred before it. Game thread.
void FlushRenderingCommands();

// Fatal ("Rendering thread exception:") once the rendering thread has failed; on the game thread
// it also writes out what other threads logged.
void VerifyRenderingThreadHealth();
bool RenderingThreadIsHealthy();
// Records that the rendering thread failed (its crash guard calls this): the next health check
// on a waiting path raises the fatal error with ErrorText.
void MarkRenderingThreadUnhealthy(const TCHAR* ErrorText);

// Starts the rendering thread ("RenderThread <n>") and its heartbeat ("RTHeartBeat <n>"); returns
// once the thread runs and is idle. Nothing when threaded rendering is off, not supported or
// running already. Game thread.
void StartRenderingThread();
// Runs every pending command and clean-up, then ends the heartbeat and the rendering thread.
// Game thread.
void StopRenderingThread();

// Parks the rendering thread for the life of the scope (commands enqueued meanwhile wait for the
// end), or with bRecreateThread stops it and starts it again at the end when it was running.
// While parked, every thread counts as the rendering thread. Nested scopes only count. Game thread.
class FRenderingSuspension {
public:
    explicit FRenderingSuspension(bool bRecreateThread);
    ~FRenderingSuspension();
    FRenderingSuspension(const FRenderingSuspension&) = delete;
    FRenderingSuspension& operator=(const FRenderingSuspension&) = delete;

private:
    bool bUseRenderingThread;
    bool bWasRenderingThreadRunning;
    bool bRecreateThread;
};

// Something whose destruction must wait until the rendering thread is done with it.
class FDeferredCleanupInterface {
public:
    virtual ~FDeferredCleanupInterface() = default;
    // Completes the destruction (typically deletes the object).
    virtual void FinishCleanup() = 0;
};

// The objects deferred since the previous batch was taken. Deleting the batch finishes each, in
// the order deferred. Game thread.
class FPendingCleanupObjects {
public:
    FPendingCleanupObjects();
    ~FPendingCleanupObjects();
    FPendingCleanupObjects(const FPendingCleanupObjects&) = delete;
    FPendingCleanupObjects& operator=(const FPendingCleanupObjects&) = delete;
    int32 Num() const { return Objects.Num(); }

private:
    TArray<FDeferredCleanupInterface*> Objects;
};

// Defers an object's clean-up to the next flush, stop or frame batch (any thread, lock-free).
void BeginCleanup(FDeferredCleanupInterface* CleanupObject);
// Takes everything deferred so far into a new batch, owned by the caller. Game thread.
FPendingCleanupObjects* GetPendingCleanupObjects();

// An object ticked on the rendering thread while rendering idles (by the heartbeat) and by the
// renderer. Registered while it exists: construct and destroy it on the rendering thread.
class FRenderingThreadTickable {
public:
    FRenderingThreadTickable();
    virtual ~FRenderingThreadTickable();
    virtual bool IsTickable() const = 0;
    virtual void Tick(float DeltaSeconds) = 0;
};
// Ticks every tickable registered, in registration order, at most GRenderingIdleTickFrequency
// times a second, with the seconds since the last tick. Rendering thread.
void TickRenderingThreadTickables();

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
