#include "RenderCommandQueue.h"

#include "HAL/MemoryOps.h"
#include "RenderingThread.h"

namespace RenderCommandQueueDetail {
// Drains the game thread's buffer on the thread render commands are aimed at.
class FDrainTask {
public:
    static constexpr bool bFireAndForget = true;
    FDrainTask(FRenderCommandQueue* InQueue, int32 InDesiredThread) : Queue(InQueue), DesiredThread(InDesiredThread) {}
    int32 GetDesiredThread() const { return DesiredThread; }
    void DoTask(int32, const FTaskGraphEventRef&) { Queue->Drain(); }

private:
    FRenderCommandQueue* Queue;
    int32 DesiredThread;
};
} // namespace RenderCommandQueueDetail

FRenderCommandQueue::FRenderCommandQueue() : WriteChunk(nullptr), WritePos(nullptr), WriteEnd(nullptr), Published(nullptr), ReadChunk(nullptr), ReadPos(nullptr) {}

FRenderCommandQueue::~FRenderCommandQueue() {
    for (FChunk* Chunk = ReadChunk; Chunk;) {
        FChunk* const Next = Chunk->Next;
        FMemoryOps::Free(Chunk);
        Chunk = Next;
    }
}

void FRenderCommandQueue::StartNewChunk() {
    FChunk* const Chunk = static_cast<FChunk*>(FMemoryOps::Malloc(ChunkSize, 16));
    Chunk->Next = nullptr;
    if (WriteChunk) {
        // The end marker and the link are published together with the first record of the new
        // chunk, by Publish's store.
        reinterpret_cast<FRecordHeader*>(WritePos)->Execute = nullptr;
        WriteChunk->Next = Chunk;
    } else {
        // The reader starts here; it reads these only after the first publish.
        ReadChunk = Chunk;
        ReadPos = Chunk->GetData();
        Published.store(ReadPos, std::memory_order_seq_cst);
    }
    WriteChunk = Chunk;
    WritePos = Chunk->GetData();
    WriteEnd = Chunk->GetEnd();
}

void FRenderCommandQueue::DispatchDrainTask() {
    using RenderCommandQueueDetail::FDrainTask;
    TGraphTask<FDrainTask>::CreateTask().ConstructAndDispatchWhenReady(this, int32(GRenderThreadIndex));
}

void FRenderCommandQueue::Drain() {
    for (;;) {
        uint8* const End = Published.load(std::memory_order_acquire);
        while (ReadPos != End) {
            FRecordHeader* const Record = reinterpret_cast<FRecordHeader*>(ReadPos);
            if (!Record->Execute) {
                FChunk* const Finished = ReadChunk;
                ReadChunk = Finished->Next;
                ReadPos = ReadChunk->GetData();
                FMemoryOps::Free(Finished);
                continue;
            }
            Record->Execute(Record);
            ReadPos += Record->Size;
        }
        DrainScheduled.store(0, std::memory_order_seq_cst);
        // A command published after the look above found the flag still set and scheduled
        // nothing: this drain takes it, unless the producer has scheduled a new one meanwhile.
        if (Published.load(std::memory_order_seq_cst) == ReadPos) return;
        if (DrainScheduled.exchange(1, std::memory_order_seq_cst) != 0) return;
    }
}
