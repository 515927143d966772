#include "ShaderPlatformFrequency.h"

#include "Serialization/Archive.h"

FArchive& operator<<(FArchive& Ar, FShaderPlatformFrequency& Target) {
    uint32 Frequency = Target.Frequency;
    uint32 Platform = Target.Platform;
    // Swapped before writing and after reading: swapping a saved value afterwards would write it
    // unswapped and leave the swapped value in the word.
    Ar.ByteOrderSerialize(&Frequency, 4);
    Ar.ByteOrderSerialize(&Platform, 4);
    Target.Frequency = Frequency & 0x7u;
    Target.Platform = Platform & 0x1Fu;
    return Ar;
}
