// The tick task manager and its per-frame sequencer.
//
// Queuing decides, per function, between two ways of running it. A function that runs on the
// game thread and waits for no completion event is appended to its group's flat list of direct
// ticks, which the group's release runs in order on the game thread: its prerequisites are then
// either direct ticks queued before it (recursion queues prerequisites first) or in an earlier
// group, so list order alone keeps them ahead, and no task or event is made. Every other function
// (one allowed on a worker, or one that waits for a task's event) becomes a task of the task
// graph, set up held behind its prerequisites' events and released with its group. A direct tick
// that such a task depends on gets a completion event when the dependency is found, which it
// completes as soon as it has run. A whole frame of game-thread ticks thus costs a pointer append
// and a virtual call per function, and the task graph carries only what needs it.
#include "Tick/TickTaskManager.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Exec.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "World/Level.h"

#include <atomic>
#include <utility>

DEFINE_LOG_CATEGORY_STATIC(LogTick, Log, All);

// The sequencer keeps these, so they are not in the anonymous namespace.

// A worker batch has this many waves (each waits for the one before); a longer chain of worker
// functions within one group continues as tasks.
constexpr int32 MaxWorkerWaves = 4;

// One function of a worker batch, and the event a dependent asked it to complete (or none).
struct FTickWorkerBatchEntry {
    FTickFunction* Tick = nullptr;
    FTaskGraphEventRef Event;
};

// A group's worker ticks that wait for no event, in waves: a function whose prerequisite is
// in wave W of the same group joins wave W + 1, and each wave's tasks wait for the previous
// wave's. Past the last wave a function becomes a task of its own.
struct FTickWorkerBatch {
    TArray<FTickWorkerBatchEntry> Waves[MaxWorkerWaves];
    // Some function waits for a worker batch of an earlier group, which a non-blocking
    // release may leave running: wave 0 then waits for every batch released before it.
    bool bWaitsForEarlierBatches = false;

    void Reset() {
        for (TArray<FTickWorkerBatchEntry>& Wave : Waves) Wave.Reset();
        bWaitsForEarlierBatches = false;
    }
};

namespace {

// The frame counter as tick functions store it.
FORCEINLINE int32 CurrentFrame() { return int32(GFrameCounter); }

// The variable's game-thread value, or Default while nothing registers it.
int32 ReadIntVariable(const TCHAR* Name, int32 Default) {
    IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetInt() : Default;
}

void LogTickRun(FTickFunction& Function, int32 Group, int32 Thread) {
    const FString Message = Function.DiagnosticMessage();
    FW_LOG(LogTick, Log, TEXT("tick %s [%s] on thread %d"), *Message, GetTickingGroupName(Group), Thread);
}

// Runs one queued tick function.
class FTickExecutionTask {
public:
    FTickExecutionTask(FTickFunction* InTarget, float InDeltaSeconds, ELevelTick InTickType, int32 InTickGroup, int32 InThread,
                       bool bInLogTick)
        : Target(InTarget), DeltaSeconds(InDeltaSeconds), TickType(InTickType), TickGroup(InTickGroup), Thread(InThread),
          bLogTick(bInLogTick) {}
    int32 GetDesiredThread() const { return Thread; }
    // The target's own fields are left alone: the game thread may be reading them to queue
    // newly registered functions while this runs on a worker.
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        if (bLogTick) LogTickRun(*Target, TickGroup, CurrentThread);
        Target->ExecuteTick(DeltaSeconds, TickType, CurrentThread, MyCompletionGraphEvent);
    }

private:
    FTickFunction* Target;
    float DeltaSeconds;
    ELevelTick TickType;
    int32 TickGroup;
    int32 Thread;
    bool bLogTick;
};

// Takes the hold off every task of a group, on a worker, while the game thread waits.
class FReleaseHeldTasksTask {
public:
    explicit FReleaseHeldTasksTask(TArray<FTaskGraphTask*>* InTasks) : Tasks(InTasks) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        for (FTaskGraphTask* Task : *Tasks) Task->Unlock(CurrentThread);
    }

private:
    TArray<FTaskGraphTask*>* Tasks;
};

// Drops a group's event references on a worker: thousands of releases the game thread skips.
class FReleaseEventsTask {
public:
    explicit FReleaseEventsTask(FTaskGraphEventArray&& InEvents) : Events(std::move(InEvents)) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) { Events.Empty(); }

private:
    FTaskGraphEventArray Events;
};

// How many functions ahead the frame's walks load: enough to hide a miss to memory, few enough
// to stay in the first-level cache.
constexpr int32 PrefetchDistance = 8;

// The function's first cache line, which queuing writes.
FORCEINLINE void PrefetchForWrite(const FTickFunction* Tick) { __builtin_prefetch(Tick, 1); }

