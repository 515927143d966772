/*
 * Schedules callbacks against a clock of the manager's own, which only Tick advances. Each timer
 * is a record in a slot array whose freed slots are reused. A record sits in one of four places: a
 * binary min-heap of active entries keyed on absolute expire time, the paused list, the pending
 * list, or the executing slot. Paused and pending records store time relative to when they become
 * active: pending ones are made absolute at the end of the next Tick, paused ones when unpaused.
 * Handles name timers, and every lookup scans these places in turn.
 */
#include "Tick/TimerManager.h"

#include "Misc/CoreGlobals.h"
#include "UObject/Object.h"

#include <utility>

namespace {
// Handles come from one process-wide counter, so a handle never designates timers of two managers.
int32 GLastAssignedHandle = -1;

// The first call yields 0. Starting from -2, the next value would be -1, so the counter restarts
// at 0 instead.
FTimerHandle IssueHandle() {
    // Wraps past the largest value through the negative ones and skips -1, the invalid handle.
    uint32 Next = uint32(GLastAssignedHandle) + 1u;
    if (Next == 0xFFFFFFFFu) Next = 0;
    GLastAssignedHandle = int32(Next);
    return FTimerHandle{GLastAssignedHandle};
}

// The whole periods a looping timer is late, in single precision as the call count is defined;
// capped so that a huge delay with a tiny rate stays a number of calls and not an overflow.
int32 CallsFor(double Lateness, float Rate) {
    // Example: a timer 0.25 late with Rate 0.1 gives 2.5 periods, so 3 calls (the due call plus
    // two whole missed periods). 2147483520 is the largest float below 2^31, so any larger value
    // would not fit an int32.
    const float Periods = float(Lateness / double(Rate));
    return Periods >= 2147483520.0f ? 2147483647 : 1 + int32(Periods);
}
} // namespace

bool FTimerManager::FTimerCallback::IsBound() const { return Native.IsBound() || Dynamic.IsBound(); }

bool FTimerManager::FTimerCallback::IsBoundToObject(const void* Object) const {
    if (Native.IsBound() && Native.IsBoundToObject(Object)) return true;
    // A script binding matches only if it names a function, points at this object and still
    // resolves.
    return !Dynamic.FunctionName.IsNone() && Dynamic.GetObject() == Object && Dynamic.IsBound();
}

// Both halves are emptied, so a freed or reused slot keeps no binding to any object.
void FTimerManager::FTimerCallback::Unbind() {
    Native.Unbind();
    Dynamic.Object.Reset();
    Dynamic.FunctionName = FName();
}

FTimerManager::FTimerManager() = default;
FTimerManager::~FTimerManager() = default;

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Callback, float Rate, bool bLooping,
                             float FirstDelay) {
    // Only one half of the callback is filled; the other stays empty.
    FTimerCallback Copy;
    Copy.Native = Callback;
    SetTimerInternal(InOutHandle, std::move(Copy), Rate, bLooping, FirstDelay);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDynamicDelegate& Callback, float Rate,
                             bool bLooping, float FirstDelay) {
    FTimerCallback Copy;
    Copy.Dynamic = Callback;
    SetTimerInternal(InOutHandle, std::move(Copy), Rate, bLooping, FirstDelay);
}

void FTimerManager::SetTimerInternal(FTimerHandle& InOutHandle, FTimerCallback&& Callback, float Rate, bool bLooping,
                                     float FirstDelay) {
    FFound Found;
    // Re-arming a live handle first clears the old timer, and the caller's handle value is reused
    // for the new one. If the old timer is executing, only its record loses the handle, so Tick
    // stops its calls and frees it.
    if (InOutHandle.IsValid() && FindTimer(InOutHandle, Found)) ClearFound(Found);
    // A Rate that is zero, negative or NaN arms nothing. The old timer is already gone by this
    // point, and the caller's handle is left as it was.
    if (!(Rate > 0.0f)) return;
    if (!InOutHandle.IsValid()) InOutHandle = IssueHandle();

    const bool bBound = Callback.IsBound();
    // A negative FirstDelay means the first call comes one period after arming. For example, Rate
    // 2 with FirstDelay -1 gives a delay of 2.
    const double Delay = FirstDelay >= 0.0f ? double(FirstDelay) : double(Rate);
    const int32 Slot = AllocateRecord();
    FTimerRecord& Record = Records[Slot];
    Record.bLooping = bLooping;
    // Whether the callback was bound at arming is recorded, so a looping timer stops once that
    // binding is lost. A timer armed unbound keeps looping.
    Record.bRequiresCallback = bBound;
    Record.Rate = Rate;
    Record.Callback = std::move(Callback);
    Record.Handle = InOutHandle;
    // If this frame's Tick has already run, the timer goes straight into the heap with an absolute
    // time. Otherwise it waits as pending with a relative delay. Example: at ManagerTime 10,
    // arming with delay 1 and then calling Tick(0.5) makes it due at 11.5.
    if (HasBeenTickedThisFrame()) {
        Record.State = ETimerState::Active;
        Record.ExpireTime = ManagerTime + Delay;
        HeapPush(Slot);
    } else {
        Record.State = ETimerState::Pending;
        Record.ExpireTime = Delay;
        PendingSlots.Add(Slot);
    }
}

