// The task graph runs small units of work (tasks) on a fixed set of threads. Three named threads
// (RHI, game, rendering) belong to the engine and lend themselves to the task graph when they
// attach and process; the others are worker threads the task graph owns. A task is queued to a
// named thread (and queue) or to any thread, where the first idle worker takes it.
//
// Every task that others may wait for has a completion event (FTaskGraphEvent). A new task
// registers with the events of its prerequisites and is queued once all of them are complete;
// when it has run, its own event completes and releases the tasks waiting on it. Events and tasks
// come from per-thread block caches and are recycled, never freed.
//
// Threading: any thread may create tasks, queue them and wait; the operations that process a
// named thread's queues must be called on that thread.
#pragma once

#include "CoreTypes.h"
#include "HAL/LockFreeList.h"
#include "HAL/PerThreadBlockCache.h"
#include "HAL/PlatformAtomics.h"

#include <new>
#include <utility>

class FEvent;
class FTaskGraphEvent;
class FTaskGraphTask;
template <typename T>
class TArray;

// Thread values: bits 0-7 are an index into the thread table, bits 8 and up the queue of that
// thread (0 its main queue, 1 its local queue). Worker threads have the indices after the named
// threads.
namespace ENamedThreads {
enum Type : int32 {
    // Any worker thread; as a current-thread value, "the caller does not say which thread it is".
    AnyThread = -1,
    RHIThread = 0,
    GameThread = 1,
    // Exists only with multithreading.
    RenderThread = 2,
    // Added to a named thread's index to address its local queue (0x101 is the game thread's,
    // 0x102 the rendering thread's). The local queue only runs while its thread processes it.
    LocalQueue = 0x100,
};

// -1 for AnyThread, else the low 8 bits.
FORCEINLINE int32 GetThreadIndex(int32 ThreadValue) { return ThreadValue == AnyThread ? -1 : (ThreadValue & 0xff); }
// The queue index (arithmetic shift, so AnyThread gives -1).
FORCEINLINE int32 GetQueueIndex(int32 ThreadValue) { return ThreadValue >> 8; }
} // namespace ENamedThreads

// A counted reference to a completion event: copying adds a reference, destruction drops one.
class FTaskGraphEventRef {
public:
    FTaskGraphEventRef() = default;
    // Adds a reference to InEvent (may be null).
    explicit FTaskGraphEventRef(FTaskGraphEvent* InEvent);
    FTaskGraphEventRef(const FTaskGraphEventRef& Other);
    FTaskGraphEventRef(FTaskGraphEventRef&& Other) noexcept : Event(Other.Event) { Other.Event = nullptr; }
    FTaskGraphEventRef& operator=(const FTaskGraphEventRef& Other);
    FTaskGraphEventRef& operator=(FTaskGraphEventRef&& Other) noexcept;
    ~FTaskGraphEventRef();

    FTaskGraphEvent* operator->() const { return Event; }
    FTaskGraphEvent* GetReference() const { return Event; }
    bool IsValid() const { return Event != nullptr; }
    // Drops the reference now; the ref is null afterwards.
    void SafeRelease();

private:
    FTaskGraphEvent* Event = nullptr;
};

// An array of event references with room for 4 inside the object; more go to a heap block.
// Layout: the 4 inline elements, the heap pointer, the int32 count, the int32 capacity.
class FTaskGraphEventArray {
public:
    FTaskGraphEventArray() = default;
    FTaskGraphEventArray(const FTaskGraphEventArray& Other);
    FTaskGraphEventArray(FTaskGraphEventArray&& Other) noexcept;
    FTaskGraphEventArray& operator=(const FTaskGraphEventArray& Other);
    FTaskGraphEventArray& operator=(FTaskGraphEventArray&& Other) noexcept;
    // Releases every reference and frees the heap block.
    ~FTaskGraphEventArray();

