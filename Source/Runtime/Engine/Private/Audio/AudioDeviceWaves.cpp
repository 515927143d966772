// How the audio device decides to decode a wave, and the decoding of waves played decoded.
#include "Audio/AudioDevice.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/SoundWave.h"
#include "Audio/VorbisAudioInfo.h"
#include "Logging/LogMacros.h"

#include <memory>

DEFINE_LOG_CATEGORY_STATIC(LogAudioWaves, Log, All);

namespace {

// Later calls stay quiet about the wave: its type is no longer Setup, so PrepareWave returns
// early, and GetPlayableSamples does not warn about Invalid waves.
void MarkInvalid(USoundWave& Wave) {
    Wave.DecompressionType = DTYPE_Invalid;
    Wave.NumChannels = 0;
    Wave.FreeCompressedData();
}

}  // namespace

FName FAudioDevice::GetRuntimeFormat(const USoundWave* Wave) const {
    // Streaming waves report OPUS and all others OGG, so on the decoding path in PrepareWave the
    // Vorbis flag is set.
    return FName(Wave && Wave->bStreaming ? u"OPUS" : u"OGG");
}

ICompressedAudioInfo* FAudioDevice::MakeCompressedInfo(const USoundWave* Wave) const {
    // Streaming waves get no reader; any other wave gets a Vorbis reader that the caller owns.
    if (Wave && Wave->bStreaming) return nullptr;
    return new FVorbisAudioInfo();
}

// Acts only on waves still at DTYPE_Setup, and every path leaves another type, so each wave is
// prepared once. The checks run in order: no channels, PCM already present, procedural, not
// decodable here, then streaming. Only a wave that passes them all is decoded.
void FAudioDevice::PrepareWave(USoundWave* Wave, bool bSynchronous, bool bTrackMemory) {
    (void)bSynchronous;
    (void)bTrackMemory;
    if (!Wave || Wave->DecompressionType != DTYPE_Setup) return;
    if (Wave->NumChannels == 0) {
        Wave->DecompressionType = DTYPE_Invalid;
        return;
    }
    if (Wave->HasPcmData()) {
        Wave->DecompressionType = DTYPE_Preview;
        return;
    }
    if (Wave->bProcedural) {
        Wave->DecompressionType = DTYPE_Procedural;
        return;
    }
    if (!CanDecodeCompressed(Wave)) {
        Wave->DecompressionType = DTYPE_Native;
        return;
    }
    if (Wave->bStreaming) {
        Wave->DecompressionType = DTYPE_Streaming;
        FAudioChunkStreamer::Get().AddSoundWave(Wave);
        return;
    }
    // Long waves would be decoded while they play; the voices take whole PCM only, so every
    // compressed wave is decoded whole before it plays.
    Wave->DecompressionType = DTYPE_Native;

    // Decoded on the calling thread: the decode runs once per wave and the voices share it.
    Wave->bDecodedFromOggVorbis = GetRuntimeFormat(Wave) == FName(u"OGG");
    const std::unique_ptr<ICompressedAudioInfo> Reader(MakeCompressedInfo(Wave));
    const TArray<uint8>& Data = Wave->GetCompressedData();
    FSoundQualityInfo Info;
    // Empty data, an unreadable header, or zero channels or sample rate marks the wave invalid.
    if (!Reader || Data.Num() == 0 || !Reader->OpenAndReadFormat(Data.GetData(), uint32(Data.Num()), &Info) ||
        Info.NumChannels == 0 || Info.SampleRate == 0) {
        FW_LOG(LogAudioWaves, Warning, u"Sound wave '%s' has no audio data that can be decoded; it will not play.", *Wave->GetPathString());
        MarkInvalid(*Wave);
        return;
    }
    Wave->SampleRate = int32(Info.SampleRate);
    Wave->NumChannels = int32(Info.NumChannels);
    if (Info.Duration > 0.0f) Wave->Duration = Info.Duration;
    Wave->DecodedSize = int32(Info.SampleDataSize);
    FWaveSamples& Samples = Wave->GetMutableSamples();
    Samples.NumChannels = Wave->NumChannels;
    Samples.SampleRate = Wave->SampleRate;
    // SampleDataSize counts bytes while Pcm holds int16, so 88200 bytes make 44100 samples. The
    // buffer is zero-filled before decoding.
    Samples.Pcm.SetNumZeroed(int32(Info.SampleDataSize / sizeof(int16)));
    Reader->DecodeWhole(reinterpret_cast<uint8*>(Samples.Pcm.GetData()), &Info);
    Wave->FreeCompressedData();
}

const FWaveSamples* FAudioDevice::GetPlayableSamples(USoundWave* Wave) {
    if (!Wave) return nullptr;
    PrepareWave(Wave);
    const FWaveSamples& Samples = Wave->GetSamples();
    const bool bDecoded = Wave->DecompressionType == DTYPE_Preview || Wave->DecompressionType == DTYPE_Native;
    // Only decoded waves with channels, a sample rate and samples are returned. Invalid and
    // streaming waves give null quietly, while procedural waves and native waves with no samples
    // warn on every call.
    if (bDecoded && Samples.NumChannels > 0 && Samples.SampleRate > 0 && Samples.Pcm.Num() > 0) return &Samples;
    if (Wave->DecompressionType != DTYPE_Invalid && Wave->DecompressionType != DTYPE_Streaming) {
        FW_LOG(LogAudioWaves, Warning, u"Sound wave '%s' has no samples to play.", *Wave->GetPathString());
    }
    return nullptr;
}
