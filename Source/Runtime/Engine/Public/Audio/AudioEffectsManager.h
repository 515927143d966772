// The reverb and EQ an audio device applies: it moves the current parameters from where they
// were towards the newest setting over that setting's fade time, and every device tick hands the
// current values to the back end, which overrides the Apply operations. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Audio/SoundMix.h"

class FAudioDevice;
class UReverbEffect;
struct FReverbSettings;

struct FAudioReverbEffect {
    double Stamp = 0.0;
    float Volume = 0.0f;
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

class FAudioEffectsManager {
public:
    explicit FAudioEffectsManager(FAudioDevice* InDevice);
    virtual ~FAudioEffectsManager() = default;
    FAudioEffectsManager(const FAudioEffectsManager&) = delete;
    FAudioEffectsManager& operator=(const FAudioEffectsManager&) = delete;

    // Moves towards Settings' effect over its fade time; nothing unless the settings apply
    // reverb and name an effect other than the active one.
    void SetReverbSettings(const FReverbSettings& Settings);
    // Moves the EQ towards Mix's (the default EQ when it applies none) over its fade-in time.
    // Nothing for null or the active mix, nor, unless bIgnorePriority, when the active mix's EQ
    // priority is at least Mix's.
    void SetMixSettings(USoundMix* Mix, bool bIgnorePriority = false);
    // Moves back to the default EQ over the active mix's fade-out time; returns that mix (null
    // when none was active).
    USoundMix* ClearMixSettings();
    // Interpolates the current reverb and EQ to application time Now and applies them.
    void TickEffects(double Now);

    UReverbEffect* GetActiveReverbEffect() const { return ActiveReverbEffect; }
    USoundMix* GetActiveEQMix() const { return ActiveEQMix; }
    const FAudioReverbEffect& GetCurrentReverb() const { return ReverbNow; }
    const FAudioEQEffect& GetCurrentEQ() const { return EQNow; }

protected:
    virtual void ApplyReverbParameters(const FAudioReverbEffect& Reverb) {}
    virtual void ApplyEQParameters(const FAudioEQEffect& EQ) {}

    FAudioDevice* Device;

private:
    UReverbEffect* ActiveReverbEffect = nullptr;
    FAudioReverbEffect ReverbFrom, ReverbNow, ReverbTo;
    USoundMix* ActiveEQMix = nullptr;
    FAudioEQEffect EQFrom, EQNow, EQTo;
};
