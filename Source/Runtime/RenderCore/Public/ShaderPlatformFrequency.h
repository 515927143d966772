// The target a shader was compiled for: its pipeline stage (frequency) and its shader platform,
// packed into one word. Stored as two unsigned 32-bit values, frequency first.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

class FArchive;

struct FShaderPlatformFrequency {
    uint32 Frequency : 3 = 0;  // EShaderFrequency
    uint32 Platform : 5 = 0;   // EShaderPlatform

    FShaderPlatformFrequency() = default;
    FShaderPlatformFrequency(EShaderPlatform InPlatform, EShaderFrequency InFrequency)
        : Frequency(uint32(InFrequency)), Platform(uint32(InPlatform)) {}
    EShaderFrequency GetFrequency() const { return EShaderFrequency(Frequency); }
    EShaderPlatform GetPlatform() const { return EShaderPlatform(Platform); }
};

// Loads or saves the word. Stored values wider than a field keep their low bits; a failed read
// leaves the word as it was.
FArchive& operator<<(FArchive& Ar, FShaderPlatformFrequency& Target);
