// The gameplay statics that play sounds and change the sound mixes and reverb of a world's
// audio device.
#include "Kismet/GameplayStatics.h"

#include "Audio/AudioDevice.h"
#include "Audio/SoundAttenuation.h"
#include "Audio/SoundBase.h"
#include "Audio/WavePlayback.h"
#include "Components/AudioComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "UObject/ObjectInitializer.h"
#include "World/World.h"

namespace {

// Subtitles of sounds started by the statics outrank those of ordinary components.
constexpr float StaticsSubtitlePriority = 10000.0f;

// The device of the world, when sound is in use, the world allows audio and has a device.
FAudioDevice* SoundGate(UWorld* World) {
    // Each missing condition yields null, so every caller in this file does nothing: no engine,
    // sound disabled globally, no world, or a world that refuses playback.
    if (!GEngine || !GEngine->bSoundAllowed || !World || !World->AllowsAudioPlayback()) return nullptr;
    return GetAudioDeviceForWorld(World);
}

}  // namespace

// Builds a one-shot record with no world and no location and hands it straight to the device; the
// call returns no handle to the sound it starts.
void UGameplayStatics::PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier,
                                   float PitchMultiplier, float StartTime) {
    if (!Sound) return;
    UWorld* World = WorldOf(WorldContextObject);
    FAudioDevice* Device = SoundGate(World);
    // Dedicated servers play nothing here, even when a device exists.
    if (!Device || World->GetNetMode() == NM_DedicatedServer) return;
    FPlayingSound NewSound;
    NewSound.Sound = Sound;
    NewSound.VolumeMultiplier = VolumeMultiplier;
    NewSound.PitchMultiplier = PitchMultiplier;
    // Negative start times clamp to zero: -2 starts at 0, while 1.5 starts 1.5 in.
    NewSound.PendingStartTime = StartTime > 0.0f ? StartTime : 0.0f;
    // The record has no location, so no attenuation is set up for it.
    NewSound.Flags = FPlayingSound::AllowSpatialization | FPlayingSound::IsUISound;
    Device->AdmitPlayingSound(NewSound);
}

void UGameplayStatics::PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, FVector Location,
                                           float VolumeMultiplier, float PitchMultiplier, float StartTime,
                                           USoundAttenuation* AttenuationSettings) {
    if (!Sound) return;
    UWorld* World = WorldOf(WorldContextObject);
    FAudioDevice* Device = SoundGate(World);
    if (!Device || World->GetNetMode() == NM_DedicatedServer) return;
    // When a caller's attenuation asset is given, it replaces the sound's own settings for both
    // the audibility test and the settings stored below.
    const FAttenuationSettings* Override = AttenuationSettings ? &AttenuationSettings->Attenuation : nullptr;
    // A sound that cannot be heard from this location is dropped here, before any record is built.
    if (!Sound->IsAudible(Location, *Device, Override)) return;
    FPlayingSound NewSound;
    NewSound.World = World;
    NewSound.Sound = Sound;
    NewSound.VolumeMultiplier = VolumeMultiplier;
    NewSound.PitchMultiplier = PitchMultiplier;
    NewSound.PendingStartTime = StartTime > 0.0f ? StartTime : 0.0f;
    NewSound.Priority = StaticsSubtitlePriority;
    NewSound.Flags = FPlayingSound::AllowSpatialization | FPlayingSound::HasLocation;
    // Outside a game world the sound is marked as UI, and below it gets no attenuation even when
    // settings exist.
    if (!World->IsGameWorld()) NewSound.Flags |= FPlayingSound::IsUISound;
    NewSound.Transform.SetTranslation(Location);
    const FAttenuationSettings* Settings = Override ? Override : Sound->GetAttenuationSettingsToApply();
    // Attenuation is applied only in game worlds that have settings, taken from the override first
    // and otherwise from the sound.
    if (World->IsGameWorld() && Settings) {
        NewSound.Flags |= FPlayingSound::UsesAttenuation;
        NewSound.AttenuationSettings = *Settings;
    }
    Device->AdmitPlayingSound(NewSound);
}

