// USoundWave: one recorded sound. It holds either 16-bit PCM (made at run time or for preview),
// Ogg Vorbis data the device decodes before playing, or a table of streamed chunks the audio chunk
// streamer brings in while it plays. The device decides once how the wave is decoded
// (DecompressionType) and keeps the decoded samples in the wave, so every voice playing it shares
// them. Game thread only.
#pragma once

#include "Audio/SoundBase.h"
#include "Audio/WavePlayback.h"

class FArchive;
struct FStreamedWaveData;

enum EDecompressionType : uint8 {
    DTYPE_Setup,
    DTYPE_Invalid,
    DTYPE_Preview,
    DTYPE_Native,
    DTYPE_RealTime,
    DTYPE_Procedural,
    DTYPE_Xenon,
    DTYPE_Streaming,
};

class USoundWave : public USoundBase {
    DECLARE_OBJECT_CLASS(USoundWave, USoundBase)
public:
    explicit USoundWave(const FObjectInitializer& Initializer) : USoundBase(Initializer) {}
    ~USoundWave() override;

    // Takes interleaved 16-bit PCM to play as it is; channels, rate and duration follow from it.
    void SetPcmData(TArray<int16> Pcm, int32 InNumChannels, int32 InSampleRate);
    // Takes Ogg Vorbis bytes; the channel count must be set (non-zero) for the wave to play.
    void SetCompressedData(TArray<uint8> Data);

    float GetDuration() const override;
    float GetVolumeMultiplier() const override { return Volume; }
    float GetPitchMultiplier() const override { return Pitch; }
    void Parse(FAudioDevice& Device, uint64 NodeKey, FPlayingSound& Sound, const FSoundParseParameters& Params,
               TArray<FWavePlayback*>& Out) override;

    bool HasPcmData() const { return bHasPcmData; }
    const TArray<uint8>& GetCompressedData() const { return CompressedData; }
    void FreeCompressedData() { CompressedData.Empty(); }
    // The samples voices play; filled by the device's preparation (or SetPcmData).
    const FWaveSamples& GetSamples() const { return Samples; }
    FWaveSamples& GetMutableSamples() { return Samples; }

    // ---- Streamed chunks ----
    // Replaces the chunk table by the one serialised in Ar (nothing for a template object).
    void ReadCookedStreamData(FArchive& Ar);
    // Destroys the chunk table, if any.
    void FreeCookedStreamData();
    int32 GetNumChunks() const;
    // Bytes of chunk Index; 0 without a table.
    int32 GetChunkSize(int32 Index) const;
    // See FStreamedWaveData::FetchChunkBytes.
    bool CopyChunkData(int32 Index, uint8** OutBuffer) const;

    float Volume = 1.0f;
    float Pitch = 1.0f;
    bool bLooping = false;
    // The wave's data comes in chunks through the audio chunk streamer.
    bool bStreaming = false;
    bool bProcedural = false;
    // Set when the decoded samples came from Ogg Vorbis (channel order differs for 5.1).
    bool bDecodedFromOggVorbis = false;
    EDecompressionType DecompressionType = DTYPE_Setup;
    int32 NumChannels = 0;
    int32 SampleRate = 0;
    // Bytes of 16-bit PCM of the whole wave.
    int32 DecodedSize = 0;
    // Streamed voices of higher priority may displace those of lower.
    int32 StreamingPriority = 0;
    // Owned; null until cooked streaming data is read.
    FStreamedWaveData* CookedStreamData = nullptr;

private:
    TArray<uint8> CompressedData;
    FWaveSamples Samples;
    bool bHasPcmData = false;
};
