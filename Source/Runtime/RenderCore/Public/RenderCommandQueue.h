// The buffer that carries the game thread's render commands to the rendering thread. Commands are
// written back to back into 64 KB chunks (a 16-byte header, then the command's body) and
// published with one store; the rendering thread runs them in order from a drain task that the
// game thread dispatches only when no drain is scheduled, so a stream of commands costs one task,
// not one per command. Single producer (the game thread), single consumer (the rendering thread).
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

class FRenderCommandQueue {
public:
    // Layout: Execute (8 bytes; null marks the end of a chunk, the next one follows), Size (4, the
    // whole record's bytes, a multiple of 16), padding (4); the command's body follows.
    struct FRecordHeader {
        void (*Execute)(FRecordHeader* Record);
        uint32 Size;
        uint32 Padding;
    };
    static constexpr uint32 ChunkSize = 65536;
    // Commands are moved into the buffer when they fit; larger ones are boxed on the heap.
    static constexpr uint32 MaxInlineBodySize = 4096;

    FRenderCommandQueue();
    // Frees the chunks; every command must have run.
    ~FRenderCommandQueue();
    FRenderCommandQueue(const FRenderCommandQueue&) = delete;
    FRenderCommandQueue& operator=(const FRenderCommandQueue&) = delete;

    // Appends the command and makes sure a drain task will run it. Producer thread only.
    template <typename LambdaType>
    void Enqueue(LambdaType&& Lambda);

    // Runs every published command, and any published while it runs. Consumer thread only (the
    // drain task).
    void Drain();

private:
    template <typename LambdaType>
    struct TInlineCommand {
        static void Execute(FRecordHeader* Record) {
            LambdaType* const Body = reinterpret_cast<LambdaType*>(Record + 1);
            (*Body)();
            Body->~LambdaType();
        }
    };
    template <typename LambdaType>
    struct TBoxedCommand {
        static void Execute(FRecordHeader* Record) {
            LambdaType* const Body = *reinterpret_cast<LambdaType**>(Record + 1);
            (*Body)();
            delete Body;
        }
    };

    struct FChunk {
        FChunk* Next;
        uint8 Padding[8];
        uint8* GetData() { return reinterpret_cast<uint8*>(this + 1); }
        uint8* GetEnd() { return reinterpret_cast<uint8*>(this) + ChunkSize; }
    };

    FORCEINLINE uint8* Reserve(uint32 Size) {
        // Room is kept for the end-of-chunk header behind every record.
        if (WriteEnd - WritePos < ptrdiff_t(Size + sizeof(FRecordHeader))) StartNewChunk();
        return WritePos;
    }
    void StartNewChunk();
    // Publishes what was written and dispatches a drain task unless one is scheduled.
    FORCEINLINE void Publish() {
        Published.store(WritePos, std::memory_order_seq_cst);
        // Pairs with Drain's clearing of the flag and its second look at Published: either the
        // drain sees this command, or this sees the flag clear and schedules a new drain.
        if (DrainScheduled.load(std::memory_order_seq_cst) == 0 && DrainScheduled.exchange(1, std::memory_order_seq_cst) == 0) {
            DispatchDrainTask();
        }
    }
    void DispatchDrainTask();

    // Producer side.
    FChunk* WriteChunk;
    uint8* WritePos;
    uint8* WriteEnd;
    // Shared.
    alignas(64) std::atomic<uint8*> Published;
    std::atomic<int32> DrainScheduled{0};
    // Consumer side.
    alignas(64) FChunk* ReadChunk;
    uint8* ReadPos;
};

template <typename LambdaType>
void FRenderCommandQueue::Enqueue(LambdaType&& Lambda) {
    using FBody = std::decay_t<LambdaType>;
    static_assert(alignof(FBody) <= 16, "command bodies are 16-byte aligned");
    if constexpr (sizeof(FBody) <= MaxInlineBodySize) {
        constexpr uint32 Size = uint32((sizeof(FRecordHeader) + sizeof(FBody) + 15) & ~size_t(15));
        FRecordHeader* const Record = reinterpret_cast<FRecordHeader*>(Reserve(Size));
        new (static_cast<void*>(Record + 1)) FBody(std::forward<LambdaType>(Lambda));
        Record->Execute = &TInlineCommand<FBody>::Execute;
        Record->Size = Size;
        WritePos += Size;
    } else {
        constexpr uint32 Size = uint32(sizeof(FRecordHeader) + 16);
        FRecordHeader* const Record = reinterpret_cast<FRecordHeader*>(Reserve(Size));
        *reinterpret_cast<FBody**>(Record + 1) = new FBody(std::forward<LambdaType>(Lambda));
        Record->Execute = &TBoxedCommand<FBody>::Execute;
        Record->Size = Size;
        WritePos += Size;
    }
    Publish();
}
