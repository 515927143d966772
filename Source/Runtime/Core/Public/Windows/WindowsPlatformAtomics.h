// Atomic operations of the Windows platform: the interlocked functions. Every read-modify-write
// is a full barrier; the reads and stores below are acquire and release.
#pragma once

#include "CoreTypes.h"
#include "Win32Interlocked.h"

// Each member forwards to one Windows interlocked intrinsic. The int32 and int64 overloads are
// picked by the pointer's type, and the typed pointer templates cast to and from the void* forms.
// Return conventions differ: with *Value at 5, InterlockedIncrement returns 6, while
// InterlockedAdd(Value, 3) returns 5 and leaves 8. Read and store forms exist only for int32 and
// pointers, not for int64.
struct FWindowsPlatformAtomics {
    // The new value.
    static FORCEINLINE int32 InterlockedIncrement(volatile int32* Value) { return ::InterlockedIncrement(Value); }
    static FORCEINLINE int64 InterlockedIncrement(volatile int64* Value) { return ::InterlockedIncrement64(Value); }
    // Because the new value is returned, a caller that drops a count from 1 sees 0 and knows it
    // made the last release.
    static FORCEINLINE int32 InterlockedDecrement(volatile int32* Value) { return ::InterlockedDecrement(Value); }
    static FORCEINLINE int64 InterlockedDecrement(volatile int64* Value) { return ::InterlockedDecrement64(Value); }
    // The value before the addition.
    static FORCEINLINE int32 InterlockedAdd(volatile int32* Value, int32 Amount) { return ::InterlockedExchangeAdd(Value, Amount); }
    static FORCEINLINE int64 InterlockedAdd(volatile int64* Value, int64 Amount) { return ::InterlockedExchangeAdd64(Value, Amount); }
    // The previous value.
    static FORCEINLINE int32 InterlockedExchange(volatile int32* Value, int32 Exchange) { return ::InterlockedExchange(Value, Exchange); }
    static FORCEINLINE int64 InterlockedExchange(volatile int64* Value, int64 Exchange) { return ::InterlockedExchange64(Value, Exchange); }
    static FORCEINLINE void* InterlockedExchangePtr(void* volatile* Dest, void* Exchange) { return ::InterlockedExchangePointer(Dest, Exchange); }
    // Stores Exchange when *Dest equals Comparand; returns the previous value either way.
    static FORCEINLINE int32 InterlockedCompareExchange(volatile int32* Dest, int32 Exchange, int32 Comparand) {
        // A caller learns whether the swap happened by comparing the result with Comparand. With
        // *Dest 4, Comparand 4 and Exchange 9, it returns 4 and stores 9; with Comparand 3, it
        // returns 4 and stores nothing.
        return ::InterlockedCompareExchange(Dest, Exchange, Comparand);
    }
    // The 64-bit interlocked intrinsics need Dest on an 8-byte boundary.
    static FORCEINLINE int64 InterlockedCompareExchange(volatile int64* Dest, int64 Exchange, int64 Comparand) {
        return ::InterlockedCompareExchange64(Dest, Exchange, Comparand);
    }
    static FORCEINLINE void* InterlockedCompareExchangePointer(void* volatile* Dest, void* Exchange, void* Comparand) {
        return ::InterlockedCompareExchangePointer(Dest, Exchange, Comparand);
    }

    static FORCEINLINE int32 AtomicRead(volatile const int32* Src) { return ::ReadAcquire(Src); }
    static FORCEINLINE void AtomicStore(volatile int32* Dest, int32 Value) { ::WriteRelease(Dest, Value); }
    static FORCEINLINE void* AtomicReadPtr(void* const volatile* Src) { return ::ReadPointerAcquire(Src); }
    static FORCEINLINE void AtomicStorePtr(void* volatile* Dest, void* Value) { ::WritePointerRelease(Dest, Value); }

    // Typed pointer forms, so callers need no casts.
    template <class T>
    static FORCEINLINE T* InterlockedExchangePtr(T* volatile* Dest, T* Exchange) {
        // The explicit casts make the call resolve to the non-template void* overload, which wins
        // the tie over this template, so it does not recurse into itself.
        return static_cast<T*>(InterlockedExchangePtr(reinterpret_cast<void* volatile*>(Dest), static_cast<void*>(Exchange)));
    }
    template <class T>
    static FORCEINLINE T* InterlockedCompareExchangePointer(T* volatile* Dest, T* Exchange, T* Comparand) {
        return static_cast<T*>(InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(Dest),
                                                                 static_cast<void*>(Exchange), static_cast<void*>(Comparand)));
    }
    template <class T>
    static FORCEINLINE T* AtomicReadPtr(T* const volatile* Src) {
        return static_cast<T*>(AtomicReadPtr(reinterpret_cast<void* const volatile*>(Src)));
    }
    template <class T>
    static FORCEINLINE void AtomicStorePtr(T* volatile* Dest, T* Value) {
        // Because this is a release store, writes made before it are visible to a thread that
        // reads the pointer back with AtomicReadPtr.
        AtomicStorePtr(reinterpret_cast<void* volatile*>(Dest), static_cast<void*>(Value));
    }
};
