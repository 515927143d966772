// A sound mix scales the properties of the sound classes it names while it is active, and may
// carry an EQ setting. Mixes are pushed and popped (or made the base mix) on an audio device,
// which fades them in, holds and fades them out (FAudioDevice, AudioDeviceMixes.cpp).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Object.h"

class USoundClass;

// One EQ setting with the application time (seconds) it belongs to.
struct FAudioEQEffect {
    double Stamp = 0.0;
    float HFFrequency = 2000.0f;
    float HFGain = 1.0f;
    float MFCutoffFrequency = 1000.0f;
    float MFBandwidth = 1.0f;
    float MFGain = 1.0f;
    float LFFrequency = 600.0f;
    float LFGain = 1.0f;

    // Frequencies to [20, 20000] Hz, gains to [0.126, 7.94], the mid bandwidth to [0.1, 2].
    void ClampValues();
};

struct FSoundClassAdjuster {
    USoundClass* SoundClassObject = nullptr;
    float VolumeAdjuster = 1.0f;
    float PitchAdjuster = 1.0f;
    float VoiceCenterChannelVolumeAdjuster = 1.0f;
    bool bApplyToChildren = false;
};

class USoundMix : public UObject {
    DECLARE_OBJECT_CLASS(USoundMix, UObject)
public:
    explicit USoundMix(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    bool bApplyEQ = false;
    float EQPriority = 0.0f;
    FAudioEQEffect EQSettings;
    TArray<FSoundClassAdjuster> SoundClassEffects;
    // Seconds.
    float InitialDelay = 0.0f;
    float FadeInTime = 0.2f;
    // Negative: holds until popped.
    float Duration = -1.0f;
    float FadeOutTime = 0.2f;
};
