// A reverb preset (UReverbEffect) and the settings that select one with a volume and fade time;
// audio volumes and script-activated reverbs hand such settings to the audio device.
#pragma once

#include "CoreTypes.h"
#include "UObject/Object.h"

class UReverbEffect : public UObject {
    DECLARE_OBJECT_CLASS(UReverbEffect, UObject)
public:
    explicit UReverbEffect(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    float Density = 1.0f;
    float Diffusion = 1.0f;
    float Gain = 0.32f;
    float GainHF = 0.89f;
    float DecayTime = 1.49f;
    float DecayHFRatio = 0.83f;
    float ReflectionsGain = 0.05f;
    float ReflectionsDelay = 0.007f;
    float LateGain = 1.26f;
    float LateDelay = 0.011f;
    float AirAbsorptionGainHF = 0.994f;
    float RoomRolloffFactor = 0.0f;
};

// Reverb applied to sounds heard inside an audio volume, or activated by script.
struct FReverbSettings {
    uint32 bApplyReverb : 1 = 1;
    // The preset of old packages, turned into ReverbEffect when they load.
    uint8 ReverbType = 0;
    UReverbEffect* ReverbEffect = nullptr;
    float Volume = 0.5f;
    // Seconds.
    float FadeTime = 2.0f;
};
