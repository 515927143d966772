// The process-wide pseudo-random generators.
#include "GenericPlatform/GenericPlatformMath.h"

#include <atomic>

namespace GenericPlatformMathDetail {

// The generator's whole state. Starts at 1, as the C library's does before any seeding.
std::atomic<uint32> RandState{1};

FORCEINLINE uint32 NextRandState(uint32 State) { return State * 214013u + 2531011u; }

std::atomic<uint32> SeededRandomState{0};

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

void FGenericPlatformMath::SeedRandom(int32 Seed) {
    GenericPlatformMathDetail::SeededRandomState.store(uint32(Seed), std::memory_order_relaxed);
}

int32 FGenericPlatformMath::GetRandomSeed() {
    return int32(GenericPlatformMathDetail::SeededRandomState.load(std::memory_order_relaxed));
}

float FGenericPlatformMath::SeededRandom() {
    using namespace GenericPlatformMathDetail;
    uint32 Current = SeededRandomState.load(std::memory_order_relaxed);
    uint32 Next;
    do {
        Next = Current * 196314165u + 907633515u;
    } while (!SeededRandomState.compare_exchange_weak(Current, Next, std::memory_order_relaxed));
    // Sign 0 and the exponent of 1.0 over the seed's low 23 bits give a float in [1, 2); taking
    // 1 away is exact.
    const uint32 Bits = 0x3F800000u | (Next & 0x007FFFFFu);
    float Result;
    static_assert(sizeof(Result) == sizeof(Bits));
    __builtin_memcpy(&Result, &Bits, sizeof(Result));
    return Result - 1.0f;
}
