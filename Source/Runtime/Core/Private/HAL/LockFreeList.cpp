/*
 * Lock-free stacks of pooled links, each carrying one item pointer and a count that keeps it from
 * being recycled while another thread reads it. Links come from a process-wide pool whose free
 * list is itself such a stack. A closable list may hold the pool's marker link as its head,
 * meaning closed, which pops treat as empty. A popped item's link is marked for death, and the
 * last release returns it to the pool.
 */
#include "HAL/LockFreeList.h"

#include "HAL/MemoryOps.h"

void FLockFreeLink::Release() {
    if (FPlatformAtomics::InterlockedDecrement(&LockCount) == 0) {
        // Whoever brings the count to zero and wins the flag recycles; a reader that raced in
        // and out meanwhile finds the flag already cleared.
        if (FPlatformAtomics::InterlockedExchange(&MarkedForDeath, 0) != 0) {
            // Restores the owner's hold before the link enters the pool, so AllocateLink hands it
            // out with a count of one, as its check expects.
            FPlatformAtomics::InterlockedIncrement(&LockCount);
            FLockFreeLinkPool::Get().FreeLink(this);
        }
    }
}

void FLockFreeLinkStack::Push(FLockFreeLink* volatile* List, FLockFreeLink* Link) {
    for (;;) {
        FLockFreeLink* const Head = FPlatformAtomics::AtomicReadPtr(List);
        Link->Next = Head;
        if (FPlatformAtomics::InterlockedCompareExchangePointer(List, Link, Head) == Head) return;
    }
}

// Returns null when the list is empty or its head is ClosedMarker; the pool passes null as the
// marker, so only emptiness counts there. The caller inherits the link's owner hold.
FLockFreeLink* FLockFreeLinkStack::Pop(FLockFreeLink* volatile* List, FLockFreeLink* ClosedMarker) {
    for (;;) {
        FLockFreeLink* const Head = FPlatformAtomics::AtomicReadPtr(List);
        if (!Head || Head == ClosedMarker) return nullptr;
        // Pin the head before reading its Next: while pinned it cannot be recycled, so if it is
        // still the head after the pin, Next is the value the exchange below must install.
        FPlatformAtomics::InterlockedIncrement(&Head->LockCount);
        // The head moved between the read and the pin, so the pin may sit on a link already popped
        // and recycled; it is dropped and the read repeated.
        if (FPlatformAtomics::AtomicReadPtr(List) != Head) {
            Head->Release();
            continue;
        }
        FLockFreeLink* const Next = Head->Next;
        if (FPlatformAtomics::InterlockedCompareExchangePointer(List, Next, Head) == Head) {
            Head->Release(); // the pin; the ownership hold stays with the caller
            Head->Next = nullptr;
            return Head;
        }
        Head->Release();
    }
}

FLockFreeLinkPool& FLockFreeLinkPool::Get() {
    // Never destroyed: links live as long as the process and may be in use during exit.
    static FLockFreeLinkPool* const Pool = new FLockFreeLinkPool();
    return *Pool;
}

FLockFreeLinkPool::FLockFreeLinkPool() {
    SpecialClosedLink = static_cast<FLockFreeLink*>(FMemoryOps::Malloc(sizeof(FLockFreeLink), alignof(FLockFreeLink)));
    FMemoryOps::Memzero(SpecialClosedLink, sizeof(FLockFreeLink));
    // Held forever, so no release ever brings it to zero and recycles it.
    SpecialClosedLink->LockCount = 1;
}

FLockFreeLink* FLockFreeLinkPool::AllocateLink(void* Item) {
    // A recycled link comes from the pool's free stack first; only an empty pool costs a fresh
    // allocation, zeroed and given the owner's hold of one.
    FLockFreeLink* Link = FLockFreeLinkStack::Pop(&FreeLinks, nullptr);
    if (!Link) {
        Link = static_cast<FLockFreeLink*>(FMemoryOps::Malloc(sizeof(FLockFreeLink), alignof(FLockFreeLink)));
        FMemoryOps::Memzero(Link, sizeof(FLockFreeLink));
        Link->LockCount = 1;
    }
    checkSlow(Link->LockCount >= 1 && !Link->MarkedForDeath);
    Link->Item = Item;
    return Link;
}

void FLockFreeLinkPool::FreeLink(FLockFreeLink* Link) { FLockFreeLinkStack::Push(&FreeLinks, Link); }

// Drops the owner's hold after marking, so the link is recycled by whichever release brings its
// count to zero: here, or in a popping thread still holding a pin.
void FLockFreeClosableList::DiscardLink(FLockFreeLink* Link) {
    Link->Item = nullptr;
    Link->Next = nullptr;
    FPlatformAtomics::InterlockedExchange(&Link->MarkedForDeath, 1);
    Link->Release();
}

