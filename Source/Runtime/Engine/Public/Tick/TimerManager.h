// Timers in game time: callers arm a callback with a rate, an optional first delay and a looping
// flag and get an FTimerHandle back; Tick(DeltaTime), called once a frame by the manager's owner,
// advances the manager's own clock and runs every callback whose time has passed. Game thread
// only; callbacks run inside Tick and may arm, clear, pause and unpause any timer, their own too.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "UObject/ScriptDelegates.h"

// Designates at most one timer; -1 is the invalid handle. A handle keeps its value after its timer
// ended, and arming through a handle that holds a value reuses it.
struct FTimerHandle {
    int32 Handle = -1;

    bool IsValid() const { return Handle != -1; }
    void Invalidate() { Handle = -1; }
    friend bool operator==(FTimerHandle A, FTimerHandle B) { return A.Handle == B.Handle; }
    friend bool operator!=(FTimerHandle A, FTimerHandle B) { return A.Handle != B.Handle; }
};

// A native callback (function, lambda, method of an object held weakly or not).
using FTimerDelegate = TDelegate<void()>;
// A script callback: a function without parameters named on an object held weakly.
using FTimerDynamicDelegate = TScriptDelegate<void()>;

enum class ETimerState : uint8 {
    Pending,   // armed before this frame's Tick: ExpireTime is the time remaining
    Active,    // in the heap: ExpireTime is the due instant on the manager's clock
    Paused,    // ExpireTime is the time remaining
    Executing, // its callback is running inside Tick: ExpireTime is the due instant
};

class FTimerManager {
public:
    FTimerManager();
    ~FTimerManager();
    FTimerManager(const FTimerManager&) = delete;
    FTimerManager& operator=(const FTimerManager&) = delete;

    // Ends the handle's timer if it has one, then, when Rate > 0, arms a timer (a new handle value
    // when InOutHandle is invalid) that first fires FirstDelay seconds from now (Rate seconds when
    // FirstDelay < 0) and, when looping, every Rate seconds after that. A timer armed before this
    // frame's Tick (or from a callback) counts from the clock that Tick reaches. With Rate <= 0 no
    // timer is armed and the handle keeps its value. The callback is copied.
    void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Callback, float Rate, bool bLooping,
                  float FirstDelay = -1.0f);
    void SetTimer(FTimerHandle& InOutHandle, const FTimerDynamicDelegate& Callback, float Rate, bool bLooping,
                  float FirstDelay = -1.0f);

    // Ends the handle's timer wherever it is; nothing for a handle without one. The caller's handle
    // keeps its value.
    void ClearTimer(FTimerHandle Handle);
    // Ends every timer whose callback is bound to Object (a native binding to that object, or a
    // script binding whose object is Object and has the function). Nothing for null.
    void ClearTimersOfObject(const void* Object);
    // A paused timer keeps its remaining time until unpaused. Pausing a one-shot timer from its
    // own callback ends it.
    void PauseTimer(FTimerHandle Handle);
    void UnPauseTimer(FTimerHandle Handle);

    // Pending, active, paused or executing.
    bool TimerExists(FTimerHandle Handle) const;
    // Exists and is not paused.
    bool IsTimerActive(FTimerHandle Handle) const;
    bool IsTimerPaused(FTimerHandle Handle) const;
    // Seconds between firings; -1 when the handle has no timer.
    float GetTimerRate(FTimerHandle Handle) const;
    // Seconds until the timer is due (0 or less for the timer whose callback is running); -1 when
    // the handle has no timer.
    float GetTimerRemaining(FTimerHandle Handle) const;
    // Rate minus the remaining time; -1 when the handle has no timer.
    float GetTimerElapsed(FTimerHandle Handle) const;
    // The handle of the first timer armed with an equal script callback, or the invalid handle.
    FTimerHandle FindTimerHandle(const FTimerDynamicDelegate& Callback) const;

    // Advances the clock by DeltaTime seconds and runs the callbacks of the timers due before the
    // new time (a timer due exactly now waits for the next Tick); a looping timer several periods
    // late makes all its calls in a row.
    void Tick(float DeltaTime);

    // The manager's clock: the sum of every DeltaTime ticked.
    double GetTime() const { return ManagerTime; }

private:
    struct FTimerCallback {
        FTimerDelegate Native;
        FTimerDynamicDelegate Dynamic;

        bool IsBound() const;
        bool IsBoundToObject(const void* Object) const;
        void Unbind();
    };

    // One cache line each: Tick reads a record per firing, at random.
    struct alignas(64) FTimerRecord {
        uint8 bLooping : 1 = 0;
        uint8 bRequiresCallback : 1 = 0; // bound when armed: stops looping once no longer bound
        ETimerState State = ETimerState::Pending;
        float Rate = 0.0f;
        double ExpireTime = 0.0;
        FTimerCallback Callback;
        FTimerHandle Handle;
    };

    // The heap holds only the due instant, the handle and the record's slot: sifting 16-byte
    // entries over a hundred thousand timers touches a third of the memory that sifting whole
    // records would, and the records never move while they wait.
    struct FActiveEntry {
        double ExpireTime;
        int32 Slot;
        FTimerHandle Handle;
    };

    enum class EWhere : uint8 { Executing, Active, Paused, Pending };
    struct FFound {
        EWhere Where;
        int32 Index; // in ActiveHeap, PausedSlots or PendingSlots; -1 for the executing timer
        int32 Slot;
    };

    void SetTimerInternal(FTimerHandle& InOutHandle, FTimerCallback&& Callback, float Rate, bool bLooping,
                          float FirstDelay);
    bool FindTimer(FTimerHandle Handle, FFound& Out) const;
    const FTimerRecord* FindRecord(FTimerHandle Handle) const;
    float RemainingOf(const FTimerRecord& Record) const;
    void ClearFound(const FFound& Found);
    bool HasBeenTickedThisFrame() const;

    int32 AllocateRecord();
    void FreeRecord(int32 Slot);
    void ExecuteCallback(int32 Slot);

    void HeapPush(int32 Slot);
    int32 HeapPop();
    void HeapRemoveAt(int32 Index);
    void SiftUp(int32 Index);
    void SiftDown(int32 Index);

    // Records by slot; a freed slot is reused before the array grows.
    TArray<FTimerRecord> Records;
    TArray<int32> FreeSlots;
    // Min-heap on ExpireTime (children of i at 2i+1 and 2i+2).
    TArray<FActiveEntry> ActiveHeap;
    TArray<int32> PausedSlots;
    TArray<int32> PendingSlots;
    double ManagerTime = 0.0;
    // The slot of the timer whose callback Tick is running, or -1. Clearing that timer only marks
    // its record (handle -1): the record, and the callback instance being called, live until the
    // call returns.
    int32 ExecutingSlot = -1;
    // GFrameCounter at the end of the last Tick; all bits set before the first one.
    uint64 LastTickedFrame = ~uint64(0);
};
