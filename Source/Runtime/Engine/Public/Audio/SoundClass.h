// A sound class groups sounds under shared properties (volume, pitch, bleeds, routing flags). The
// classes form a tree: the audio device combines each class with its parents every tick and lets
// the active sound mixes scale the result.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Object.h"

class USoundMix;

enum class EAudioOutputTarget : uint8 {
    Speaker,
    Controller,
    ControllerFallbackToSpeaker,
};

struct FSoundClassProperties {
    float Volume = 1.0f;
    float Pitch = 1.0f;
    float StereoBleed = 0.25f;
    float LFEBleed = 0.5f;
    float VoiceCenterChannelVolume = 0.0f;
    float RadioFilterVolume = 0.0f;
    float RadioFilterVolumeThreshold = 0.0f;
    bool bApplyEffects = false;
    bool bAlwaysPlay = false;
    bool bIsUISound = false;
    bool bIsMusic = false;
    bool bReverb = true;
    bool bCenterChannelOnly = false;
    bool bApplyAmbientVolumes = false;
    EAudioOutputTarget OutputTarget = EAudioOutputTarget::Speaker;
};

// While an instance of the class plays at an actual volume within the thresholds, SoundMix is
// pushed as a passive modifier.
struct FPassiveSoundMixModifier {
    USoundMix* SoundMix = nullptr;
    float MinVolumeThreshold = 0.0f;
    float MaxVolumeThreshold = 10.0f;
};

class USoundClass : public UObject {
    DECLARE_OBJECT_CLASS(USoundClass, UObject)
public:
    explicit USoundClass(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // Makes Child a child of this class (and this its parent); a child has one parent.
    void AddChildClass(USoundClass* Child);

    FSoundClassProperties Properties;
    TArray<USoundClass*> ChildClasses;
    USoundClass* ParentClass = nullptr;
    TArray<FPassiveSoundMixModifier> PassiveSoundMixModifiers;
};