// The function's first two cache lines: its own fields and, typically, the start of its owner's.
FORCEINLINE void PrefetchObject(const FTickFunction* Tick) {
    __builtin_prefetch(Tick);
    __builtin_prefetch(reinterpret_cast<const uint8*>(Tick) + 64);
}

// One wave of a worker batch, shared by the tasks that run it: each takes the next few entries
// until none are left; the last task to finish deletes it.
class FWorkerBatchRun {
public:
    FWorkerBatchRun(TArray<FTickWorkerBatchEntry>&& InEntries, float InDeltaSeconds, ELevelTick InTickType, int32 InTickGroup,
                    bool bInLogTick, int32 NumTasks)
        : Entries(std::move(InEntries)), DeltaSeconds(InDeltaSeconds), TickType(InTickType), TickGroup(InTickGroup),
          bLogTick(bInLogTick), TasksLeft(NumTasks) {
        // Small steps balance uneven ticks; a step of 64 keeps the shared counter cold.
        Step = FMath::Clamp(Entries.Num() / (NumTasks * 8), 1, 64);
    }

    void Run(int32 CurrentThread, const FTaskGraphEventRef& TaskEvent) {
        TArray<FTaskGraphTask*> Scratch;
        const int32 Num = Entries.Num();
        for (;;) {
            const int32 Begin = NextIndex.fetch_add(Step, std::memory_order_relaxed);
            if (Begin >= Num) break;
            const int32 End = FMath::Min(Begin + Step, Num);
            for (int32 Index = Begin; Index < End; ++Index) {
                if (Index + PrefetchDistance < Num) PrefetchObject(Entries[Index + PrefetchDistance].Tick);
                FTickWorkerBatchEntry& Entry = Entries[Index];
                if (bLogTick) LogTickRun(*Entry.Tick, TickGroup, CurrentThread);
                // A function nobody waits for gets the task's event: waiting on it from the body
                // (DontCompleteUntil) then holds up the group, as with a task of its own.
                Entry.Tick->ExecuteTick(DeltaSeconds, TickType, CurrentThread, Entry.Event.IsValid() ? Entry.Event : TaskEvent);
                if (Entry.Event.IsValid()) Entry.Event->DispatchSubsequents(Scratch, CurrentThread);
            }
        }
        if (TasksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

private:
    TArray<FTickWorkerBatchEntry> Entries;
    float DeltaSeconds;
    ELevelTick TickType;
    int32 TickGroup;
    bool bLogTick;
    int32 Step = 1;
    std::atomic<int32> NextIndex{0};
    std::atomic<int32> TasksLeft;
};

class FWorkerBatchTask {
public:
    explicit FWorkerBatchTask(FWorkerBatchRun* InRun) : Run(InRun) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) { Run->Run(CurrentThread, MyCompletionGraphEvent); }

private:
    FWorkerBatchRun* Run;
};

} // namespace

// Owns the tasks and completion events of one frame's groups. Game thread only.
class FTickGroupSequencer {
public:
    static FTickGroupSequencer& Get() {
        static FTickGroupSequencer* const Sequencer = new FTickGroupSequencer();
        return *Sequencer;
    }

    // The machine's count is read once: before the command line is set the platform recomputes
    // it from the system's files on every call.
    int32 GetNumCores() {
        if (CoreCountOverride > 0) return CoreCountOverride;
        if (MachineCores == 0) MachineCores = FPlatformMisc::NumberOfCores();
        return MachineCores;
    }

    void StartFrame(float DeltaSeconds, ELevelTick TickType) {
        NumCores = GetNumCores();
        bLogEachTick = ReadIntVariable(TEXT("tick.LogTicks"), 0) != 0;
        bConcurrentTicks = NumCores > 2 && ReadIntVariable(TEXT("tick.AllowAsyncComponentTicks"), 0) != 0;
        FrameDeltaSeconds = DeltaSeconds;
        FrameTickType = TickType;
        for (int32 Group = 0; Group < TG_MAX; ++Group) {
            GroupCompletionEvents[Group].Empty();
            HeldTasks[Group].Reset();
            DirectTicks[Group].Reset();
            WorkerBatches[Group].Reset();
        }
        ReleasedBatchEvents.Empty();
        NextGroupToWait = TG_PrePhysics;
    }

    // Queues every function of Functions, loading each a few iterations before it is reached.
    void QueueTickFunctions(const TArray<FTickFunction*>& Functions, const FTickRunContext& Context) {
        FTickFunction* const* const Data = Functions.GetData();
        const int32 Num = Functions.Num();
        for (int32 Index = 0; Index < Num; ++Index) {
            if (Index + PrefetchDistance < Num) PrefetchForWrite(Data[Index + PrefetchDistance]);
            QueueTickFunction(*Data[Index], Context);
        }
    }

