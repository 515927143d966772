/*
 * Backs the per-thread memory stack with chunks from two shared pools, one of small chunks and one
 * of page-sized chunks, plus heap blocks for larger requests. AllocateNewChunk pushes a new chunk
 * onto the stack's chunk list and points Top and End at its data. FreeChunks pops chunks down to a
 * kept one and returns each to the pool that matches its size. FMemMark::Pop rolls the stack back
 * with it. The pools are lock-free stacks shared by all threads, and their counters feed the
 * statistics getters.
 */
#include "Misc/MemStack.h"

#include "HAL/LockFreeList.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"

namespace {
// One pool of equal-sized free chunks: a lock-free stack of links whose items are the chunks,
// and its two counters.
struct FChunkPool {
    FLockFreeLink* volatile Head = nullptr;
    volatile int32 NumInUse = 0;
    volatile int32 NumFree = 0;

    // A chunk of ChunkSize bytes from the pool, or newly allocated when the pool is empty.
    FMemoryStackChunk* Take(int32 ChunkSize) {
        // Counts every chunk handed out, including newly allocated ones.
        FPlatformAtomics::InterlockedIncrement(&NumInUse);
        if (FLockFreeLink* Link = FLockFreeLinkStack::Pop(&Head, nullptr)) {
            FMemoryStackChunk* const Chunk = static_cast<FMemoryStackChunk*>(Link->Item);
            // Only the chunk is kept; Give wraps it in a fresh link when it comes back.
            FLockFreeClosableList::DiscardLink(Link);
            FPlatformAtomics::InterlockedDecrement(&NumFree);
            return Chunk;
        }
        // A new chunk never sat in the pool, so NumFree is left unchanged.
        return static_cast<FMemoryStackChunk*>(FMemoryOps::Malloc(SIZE_T(ChunkSize), 16));
    }
    void Give(FMemoryStackChunk* Chunk) {
        FLockFreeLinkStack::Push(&Head, FLockFreeLinkPool::Get().AllocateLink(Chunk));
        FPlatformAtomics::InterlockedDecrement(&NumInUse);
        FPlatformAtomics::InterlockedIncrement(&NumFree);
    }
};

// Plain statics with constant initialisation: usable from any static constructor.
FChunkPool PagePool;
FChunkPool SmallPool;

// Each chunk starts with its header, so a chunk of ChunkSize bytes offers ChunkSize - HeaderSize
// bytes of data.
constexpr int32 HeaderSize = int32(sizeof(FMemoryStackChunk));

FTlsCleanupObject* MakeMemoryStack() { return new FMemoryStack(); }
} // namespace

FMemoryStack::~FMemoryStack() { FreeChunks(nullptr); }

FMemoryStack& FMemoryStack::Get() {
    static FThreadSingletonSlot Slot = {0, &MakeMemoryStack};
    return *static_cast<FMemoryStack*>(Slot.GetOrCreate());
}

void FMemoryStack::AllocateNewChunk(int32 MinSize) {
    FMemoryStackChunk* Chunk;
    int32 ChunkSize;
    // Only the first chunk of a stack can be small; once a chunk exists, every new one is at least
    // a page.
    if (!TopChunk && MinSize + HeaderSize <= SmallChunkSize) {
        ChunkSize = SmallChunkSize;
        Chunk = SmallPool.Take(ChunkSize);
    } else {
        // Computed in 64 bits: a request near the int32 limit must not wrap to a small chunk.
        const int64 Rounded = (int64(MinSize) + HeaderSize + PageChunkSize - 1) / PageChunkSize * PageChunkSize;
        // The request plus the header is rounded up to whole pages. A request that just fits one
        // page uses the pool; one byte more takes two pages from the heap.
        if (Rounded > 0x7FFF0000) {
            LowLevelFatalError(__FILE__, __LINE__, u"Memory stack request of %d bytes is too large.", MinSize);
        }
        ChunkSize = int32(Rounded);
        // Only single-page chunks come from PagePool, so FreeChunks frees larger ones straight to
        // the heap.
        Chunk = ChunkSize == PageChunkSize ? PagePool.Take(ChunkSize)
                                           : static_cast<FMemoryStackChunk*>(FMemoryOps::Malloc(SIZE_T(ChunkSize), 16));
    }
    Chunk->DataSize = ChunkSize - HeaderSize;
    Chunk->Padding = 0;
    Chunk->Next = TopChunk;
    TopChunk = Chunk;
    Top = Chunk->GetData();
    End = Top + Chunk->DataSize;
}

void FMemoryStack::FreeChunks(FMemoryStackChunk* KeepChunk) {
    while (TopChunk && TopChunk != KeepChunk) {
        FMemoryStackChunk* const Chunk = TopChunk;
        TopChunk = Chunk->Next;
        // The size class is recognised from DataSize, which AllocateNewChunk set to ChunkSize
        // minus the header.
        if (Chunk->DataSize == PageChunkSize - HeaderSize) {
            PagePool.Give(Chunk);
        } else if (Chunk->DataSize == SmallChunkSize - HeaderSize) {
            SmallPool.Give(Chunk);
        } else {
            FMemoryOps::Free(Chunk);
        }
    }
    // Top is reset to the start of the kept chunk; FMemMark::Pop then moves it to its saved
    // position.
    Top = TopChunk ? TopChunk->GetData() : nullptr;
    End = TopChunk ? TopChunk->GetData() + TopChunk->DataSize : nullptr;
}

bool FMemoryStack::ContainsPointer(const void* Pointer) const {
    const uint8* const Address = static_cast<const uint8*>(Pointer);
    for (const FMemoryStackChunk* Chunk = TopChunk; Chunk; Chunk = Chunk->Next) {
        if (Address >= Chunk->GetData() && Address < Chunk->GetData() + Chunk->DataSize) return true;
    }
    return false;
}

int32 FMemoryStack::GetPageChunksInUse() { return FPlatformAtomics::AtomicRead(&PagePool.NumInUse); }
int32 FMemoryStack::GetPageChunksFree() { return FPlatformAtomics::AtomicRead(&PagePool.NumFree); }
int32 FMemoryStack::GetSmallChunksInUse() { return FPlatformAtomics::AtomicRead(&SmallPool.NumInUse); }
int32 FMemoryStack::GetSmallChunksFree() { return FPlatformAtomics::AtomicRead(&SmallPool.NumFree); }

void FMemMark::Pop() {
    if (bPopped) return;
    bPopped = true;
    // bPopped makes any further Pop do nothing, so NumMarks drops only once per mark.
    --Stack.NumMarks;
    // Chunks pushed after the mark are released first, and then Top returns to its saved position
    // inside the saved chunk.
    if (Stack.TopChunk != SavedChunk) Stack.FreeChunks(SavedChunk);
    Stack.Top = SavedTop;
}
