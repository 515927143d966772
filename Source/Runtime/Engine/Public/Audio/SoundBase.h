// USoundBase: anything an audio component or the gameplay statics can play. Each device tick a
// playing sound (FPlayingSound) asks its sound to parse itself into the wave playbacks that
// should be heard now; a wave parses into one. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "UObject/Object.h"

class FAudioDevice;
class USoundAttenuation;
class USoundClass;
struct FAttenuationSettings;
struct FPlayingSound;
struct FWavePlayback;

// Which playing instance of a sound gives way when a new one would exceed the sound's limit.
enum class EMaxConcurrentResolutionRule : uint8 {
    PreventNew,
    StopOldest,
    StopFarthestThenPreventNew,
    StopFarthestThenOldest,
};

// What a playing sound hands its sound for one parse.
struct FSoundParseParameters {
    float Volume = 1.0f;
    float VolumeMultiplier = 1.0f;
    float Pitch = 1.0f;
    float HighFrequencyGain = 1.0f;
    FVector Velocity = FVector(0.0f, 0.0f, 0.0f);
    FTransform Transform;
    // Seconds into the sound to start at; 0 once the sound has started.
    float StartTime = 0.0f;
    USoundClass* SoundClass = nullptr;
    bool bUseSpatialization = false;
    float OmniRadius = 0.0f;
    int32 SpatializationAlgorithm = 0;
};

class USoundBase : public UObject {
    DECLARE_OBJECT_CLASS(USoundBase, UObject)
public:
    explicit USoundBase(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // Seconds; 10000 and above: loops without end.
    virtual float GetDuration() const { return Duration; }
    virtual float GetVolumeMultiplier() const { return 1.0f; }
    virtual float GetPitchMultiplier() const { return 1.0f; }
    // The attenuation the sound asks for: its asset's settings, or null.
    const FAttenuationSettings* GetAttenuationSettingsToApply() const;
    // How far away the sound is heard with Override (or its own settings when null).
    float GetMaxAudibleDistance(const FAttenuationSettings* Override = nullptr) const;
    // Whether some listener of Device is within the sound's audible distance of Location.
    bool IsAudible(const FVector& Location, const FAudioDevice& Device, const FAttenuationSettings* Override = nullptr) const;
    // False stops the sound's update this tick (nothing is heard and nothing ends).
    virtual bool IsReadyToPlay(FAudioDevice& Device) const { return true; }
    // Creates or refreshes the playbacks of Sound that belong to this sound (NodeKey tells them
    // apart within one playing sound) and appends those that should be heard to Out.
    virtual void Parse(FAudioDevice& Device, uint64 NodeKey, FPlayingSound& Sound, const FSoundParseParameters& Params,
                       TArray<FWavePlayback*>& Out) {}

    USoundClass* SoundClassObject = nullptr;
    USoundAttenuation* AttenuationSettings = nullptr;
    // 0: no limit.
    int32 MaxConcurrentPlayCount = 16;
    EMaxConcurrentResolutionRule MaxConcurrentResolutionRule = EMaxConcurrentResolutionRule::StopFarthestThenOldest;
    // Playing sounds of this sound on every device; kept by the devices.
    int32 CurrentPlayCount = 0;
    float Duration = 0.0f;
};