    int32 Num() const { return ArrayNum; }
    bool IsEmpty() const { return ArrayNum == 0; }
    const FTaskGraphEventRef& operator[](int32 Index) const;
    // Appends a reference (adding one to the event).
    void Add(const FTaskGraphEventRef& Event);
    // Releases every reference and frees the heap block.
    void Empty();

private:
    FTaskGraphEventRef* Data() { return HeapData ? HeapData : reinterpret_cast<FTaskGraphEventRef*>(InlineData); }
    const FTaskGraphEventRef* Data() const {
        return HeapData ? HeapData : reinterpret_cast<const FTaskGraphEventRef*>(InlineData);
    }
    // Leaves this array empty with inline storage; the elements must have been moved or destroyed.
    void ForgetElements();
    void MoveFrom(FTaskGraphEventArray& Other);

    enum { NumInline = 4 };
    alignas(FTaskGraphEventRef) uint8 InlineData[NumInline * sizeof(FTaskGraphEventRef)];
    FTaskGraphEventRef* HeapData = nullptr;
    int32 ArrayNum = 0;
    int32 ArrayMax = NumInline;
};

// The base of every task. A task is set up once, queued exactly once (when its prerequisites are
// complete) and runs once; running it also destroys it and returns its block to the cache.
class FTaskGraphTask {
public:
    // Runs the destructor only; the memory belongs to the graph-task allocator.
    virtual ~FTaskGraphTask() {}
    // Runs the task on the calling thread, completes its event and destroys it. NewTasks is the
    // executing thread's scratch array (left empty); CurrentThread is that thread's value with
    // its queue (index + 256 x queue). Called by the task graph only.
    virtual void ExecuteTask(TArray<FTaskGraphTask*>& NewTasks, int32 CurrentThread) = 0;

    // Takes away the hold a task set up with ConstructAndHold keeps; queues the task when nothing
    // else is outstanding. Exactly once per held task; afterwards the task may already have run
    // and been destroyed, so the caller must not touch it again.
    void Unlock(int32 CurrentThreadIfKnown = ENamedThreads::AnyThread);

    // The thread value the task is queued to.
    int32 ThreadToExecuteOn;
    // Prerequisites not yet complete, plus one while the task is being set up. Whoever brings it
    // to zero queues the task.
    volatile int32 NumberOfPrerequisitesOutstanding;

protected:
    explicit FTaskGraphTask(int32 InNumberOfPrerequisitesOutstanding)
        : ThreadToExecuteOn(ENamedThreads::AnyThread), NumberOfPrerequisitesOutstanding(InNumberOfPrerequisitesOutstanding) {}

    // Registers the task with every prerequisite event (null: none) and takes away the ones that
    // are already complete and, with bUnlock, the set-up hold; queues the task when that leaves
    // nothing outstanding.
    void SetupPrerequisites(const FTaskGraphEventArray* Prerequisites, int32 CurrentThreadIfKnown, bool bUnlock);
};

// A completion event (one 64-byte block). It is open until DispatchSubsequents closes its list of
// subsequent tasks; closed is final and means complete. It lives while references to it exist.
class FTaskGraphEvent {
public:
    // A new open event with one reference (the returned one).
    static FTaskGraphEventRef Create();

    // Registers Task to be released when the event completes; false when it is already complete.
    bool AddSubsequent(FTaskGraphTask* Task) { return SubsequentList.TryPush(Task); }
    bool IsComplete() const { return SubsequentList.IsClosed(); }
    // Delays completion until EventToWaitFor is complete too. Only while the event's own task runs
    // (from its body), on that task's thread.
    void DontCompleteUntil(const FTaskGraphEventRef& EventToWaitFor);
    // Completes the event and queues the subsequents whose last prerequisite it was; with events
    // to wait for, completion is handed to a task that waits for them first. NewTasks is scratch
    // space (entries it held on entry are left alone).
    void DispatchSubsequents(TArray<FTaskGraphTask*>& NewTasks, int32 CurrentThreadIfKnown);
    // The same with scratch space of its own.
    void DispatchSubsequents(int32 CurrentThreadIfKnown = ENamedThreads::AnyThread);