void FTimerManager::ClearTimer(FTimerHandle Handle) {
    FFound Found;
    if (FindTimer(Handle, Found)) ClearFound(Found);
}

void FTimerManager::ClearTimersOfObject(const void* Object) {
    if (Object == nullptr) return;
    bool bRemovedActive = false;
    for (int32 Index = 0; Index < ActiveHeap.Num();) {
        const int32 Slot = ActiveHeap[Index].Slot;
        if (!Records[Slot].Callback.IsBoundToObject(Object)) {
            ++Index;
            continue;
        }
        // Removing by swap breaks heap order, so the heap is rebuilt once after the loop instead
        // of after each removal.
        FreeRecord(Slot);
        ActiveHeap.RemoveAtSwap(Index, 1, false);
        bRemovedActive = true;
    }
    if (bRemovedActive) {
        // Bottom-up heapify starts from the last parent, (Num-2)/2. For example, with 5 entries it
        // sifts index 1, then index 0.
        for (int32 Index = (ActiveHeap.Num() - 2) / 2; Index >= 0; --Index) SiftDown(Index);
    }
    for (TArray<int32>* List : {&PausedSlots, &PendingSlots}) {
        for (int32 Index = 0; Index < List->Num();) {
            const int32 Slot = (*List)[Index];
            if (!Records[Slot].Callback.IsBoundToObject(Object)) {
                ++Index;
                continue;
            }
            FreeRecord(Slot);
            List->RemoveAtSwap(Index, 1, false);
        }
    }
    // The executing timer is in no container. Invalidating its handle makes Tick skip its
    // remaining calls and free it once the callback returns.
    if (ExecutingSlot != -1 && Records[ExecutingSlot].Handle.IsValid() &&
        Records[ExecutingSlot].Callback.IsBoundToObject(Object)) {
        Records[ExecutingSlot].Handle.Invalidate();
    }
}

void FTimerManager::PauseTimer(FTimerHandle Handle) {
    FFound Found;
    // Unknown handles and already paused timers are left unchanged.
    if (!FindTimer(Handle, Found) || Found.Where == EWhere::Paused) return;
    const FTimerRecord& Record = Records[Found.Slot];
    // A one-shot timer paused from inside its own call just ends. A looping one keeps its schedule
    // in a new paused record with the same handle.
    if (Found.Where == EWhere::Executing) {
        if (Record.bLooping) {
            // The callback instance is running: the paused timer gets its own copy.
            const int32 Slot = AllocateRecord();
            FTimerRecord& Paused = Records[Slot];
            // This is fetched after AllocateRecord because growing Records can move the executing
            // record.
            const FTimerRecord& Executing = Records[ExecutingSlot];
            Paused.bLooping = true;
            Paused.bRequiresCallback = Executing.bRequiresCallback;
            Paused.State = ETimerState::Paused;
            Paused.Rate = Executing.Rate;
            // Due before now, so unpausing makes it due at once.
            Paused.ExpireTime = Executing.ExpireTime - ManagerTime;
            Paused.Callback.Native = Executing.Callback.Native;
            Paused.Callback.Dynamic = Executing.Callback.Dynamic;
            Paused.Handle = Executing.Handle;
            PausedSlots.Add(Slot);
        }
        Records[ExecutingSlot].Handle.Invalidate();
        return;
    }
    FTimerRecord& Moving = Records[Found.Slot];
    if (Found.Where == EWhere::Active) {
        // An active time becomes relative (the remaining time). Pending records already hold
        // relative time.
        Moving.ExpireTime -= ManagerTime;
        HeapRemoveAt(Found.Index);
    } else {
        PendingSlots.RemoveAtSwap(Found.Index, 1, false);
    }
    Moving.State = ETimerState::Paused;
    PausedSlots.Add(Found.Slot);
}

