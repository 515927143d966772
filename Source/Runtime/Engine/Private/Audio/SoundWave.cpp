// Sound assets: the base sound, the wave and its parse into a playback, attenuation, and the
// class registrations of the sound assets.
#include "Audio/SoundWave.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/AudioDevice.h"
#include "Audio/ReverbEffect.h"
#include "Audio/SoundAttenuation.h"
#include "Audio/SoundClass.h"
#include "Audio/SoundMix.h"
#include "Audio/StreamedWaveData.h"
#include "UObject/NativeClass.h"

// USoundBase is registered as abstract; the other sound asset classes are concrete.
IMPLEMENT_OBJECT_CLASS(USoundBase, u"/Script/Engine", CLF_Abstract) {}
IMPLEMENT_OBJECT_CLASS(USoundWave, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USoundClass, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USoundMix, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USoundAttenuation, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UReverbEffect, u"/Script/Engine", CLF_None) {}

namespace {

// The distance reported when no attenuation applies.
constexpr float UnlimitedAudibleDistance = 2097152.0f;
// A duration at or above this means the sound loops without end.
constexpr float WaveLoopingDuration = 10000.0f;

}  // namespace

// Volume falls off linearly past RadiusMin. For example, with RadiusMin 100 and FalloffDistance
// 400, a distance of 300 gives 1 - 200/400 = 0.5, and 500 or more gives 0. A non-positive falloff
// makes anything beyond RadiusMin silent.
float FAttenuationSettings::VolumeAtDistance(float Distance) const {
    if (!bAttenuate || Distance <= RadiusMin) return 1.0f;
    if (FalloffDistance <= 0.0f || Distance >= RadiusMin + FalloffDistance) return 0.0f;
    return 1.0f - (Distance - RadiusMin) / FalloffDistance;
}

// This is the distance at which VolumeAtDistance first returns 0.
float FAttenuationSettings::MaxAudibleDistance() const {
    return bAttenuate ? RadiusMin + FalloffDistance : UnlimitedAudibleDistance;
}

const FAttenuationSettings* USoundBase::GetAttenuationSettingsToApply() const {
    return AttenuationSettings ? &AttenuationSettings->Attenuation : nullptr;
}

float USoundBase::GetMaxAudibleDistance(const FAttenuationSettings* Override) const {
    // An override takes precedence over the asset's own attenuation; with neither, the distance is
    // unlimited.
    const FAttenuationSettings* Settings = Override ? Override : GetAttenuationSettingsToApply();
    return Settings ? Settings->MaxAudibleDistance() : UnlimitedAudibleDistance;
}

bool USoundBase::IsAudible(const FVector& Location, const FAudioDevice& Device, const FAttenuationSettings* Override) const {
    return Device.IsAudibleFromAnyListener(Location, GetMaxAudibleDistance(Override));
}

// The wave is unregistered from the streamer before its chunk data is freed.
USoundWave::~USoundWave() {
    if (CookedStreamData) FAudioChunkStreamer::Get().RemoveSoundWave(this);
    FreeCookedStreamData();
}

void USoundWave::SetPcmData(TArray<int16> Pcm, int32 InNumChannels, int32 InSampleRate) {
    NumChannels = InNumChannels;
    SampleRate = InSampleRate;
    Samples.NumChannels = InNumChannels;
    Samples.SampleRate = InSampleRate;
    Samples.Pcm = std::move(Pcm);
    DecodedSize = Samples.Pcm.Num() * int32(sizeof(int16));
    // Duration counts whole frames. For example, 88200 samples over 2 channels at 44100 Hz give
    // 44100 / 44100 = 1.0 s; integer division drops a trailing partial frame.
    Duration = InNumChannels > 0 && InSampleRate > 0 ? float(Samples.Pcm.Num() / InNumChannels) / float(InSampleRate) : 0.0f;
    bHasPcmData = true;
    DecompressionType = DTYPE_Setup;
}

void USoundWave::SetCompressedData(TArray<uint8> Data) {
    CompressedData = std::move(Data);
    DecompressionType = DTYPE_Setup;
}

// A looping wave reports the sentinel duration instead of its real length.
float USoundWave::GetDuration() const { return bLooping ? WaveLoopingDuration : Duration; }

