#include "Delegates/Delegate.h"

#include <atomic>

uint64 FDelegateHandle::GenerateNewId() {
    // Atomic, because delegates are also bound on worker threads: two bindings must never share
    // an identifier, or removing one by handle could remove the other.
    static std::atomic<uint64> NextId{1};
    uint64 Id = NextId.fetch_add(1, std::memory_order_relaxed);
    // After 2^64 bindings the counter wraps; 0 means "no delegate" and is skipped.
    if (Id == 0) Id = NextId.fetch_add(1, std::memory_order_relaxed);
    return Id;
}
