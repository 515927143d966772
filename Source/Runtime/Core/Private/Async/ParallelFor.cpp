#include "Async/ParallelFor.h"

#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "HAL/Event.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/Crc.h"

namespace {

// Shared by the calling thread and its parallel-for tasks. Counted, because tasks that start
// after the loop is done still read it (and find nothing left to do).
struct FParallelForData {
    FParallelForData(int32 InNum, const ParallelForDetail::FBodyRef& InBody, FEvent* InEvent)
        : Num(InNum), Body(InBody), Event(InEvent) {}

    void AddRef() { FPlatformAtomics::InterlockedIncrement(&RefCount); }
    void Release() {
        if (FPlatformAtomics::InterlockedDecrement(&RefCount) == 0) delete this;
    }

    // Hands out indices one at a time until none is left; the thread that finishes the last one
    // triggers the event.
    void Process() {
        for (int64 Index = FPlatformAtomics::InterlockedAdd(&IndexToDo, int64(1)); Index < Num;
             Index = FPlatformAtomics::InterlockedAdd(&IndexToDo, int64(1))) {
            Body(int32(Index));
            if (FPlatformAtomics::InterlockedIncrement(&NumCompleted) == Num) Event->Trigger();
        }
    }

    const int32 Num;
    const ParallelForDetail::FBodyRef Body;
    FEvent* const Event;
    // 64-bit: every thread takes one index past the end before it stops, which must not wrap
    // into negative indices when Num is close to the int32 limit.
    volatile int64 IndexToDo = 0;
    volatile int32 NumCompleted = 0;
    volatile int32 RefCount = 1;
};

// Where the command's checksums go, so they cannot be left out; nothing reads them.
volatile uint32 TestParallelForCrcSink = 0;


class FParallelForTask {
public:
    static constexpr bool bFireAndForget = true;

    // Takes over one reference to the data.
    explicit FParallelForTask(FParallelForData* InData) : Data(InData) {}
    ~FParallelForTask() { Data->Release(); }
    FParallelForTask(const FParallelForTask&) = delete;
    FParallelForTask& operator=(const FParallelForTask&) = delete;

    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) { Data->Process(); }

private:
    FParallelForData* Data;
};

} // namespace

void ParallelForDetail::Run(int32 Num, const FBodyRef& Body, bool bForceSingleThread) {
    if (Num > 1 && !bForceSingleThread && FApp::ShouldUseThreading()) {
        FTaskGraph* const TaskGraph = GetTaskGraph();
        checkf(TaskGraph, u"ParallelFor needs the task graph to be started");
        int32 NumTasks = TaskGraph->GetWorkerCount();
        if (NumTasks > Num - 1) NumTasks = Num - 1;
        if (NumTasks > 0) {
            // The scope's end waits for the last index to finish (possibly on another thread).
            FScopedSyncEvent Done;
            FParallelForData* const Data = new FParallelForData(Num, Body, Done.Get());
            for (int32 Task = 0; Task < NumTasks; ++Task) {
                Data->AddRef();
                TGraphTask<FParallelForTask>::CreateTask(nullptr, ENamedThreads::AnyThread).ConstructAndDispatchWhenReady(Data);
            }
            Data->Process();
            Data->Release();
            return;
        }
    }
    for (int32 Index = 0; Index < Num; ++Index) Body(Index);
}

void TestParallelFor() {
    ParallelFor(10, [](int32) {});
    ParallelFor(10, [](int32) { ParallelFor(10, [](int32) {}); });

    constexpr int32 BufferSize = 10000;
    TArray<uint8> Buffer;
    Buffer.AddZeroed(BufferSize);
    uint8* const Bytes = Buffer.GetData();
    ParallelFor(BufferSize, [Bytes](int32 Index) { Bytes[Index] = 1; });
    FMemoryOps::Memzero(Bytes, BufferSize);
    for (int32 Index = 0; Index < BufferSize; ++Index) Bytes[Index] = 1;

    constexpr int32 CrcLength = 1024;
    constexpr int32 NumCrcs = 1024;
    TestParallelForCrcSink = FCrc::MemoryCrc32Reflected(Bytes, CrcLength);
    const uint32 StartCycles = FPlatformTime::Cycles();
    ParallelFor(NumCrcs, [Bytes](int32) { TestParallelForCrcSink = FCrc::MemoryCrc32Reflected(Bytes, CrcLength); });
    const uint32 ParallelCycles = FPlatformTime::Cycles() - StartCycles;
    (void)ParallelCycles;
    for (int32 Index = 0; Index < NumCrcs; ++Index) TestParallelForCrcSink = FCrc::MemoryCrc32Reflected(Bytes, CrcLength);
}