    void AddRef();
    // Drops a reference; the last one recycles the event.
    void Release();

private:
    FTaskGraphEvent() = default;
    ~FTaskGraphEvent() = default;
    FTaskGraphEvent(const FTaskGraphEvent&) = delete;
    FTaskGraphEvent& operator=(const FTaskGraphEvent&) = delete;
    void Recycle();

    volatile int32 RefCount = 0;
    TLockFreePointerList<FTaskGraphTask> SubsequentList;
    FTaskGraphEventArray EventsToWaitFor;
};

// The cache of 256-byte blocks every task lives in.
FPerThreadBlockCache& GetGraphTaskAllocator();

namespace TaskGraphDetail {
template <typename TTask>
constexpr bool TracksSubsequents() {
    if constexpr (requires { TTask::bFireAndForget; }) {
        return !TTask::bFireAndForget;
    } else {
        return true;
    }
}
} // namespace TaskGraphDetail

// A task with a body of type TTask, which provides:
//   int32 GetDesiredThread() const;   the thread value to run on (ENamedThreads::AnyThread or a
//                                      named thread, optionally with LocalQueue)
//   void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent);
// and, for a task nobody waits for, "static constexpr bool bFireAndForget = true" (no event is
// made; DoTask then gets a null reference). Usage:
//   FTaskGraphEventRef Done = TGraphTask<FMyTask>::CreateTask(&Prerequisites).ConstructAndDispatchWhenReady(Args...);
template <typename TTask>
class TGraphTask final : public FTaskGraphTask {
public:
    static constexpr bool bTracksSubsequents = TaskGraphDetail::TracksSubsequents<TTask>();

    // Returned by CreateTask: the task's block is taken, the body is not built yet. Call
    // ConstructAndDispatchWhenReady exactly once.
    class [[nodiscard]] FConstructor {
    public:
        // Builds the body from Args and sets the task up; it is queued as soon as every
        // prerequisite is complete. Returns the task's completion event (null when fire and
        // forget).
        template <typename... ArgTypes>
        FTaskGraphEventRef ConstructAndDispatchWhenReady(ArgTypes&&... Args) {
            new (static_cast<void*>(Owner->BodyStorage)) TTask(std::forward<ArgTypes>(Args)...);
            return Owner->Setup(Prerequisites, CurrentThreadIfKnown, true);
        }
        // As ConstructAndDispatchWhenReady, but the task keeps one hold and is not queued before
        // Unlock, even when its prerequisites are complete: a batch of tasks can be set up ahead
        // and released together. OutCompletionEvent receives the task's event.
        template <typename... ArgTypes>
        FTaskGraphTask* ConstructAndHold(FTaskGraphEventRef& OutCompletionEvent, ArgTypes&&... Args) {
            new (static_cast<void*>(Owner->BodyStorage)) TTask(std::forward<ArgTypes>(Args)...);
            OutCompletionEvent = Owner->Setup(Prerequisites, CurrentThreadIfKnown, false);
            return Owner;
        }

    private:
        friend class TGraphTask;
        FConstructor(TGraphTask* InOwner, const FTaskGraphEventArray* InPrerequisites, int32 InCurrentThreadIfKnown)
            : Owner(InOwner), Prerequisites(InPrerequisites), CurrentThreadIfKnown(InCurrentThreadIfKnown) {}

        TGraphTask* Owner;
        const FTaskGraphEventArray* Prerequisites;
        int32 CurrentThreadIfKnown;
    };

    // Prerequisites (null: none) must stay alive until ConstructAndDispatchWhenReady returns.
    static FConstructor CreateTask(const FTaskGraphEventArray* Prerequisites = nullptr,
                                   int32 CurrentThreadIfKnown = ENamedThreads::AnyThread) {
        FTaskGraphEventRef Subsequents;
        if constexpr (bTracksSubsequents) Subsequents = FTaskGraphEvent::Create();
        return FConstructor(Allocate(std::move(Subsequents), Prerequisites), Prerequisites, CurrentThreadIfKnown);
    }