    FORCEINLINE void QueueTickFunction(FTickFunction& Tick, const FTickRunContext& Context) {
        const int32 Frame = CurrentFrame();
        if (Tick.TickVisitedFrame == Frame) return;
        Tick.TickVisitedFrame = Frame;
        // Last frame's event and run state must not look like this frame's to a dependent.
        Tick.CompletionEvent.SafeRelease();
        Tick.bDirectRunPending = false;
        Tick.bInWorkerBatch = false;
        if (Tick.bTickEnabled && (!Tick.ParentTickFunction || Tick.ParentTickFunction->bTickEnabled)) {
            if (Tick.Prerequisites.Num() == 0) {
                QueueWithoutPrerequisites(Tick, Context);
            } else {
                QueueWithPrerequisites(Tick, Context, Frame);
            }
        }
        Tick.TickQueuedFrame = Frame;
    }

    void ReleaseGroup(int32 Group, bool bBlockTillComplete) {
        FTaskGraph* const Graph = GetTaskGraph();
        TArray<FTaskGraphTask*>& Held = HeldTasks[Group];
        if (Held.Num() > 0) {
            if (NumCores > 2) {
                FTaskGraphEventArray Released;
                Released.Add(TGraphTask<FReleaseHeldTasksTask>::CreateTask(nullptr, ENamedThreads::GameThread)
                                 .ConstructAndDispatchWhenReady(&Held));
                Graph->WaitForEvents(Released, ENamedThreads::GameThread);
            } else {
                for (FTaskGraphTask* Task : Held) Task->Unlock(ENamedThreads::GameThread);
            }
            Held.Reset();
        }
        // Before the game thread's own ticks, so the workers run alongside them.
        ReleaseWorkerBatch(Group);
        RunDirectTicks(Group);

        if (!bBlockTillComplete && NumCores >= 3) {
            if (Graph) Graph->ProcessUntilIdle(ENamedThreads::GameThread);
            return;
        }
        for (int32 Waited = NextGroupToWait; Waited <= Group; ++Waited) {
            FTaskGraphEventArray& Events = GroupCompletionEvents[Waited];
            if (Events.IsEmpty()) continue;
            Graph->WaitForEvents(Events, ENamedThreads::GameThread);
            if (NumCores < 3 || Group == TG_NewlySpawned) {
                Events.Empty();
            } else {
                CleanupEvents.Add(TGraphTask<FReleaseEventsTask>::CreateTask(nullptr, ENamedThreads::GameThread)
                                      .ConstructAndDispatchWhenReady(std::move(Events)));
            }
        }
        NextGroupToWait = Group == TG_NewlySpawned ? int32(TG_NewlySpawned) : Group + 1;
    }

    void EndFrame() {
        if (!CleanupEvents.IsEmpty()) {
            GetTaskGraph()->WaitForEvents(CleanupEvents, ENamedThreads::GameThread);
            CleanupEvents.Empty();
        }
    }

    int32 CoreCountOverride = 0;

private:
    // The group a function runs in, from the highest group of its prerequisites.
    static int32 ChooseGroup(const FTickFunction& Tick, const FTickRunContext& Context, int32 HighestPrerequisiteGroup) {
        int32 Group = HighestPrerequisiteGroup;
        if (Tick.TickGroup > Group) Group = Tick.TickGroup;
        if (Context.TickGroup > Group) Group = Context.TickGroup;
        // A function lands in the physics step's own group only when it asked for it.
        if (Group == TG_DuringPhysics && Tick.TickGroup != TG_DuringPhysics) Group = TG_EndPhysics;
        // Functions registered after the last group (or a group run past the last) still run.
        if (Group > TG_NewlySpawned) Group = TG_NewlySpawned;
        return Group;
    }

    bool RunsOnWorker(const FTickFunction& Tick, int32 Group) const {
        return Tick.bMayRunOnWorker && bConcurrentTicks && Group == Tick.TickGroup;
    }

    // Most functions: nothing to look up, no event.
    void QueueWithoutPrerequisites(FTickFunction& Tick, const FTickRunContext& Context) {
        const int32 Group = ChooseGroup(Tick, Context, TG_PrePhysics);
        Tick.ActualTickGroup = ETickingGroup(Group);
        if (RunsOnWorker(Tick, Group)) {
            AddToWorkerBatch(Tick, Group, 0);
        } else {
            AddDirectTick(Tick, Group);
        }
    }