// Unlike the other play calls, this spawns a component and returns it. It returns null when the
// sound or the parent is missing, or when the spawn fails.
UAudioComponent* UGameplayStatics::PlaySoundAttached(USoundBase* Sound, USceneComponent* AttachToComponent, FName AttachPointName,
                                                     FVector Location, EAttachLocation::Type LocationType,
                                                     bool bStopWhenAttachedToDestroyed, float VolumeMultiplier, float PitchMultiplier,
                                                     float StartTime, USoundAttenuation* AttenuationSettings) {
    if (!Sound || !AttachToComponent) return nullptr;
    const FTransform Relative = AttachToComponent->GetRelativeTransform();
    // This is the point used for the spawn's audibility check. With KeepWorldPosition it is the
    // given point. Otherwise the offset is scaled, rotated and translated by the parent's relative
    // transform: scale 2, no rotation, translation (100,0,0) and offset (10,0,0) give (120,0,0).
    const FVector TestLocation = LocationType == EAttachLocation::KeepWorldPosition
                                     ? Location
                                     : Relative.GetRotation().RotateVector(Relative.GetScale3D() * Location) + Relative.GetTranslation();
    UWorld* World = AttachToComponent->GetWorld();
    UAudioComponent* Component = FAudioDevice::SpawnSoundComponent(Sound, World, AttachToComponent->GetOwner(), false,
                                                                   bStopWhenAttachedToDestroyed, &TestLocation, AttenuationSettings);
    if (!Component) return nullptr;
    // The component is attached before its location is set, so that the relative location below is
    // taken against the attach point.
    Component->AttachTo(AttachToComponent, AttachPointName);
    if (LocationType == EAttachLocation::KeepWorldPosition) {
        Component->SetWorldLocation(Location);
    } else {
        Component->SetRelativeLocation(Location);
    }
    Component->SetVolumeMultiplier(VolumeMultiplier);
    Component->SetPitchMultiplier(PitchMultiplier);
    // The component is set to destroy itself rather than being kept by the caller.
    Component->bAutoDestroy = true;
    // A null world counts as a non-game world, so spatialization is turned off and the UI flag is
    // set.
    const bool bGameWorld = World && World->IsGameWorld();
    Component->bAllowSpatialization = bGameWorld;
    Component->bIsUISound = !bGameWorld;
    Component->ActiveSoundPriority = StaticsSubtitlePriority;
    // Play is called last, so playback starts with every setting above already in place.
    Component->Play(StartTime);
    return Component;
}

// This checks the global sound switch but not AllowsAudioPlayback. A world that refuses playback
// can therefore still report listeners in range.
bool UGameplayStatics::AreAnyListenersWithinRange(const UObject* WorldContextObject, FVector Location, float MaximumRange) {
    if (!GEngine || !GEngine->bSoundAllowed) return false;
    UWorld* World = WorldOf(WorldContextObject);
    FAudioDevice* Device = World ? GetAudioDeviceForWorld(World) : nullptr;
    return Device && Device->IsAudibleFromAnyListener(Location, MaximumRange);
}

void UGameplayStatics::SetBaseSoundMix(const UObject* WorldContextObject, USoundMix* InSoundMix) {
    // A null mix short-circuits before the world lookup. The mix and reverb calls below follow the
    // same pattern: without an object or a device they do nothing.
    FAudioDevice* Device = InSoundMix ? SoundGate(WorldOf(WorldContextObject)) : nullptr;
    if (Device) Device->SetBaseSoundMix(InSoundMix);
}

void UGameplayStatics::PushSoundMixModifier(const UObject* WorldContextObject, USoundMix* InSoundMixModifier) {
    FAudioDevice* Device = InSoundMixModifier ? SoundGate(WorldOf(WorldContextObject)) : nullptr;
    if (Device) Device->PushSoundMixModifier(InSoundMixModifier);
}

void UGameplayStatics::PopSoundMixModifier(const UObject* WorldContextObject, USoundMix* InSoundMixModifier) {
    FAudioDevice* Device = InSoundMixModifier ? SoundGate(WorldOf(WorldContextObject)) : nullptr;
    if (Device) Device->PopSoundMixModifier(InSoundMixModifier);
}

void UGameplayStatics::ClearSoundMixModifiers(const UObject* WorldContextObject) {
    if (FAudioDevice* Device = SoundGate(WorldOf(WorldContextObject))) Device->ClearSoundMixModifiers();
}

void UGameplayStatics::ActivateReverbEffect(const UObject* WorldContextObject, UReverbEffect* ReverbEffect, FName TagName,
                                            float Priority, float Volume, float FadeTime) {
    FAudioDevice* Device = ReverbEffect ? SoundGate(WorldOf(WorldContextObject)) : nullptr;
    if (Device) Device->ActivateReverbEffect(ReverbEffect, TagName, Priority, Volume, FadeTime);
}

void UGameplayStatics::DeactivateReverbEffect(const UObject* WorldContextObject, FName TagName) {
    // Deactivation is keyed only by the tag name given when the effect was activated.
    if (FAudioDevice* Device = SoundGate(WorldOf(WorldContextObject))) Device->DeactivateReverbEffect(TagName);
}
