// Completion events, their arrays, task set-up and the block caches that events and tasks live
// in.
#include "Async/TaskGraphInterfaces.h"

#include "Containers/Array.h"
#include "HAL/Event.h"
#include "HAL/MemoryOps.h"

static_assert(sizeof(FTaskGraphEventArray) == 48, "4 inline references, heap pointer, count and capacity");
static_assert(sizeof(FTaskGraphEvent) <= 64, "an event must fit its 64-byte block");

namespace {
FPerThreadBlockCache& GetGraphEventAllocator() {
    // Never destroyed: events may be released by threads that outlive static destruction.
    static FPerThreadBlockCache* const Cache = new FPerThreadBlockCache(64);
    return *Cache;
}
} // namespace

FPerThreadBlockCache& GetGraphTaskAllocator() {
    static FPerThreadBlockCache* const Cache = new FPerThreadBlockCache(256);
    return *Cache;
}

// ---- FTaskGraphEventArray ----

FTaskGraphEventArray::FTaskGraphEventArray(const FTaskGraphEventArray& Other) {
    for (int32 Index = 0; Index < Other.ArrayNum; ++Index) Add(Other[Index]);
}

FTaskGraphEventArray::FTaskGraphEventArray(FTaskGraphEventArray&& Other) noexcept { MoveFrom(Other); }

FTaskGraphEventArray& FTaskGraphEventArray::operator=(const FTaskGraphEventArray& Other) {
    if (this != &Other) {
        // Copy first: Other may hold the only references to events this array also holds.
        FTaskGraphEventArray Copy(Other);
        Empty();
        MoveFrom(Copy);
    }
    return *this;
}

FTaskGraphEventArray& FTaskGraphEventArray::operator=(FTaskGraphEventArray&& Other) noexcept {
    if (this != &Other) {
        Empty();
        MoveFrom(Other);
    }
    return *this;
}

FTaskGraphEventArray::~FTaskGraphEventArray() { Empty(); }

const FTaskGraphEventRef& FTaskGraphEventArray::operator[](int32 Index) const {
    checkf(Index >= 0 && Index < ArrayNum, u"Event array index out of bounds: %i from an array of size %i", Index, ArrayNum);
    return Data()[Index];
}

void FTaskGraphEventArray::Add(const FTaskGraphEventRef& Event) {
    if (ArrayNum == ArrayMax) {
        const int32 NewMax = ArrayMax * 2;
        FTaskGraphEventRef* const NewData =
            static_cast<FTaskGraphEventRef*>(FMemoryOps::Malloc(SIZE_T(NewMax) * sizeof(FTaskGraphEventRef)));
        // A reference is one pointer: moving it bitwise keeps its count unchanged.
        FMemoryOps::Memcpy(NewData, Data(), SIZE_T(ArrayNum) * sizeof(FTaskGraphEventRef));
        FMemoryOps::Free(HeapData);
        HeapData = NewData;
        ArrayMax = NewMax;
    }
    new (Data() + ArrayNum) FTaskGraphEventRef(Event);
    ++ArrayNum;
}

void FTaskGraphEventArray::Empty() {
    FTaskGraphEventRef* const Elements = Data();
    for (int32 Index = 0; Index < ArrayNum; ++Index) Elements[Index].~FTaskGraphEventRef();
    // Most arrays never leave their inline room; skip the allocator call for them.
    if (HeapData) FMemoryOps::Free(HeapData);
    ForgetElements();
}

void FTaskGraphEventArray::ForgetElements() {
    HeapData = nullptr;
    ArrayNum = 0;
    ArrayMax = NumInline;
}

void FTaskGraphEventArray::MoveFrom(FTaskGraphEventArray& Other) {
    if (Other.HeapData) {
        HeapData = Other.HeapData;
    } else {
        FMemoryOps::Memcpy(InlineData, Other.InlineData, SIZE_T(Other.ArrayNum) * sizeof(FTaskGraphEventRef));
    }
    ArrayNum = Other.ArrayNum;
    ArrayMax = Other.ArrayMax;
    Other.ForgetElements();
}