    void QueueWithPrerequisites(FTickFunction& Tick, const FTickRunContext& Context, int32 Frame) {
        // Up to 4 events stay on the stack; the recursion below needs one array per level.
        FTaskGraphEventArray PrerequisiteEvents;
        int32 HighestPrerequisiteGroup = TG_PrePhysics;
        bool bHasPendingPrerequisite = false;
        TArray<FTickPrerequisite>& Prerequisites = Tick.Prerequisites;
        for (int32 Index = 0; Index < Prerequisites.Num();) {
            FTickFunction* const Prerequisite = Prerequisites[Index].Get();
            if (!Prerequisite) {
                Prerequisites.RemoveAtSwap(Index, 1, false);
                continue;
            }
            ++Index;
            if (!Prerequisite->bRegistered) continue;
            QueueTickFunction(*Prerequisite, Context);
            if (Prerequisite->TickQueuedFrame != Frame) continue;
            if (Prerequisite->CompletionEvent.IsValid()) {
                // A completed event (a task of a group already waited for) holds nothing up.
                if (!Prerequisite->CompletionEvent->IsComplete()) PrerequisiteEvents.Add(Prerequisite->CompletionEvent);
            } else if (IsRunPending(*Prerequisite)) {
                bHasPendingPrerequisite = true;
            } else {
                // Disabled, or already run this frame: nothing to wait for.
                continue;
            }
            if (Prerequisite->ActualTickGroup > HighestPrerequisiteGroup) HighestPrerequisiteGroup = Prerequisite->ActualTickGroup;
        }

        const int32 Group = ChooseGroup(Tick, Context, HighestPrerequisiteGroup);
        Tick.ActualTickGroup = ETickingGroup(Group);
        const bool bOnWorker = RunsOnWorker(Tick, Group);
        if (PrerequisiteEvents.IsEmpty()) {
            if (!bOnWorker && !HasPendingWorkerPrerequisite(Tick, Frame)) {
                AddDirectTick(Tick, Group);
                return;
            }
            if (bOnWorker) {
                const int32 Wave = FindWorkerWave(Tick, Group, Frame);
                if (Wave != INDEX_NONE) {
                    AddToWorkerBatch(Tick, Group, Wave);
                    return;
                }
            }
        }
        if (bHasPendingPrerequisite) AddPendingPrerequisiteEvents(Tick, Frame, PrerequisiteEvents);
        FTaskGraphEventRef Event;
        FTaskGraphTask* const Task =
            TGraphTask<FTickExecutionTask>::CreateTask(&PrerequisiteEvents, Context.Thread)
                .ConstructAndHold(Event, &Tick, Context.DeltaSeconds, Context.TickType, Group,
                                  bOnWorker ? int32(ENamedThreads::AnyThread) : int32(ENamedThreads::GameThread), bLogEachTick);
        HeldTasks[Group].Add(Task);
        GroupCompletionEvents[Group].Add(Event);
        Tick.CompletionEvent = std::move(Event);
    }

    void AddDirectTick(FTickFunction& Tick, int32 Group) {
        Tick.bDirectRunPending = true;
        DirectTicks[Group].Add(&Tick);
    }

    void AddToWorkerBatch(FTickFunction& Tick, int32 Group, int32 Wave) {
        TArray<FTickWorkerBatchEntry>& Entries = WorkerBatches[Group].Waves[Wave];
        Tick.bInWorkerBatch = true;
        Tick.WorkerWave = uint8(Wave);
        Tick.WorkerBatchSlot = Entries.Num();
        FTickWorkerBatchEntry& Entry = Entries[Entries.AddDefaulted()];
        Entry.Tick = &Tick;
    }

    // The batch entry of a function waiting in a worker batch that has not been released, or
    // null. Once a batch is released its entries are gone: queuing happens only before a group's
    // release or after waiting for it, so a released batch has run.
    FTickWorkerBatchEntry* FindPendingBatchEntry(const FTickFunction& Tick) {
        if (!Tick.bInWorkerBatch) return nullptr;
        TArray<FTickWorkerBatchEntry>& Entries = WorkerBatches[Tick.ActualTickGroup].Waves[Tick.WorkerWave];
        if (Tick.WorkerBatchSlot >= Entries.Num() || Entries[Tick.WorkerBatchSlot].Tick != &Tick) return nullptr;
        return &Entries[Tick.WorkerBatchSlot];
    }

    // Queued this frame into a game-thread list or a worker batch, and not run yet.
    bool IsRunPending(const FTickFunction& Tick) { return Tick.bDirectRunPending || FindPendingBatchEntry(Tick) != nullptr; }