void FTimerManager::UnPauseTimer(FTimerHandle Handle) {
    if (!Handle.IsValid()) return;
    int32 Index = 0;
    while (Index < PausedSlots.Num() && Records[PausedSlots[Index]].Handle != Handle) ++Index;
    if (Index == PausedSlots.Num()) return;
    const int32 Slot = PausedSlots[Index];
    FTimerRecord& Record = Records[Slot];
    // The same now-or-after-next-Tick choice as in arming. The stored remaining time becomes
    // absolute in either case.
    if (HasBeenTickedThisFrame()) {
        Record.State = ETimerState::Active;
        Record.ExpireTime += ManagerTime;
        HeapPush(Slot);
    } else {
        Record.State = ETimerState::Pending;
        PendingSlots.Add(Slot);
    }
    // The paused entry is removed only at the end, because Index still points at it until here.
    PausedSlots.RemoveAtSwap(Index, 1, false);
}

bool FTimerManager::TimerExists(FTimerHandle Handle) const { return FindRecord(Handle) != nullptr; }

bool FTimerManager::IsTimerActive(FTimerHandle Handle) const {
    const FTimerRecord* Record = FindRecord(Handle);
    return Record && Record->State != ETimerState::Paused;
}

bool FTimerManager::IsTimerPaused(FTimerHandle Handle) const {
    const FTimerRecord* Record = FindRecord(Handle);
    return Record && Record->State == ETimerState::Paused;
}

float FTimerManager::GetTimerRate(FTimerHandle Handle) const {
    const FTimerRecord* Record = FindRecord(Handle);
    return Record ? Record->Rate : -1.0f;
}

// Active and executing records hold absolute times, so the clock is subtracted. An executing timer
// can report a negative value here.
float FTimerManager::RemainingOf(const FTimerRecord& Record) const {
    switch (Record.State) {
    case ETimerState::Active:
    case ETimerState::Executing:
        return float(Record.ExpireTime - ManagerTime);
    case ETimerState::Pending:
    case ETimerState::Paused:
        break;
    }
    return float(Record.ExpireTime);
}

float FTimerManager::GetTimerRemaining(FTimerHandle Handle) const {
    const FTimerRecord* Record = FindRecord(Handle);
    return Record ? RemainingOf(*Record) : -1.0f;
}

float FTimerManager::GetTimerElapsed(FTimerHandle Handle) const {
    const FTimerRecord* Record = FindRecord(Handle);
    // Elapsed time is measured against Rate. A timer just armed with FirstDelay 5 and Rate 2
    // therefore reports -3. Unknown handles give -1.
    return Record ? Record->Rate - RemainingOf(*Record) : -1.0f;
}

FTimerHandle FTimerManager::FindTimerHandle(const FTimerDynamicDelegate& Callback) const {
    // Timers armed with a native callback hold an empty script binding: they never match.
    const auto Matches = [&](int32 Slot) {
        const FTimerRecord& Record = Records[Slot];
        return Record.Handle.IsValid() && !Record.Callback.Dynamic.FunctionName.IsNone() &&
               Record.Callback.Dynamic == Callback;
    };
    // The search order is: executing timer, heap, paused list, pending list. The first match wins.
    if (ExecutingSlot != -1 && Matches(ExecutingSlot)) return Records[ExecutingSlot].Handle;
    for (const FActiveEntry& Entry : ActiveHeap) {
        if (Matches(Entry.Slot)) return Entry.Handle;
    }
    for (const TArray<int32>* List : {&PausedSlots, &PendingSlots}) {
        for (const int32 Slot : *List) {
            if (Matches(Slot)) return Records[Slot].Handle;
        }
    }
    return FTimerHandle();
}