    void ExecuteTask(TArray<FTaskGraphTask*>& NewTasks, int32 CurrentThread) override {
        checkSlow(bConstructed);
        Body().DoTask(CurrentThread, Subsequents);
        bConstructed = false;
        if constexpr (bTracksSubsequents) Subsequents->DispatchSubsequents(NewTasks, CurrentThread);
        this->~TGraphTask();
        GetGraphTaskAllocator().Free(this);
    }

private:
    friend class FTaskGraphEvent;

    TGraphTask(FTaskGraphEventRef&& InSubsequents, int32 NumPrerequisites)
        : FTaskGraphTask(NumPrerequisites + 1), Subsequents(std::move(InSubsequents)) {}
    ~TGraphTask() override { Body().~TTask(); }

    static TGraphTask* Allocate(FTaskGraphEventRef&& Subsequents, const FTaskGraphEventArray* Prerequisites) {
        static_assert(sizeof(TGraphTask) <= 256, "a task must fit its 256-byte block");
        static_assert(alignof(TGraphTask) <= 16, "task blocks are 16-byte aligned");
        void* const Block = GetGraphTaskAllocator().Allocate();
        return new (Block) TGraphTask(std::move(Subsequents), Prerequisites ? Prerequisites->Num() : 0);
    }

    // A task whose completion completes an existing event (which it keeps a reference to).
    static FConstructor CreateTaskForEvent(FTaskGraphEvent* Event, const FTaskGraphEventArray* Prerequisites,
                                           int32 CurrentThreadIfKnown) {
        return FConstructor(Allocate(FTaskGraphEventRef(Event), Prerequisites), Prerequisites, CurrentThreadIfKnown);
    }

    FTaskGraphEventRef Setup(const FTaskGraphEventArray* Prerequisites, int32 CurrentThreadIfKnown, bool bUnlock) {
        bConstructed = true;
        ThreadToExecuteOn = Body().GetDesiredThread();
        // Taken before setup: once queued, the task may run and be destroyed on another thread.
        FTaskGraphEventRef Result = Subsequents;
        SetupPrerequisites(Prerequisites, CurrentThreadIfKnown, bUnlock);
        return Result;
    }

    TTask& Body() { return *reinterpret_cast<TTask*>(BodyStorage); }

    alignas(TTask) uint8 BodyStorage[sizeof(TTask)];
    bool bConstructed = false;
    FTaskGraphEventRef Subsequents;
};

// Does nothing; its completion stands for the completion of its prerequisites.
class FNullTask {
public:
    explicit FNullTask(int32 InDesiredThread = ENamedThreads::AnyThread) : DesiredThread(InDesiredThread) {}
    int32 GetDesiredThread() const { return DesiredThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {}

private:
    int32 DesiredThread;
};

// Runs on ThreadToReturnFrom and asks that thread's processing loop for the addressed queue to
// return (FTaskGraph::RequestReturn). Stops named threads that process with ProcessUntilReturn.
class FReturnTask {
public:
    explicit FReturnTask(int32 InThreadToReturnFrom) : ThreadToReturnFrom(InThreadToReturnFrom) {}
    int32 GetDesiredThread() const { return ThreadToReturnFrom; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent);

private:
    int32 ThreadToReturnFrom;
};

// Triggers an FEvent (not owned) on any thread.
class FTriggerEventTask {
public:
    explicit FTriggerEventTask(FEvent* InEvent) : Event(InEvent) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent);

private:
    FEvent* Event;
};

