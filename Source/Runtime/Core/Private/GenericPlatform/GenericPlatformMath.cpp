// The process-wide pseudo-random generator.
#include "GenericPlatform/GenericPlatformMath.h"

#include <atomic>

namespace GenericPlatformMathDetail {

// The generator's whole state. Starts at 1, as the C library's does before any seeding.
std::atomic<uint32> RandState{1};

FORCEINLINE uint32 NextRandState(uint32 State) { return State * 214013u + 2531011u; }

} // namespace GenericPlatformMathDetail

int32 FGenericPlatformMath::Rand() {
    using namespace GenericPlatformMathDetail;
    // Compare-and-swap rather than a load and a store: two threads drawing at once each get
    // their own step of the sequence, never the same one, and no step is lost.
    uint32 Current = RandState.load(std::memory_order_relaxed);
    uint32 Next;
    do {
        Next = NextRandState(Current);
    } while (!RandState.compare_exchange_weak(Current, Next, std::memory_order_relaxed));
    return int32((Next >> 16) & 0x7FFFu);
}

void FGenericPlatformMath::SRand(int32 Seed) { GenericPlatformMathDetail::RandState.store(uint32(Seed), std::memory_order_relaxed); }