void FTimerManager::Tick(float DeltaTime) {
    ManagerTime += double(DeltaTime);
    // A timer is due only once its time is strictly below the clock. So a timer due at exactly the
    // new time waits for the next Tick.
    while (ActiveHeap.Num() > 0 && ActiveHeap[0].ExpireTime < ManagerTime) {
        // Records and callback instances sit wherever they were allocated. While the heap is
        // repaired, this timer's instance loads, and so do the records of the root's children,
        // one of which is nearly always the next timer to run.
        const FActiveEntry* Heap = ActiveHeap.GetData();
        __builtin_prefetch(Records[Heap[0].Slot].Callback.Native.GetDelegateInstance());
        for (int32 Child = 1; Child <= 2 && Child < ActiveHeap.Num(); ++Child) {
            __builtin_prefetch(Records.GetData() + Heap[Child].Slot);
        }
        const int32 Slot = HeapPop();
        ExecutingSlot = Slot;
        Records[Slot].State = ETimerState::Executing;
        // Only looping timers catch up on missed periods. A one-shot timer is called once however
        // late it is.
        const int32 Calls = Records[Slot].bLooping ? CallsFor(ManagerTime - Records[Slot].ExpireTime, Records[Slot].Rate) : 1;
        // A callback may clear, re-arm or pause its own timer (the handle goes invalid): the
        // remaining catch-up calls are then dropped.
        for (int32 Call = 0; Call < Calls && Records[Slot].Handle.IsValid(); ++Call) ExecuteCallback(Slot);

        // Callbacks may have armed timers and grown the record array: look the record up again.
        FTimerRecord& Record = Records[Slot];
        ExecutingSlot = -1;
        // A looping timer re-arms only if its handle survived its calls and, if it was bound when
        // armed, it is still bound.
        if (Record.Handle.IsValid() && Record.bLooping && (!Record.bRequiresCallback || Record.Callback.IsBound())) {
            Record.State = ETimerState::Active;
            // Moving forward by whole periods keeps the original phase. Example: due at 10 with
            // Rate 0.1, ticked at 10.25, it makes 3 calls and becomes due at about 10.3.
            Record.ExpireTime += double(float(Calls) * Record.Rate);
            HeapPush(Slot);
        } else {
            FreeRecord(Slot);
        }
    }
    // This is set after the firing loop. Timers armed by callbacks before the first Tick of a
    // frame become pending and are pushed below. Their expire time is at least the clock, so none
    // of them fires in this Tick.
    LastTickedFrame = GFrameCounter;
    if (PendingSlots.Num() > 0) {
        for (const int32 Slot : PendingSlots) {
            FTimerRecord& Record = Records[Slot];
            Record.State = ETimerState::Active;
            Record.ExpireTime += ManagerTime;
            HeapPush(Slot);
        }
        PendingSlots.Empty();
    }
}

void FTimerManager::ExecuteCallback(int32 Slot) {
    // The call may grow Records, so nothing of the record is touched once it has started; the
    // instance itself stays put (clearing the executing timer frees it only after the calls).
    const FTimerCallback& Callback = Records[Slot].Callback;
    const FTimerDelegate::InstanceType* Instance = Callback.Native.GetDelegateInstance();
    // The native binding is tried first. If it is unbound or its target is gone, the script
    // binding is used instead.
    if (Instance && Instance->ExecuteIfSafe()) return;
    if (Callback.Dynamic.IsBound()) {
        UObject* Object = Callback.Dynamic.GetObject();
        // The function is looked up by name on every call and invoked with no parameters.
        Object->InvokeReflectedFunction(Object->LookupFunction(Callback.Dynamic.FunctionName), nullptr);
    }
}

bool FTimerManager::FindTimer(FTimerHandle Handle, FFound& Out) const {
    if (!Handle.IsValid()) return false;
    if (ExecutingSlot != -1 && Records[ExecutingSlot].Handle == Handle) {
        // The executing timer has no container index, so Index is -1. For the other places, Index
        // is the position that ClearFound and PauseTimer remove.
        Out = FFound{EWhere::Executing, -1, ExecutingSlot};
        return true;
    }
    for (int32 Index = 0; Index < ActiveHeap.Num(); ++Index) {
        if (ActiveHeap[Index].Handle == Handle) {
            Out = FFound{EWhere::Active, Index, ActiveHeap[Index].Slot};
            return true;
        }
    }
    for (int32 Index = 0; Index < PausedSlots.Num(); ++Index) {
        if (Records[PausedSlots[Index]].Handle == Handle) {
            Out = FFound{EWhere::Paused, Index, PausedSlots[Index]};
            return true;
        }
    }
    for (int32 Index = 0; Index < PendingSlots.Num(); ++Index) {
        if (Records[PendingSlots[Index]].Handle == Handle) {
            Out = FFound{EWhere::Pending, Index, PendingSlots[Index]};
            return true;
        }
    }
    return false;
}