// Pushes onto whatever head is there, the closed marker included; TryPush and
// ReopenIfClosedAndPush are the variants that test for it.
void FLockFreeClosableList::PushItem(FLockFreeLink* volatile* List, void* Item) {
    FLockFreeLinkStack::Push(List, FLockFreeLinkPool::Get().AllocateLink(Item));
}

void* FLockFreeClosableList::PopItem(FLockFreeLink* volatile* List) {
    FLockFreeLink* const Link = FLockFreeLinkStack::Pop(List, FLockFreeLinkPool::Get().GetClosedMarker());
    if (!Link) return nullptr;
    void* const Item = Link->Item;
    DiscardLink(Link);
    return Item;
}

namespace {
// Pushes Link unless the list is closed; leaves the link with the caller on failure.
bool PushLinkUnlessClosed(FLockFreeLink* volatile* List, FLockFreeLink* Link, FLockFreeLink* Marker) {
    for (;;) {
        FLockFreeLink* const Head = FPlatformAtomics::AtomicReadPtr(List);
        if (Head == Marker) return false;
        Link->Next = Head;
        if (FPlatformAtomics::InterlockedCompareExchangePointer(List, Link, Head) == Head) return true;
    }
}
} // namespace

bool FLockFreeClosableList::TryPush(FLockFreeLink* volatile* List, void* Item) {
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    FLockFreeLink* const Link = Pool.AllocateLink(Item);
    if (PushLinkUnlessClosed(List, Link, Pool.GetClosedMarker())) return true;
    DiscardLink(Link);
    return false;
}

// Returns true only when it swapped out the marker, reopening the list, and false when it pushed
// onto an open list; the swap sets Next to null so the marker is not kept under the item.
bool FLockFreeClosableList::ReopenIfClosedAndPush(FLockFreeLink* volatile* List, void* Item) {
    FLockFreeLinkPool& Pool = FLockFreeLinkPool::Get();
    FLockFreeLink* const Marker = Pool.GetClosedMarker();
    FLockFreeLink* const Link = Pool.AllocateLink(Item);
    for (;;) {
        if (PushLinkUnlessClosed(List, Link, Marker)) return false;
        while (FPlatformAtomics::AtomicReadPtr(List) == Marker) {
            Link->Next = nullptr;
            if (FPlatformAtomics::InterlockedCompareExchangePointer(List, Link, Marker) == Marker) return true;
        }
    }
}

// Succeeds only by swapping a null head for the marker; a list holding items, or one already
// closed, returns false.
bool FLockFreeClosableList::CloseIfEmpty(FLockFreeLink* volatile* List) {
    FLockFreeLink* const Marker = FLockFreeLinkPool::Get().GetClosedMarker();
    for (;;) {
        if (FPlatformAtomics::AtomicReadPtr(List) != nullptr) return false;
        if (FPlatformAtomics::InterlockedCompareExchangePointer(List, Marker, static_cast<FLockFreeLink*>(nullptr)) == nullptr) {
            return true;
        }
    }
}

bool FLockFreeClosableList::IsClosed(FLockFreeLink* volatile const* List) {
    return FPlatformAtomics::AtomicReadPtr(List) == FLockFreeLinkPool::Get().GetClosedMarker();
}

bool FLockFreeClosableList::IsEmpty(FLockFreeLink* volatile const* List) {
    FLockFreeLink* const Head = FPlatformAtomics::AtomicReadPtr(List);
    return Head == nullptr || Head == FLockFreeLinkPool::Get().GetClosedMarker();
}

// Installs NewHead and returns the whole previous chain, possibly the marker; when both are null
// nothing changes. The pin on the old head follows the same read, pin, re-check order as Pop.
FLockFreeLink* FLockFreeClosableList::ExchangeHead(FLockFreeLink* volatile* List, FLockFreeLink* NewHead) {
    for (;;) {
        FLockFreeLink* const Head = FPlatformAtomics::AtomicReadPtr(List);
        if (!Head && !NewHead) return nullptr;
        if (Head) {
            FPlatformAtomics::InterlockedIncrement(&Head->LockCount);
            if (FPlatformAtomics::AtomicReadPtr(List) != Head) {
                Head->Release();
                continue;
            }
        }
        if (FPlatformAtomics::InterlockedCompareExchangePointer(List, NewHead, Head) == Head) {
            if (Head) Head->Release();
            return Head;
        }
        if (Head) Head->Release();
    }
}