    // Whether a prerequisite of Tick (queued this frame, without an event) waits in a worker batch:
    // game-thread list order cannot keep a function behind it.
    bool HasPendingWorkerPrerequisite(const FTickFunction& Tick, int32 Frame) {
        for (const FTickPrerequisite& Entry : Tick.Prerequisites) {
            const FTickFunction* const Prerequisite = Entry.Function;
            if (Prerequisite->bRegistered && Prerequisite->TickQueuedFrame == Frame && FindPendingBatchEntry(*Prerequisite)) return true;
        }
        return false;
    }

    // The wave of Group's worker batch that a worker function, with no event to wait for, can
    // join; INDEX_NONE when it must become a task (it waits for a game-thread function of its own
    // group, or the waves run out).
    int32 FindWorkerWave(const FTickFunction& Tick, int32 Group, int32 Frame) {
        int32 Wave = 0;
        bool bWaitsForEarlierBatch = false;
        for (const FTickPrerequisite& Entry : Tick.Prerequisites) {
            const FTickFunction* const Prerequisite = Entry.Function;
            if (!Prerequisite->bRegistered || Prerequisite->TickQueuedFrame != Frame) continue;
            // A game-thread function of an earlier group runs while that group is released.
            if (Prerequisite->bDirectRunPending) {
                if (Prerequisite->ActualTickGroup == Group) return INDEX_NONE;
                continue;
            }
            if (!FindPendingBatchEntry(*Prerequisite)) continue;
            if (Prerequisite->ActualTickGroup < Group) {
                bWaitsForEarlierBatch = true;
            } else if (Prerequisite->WorkerWave + 1 > Wave) {
                Wave = Prerequisite->WorkerWave + 1;
            }
        }
        if (Wave >= MaxWorkerWaves) return INDEX_NONE;
        if (bWaitsForEarlierBatch) WorkerBatches[Group].bWaitsForEarlierBatches = true;
        return Wave;
    }

    // Gives every pending function Tick waits for an event that completes once it ran.
    void AddPendingPrerequisiteEvents(FTickFunction& Tick, int32 Frame, FTaskGraphEventArray& OutEvents) {
        for (const FTickPrerequisite& Entry : Tick.Prerequisites) {
            FTickFunction* const Prerequisite = Entry.Function;
            // Two entries may name the same function: one event serves both.
            if (!Prerequisite->bRegistered || Prerequisite->TickQueuedFrame != Frame || Prerequisite->CompletionEvent.IsValid()) continue;
            FTickWorkerBatchEntry* const BatchEntry = FindPendingBatchEntry(*Prerequisite);
            if (!Prerequisite->bDirectRunPending && !BatchEntry) continue;
            Prerequisite->CompletionEvent = FTaskGraphEvent::Create();
            if (BatchEntry) BatchEntry->Event = Prerequisite->CompletionEvent;
            OutEvents.Add(Prerequisite->CompletionEvent);
        }
    }

    // Hands each wave of the group's worker batch to a few tasks, one per worker, that share
    // out its functions; the entries move to the tasks, which never touch the sequencer.
    void ReleaseWorkerBatch(int32 Group) {
        FTickWorkerBatch& Batch = WorkerBatches[Group];
        if (Batch.Waves[0].IsEmpty()) return;
        const int32 NumWorkers = FMath::Max(1, GetTaskGraph()->GetWorkerCount());
        FTaskGraphEventArray PreviousWave;
        if (Batch.bWaitsForEarlierBatches) PreviousWave = ReleasedBatchEvents;
        for (TArray<FTickWorkerBatchEntry>& Wave : Batch.Waves) {
            const int32 Num = Wave.Num();
            if (Num == 0) break;
            const int32 NumTasks = FMath::Min(NumWorkers, Num);
            FWorkerBatchRun* const Run = new FWorkerBatchRun(std::move(Wave), FrameDeltaSeconds, FrameTickType, Group, bLogEachTick, NumTasks);
            // The same room next time without growing through every size again.
            Wave.Reserve(Num);
            FTaskGraphEventArray ThisWave;
            for (int32 Task = 0; Task < NumTasks; ++Task) {
                FTaskGraphEventRef Event = TGraphTask<FWorkerBatchTask>::CreateTask(PreviousWave.IsEmpty() ? nullptr : &PreviousWave,
                                                                                    ENamedThreads::GameThread)
                                               .ConstructAndDispatchWhenReady(Run);
                GroupCompletionEvents[Group].Add(Event);
                ReleasedBatchEvents.Add(Event);
                ThisWave.Add(Event);
            }
            PreviousWave = std::move(ThisWave);
        }
        Batch.bWaitsForEarlierBatches = false;
    }

