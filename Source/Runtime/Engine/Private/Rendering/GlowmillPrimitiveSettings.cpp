/*
 * Writes and reads a primitive's static-lighting settings, one record at a time or as a counted
 * array. Each flag passes through a local bool and is stored back only when loading, so saving
 * never changes the settings. On load the array format first checks the count against the stream,
 * then stops at the first archive error.
 */
#include "Rendering/GlowmillPrimitiveSettings.h"

#include "Serialization/Archive.h"

namespace {

// Bit fields cannot bind to the archive's bool operator; a loaded value replaces only its bit.
template <typename SetterType>
void SerializeFlag(FArchive& Ar, bool bCurrent, SetterType&& Set) {
    bool bValue = bCurrent;
    Ar.SerializeBool(bValue);
    if (Ar.IsLoading()) Set(bValue);
}

} // namespace

FArchive& operator<<(FArchive& Ar, FGlowmillPrimitiveSettings& S) {
    SerializeFlag(Ar, S.bUseTwoSidedLighting, [&S](bool b) { S.bUseTwoSidedLighting = b; });
    SerializeFlag(Ar, S.bShadowIndirectOnly, [&S](bool b) { S.bShadowIndirectOnly = b; });
    Ar << S.FullyOccludedSamplesFraction;
    SerializeFlag(Ar, S.bUseEmissiveForStaticLighting, [&S](bool b) { S.bUseEmissiveForStaticLighting = b; });
    Ar << S.EmissiveLightFalloffExponent << S.EmissiveLightExplicitInfluenceRadius << S.EmissiveBoost << S.DiffuseBoost;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, TArray<FGlowmillPrimitiveSettings>& Array) {
    int32 Count = Array.Num();
    Ar << Count;
    if (!Ar.IsLoading()) {
        for (FGlowmillPrimitiveSettings& Settings : Array) Ar << Settings;
        return Ar;
    }
    Array.Empty();
    // Each record is 32 bytes on the stream.
    if (!Ar.CanLoadCount(Count, 32)) return Ar;
    Array.Empty(Count);
    // An archive error ends the loop early and keeps only the records added so far.
    for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) Ar << Array[Array.Add(FGlowmillPrimitiveSettings())];
    return Ar;
}