const FTimerManager::FTimerRecord* FTimerManager::FindRecord(FTimerHandle Handle) const {
    FFound Found;
    return FindTimer(Handle, Found) ? &Records[Found.Slot] : nullptr;
}

void FTimerManager::ClearFound(const FFound& Found) {
    switch (Found.Where) {
    // The running callback still refers to this record, so only the handle is dropped. Tick frees
    // the record after the calls.
    case EWhere::Executing:
        Records[Found.Slot].Handle.Invalidate();
        return;
    case EWhere::Active:
        HeapRemoveAt(Found.Index);
        break;
    case EWhere::Paused:
        PausedSlots.RemoveAtSwap(Found.Index, 1, false);
        break;
    case EWhere::Pending:
        PendingSlots.RemoveAtSwap(Found.Index, 1, false);
        break;
    }
    FreeRecord(Found.Slot);
}

bool FTimerManager::HasBeenTickedThisFrame() const { return LastTickedFrame == GFrameCounter; }

int32 FTimerManager::AllocateRecord() {
    if (FreeSlots.Num() > 0) {
        // The most recently freed slot is reused first. Growing Records through AddDefaulted can
        // move every record, which makes earlier references stale.
        const int32 Slot = FreeSlots.Last();
        FreeSlots.RemoveAt(FreeSlots.Num() - 1, 1, false);
        return Slot;
    }
    return Records.AddDefaulted();
}

void FTimerManager::FreeRecord(int32 Slot) {
    FTimerRecord& Record = Records[Slot];
    Record.Callback.Unbind();
    // The slot stays in Records. With its handle invalid, no lookup can match it again.
    Record.Handle.Invalidate();
    FreeSlots.Add(Slot);
}

// Ordering rules of the heap: a parent with an equal key does not swap, and the smaller child is
// the right one on a tie, so timers due at the same instant fire in a fixed heap order.
void FTimerManager::HeapPush(int32 Slot) {
    // Each entry copies the expire time and handle, so sifting and handle scans read the heap
    // alone.
    ActiveHeap.Add(FActiveEntry{Records[Slot].ExpireTime, Slot, Records[Slot].Handle});
    SiftUp(ActiveHeap.Num() - 1);
}

int32 FTimerManager::HeapPop() {
    const int32 Slot = ActiveHeap[0].Slot;
    ActiveHeap.RemoveAtSwap(0, 1, false);
    // With one entry or none left, the swapped-in root needs no sifting.
    if (ActiveHeap.Num() > 1) SiftDown(0);
    return Slot;
}

void FTimerManager::HeapRemoveAt(int32 Index) {
    ActiveHeap.RemoveAtSwap(Index, 1, false);
    if (ActiveHeap.Num() == 0) return;
    // The last entry moved into Index may belong either below or above that position. SiftDown and
    // then SiftUp cover both cases. When the removed entry was the last one, nothing moved.
    if (Index < ActiveHeap.Num()) SiftDown(Index);
    SiftUp(Index < ActiveHeap.Num() - 1 ? Index : ActiveHeap.Num() - 1);
}

void FTimerManager::SiftUp(int32 Index) {
    FActiveEntry* Heap = ActiveHeap.GetData();
    // The moving entry is held aside while parents shift down into the hole. It is then written
    // once, at its final position.
    const FActiveEntry Moving = Heap[Index];
    while (Index > 0) {
        const int32 Parent = (Index - 1) / 2;
        if (!(Heap[Parent].ExpireTime > Moving.ExpireTime)) break;
        Heap[Index] = Heap[Parent];
        Index = Parent;
    }
    Heap[Index] = Moving;
}

void FTimerManager::SiftDown(int32 Index) {
    FActiveEntry* Heap = ActiveHeap.GetData();
    const int32 Count = ActiveHeap.Num();
    const FActiveEntry Moving = Heap[Index];
    for (;;) {
        int32 Child = 2 * Index + 1;
        if (Child >= Count) break;
        // Which child is smaller is a coin toss for the branch predictor: taken as a number.
        if (Child + 1 < Count) Child += int32(Heap[Child].ExpireTime >= Heap[Child + 1].ExpireTime);
        // Sifting stops once the moving key is not greater than the smaller child, so equal keys
        // stay where they are.
        if (!(Moving.ExpireTime > Heap[Child].ExpireTime)) break;
        Heap[Index] = Heap[Child];
        Index = Child;
    }
    Heap[Index] = Moving;
}