    void RunDirectTicks(int32 Group) {
        TArray<FTickFunction*>& Ticks = DirectTicks[Group];
        // By index: the array is not touched by the ticks, but stays valid only this way if it were.
        for (int32 Index = 0; Index < Ticks.Num(); ++Index) {
            if (Index + PrefetchDistance < Ticks.Num()) PrefetchObject(Ticks[Index + PrefetchDistance]);
            FTickFunction& Tick = *Ticks[Index];
            Tick.bDirectRunPending = false;
            if (bLogEachTick) LogTickRun(Tick, Group, ENamedThreads::GameThread);
            Tick.ExecuteTick(FrameDeltaSeconds, FrameTickType, ENamedThreads::GameThread, Tick.CompletionEvent);
            if (Tick.CompletionEvent.IsValid()) Tick.CompletionEvent->DispatchSubsequents(ENamedThreads::GameThread);
        }
        Ticks.Reset();
    }

    int32 MachineCores = 0;
    FTaskGraphEventArray GroupCompletionEvents[TG_MAX];
    TArray<FTaskGraphTask*> HeldTasks[TG_MAX];
    TArray<FTickFunction*> DirectTicks[TG_MAX];
    FTickWorkerBatch WorkerBatches[TG_MAX];
    // The tasks of every worker batch released this frame.
    FTaskGraphEventArray ReleasedBatchEvents;
    FTaskGraphEventArray CleanupEvents;
    int32 NextGroupToWait = TG_PrePhysics;
    bool bConcurrentTicks = false;
    bool bLogEachTick = false;
    int32 NumCores = 1;
    float FrameDeltaSeconds = 0.0f;
    ELevelTick FrameTickType = LEVELTICK_All;
};

// ---- Console ----

namespace {

// A tick function that does nothing, for measuring the cost of ticking itself.
struct FTestTickFunction : public FTickFunction {
    FTestTickFunction() {
        bCanEverTick = true;
        bTickEvenWhenPaused = true;
    }
    FString DiagnosticMessage() override { return FString(TEXT("test")); }
};

constexpr int32 NumTestTicks = 10000;

// The test ticks live for the whole run (never destroyed at exit: their lists may be gone).
struct FTestTicks {
    // Side by side in one block.
    FTestTickFunction* Contiguous = nullptr;
    // Separately allocated, 8 same-sized spacers apart when they were made.
    TArray<FTestTickFunction*> Indirect;

    void Remove() {
        delete[] Contiguous;
        Contiguous = nullptr;
        for (FTestTickFunction* Tick : Indirect) delete Tick;
        Indirect.Empty(NumTestTicks);
    }

    void AddContiguous(UWorld* World) {
        Remove();
        ULevel* const Level = FindTargetLevel(World);
        if (!Level) return;
        Contiguous = new FTestTickFunction[NumTestTicks];
        for (int32 Index = 0; Index < NumTestTicks; ++Index) Contiguous[Index].RegisterTickFunction(Level);
    }

    void AddIndirect(UWorld* World) {
        Remove();
        ULevel* const Level = FindTargetLevel(World);
        if (!Level) return;
        TArray<FTestTickFunction*> Spacers;
        Spacers.Reserve(NumTestTicks * 8);
        for (int32 Index = 0; Index < NumTestTicks; ++Index) {
            for (int32 Spacer = 0; Spacer < 8; ++Spacer) Spacers.Add(new FTestTickFunction());
            FTestTickFunction* const Tick = new FTestTickFunction();
            Tick->RegisterTickFunction(Level);
            Indirect.Add(Tick);
        }
        for (FTestTickFunction* Spacer : Spacers) delete Spacer;
    }

    static ULevel* FindTargetLevel(UWorld* World) {
        ULevel* const Level = FTickTaskManager::Get().FindPersistentLevel(World);
        if (!Level || !Level->TickTaskLevel) {
            FW_LOG(LogTick, Warning, TEXT("No persistent level with a tick list in the current world; no test ticks added."));
            return nullptr;
        }
        return Level;
    }

    static FTestTicks& Get() {
        static FTestTicks* const Ticks = new FTestTicks();
        return *Ticks;
    }
};

struct FTestTickCommands {
    FTestTickCommands() {
        FConsoleManager& Manager = FConsoleManager::Get();
        Manager.RegisterCommand(TEXT("tick.AddTestTickFunctions"), TEXT("Add no-op ticks to test performance of ticking infrastructure."),
                                FConsoleCommandWithWorldAndArgsDelegate::CreateLambda(
                                    [](const TArray<FString>&, UWorld* World) { FTestTicks::Get().AddContiguous(World); }),
                                CF_Default);
        Manager.RegisterCommand(TEXT("tick.AddIndirectTestTickFunctions"),
                                TEXT("Add no-op ticks to test performance of ticking infrastructure."),
                                FConsoleCommandWithWorldAndArgsDelegate::CreateLambda(
                                    [](const TArray<FString>&, UWorld* World) { FTestTicks::Get().AddIndirect(World); }),
                                CF_Default);
        Manager.RegisterCommand(TEXT("tick.RemoveTestTickFunctions"),
                                TEXT("Remove no-op ticks to test performance of ticking infrastructure."),
                                FConsoleCommandWithWorldAndArgsDelegate::CreateLambda(
                                    [](const TArray<FString>&, UWorld*) { FTestTicks::Get().Remove(); }),
                                CF_Default);
    }
};
FTestTickCommands GTestTickCommands;

} // namespace

