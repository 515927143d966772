// A cache of fixed-size blocks that hands them out without locks: each thread keeps one partial
// bundle (a chain of free blocks) and one full bundle of its own; full bundles move between
// threads through one global lock-free stack. A bundle has 256 blocks and is carved from one
// allocation. Blocks are never given back to the general allocator, so the memory a cache holds
// only grows to the most blocks that were ever out at once (plus two bundles per thread).
// A cache is meant to be a process-wide object (it takes a thread-local slot for life).
#pragma once

#include "CoreTypes.h"

struct FLockFreeLink;

class FPerThreadBlockCache {
public:
    enum { BlocksPerBundle = 256 };

    // BlockSize: bytes per block, a multiple of 16 (blocks are 16-byte aligned).
    explicit FPerThreadBlockCache(uint32 InBlockSize);
    FPerThreadBlockCache(const FPerThreadBlockCache&) = delete;
    FPerThreadBlockCache& operator=(const FPerThreadBlockCache&) = delete;

    // A block of BlockSize bytes (contents undefined). Never fails: running out of memory is fatal.
    void* Allocate();
    // Takes back a block from Allocate of this cache, made on any thread.
    void Free(void* Block);

    uint32 GetBlockSize() const { return BlockSize; }

private:
    struct FFreeBlock {
        FFreeBlock* Next;
    };
    struct FThreadRecord {
        FFreeBlock* PartialBundle;
        int32 NumPartial;
        FFreeBlock* FullBundle;
    };

    FThreadRecord& GetThreadRecord();
    FFreeBlock* CarveBundle();

    uint32 BlockSize;
    uint32 TlsSlot;
    // Full bundles (each a chain of 256 free blocks), shared by all threads.
    FLockFreeLink* volatile FullBundles = nullptr;
    // Every thread record ever made, so records of ended threads stay reachable.
    FLockFreeLink* volatile AllRecords = nullptr;
};