void USoundWave::Parse(FAudioDevice& Device, uint64 NodeKey, FPlayingSound& Sound, const FSoundParseParameters& Params,
                       TArray<FWavePlayback*>& Out) {
    // Mixing the wave's address into the node key gives each wave under the same node its own
    // playback, and the same key finds that playback again on later parses.
    const uint64 Key = NodeKey ^ uint64(reinterpret_cast<UPTRINT>(this));
    FWavePlayback* Playback = Sound.LookupWavePlayback(Key);
    if (!Playback) {
        Playback = new FWavePlayback();
        Playback->NodeKey = Key;
        Playback->SoundWave = this;
        Playback->OwnerSound = &Sound;
        Playback->LoopMode = bLooping ? LOOP_Endless : LOOP_Never;
        // -1 marks a playback with no start offset.
        Playback->StartOffset = Params.StartTime > 0.0f ? Params.StartTime : -1.0f;
        Sound.Playbacks.Add(Playback);
    }
    // A playback that is done is neither refreshed nor added to Out.
    if (Playback->IsDone()) return;

    FSoundClassProperties ClassProperties;
    if (Params.SoundClass) {
        // The class is added to the device before its current properties are queried.
        Device.AddSoundClass(Params.SoundClass);
        if (const FSoundClassProperties* Current = Device.GetSoundClassCurrentProperties(Params.SoundClass)) ClassProperties = *Current;
    }
    Playback->SoundClass = Params.SoundClass;
    Playback->Volume = Params.Volume * ClassProperties.Volume;
    Playback->VolumeMultiplier = Params.VolumeMultiplier;
    Playback->Pitch = Params.Pitch * ClassProperties.Pitch;
    Playback->HFGainLevel = Params.HighFrequencyGain;
    Playback->StereoBleed = ClassProperties.StereoBleed;
    Playback->LFEBleed = ClassProperties.LFEBleed;
    Playback->VoiceCenterChannelVolume = ClassProperties.VoiceCenterChannelVolume;
    // The radio filter volume and threshold are both scaled by the volume multiplier.
    Playback->RadioFilterVolume = ClassProperties.RadioFilterVolume * Params.VolumeMultiplier;
    Playback->RadioFilterVolumeThreshold = ClassProperties.RadioFilterVolumeThreshold * Params.VolumeMultiplier;
    Playback->OutputTarget = uint8(ClassProperties.OutputTarget);
    uint8 ClassFlags = 0;
    if (ClassProperties.bApplyEffects) ClassFlags |= FWavePlayback::UsesEQ;
    if (ClassProperties.bIsUISound) ClassFlags |= FWavePlayback::IsUISoundClass;
    if (ClassProperties.bIsMusic) ClassFlags |= FWavePlayback::IsMusic;
    if (ClassProperties.bReverb) ClassFlags |= FWavePlayback::Reverb;
    if (ClassProperties.bCenterChannelOnly) ClassFlags |= FWavePlayback::CenterChannelOnly;
    // A playing sound flagged as a UI sound makes its playbacks UI playbacks, whatever the class.
    if (Sound.IsUI()) ClassFlags |= FWavePlayback::IsUISoundClass;
    Playback->ClassFlags = ClassFlags;
    Playback->Location = Params.Transform.GetTranslation();
    Playback->Velocity = Params.Velocity;
    Playback->OmniRadius = Params.OmniRadius;
    Playback->SpatializationAlgorithm = Params.SpatializationAlgorithm;
    // The flag is set or cleared on every parse, so a change in the parameters takes effect on a
    // playback that is reused.
    if (Params.bUseSpatialization) {
        Playback->PlaybackFlags |= FWavePlayback::Spatialised;
    } else {
        Playback->PlaybackFlags &= ~FWavePlayback::Spatialised;
    }
    // Louder playbacks matter more.
    Playback->SortPriority = Playback->GetActualVolume();
    Out.Add(Playback);
    // Clearing NothingPlaying records that this update produced at least one live playback.
    Sound.Flags &= ~FPlayingSound::NothingPlaying;
}

void USoundWave::ReadCookedStreamData(FArchive& Ar) {
    if (IsTemplate()) return;
    // Any earlier chunk data is freed first, so a second read does not leak.
    FreeCookedStreamData();
    CookedStreamData = new FStreamedWaveData();
    CookedStreamData->Serialize(Ar, this);
}

void USoundWave::FreeCookedStreamData() {
    delete CookedStreamData;
    CookedStreamData = nullptr;
}

// A wave with no cooked data reports zero chunks.
int32 USoundWave::GetNumChunks() const { return CookedStreamData ? CookedStreamData->ChunkList.Num() : 0; }

int32 USoundWave::GetChunkSize(int32 Index) const {
    if (!CookedStreamData || !CookedStreamData->ChunkList.IsValidIndex(Index)) return 0;
    return int32(CookedStreamData->ChunkList[Index]->ChunkBulk.GetBulkDataSize());
}

// The index is checked here, because FetchChunkBytes does not check it.
bool USoundWave::CopyChunkData(int32 Index, uint8** OutBuffer) const {
    if (!CookedStreamData || !CookedStreamData->ChunkList.IsValidIndex(Index)) return false;
    return CookedStreamData->FetchChunkBytes(Index, OutBuffer);
}
