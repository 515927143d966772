// How a sound fades with distance from the listener and whether it is placed in 3D. Sounds,
// audio components and the gameplay statics share the record; USoundAttenuation is the asset
// that holds one.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "UObject/Object.h"

enum ESoundSpatializationAlgorithm : int32 {
    SPATIALIZATION_Default = 0,
    SPATIALIZATION_HRTF = 1,
};

struct FAttenuationSettings {
    bool bAttenuate = true;
    bool bSpatialize = true;
    bool bAttenuateWithLPF = false;
    int32 DistanceAlgorithm = 0;
    int32 DistanceType = 0;
    int32 AttenuationShape = 0;
    float dBAttenuationAtMax = -60.0f;
    // Inside this radius a mono sound is spread over every speaker instead of panned.
    float OmniRadius = 0.0f;
    int32 SpatializationAlgorithm = SPATIALIZATION_Default;
    float RadiusMin = 400.0f;
    float RadiusMax = 4000.0f;
    FVector AttenuationShapeExtents = FVector(400.0f, 0.0f, 0.0f);
    float ConeOffset = 0.0f;
    float FalloffDistance = 3600.0f;
    float LPFRadiusMin = 3000.0f;
    float LPFRadiusMax = 6000.0f;

    // The volume factor at Distance (cm) from the listener: 1 within the attenuation radius,
    // falling linearly to 0 over the falloff distance beyond it; 1 when not attenuating.
    float VolumeAtDistance(float Distance) const;
    // The farthest distance at which the sound is heard; 2097152 (unlimited) when not attenuating.
    float MaxAudibleDistance() const;
};

class USoundAttenuation : public UObject {
    DECLARE_OBJECT_CLASS(USoundAttenuation, UObject)
public:
    explicit USoundAttenuation(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    FAttenuationSettings Attenuation;
};
