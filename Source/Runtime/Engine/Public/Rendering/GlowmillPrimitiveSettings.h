// The per-primitive static-lighting settings and their archive form, which records that embed
// one (and arrays of them) write field by field rather than through reflection.
#pragma once

#include "Containers/Array.h"

class FArchive;

struct FGlowmillPrimitiveSettings {
    uint32 bUseTwoSidedLighting : 1 = 0;
    uint32 bShadowIndirectOnly : 1 = 0;
    uint32 bUseEmissiveForStaticLighting : 1 = 0;
    float EmissiveLightFalloffExponent = 8.0f;
    float EmissiveLightExplicitInfluenceRadius = 0.0f;
    float EmissiveBoost = 1.0f;
    float DiffuseBoost = 1.0f;
    float FullyOccludedSamplesFraction = 1.0f;
};

// Booleans as 32-bit values. The archive order is not the declaration order: the occluded-samples
// fraction comes third, and stored data depends on that.
FArchive& operator<<(FArchive& Ar, FGlowmillPrimitiveSettings& Settings);
// An int32 count, then the records; loaded records start from the defaults.
FArchive& operator<<(FArchive& Ar, TArray<FGlowmillPrimitiveSettings>& Array);
