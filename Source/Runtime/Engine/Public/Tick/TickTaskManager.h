// The tick task manager: runs every tick function of a world each frame. A world's tick drives
// it through one fixed sequence, BeginFrame, RunGroup for each tick group in order, FinishFrame
// (or RunPausedFrame alone while paused). BeginFrame queues every enabled function of the
// world's own tick list and of its visible levels' lists behind its prerequisites; RunGroup
// releases one group and, when asked, waits for it and every earlier group. Functions
// registered while a frame runs are queued into the next group that is released.
// Game thread only; the manager is a process-wide singleton (FTickTaskManagerInterface::Get).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Tick/TickFunction.h"

class FOutputDevice;
class ULevel;
class UWorld;

// Where a queued function runs: the frame's delta and tick type, the group being queued into
// and the thread doing the queuing.
struct FTickRunContext {
    float DeltaSeconds = 0.0f;
    ELevelTick TickType = LEVELTICK_All;
    int32 TickGroup = TG_PrePhysics;
    int32 Thread = ENamedThreads::GameThread;
};

// The tick functions registered with one level (or with a world itself). Made and destroyed
// through the manager (AllocateTickList / FreeTickList).
class FTickTaskLevel {
public:
    FTickTaskLevel() = default;
    // Leaves every function of its sets unregistered (other fields untouched), so each can be
    // registered with another list.
    ~FTickTaskLevel();
    FTickTaskLevel(const FTickTaskLevel&) = delete;
    FTickTaskLevel& operator=(const FTickTaskLevel&) = delete;

    int32 GetNumEnabled() const { return EnabledFunctions.Num(); }
    int32 GetNumDisabled() const { return DisabledFunctions.Num(); }
    int32 GetNumNewlySpawned() const { return NewlySpawnedFunctions.Num(); }

private:
    friend struct FTickFunction;
    friend class FTickTaskManager;
    friend class FTickGroupSequencer;

    void AddTickFunction(FTickFunction* Function);
    void RemoveTickFunction(FTickFunction* Function);

    TSet<FTickFunction*> EnabledFunctions;
    // The enabled set again as a flat array, which each frame walks: a set's walk skips holes and
    // reaches every function through an element record. Each function keeps its slot.
    TArray<FTickFunction*> EnabledArray;
    TSet<FTickFunction*> DisabledFunctions;
    // Enabled functions registered while the frame runs, waiting to be queued.
    TSet<FTickFunction*> NewlySpawnedFunctions;
    FTickRunContext Context;
    bool bFrameRunning = false;
};

// The same list under the name the world and level code use for it.
using FLevelTickList = FTickTaskLevel;

// The manager's operations, as the world tick and the console call them.
class FTickTaskManagerInterface {
public:
    virtual ~FTickTaskManagerInterface() = default;
    // A new empty list, owned by the caller until FreeTickList.
    virtual FTickTaskLevel* AllocateTickList() = 0;
    // Deletes the list (null: nothing); its functions become unregistered. Not while its frame runs.
    virtual void FreeTickList(FTickTaskLevel* List) = 0;
    // Starts a frame of World: queues the enabled functions of WorldTickList (may be null) and
    // of every visible level of Levels (in order; the persistent level first).
    virtual void BeginFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels,
                            float DeltaSeconds, ELevelTick TickType) = 0;
    // A whole pause frame: runs, on the game thread and in set order, the enabled functions
    // marked bTickEvenWhenPaused. Nothing is queued.
    virtual void RunPausedFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels,
                                float DeltaSeconds, ELevelTick TickType) = 0;
    // Releases Group; with bBlockTillComplete waits until it and every earlier group are done,
    // then runs the functions registered meanwhile.
    virtual void RunGroup(ETickingGroup Group, bool bBlockTillComplete) = 0;
    // Ends the frame: waits for the frame's clean-up work and forgets the world.
    virtual void FinishFrame() = 0;
    // Writes every function registered with World's lists (as of its last frame): the enabled
    // sets with bEnabled, the disabled sets with bDisabled; the totals count both.
    virtual void DumpTickFunctions(FOutputDevice& Ar, UWorld* World, bool bEnabled, bool bDisabled) = 0;

    // The manager, made on first use (which registers the "dumpticks" command).
    static FTickTaskManagerInterface& Get();
};

class FTickGroupSequencer;

class FTickTaskManager : public FTickTaskManagerInterface {
public:
    FTickTaskManager();
    ~FTickTaskManager() override;

    FTickTaskLevel* AllocateTickList() override;
    void FreeTickList(FTickTaskLevel* List) override;
    void BeginFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels, float DeltaSeconds,
                    ELevelTick TickType) override;
    void RunPausedFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels, float DeltaSeconds,
                        ELevelTick TickType) override;
    void RunGroup(ETickingGroup Group, bool bBlockTillComplete) override;
    void FinishFrame() override;
    void DumpTickFunctions(FOutputDevice& Ar, UWorld* World, bool bEnabled, bool bDisabled) override;

    // The persistent level World passed with its last frame, or null.
    ULevel* FindPersistentLevel(UWorld* World) const;
    // The physical core count the threading decisions use; 0 restores the machine's. For tests
    // and benchmarks that compare the few-core and many-core paths.
    void OverrideCoreCount(int32 NumCores);

    static FTickTaskManager& Get();

private:
    // The lists a world passed with its last frame, for the dump and the test commands.
    struct FWorldLists {
        UWorld* World = nullptr;
        // The world's own list, then its visible levels' lists; freed lists are taken out.
        TArray<FTickTaskLevel*> Lists;
        FWeakObjectPtr PersistentLevel;
    };

    void StartFrame(UWorld* World, FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels, float DeltaSeconds,
                    ELevelTick TickType);
    void FillFrameLists(FTickTaskLevel* WorldTickList, const TArray<ULevel*>& Levels);
    void EndFrame();
    FWorldLists& FindOrAddWorldLists(UWorld* World);
    const FWorldLists* FindWorldLists(UWorld* World) const;

    FTickGroupSequencer& Sequencer;
    UWorld* CurrentWorld = nullptr;
    TArray<FTickTaskLevel*> FrameLists;
    FTickRunContext Context;
    bool bFrameRunning = false;
    TArray<FWorldLists> KnownWorlds;
    // Functions of a pause frame, copied out of the sets so that a tick may register others.
    TArray<FTickFunction*> PausedScratch;
};
