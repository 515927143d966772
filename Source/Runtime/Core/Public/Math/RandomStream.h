// FRandomStream: a reproducible stream of pseudo-random numbers with its own state, for callers
// that must draw the same sequence again from the same seed (particle distributions, seeded
// content). Not thread-safe: a stream belongs to one user. 8 bytes.
#pragma once

#include "CoreTypes.h"

#include <cstring>

struct FRandomStream {
    // The seed the stream started from, kept so Reset can rewind to it.
    int32 InitialSeed = 0;
    int32 Seed = 0;

    constexpr FRandomStream() = default;
    constexpr explicit FRandomStream(int32 InSeed) : InitialSeed(InSeed), Seed(InSeed) {}

    void Initialize(int32 InSeed) { InitialSeed = Seed = InSeed; }
    // Rewinds to the start of the sequence.
    void Reset() { Seed = InitialSeed; }
    int32 GetInitialSeed() const { return InitialSeed; }
    int32 GetCurrentSeed() const { return Seed; }

    // The next draw in [0, 1): advances Seed := Seed x 196314165 + 907633515 (wrapping at 32
    // bits) and puts the low 23 bits of the new seed as the mantissa under the exponent of 1.0,
    // giving [1, 2), minus 1. Callers that draw inline must keep exactly this rule.
    float GetFraction() {
        const uint32 Next = uint32(Seed) * 196314165u + 907633515u;
        Seed = int32(Next);
        const uint32 Bits = 0x3F800000u | (Next & 0x007FFFFFu);
        float Result;
        std::memcpy(&Result, &Bits, sizeof(Result));
        return Result - 1.0f;
    }
};