// The task graph. Operations 4 to 8 take a named thread's value and do not check it; 6 and 7
// must be called on the thread the value names.
class FTaskGraph {
public:
    // Queues a task whose prerequisites are complete. CurrentThreadIfKnown is AnyThread when the
    // caller does not know its thread. Called by task set-up and completion.
    virtual void QueueTask(FTaskGraphTask* Task, int32 ThreadToExecuteOn,
                           int32 CurrentThreadIfKnown = ENamedThreads::AnyThread) = 0;
    virtual ~FTaskGraph() {}
    // The caller's thread value: a named thread's index + LocalQueue, a worker's index, or -1
    // when the calling thread is not attached. The flag is accepted for callers that pass it and
    // does not change the result.
    virtual int32 GetCurrentThread(bool bUnused = false) = 0;
    virtual int32 GetWorkerCount() = 0;
    // Whether the addressed queue of that thread is being processed (on its thread).
    virtual bool IsProcessingTasks(int32 Thread) = 0;
    // Makes the calling thread the named thread Thread; call once, on that thread, before it
    // processes tasks.
    virtual void AttachCurrentThread(int32 Thread) = 0;
    // Runs the addressed queue's tasks until it is empty.
    virtual void ProcessUntilIdle(int32 Thread) = 0;
    // Runs the addressed queue's tasks, sleeping when there are none, until RequestReturn.
    virtual void ProcessUntilReturn(int32 Thread) = 0;
    // Asks ProcessUntilReturn on that thread and queue to return once idle. Any thread.
    virtual void RequestReturn(int32 Thread) = 0;
    // Returns when every event of Events is complete. An attached thread keeps running its own
    // queue's tasks meanwhile (so work queued to it can run); an unattached thread sleeps. No
    // time limit.
    virtual void WaitForEvents(const FTaskGraphEventArray& Events, int32 CurrentThreadIfKnown = ENamedThreads::AnyThread) = 0;
    // Triggers Event (not owned) once every event of Events is complete; at once when they are.
    virtual void TriggerWhenComplete(FEvent* Event, const FTaskGraphEventArray& Events,
                                     int32 CurrentThreadIfKnown = ENamedThreads::AnyThread) = 0;
};

// The process-wide task graph, or null before StartupTaskGraph and after ShutdownTaskGraph.
FTaskGraph* GetTaskGraph();
// Creates the task graph and its workers: as many as RequestedThreads allows, at least 1 and at
// most max(1, min(4, cores - 1)), named "TaskGraphThread %d" with 256 KB stacks. Without
// multithreading there is no rendering thread and one worker slot on a fake thread. The game
// thread should attach right afterwards. Fatal when a task graph exists already.
void StartupTaskGraph(int32 RequestedThreads);
// Stops and joins the workers and deletes the task graph (nothing when none exists). Tasks still
// queued are neither run nor destroyed. Called on the game thread at exit.
void ShutdownTaskGraph();

// ---- Inline definitions ----

FORCEINLINE void FTaskGraphEvent::AddRef() { FPlatformAtomics::InterlockedIncrement(&RefCount); }

FORCEINLINE void FTaskGraphEvent::Release() {
    if (FPlatformAtomics::InterlockedDecrement(&RefCount) == 0) Recycle();
}

inline FTaskGraphEventRef::FTaskGraphEventRef(FTaskGraphEvent* InEvent) : Event(InEvent) {
    if (Event) Event->AddRef();
}

inline FTaskGraphEventRef::FTaskGraphEventRef(const FTaskGraphEventRef& Other) : Event(Other.Event) {
    if (Event) Event->AddRef();
}

inline FTaskGraphEventRef& FTaskGraphEventRef::operator=(const FTaskGraphEventRef& Other) {
    // Add before release, so assigning a reference to itself keeps the event alive.
    if (Other.Event) Other.Event->AddRef();
    FTaskGraphEvent* const Old = Event;
    Event = Other.Event;
    if (Old) Old->Release();
    return *this;
}

inline FTaskGraphEventRef& FTaskGraphEventRef::operator=(FTaskGraphEventRef&& Other) noexcept {
    if (this != &Other) {
        FTaskGraphEvent* const Old = Event;
        Event = Other.Event;
        Other.Event = nullptr;
        if (Old) Old->Release();
    }
    return *this;
}

inline FTaskGraphEventRef::~FTaskGraphEventRef() {
    if (Event) Event->Release();
}

inline void FTaskGraphEventRef::SafeRelease() {
    FTaskGraphEvent* const Old = Event;
    Event = nullptr;
    if (Old) Old->Release();
}
