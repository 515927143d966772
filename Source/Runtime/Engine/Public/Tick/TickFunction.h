// Tick functions: the records, embedded in the objects that tick, that the tick task manager runs
// once per frame in their tick group, after the tick functions they depend on. A tick function
// is registered with one level's tick list; while registered and enabled it runs every frame
// that is not a pause frame (there is no interval of its own). All operations here are for the
// game thread; only ExecuteTick of a function allowed on workers runs elsewhere.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/WeakObjectPtr.h"

class FTickTaskLevel;
class ULevel;
class UObject;
struct FTickFunction;

// The phases of a frame, run in this order. Stored in one byte.
enum ETickingGroup : uint8 {
    TG_PrePhysics = 0,
    TG_StartPhysics = 1,
    TG_DuringPhysics = 2,
    TG_EndPhysics = 3,
    TG_PreCloth = 4,
    TG_StartCloth = 5,
    TG_EndCloth = 6,
    TG_PostPhysics = 7,
    TG_PostUpdateWork = 8,
    // Where functions registered late in the frame run once every other group is done.
    TG_NewlySpawned = 9,
    TG_MAX = 10,
};

// The enumerator's name ("TG_PrePhysics"), or "TG_MAX" for anything out of range. Static text.
const TCHAR* GetTickingGroupName(int32 Group);

// What a world's tick does this frame; passed through to every tick function.
enum ELevelTick : int32 {
    LEVELTICK_TimeOnly = 0,
    LEVELTICK_ViewportsOnly = 1,
    LEVELTICK_All = 2,
    LEVELTICK_PauseTick = 3,
};

// One dependency: Function must finish before the dependent runs. Usable only while Object
// still resolves (an object pending kill counts as resolved).
struct FTickPrerequisite {
    FWeakObjectPtr Object;
    FTickFunction* Function = nullptr;

    FTickPrerequisite() = default;
    FTickPrerequisite(UObject* InObject, FTickFunction* InFunction) : Object(InObject), Function(InFunction) {}
    // The function, or null when its object has gone.
    FTickFunction* Get() const { return Object.Get(true) ? Function : nullptr; }
    bool operator==(const FTickPrerequisite& Other) const { return Object == Other.Object && Function == Other.Function; }
};

struct FTickFunction {
    FTickFunction();
    // Unregisters; the object must not be ticking (its frame's task must be done).
    virtual ~FTickFunction();
    FTickFunction(const FTickFunction&) = delete;
    FTickFunction& operator=(const FTickFunction&) = delete;

    // The work. CurrentThread is the task-graph thread running it (ENamedThreads::GameThread
    // unless the function may run on workers); MyCompletionGraphEvent is the event of this
    // frame's task (null when the manager ran the function directly without one).
    virtual void ExecuteTick(float DeltaTime, ELevelTick TickType, int32 CurrentThread,
                             const FTaskGraphEventRef& MyCompletionGraphEvent) {}
    // What the dump prints for this function.
    virtual FString DiagnosticMessage() { return FString(TEXT("invalid")); }

    // Adds the function to Level's tick list (nothing when already registered). Level must have
    // a tick list.
    void RegisterTickFunction(ULevel* Level);
    // The same with a tick list directly (a world's own list).
    void RegisterTickFunction(FTickTaskLevel* List);
    void UnRegisterTickFunction();
    bool IsTickFunctionRegistered() const { return bRegistered; }

    // Moves a registered function between its list's enabled and disabled sets.
    void SetTickFunctionEnable(bool bInEnabled);
    bool IsTickFunctionEnabled() const { return bTickEnabled; }

    // Makes TargetFunction (owned by TargetObject) run before this one. Nothing when either
    // side can never tick (neither bCanEverTick nor registered) or the pair is listed already.
    void AddPrerequisite(UObject* TargetObject, FTickFunction& TargetFunction);
    // Removes every listed pair equal to (TargetObject, TargetFunction); answers how many went.
    int32 RemovePrerequisite(UObject* TargetObject, FTickFunction& TargetFunction);
    const TArray<FTickPrerequisite>& GetPrerequisites() const { return Prerequisites; }
    // The event of this frame's task; null when the function runs directly without one. Work a
    // tick starts elsewhere can hold it open with DontCompleteUntil.
    const FTaskGraphEventRef& GetCompletionEvent() const { return CompletionEvent; }

    // The group the owner asks for.
    ETickingGroup TickGroup = TG_PrePhysics;
    // The group the function was queued into this frame (later than TickGroup when a
    // prerequisite runs later, or when it was registered while the frame ran).
    ETickingGroup ActualTickGroup = TG_PrePhysics;
    uint8 bTickEvenWhenPaused : 1;
    uint8 bCanEverTick : 1;
    // Read by owners when they register; the function itself does not use it.
    uint8 bStartWithTickEnabled : 1;
    uint8 bAllowTickOnDedicatedServer : 1;
    // May run on a worker thread when concurrent ticks are on and it runs in its own group.
    uint8 bMayRunOnWorker : 1;
    // When set, this function only runs while that one is enabled.
    FTickFunction* ParentTickFunction = nullptr;

private:
    friend class FTickTaskManager;
    friend class FTickGroupSequencer;
    friend class FTickTaskLevel;

    // Takes the function out of its list's sets (enabled or disabled, and newly spawned while the
    // list's frame runs).
    void RemoveFromTickList();

    // Everything queuing reads and writes, from the vtable pointer to Prerequisites, sits in the
    // first 64 bytes: a frame's walk over thousands of functions loads one cache line for each.
    uint8 bRegistered : 1;
    uint8 bTickEnabled : 1;
    // Queued this frame to run directly on the game thread, not run yet.
    uint8 bDirectRunPending : 1;
    // Queued this frame into its group's worker batch (slot WorkerBatchSlot of wave WorkerWave).
    uint8 bInWorkerBatch : 1;
    uint8 WorkerWave = 0;
    // Frame counter values (low 32 bits) when queuing last visited / finished this function.
    int32 TickVisitedFrame = -1;
    int32 TickQueuedFrame = -1;
    int32 WorkerBatchSlot = 0;
    // The event of this frame's task: valid only from queuing to the next queuing.
    FTaskGraphEventRef CompletionEvent;
    TArray<FTickPrerequisite> Prerequisites;
    FTickTaskLevel* TickList = nullptr;
    // Where the function sits in its list's flat array of enabled functions.
    int32 EnabledSlot = INDEX_NONE;
};
