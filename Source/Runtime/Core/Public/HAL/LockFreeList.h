// Lock-free lists of pointers: singly linked stacks of small link records that are recycled
// through one process-wide link pool and never freed. A list can be closed: its top is then the
// pool's closed marker, pushes that respect it fail, and the consumer learns nothing more
// arrives until someone reopens it. Every operation here may be called from any thread.
//
// Safety against reuse (ABA): a thread that looks at a link raises its LockCount first and then
// checks that the link is still the head; a link taken out of a list is only recycled once the
// last such reader has let go, so a head pointer never reappears while someone holds it.
#pragma once

#include "CoreTypes.h"
#include "HAL/PlatformAtomics.h"

// The unit of every list. Layout (24 bytes): Next, Item, LockCount, MarkedForDeath.
struct FLockFreeLink {
    FLockFreeLink* volatile Next;
    void* Item;
    // 1 while the link is owned (in a list, in the pool or held by the thread that took it),
    // raised by readers inspecting it.
    volatile int32 LockCount;
    // Set when the link was taken out of a list; the last release then recycles it.
    volatile int32 MarkedForDeath;

    // Drops one hold; when none is left and the link is marked for death, the link goes back to
    // the pool's free list.
    void Release();
};
static_assert(sizeof(FLockFreeLink) == 24, "links are 24 bytes");

// The basic stack operations on a list head. Push never fails and ignores closing.
struct FLockFreeLinkStack {
    static void Push(FLockFreeLink* volatile* List, FLockFreeLink* Link);
    // Null when the list is empty or its head is ClosedMarker (may be null); else the former
    // head, with Next cleared, owned by the caller.
    static FLockFreeLink* Pop(FLockFreeLink* volatile* List, FLockFreeLink* ClosedMarker);
};

// The process-wide pool of spare links; created on first use, never destroyed.
class FLockFreeLinkPool {
public:
    static FLockFreeLinkPool& Get();

    // A link holding Item, LockCount 1, from the free list or newly allocated.
    FLockFreeLink* AllocateLink(void* Item);
    // Puts a link with LockCount 1 and nothing else in it back on the free list.
    void FreeLink(FLockFreeLink* Link);
    // The marker that tops every closed list. Never recycled.
    FLockFreeLink* GetClosedMarker() const { return SpecialClosedLink; }

private:
    FLockFreeLinkPool();

    FLockFreeLink* volatile FreeLinks = nullptr;
    FLockFreeLink* SpecialClosedLink = nullptr;
};

// The list operations. List points at a list head (null when empty).
struct FLockFreeClosableList {
    // Pushes Item even when the list is closed (for lists that are never closed).
    static void PushItem(FLockFreeLink* volatile* List, void* Item);
    // The top item, or null when the list is empty or closed.
    static void* PopItem(FLockFreeLink* volatile* List);
    // Pushes Item unless the list is closed; false when it is (the link goes back to the pool).
    static bool TryPush(FLockFreeLink* volatile* List, void* Item);
    // Pushes Item; true when the list was closed, which it no longer is (its consumer sleeps and
    // must be woken), false when it was open.
    static bool ReopenIfClosedAndPush(FLockFreeLink* volatile* List, void* Item);
    // Closes an empty list; false when the list has items or is closed already.
    static bool CloseIfEmpty(FLockFreeLink* volatile* List);
    static bool IsClosed(FLockFreeLink* volatile const* List);
    static bool IsEmpty(FLockFreeLink* volatile const* List);

    // Takes every item in one exchange and appends them to Out (anything with Add), newest
    // first. A closed list yields nothing and ends up open and empty.
    template <class ArrayType>
    static void PopAll(FLockFreeLink* volatile* List, ArrayType& Out) {
        TakeChain(ExchangeHead(List, nullptr), Out);
    }
    // The same, and the list is closed afterwards.
    template <class ArrayType>
    static void PopAllAndClose(FLockFreeLink* volatile* List, ArrayType& Out) {
        TakeChain(ExchangeHead(List, FLockFreeLinkPool::Get().GetClosedMarker()), Out);
    }

    // Exchanges the head with NewHead (null or the closed marker) and returns the former chain.
    static FLockFreeLink* ExchangeHead(FLockFreeLink* volatile* List, FLockFreeLink* NewHead);
    // Clears a link taken out of a list, marks it for death and releases it.
    static void DiscardLink(FLockFreeLink* Link);

private:
    template <class ArrayType>
    static void TakeChain(FLockFreeLink* Chain, ArrayType& Out) {
        FLockFreeLink* const Marker = FLockFreeLinkPool::Get().GetClosedMarker();
        while (Chain && Chain != Marker) {
            FLockFreeLink* const Next = Chain->Next;
            Out.Add(Chain->Item);
            DiscardLink(Chain);
            Chain = Next;
        }
    }
};

// A typed list of T pointers over the operations above. Null cannot be stored (it means "none").
template <class T>
class TLockFreePointerList {
public:
    TLockFreePointerList() = default;
    TLockFreePointerList(const TLockFreePointerList&) = delete;
    TLockFreePointerList& operator=(const TLockFreePointerList&) = delete;

    void Push(T* Item) { FLockFreeClosableList::PushItem(&Head, Item); }
    T* Pop() { return static_cast<T*>(FLockFreeClosableList::PopItem(&Head)); }
    bool TryPush(T* Item) { return FLockFreeClosableList::TryPush(&Head, Item); }
    bool ReopenIfClosedAndPush(T* Item) { return FLockFreeClosableList::ReopenIfClosedAndPush(&Head, Item); }
    bool CloseIfEmpty() { return FLockFreeClosableList::CloseIfEmpty(&Head); }
    bool IsClosed() const { return FLockFreeClosableList::IsClosed(&Head); }
    bool IsEmpty() const { return FLockFreeClosableList::IsEmpty(&Head); }

    template <class ArrayType>
    void PopAll(ArrayType& Out) {
        FTypedAdder<ArrayType> Adder{Out};
        FLockFreeClosableList::PopAll(&Head, Adder);
    }
    template <class ArrayType>
    void PopAllAndClose(ArrayType& Out) {
        FTypedAdder<ArrayType> Adder{Out};
        FLockFreeClosableList::PopAllAndClose(&Head, Adder);
    }

private:
    template <class ArrayType>
    struct FTypedAdder {
        ArrayType& Out;
        void Add(void* Item) { Out.Add(static_cast<T*>(Item)); }
    };

    FLockFreeLink* volatile Head = nullptr;
};