// ---- FTaskGraphEvent ----

FTaskGraphEventRef FTaskGraphEvent::Create() {
    return FTaskGraphEventRef(new (GetGraphEventAllocator().Allocate()) FTaskGraphEvent());
}

void FTaskGraphEvent::DontCompleteUntil(const FTaskGraphEventRef& EventToWaitFor) {
    checkSlow(!IsComplete());
    EventsToWaitFor.Add(EventToWaitFor);
}

void FTaskGraphEvent::DispatchSubsequents(TArray<FTaskGraphTask*>& NewTasks, int32 CurrentThreadIfKnown) {
    if (!EventsToWaitFor.IsEmpty()) {
        // The null task holds a reference to this event and completes it once everything it
        // waits for is complete; the event meanwhile stays open.
        FTaskGraphEventArray TempEventsToWaitFor(std::move(EventsToWaitFor));
        TGraphTask<FNullTask>::CreateTaskForEvent(this, &TempEventsToWaitFor, CurrentThreadIfKnown)
            .ConstructAndDispatchWhenReady(ENamedThreads::AnyThread);
        return;
    }

    const int32 FirstNew = NewTasks.Num();
    SubsequentList.PopAllAndClose(NewTasks);
    // Oldest registration first: the list gives newest first.
    for (int32 Index = NewTasks.Num() - 1; Index >= FirstNew; --Index) {
        FTaskGraphTask* const Task = NewTasks[Index];
        if (FPlatformAtomics::InterlockedDecrement(&Task->NumberOfPrerequisitesOutstanding) == 0) {
            GetTaskGraph()->QueueTask(Task, Task->ThreadToExecuteOn, CurrentThreadIfKnown);
        }
    }
    NewTasks.SetNum(FirstNew, false);
}

void FTaskGraphEvent::DispatchSubsequents(int32 CurrentThreadIfKnown) {
    TArray<FTaskGraphTask*> NewTasks;
    NewTasks.Reserve(128);
    DispatchSubsequents(NewTasks, CurrentThreadIfKnown);
}

void FTaskGraphEvent::Recycle() {
    this->~FTaskGraphEvent();
    GetGraphEventAllocator().Free(this);
}

// ---- Tasks ----

void FTaskGraphTask::SetupPrerequisites(const FTaskGraphEventArray* Prerequisites, int32 CurrentThreadIfKnown, bool bUnlock) {
    int32 AlreadyComplete = 0;
    const int32 NumPrerequisites = Prerequisites ? Prerequisites->Num() : 0;
    for (int32 Index = 0; Index < NumPrerequisites; ++Index) {
        FTaskGraphEvent* const Prerequisite = (*Prerequisites)[Index].GetReference();
        checkf(Prerequisite, u"A prerequisite event reference is null");
        if (!Prerequisite->AddSubsequent(this)) ++AlreadyComplete;
    }
    // The count started at prerequisites + 1; the extra hold keeps a prerequisite that completes
    // during registration from queueing the task early. Whoever brings it to zero queues it.
    const int32 NumToSubtract = AlreadyComplete + (bUnlock ? 1 : 0);
    if (NumToSubtract != 0 &&
        FPlatformAtomics::InterlockedAdd(&NumberOfPrerequisitesOutstanding, -NumToSubtract) == NumToSubtract) {
        GetTaskGraph()->QueueTask(this, ThreadToExecuteOn, CurrentThreadIfKnown);
    }
}

void FTaskGraphTask::Unlock(int32 CurrentThreadIfKnown) {
    if (FPlatformAtomics::InterlockedDecrement(&NumberOfPrerequisitesOutstanding) == 0) {
        GetTaskGraph()->QueueTask(this, ThreadToExecuteOn, CurrentThreadIfKnown);
    }
}

void FReturnTask::DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
    GetTaskGraph()->RequestReturn(ThreadToReturnFrom);
}

void FTriggerEventTask::DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) { Event->Trigger(); }
