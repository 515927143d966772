// FMemoryStack: a per-thread bump allocator for short-lived scratch memory. Allocations are
// carved from chunks in order and never freed one by one; a mark (FMemMark) remembers the top
// and gives back everything allocated after it at once. Chunks are recycled through two
// process-wide lock-free pools: 64 KB pages, and 1 KB chunks that serve only as a stack's
// first chunk, so that many short-lived stacks stay cheap.
// Threading: a stack belongs to one thread; only the pools are shared.
#pragma once

#include "CoreTypes.h"
#include "HAL/ThreadSingleton.h"

// Layout: Next (8 bytes), DataSize (4), padding (4), then DataSize bytes of data.
struct FMemoryStackChunk {
    // The chunk allocated before this one in the same stack.
    FMemoryStackChunk* Next;
    // Bytes usable after the header.
    int32 DataSize;
    int32 Padding;

    FORCEINLINE uint8* GetData() { return reinterpret_cast<uint8*>(this) + sizeof(FMemoryStackChunk); }
    FORCEINLINE const uint8* GetData() const { return reinterpret_cast<const uint8*>(this) + sizeof(FMemoryStackChunk); }
};
static_assert(sizeof(FMemoryStackChunk) == 16, "chunk headers are 16 bytes");

class FMemoryStack : public FTlsCleanupObject {
public:
    static constexpr int32 PageChunkSize = 65536;
    static constexpr int32 SmallChunkSize = 1024;

    FMemoryStack() = default;
    // Releases every chunk.
    ~FMemoryStack() override;
    FMemoryStack(const FMemoryStack&) = delete;
    FMemoryStack& operator=(const FMemoryStack&) = delete;

    // The calling thread's stack, made on its first call; deleted when a thread started through
    // FRunnableThread ends.
    static FMemoryStack& Get();

    // Size bytes aligned to Alignment (a power of two; 0 or 1 for none), valid until a mark
    // taken before it is popped or the stack is destroyed. Takes a new chunk when the current
    // one has no room.
    FORCEINLINE uint8* Alloc(int32 Size, int32 Alignment) {
        uint8* Result = AlignUp(Top, Alignment);
        if (Result + Size > End) {
            AllocateNewChunk(Size + (Alignment > 1 ? Alignment : 0));
            Result = AlignUp(Top, Alignment);
        }
        Top = Result + Size;
        return Result;
    }

    // Makes a chunk with at least MinSize data bytes the top chunk: a 1 KB pool chunk for a
    // stack's first small request, a 64 KB pool page when MinSize + 16 fits one, otherwise a
    // chunk of MinSize + 16 rounded up to 64 KB straight from the allocator.
    void AllocateNewChunk(int32 MinSize);
    // Releases chunks from the top down until KeepChunk (null: all) is the top chunk, each to
    // the pool it came from or to the allocator; Top and End then span the new top chunk's
    // data (both null without one).
    void FreeChunks(FMemoryStackChunk* KeepChunk);
    // Whether Pointer lies in the data of one of this stack's chunks (never in a header).
    bool ContainsPointer(const void* Pointer) const;

    uint8* GetTop() const { return Top; }
    uint8* GetEnd() const { return End; }
    FMemoryStackChunk* GetTopChunk() const { return TopChunk; }
    // Marks taken and not yet popped.
    int32 GetNumMarks() const { return NumMarks; }

    // Process-wide pool counters: chunks handed out by a pool (or made for it when it was
    // empty) and not yet returned, and chunks waiting in it. Any thread.
    static int32 GetPageChunksInUse();
    static int32 GetPageChunksFree();
    static int32 GetSmallChunksInUse();
    static int32 GetSmallChunksFree();

private:
    friend class FMemMark;

    static FORCEINLINE uint8* AlignUp(uint8* Pointer, int32 Alignment) {
        if (Alignment <= 1) return Pointer;
        const UPTRINT Mask = UPTRINT(Alignment) - 1;
        return reinterpret_cast<uint8*>((reinterpret_cast<UPTRINT>(Pointer) + Mask) & ~Mask);
    }

    uint8* Top = nullptr;
    uint8* End = nullptr;
    FMemoryStackChunk* TopChunk = nullptr;
    int32 NumMarks = 0;
};

// Remembers a stack's top; Pop (or the destructor) releases every allocation made since,
// with the chunks taken for them. Marks are popped in the reverse order of taking them.
class FMemMark {
public:
    explicit FMemMark(FMemoryStack& InStack)
        : Stack(InStack), SavedTop(InStack.Top), SavedChunk(InStack.TopChunk) {
        ++Stack.NumMarks;
    }
    ~FMemMark() { Pop(); }
    FMemMark(const FMemMark&) = delete;
    FMemMark& operator=(const FMemMark&) = delete;

    // Does nothing the second time.
    void Pop();

private:
    FMemoryStack& Stack;
    uint8* SavedTop;
    FMemoryStackChunk* SavedChunk;
    bool bPopped = false;
};