// ---- FTickTaskManager ----

FTickTaskManagerInterface& FTickTaskManagerInterface::Get() { return FTickTaskManager::Get(); }

FTickTaskManager& FTickTaskManager::Get() {
    // Never destroyed: tick functions in static objects unregister during exit.
    static FTickTaskManager* const Manager = new FTickTaskManager();
    return *Manager;
}

FTickTaskManager::FTickTaskManager() : Sequencer(FTickGroupSequencer::Get()) {
    FConsoleManager::Get().RegisterExecCommand(TEXT("dumpticks"), TEXT("Dumps all tick functions registered with FTickTaskManager to log."),
                                               CF_Default);
}

FTickTaskManager::~FTickTaskManager() = default;

FTickTaskLevel* FTickTaskManager::AllocateTickList() { return new FTickTaskLevel(); }

void FTickTaskManager::FreeTickList(FTickTaskLevel* List) {
    if (!List) return;
    checkf(!List->bFrameRunning, u"A tick list was freed while its frame runs");
    for (FWorldLists& Known : KnownWorlds) {
        for (int32 Index = Known.Lists.Num() - 1; Index >= 0; --Index) {
            if (Known.Lists[Index] == List) Known.Lists.RemoveAt(Index, 1, false);
        }
    }
    delete List;
}

void FTickTaskManager::StartFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels,
                                  float DeltaSeconds, ELevelTick TickType) {
    checkf(!bFrameRunning, u"A tick frame began while another one runs");
    Context.DeltaSeconds = DeltaSeconds;
    Context.TickType = TickType;
    Context.TickGroup = TG_PrePhysics;
    Context.Thread = ENamedThreads::GameThread;
    CurrentWorld = World;
    bFrameRunning = true;
    FillFrameLists(WorldTickList, Levels);

    FWorldLists& Known = FindOrAddWorldLists(World);
    Known.Lists.Reset();
    for (FTickTaskLevel* List : FrameLists) Known.Lists.Add(List);
    Known.PersistentLevel = Levels.Num() > 0 ? Levels[0] : nullptr;
}

void FTickTaskManager::FillFrameLists(FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels) {
    FrameLists.Reset();
    if (WorldTickList) FrameLists.Add(WorldTickList);
    for (ULevel* Level : Levels) {
        if (Level && Level->bIsVisible && Level->TickTaskLevel) FrameLists.Add(Level->TickTaskLevel);
    }
}

void FTickTaskManager::BeginFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels,
                                  float DeltaSeconds, ELevelTick TickType) {
    StartFrame(World, WorldTickList, Levels, DeltaSeconds, TickType);
    Sequencer.StartFrame(DeltaSeconds, TickType);
    for (FTickTaskLevel* List : FrameLists) {
        List->Context = Context;
        List->bFrameRunning = true;
    }
    for (FTickTaskLevel* List : FrameLists) {
        Sequencer.QueueTickFunctions(List->EnabledArray, List->Context);
    }
}

void FTickTaskManager::RunGroup(ETickingGroup Group, bool bBlockTillComplete) {
    checkf(bFrameRunning, u"A tick group was run outside a frame");
    checkf(Group >= TG_PrePhysics && Group < TG_MAX, u"Tick group %d is out of range", int32(Group));
    Sequencer.ReleaseGroup(Group, bBlockTillComplete);
    ++Context.TickGroup;
    if (!bBlockTillComplete) return;
    // Functions registered by ticks go into the next group; within the last one they may keep
    // registering others, which the bound on rounds stops.
    for (int32 Round = 0; Round < 101; ++Round) {
        int32 NumQueued = 0;
        for (FTickTaskLevel* List : FrameLists) {
            List->Context.TickGroup = Context.TickGroup;
            for (FTickFunction* Function : List->NewlySpawnedFunctions) Sequencer.QueueTickFunction(*Function, List->Context);
            NumQueued += List->NewlySpawnedFunctions.Num();
            List->NewlySpawnedFunctions.Reset();
        }
        if (NumQueued == 0 || Context.TickGroup != TG_NewlySpawned) break;
        Sequencer.ReleaseGroup(TG_NewlySpawned, true);
    }
}

