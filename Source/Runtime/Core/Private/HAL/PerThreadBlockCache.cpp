/*
 * Hands out fixed-size blocks from per-thread free lists grouped into bundles of BlocksPerBundle
 * blocks. Each thread's record, found through a thread-local slot, holds one partial bundle of
 * NumPartial linked blocks and at most one full spare. Surplus full bundles go to the shared
 * lock-free FullBundles list, and a thread with nothing left takes from there before carving new
 * memory. None of these methods return memory to FMemoryOps, and Free files a block with the
 * calling thread even if another thread allocated it.
 */
#include "HAL/PerThreadBlockCache.h"

#include "HAL/LockFreeList.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformTLS.h"

FPerThreadBlockCache::FPerThreadBlockCache(uint32 InBlockSize) : BlockSize(InBlockSize), TlsSlot(FPlatformTLS::AllocTlsSlot()) {
    // Each block must hold the next link while free, and a multiple of 16 keeps every block in a
    // 16-aligned bundle 16-aligned.
    checkf(BlockSize >= sizeof(FFreeBlock) && BlockSize % 16 == 0, u"Block size must be a multiple of 16");
    checkf(FPlatformTLS::IsValidTlsSlot(TlsSlot), u"Out of thread-local slots");
}

FPerThreadBlockCache::FThreadRecord& FPerThreadBlockCache::GetThreadRecord() {
    FThreadRecord* Record = static_cast<FThreadRecord*>(FPlatformTLS::GetTlsValue(TlsSlot));
    if (FW_UNLIKELY(!Record)) {
        // Created on a thread's first call and zeroed, so it starts with no bundles and a count of
        // 0; AllRecords keeps every record reachable.
        Record = static_cast<FThreadRecord*>(FMemoryOps::Malloc(sizeof(FThreadRecord)));
        FMemoryOps::Memzero(Record, sizeof(FThreadRecord));
        FPlatformTLS::SetTlsValue(TlsSlot, Record);
        FLockFreeClosableList::PushItem(&AllRecords, Record);
    }
    return *Record;
}

FPerThreadBlockCache::FFreeBlock* FPerThreadBlockCache::CarveBundle() {
    uint8* const Memory = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(BlockSize) * BlocksPerBundle, 16));
    // Linked in address order, so a fresh bundle hands out consecutive blocks.
    for (int32 Index = 0; Index < BlocksPerBundle - 1; ++Index) {
        reinterpret_cast<FFreeBlock*>(Memory + SIZE_T(Index) * BlockSize)->Next =
            reinterpret_cast<FFreeBlock*>(Memory + SIZE_T(Index + 1) * BlockSize);
    }
    reinterpret_cast<FFreeBlock*>(Memory + SIZE_T(BlocksPerBundle - 1) * BlockSize)->Next = nullptr;
    return reinterpret_cast<FFreeBlock*>(Memory);
}

void* FPerThreadBlockCache::Allocate() {
    FThreadRecord& Record = GetThreadRecord();
    // An empty partial bundle is refilled from the thread's spare first, then from the shared
    // list, and only then from new memory.
    if (!Record.NumPartial) {
        if (Record.FullBundle) {
            Record.PartialBundle = Record.FullBundle;
            Record.FullBundle = nullptr;
        } else {
            Record.PartialBundle = static_cast<FFreeBlock*>(FLockFreeClosableList::PopItem(&FullBundles));
            if (!Record.PartialBundle) Record.PartialBundle = CarveBundle();
        }
        // Every one of the three sources yields a complete bundle, so the count resets to the full
        // size.
        Record.NumPartial = BlocksPerBundle;
    }
    FFreeBlock* const Block = Record.PartialBundle;
    Record.PartialBundle = Block->Next;
    --Record.NumPartial;
    return Block;
}

void FPerThreadBlockCache::Free(void* Block) {
    FThreadRecord& Record = GetThreadRecord();
    // A full partial bundle becomes the spare, and any older spare moves to the shared list, so a
    // thread never holds more than two bundles' worth of free blocks.
    if (Record.NumPartial == BlocksPerBundle) {
        if (Record.FullBundle) FLockFreeClosableList::PushItem(&FullBundles, Record.FullBundle);
        Record.FullBundle = Record.PartialBundle;
        Record.PartialBundle = nullptr;
        Record.NumPartial = 0;
    }
    FFreeBlock* const Freed = static_cast<FFreeBlock*>(Block);
    Freed->Next = Record.PartialBundle;
    Record.PartialBundle = Freed;
    ++Record.NumPartial;
}
