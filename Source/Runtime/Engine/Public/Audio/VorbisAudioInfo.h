// FVorbisAudioInfo decodes one Ogg Vorbis sound held in memory into 16-bit signed little-endian
// PCM for the audio device: it reads the sound's format, decodes streamed (optionally looping) or
// all at once, seeks and can halve the output rate. The source bytes are the caller's and must
// outlive the object. One object is used by one thread at a time.
#pragma once

#include "CoreTypes.h"

struct OggVorbis_File;

// The format of a compressed sound as its decoder reports it.
struct FSoundQualityInfo {
    uint32 NumChannels = 0;
    uint32 SampleRate = 0;
    // Bytes of 16-bit PCM for the whole sound, all channels.
    uint32 SampleDataSize = 0;
    float Duration = 0.0f;
};

// The audio device's interface to a compressed-audio decoder. The streamed-chunk operations serve
// decoders that read a wave's data chunk by chunk from the audio streaming manager.
class ICompressedAudioInfo {
public:
    virtual ~ICompressedAudioInfo() = default;
    // False when the data cannot be opened. Info may be null.
    virtual bool OpenAndReadFormat(const uint8* SourceData, uint32 SourceDataSize, FSoundQualityInfo* Info) = 0;
    // Fills the whole buffer; true when the end of the sound was reached during this call.
    virtual bool DecodeStreaming(uint8* Destination, bool bLooping, uint32 BufferSize) = 0;
    virtual void SeekToSeconds(float Seconds) = 0;
    // Writes Info->SampleDataSize bytes to Destination.
    virtual void DecodeWhole(uint8* Destination, const FSoundQualityInfo* Info) = 0;
    virtual void SetHalfRate(bool bHalfRate) = 0;
    virtual uint32 GetSourceBufferSize() const = 0;
    virtual bool SupportsStreaming() const = 0;
    // The size of each buffer streamed playback decodes into.
    virtual uint32 GetStreamBufferSize() const = 0;
    virtual bool IsStreamedCompressedInfo() const = 0;
    virtual bool StreamCompressedInfo(const void* Wave, FSoundQualityInfo* Info) = 0;
    virtual bool StreamCompressedData(uint8* Destination, bool bLooping, uint32 BufferSize) = 0;
    virtual int32 GetCurrentChunkIndex() const = 0;
    virtual int32 GetCurrentChunkOffset() const = 0;
};

class FVorbisAudioInfo : public ICompressedAudioInfo {
public:
    FVorbisAudioInfo();
    ~FVorbisAudioInfo() override;
    FVorbisAudioInfo(const FVorbisAudioInfo&) = delete;
    FVorbisAudioInfo& operator=(const FVorbisAudioInfo&) = delete;

    // False when the Vorbis libraries are not available or the data is no readable Ogg Vorbis
    // stream. A PCM length the stream cannot tell gives size and duration 0.
    bool OpenAndReadFormat(const uint8* SourceData, uint32 SourceDataSize, FSoundQualityInfo* Info) override;
    // A decode error zero-fills the rest of the buffer and answers false. At the end of the
    // sound: without looping the rest is zero-filled, with looping decoding goes on from the start.
    bool DecodeStreaming(uint8* Destination, bool bLooping, uint32 BufferSize) override;
    // Times past the end seek to the end.
    void SeekToSeconds(float Seconds) override;
    // What the stream cannot provide (decode error, early end) is zero-filled.
    void DecodeWhole(uint8* Destination, const FSoundQualityInfo* Info) override;
    void SetHalfRate(bool bHalfRate) override;
    uint32 GetSourceBufferSize() const override { return SrcBufferDataSize; }
    bool SupportsStreaming() const override { return true; }
    uint32 GetStreamBufferSize() const override { return 16384; }
    // This decoder takes the whole sound at once, never chunks.
    bool IsStreamedCompressedInfo() const override { return false; }
    bool StreamCompressedInfo(const void* Wave, FSoundQualityInfo* Info) override { return false; }
    bool StreamCompressedData(uint8* Destination, bool bLooping, uint32 BufferSize) override { return false; }
    int32 GetCurrentChunkIndex() const override { return -1; }
    int32 GetCurrentChunkOffset() const override { return -1; }

private:
    // The library reads the source through these; they keep the read position within the source.
    friend struct FVorbisSourceCallbacks;

    OggVorbis_File* VFWrapper;
    const uint8* SrcBufferData = nullptr;
    uint32 SrcBufferDataSize = 0;
    uint32 BufferOffset = 0;
};