void FTickTaskManager::FinishFrame() {
    Sequencer.EndFrame();
    for (FTickTaskLevel* List : FrameLists) {
        List->bFrameRunning = false;
        // Whatever no blocking group picked up is queued with the enabled set next frame; kept
        // here it could outlive its function's unregistration, which only looks while a frame runs.
        List->NewlySpawnedFunctions.Reset();
    }
    EndFrame();
}

void FTickTaskManager::EndFrame() {
    bFrameRunning = false;
    CurrentWorld = nullptr;
    FrameLists.Reset();
}

void FTickTaskManager::RunPausedFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels,
                                      float DeltaSeconds, ELevelTick TickType) {
    StartFrame(World, WorldTickList, Levels, DeltaSeconds, TickType);
    const int32 Frame = CurrentFrame();
    for (FTickTaskLevel* List : FrameLists) {
        PausedScratch.Reset();
        PausedScratch = List->EnabledArray;
        for (FTickFunction* Function : PausedScratch) {
            Function->CompletionEvent.SafeRelease();
            if (!Function->bTickEvenWhenPaused || !Function->bTickEnabled) continue;
            if (Function->ParentTickFunction && !Function->ParentTickFunction->bTickEnabled) continue;
            Function->TickVisitedFrame = Frame;
            Function->TickQueuedFrame = Frame;
            Function->ExecuteTick(DeltaSeconds, TickType, ENamedThreads::GameThread, FTaskGraphEventRef());
            Function->CompletionEvent.SafeRelease();
        }
    }
    EndFrame();
}

void FTickTaskManager::DumpTickFunctions(FOutputDevice& Ar, UWorld* World, bool bEnabled, bool bDisabled) {
    Ar.Log(TEXT(""));
    Ar.LogFormat(TEXT("============================ Tick Functions (%s) ============================"),
                 bEnabled && bDisabled ? TEXT("All") : (bEnabled ? TEXT("Enabled") : TEXT("Disabled")));
    int32 NumEnabled = 0;
    int32 NumDisabled = 0;
    auto DumpSet = [&Ar](const TSet<FTickFunction*>& Functions) {
        for (FTickFunction* Function : Functions) {
            const FString Message = Function->DiagnosticMessage();
            Ar.LogFormat(TEXT("%s, %s, ActualTickGroup: %s, Prerequesities: %d"), *Message,
                         Function->bTickEnabled ? TEXT("Enabled") : TEXT("Disabled"), GetTickingGroupName(Function->ActualTickGroup),
                         Function->Prerequisites.Num());
            for (const FTickPrerequisite& Entry : Function->Prerequisites) {
                UObject* const Object = Entry.Object.Get(true);
                if (Object && Entry.Function) {
                    const FString ObjectName = Object->GetClassAndPathName();
                    const FString PrerequisiteMessage = Entry.Function->DiagnosticMessage();
                    Ar.LogFormat(TEXT("    %s, %s"), *ObjectName, *PrerequisiteMessage);
                } else {
                    Ar.Log(TEXT("    Invalid Prerequisite"));
                }
            }
        }
    };
    if (const FWorldLists* Known = FindWorldLists(World)) {
        for (FTickTaskLevel* List : Known->Lists) {
            if (bEnabled) DumpSet(List->EnabledFunctions);
            if (bDisabled) DumpSet(List->DisabledFunctions);
            NumEnabled += List->EnabledFunctions.Num();
            NumDisabled += List->DisabledFunctions.Num();
        }
    }
    Ar.Log(TEXT(""));
    Ar.LogFormat(TEXT("Total registered tick functions: %d, enabled: %d, disabled: %d."), NumEnabled + NumDisabled, NumEnabled,
                 NumDisabled);
    Ar.Log(TEXT(""));
}

ULevel* FTickTaskManager::FindPersistentLevel(UWorld* World) const {
    const FWorldLists* Known = FindWorldLists(World);
    return Known ? static_cast<ULevel*>(Known->PersistentLevel.Get(true)) : nullptr;
}

void FTickTaskManager::OverrideCoreCount(int32 NumCores) { Sequencer.CoreCountOverride = NumCores; }

FTickTaskManager::FWorldLists& FTickTaskManager::FindOrAddWorldLists(UWorld* World) {
    for (FWorldLists& Known : KnownWorlds) {
        if (Known.World == World) return Known;
    }
    FWorldLists& Added = KnownWorlds[KnownWorlds.AddDefaulted()];
    Added.World = World;
    return Added;
}

const FTickTaskManager::FWorldLists* FTickTaskManager::FindWorldLists(UWorld* World) const {
    for (const FWorldLists& Known : KnownWorlds) {
        if (Known.World == World) return &Known;
    }
    return nullptr;
}
