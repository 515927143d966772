#include "Audio/VorbisAudioInfo.h"

#include "Audio/OggVorbisImports.h"

#include <cstring>

// The library's stream callbacks over the in-memory source. The library trusts what they report,
// so a seek outside the source is refused rather than letting a later read start past its end.
struct FVorbisSourceCallbacks {
    static size_t Read(void* Destination, size_t ElementSize, size_t ElementCount, void* Source) {
        FVorbisAudioInfo& Info = *static_cast<FVorbisAudioInfo*>(Source);
        const uint64 Left = Info.SrcBufferDataSize - Info.BufferOffset;
        const uint64 Wanted = uint64(ElementSize) * uint64(ElementCount);
        const uint32 Bytes = uint32(Wanted < Left ? Wanted : Left);
        if (Bytes > 0) std::memcpy(Destination, Info.SrcBufferData + Info.BufferOffset, Bytes);
        Info.BufferOffset += Bytes;
        return Bytes;
    }

    static int Seek(void* Source, ogg_int64_t Offset, int Origin) {
        FVorbisAudioInfo& Info = *static_cast<FVorbisAudioInfo*>(Source);
        int64 Position;
        switch (Origin) {
        case SEEK_SET: Position = Offset; break;
        case SEEK_CUR: Position = int64(Info.BufferOffset) + Offset; break;
        case SEEK_END: Position = int64(Info.SrcBufferDataSize) + Offset; break;
        default: return -1;
        }
        if (Position < 0 || Position > int64(Info.SrcBufferDataSize)) return -1;
        Info.BufferOffset = uint32(Position);
        return int(Position);
    }

    static int Close(void*) { return 0; }

    static long Tell(void* Source) { return long(static_cast<FVorbisAudioInfo*>(Source)->BufferOffset); }
};

namespace {

// ov_read's output format: little-endian, 16-bit words, signed.
long ReadPcm(const FOggVorbisImports& Vorbis, OggVorbis_File* File, uint8* Destination, uint32 Bytes) {
    int Bitstream = 0;
    // The library takes an int length; one call decodes at most a packet anyway.
    const int Length = Bytes > 0x40000000u ? 0x40000000 : int(Bytes);
    return Vorbis.Read(File, reinterpret_cast<char*>(Destination), Length, 0, 2, 1, &Bitstream);
}

} // namespace

FVorbisAudioInfo::FVorbisAudioInfo() : VFWrapper(new OggVorbis_File()) {}

FVorbisAudioInfo::~FVorbisAudioInfo() {
    if (const FOggVorbisImports* Vorbis = GetOggVorbisImports()) Vorbis->Clear(VFWrapper);
    delete VFWrapper;
}

bool FVorbisAudioInfo::OpenAndReadFormat(const uint8* SourceData, uint32 SourceDataSize, FSoundQualityInfo* Info) {
    SrcBufferData = SourceData;
    SrcBufferDataSize = SourceData ? SourceDataSize : 0;
    BufferOffset = 0;
    const FOggVorbisImports* Vorbis = GetOggVorbisImports();
    if (!Vorbis) return false;

    // Opening again drops the previous stream's decoder state rather than leaking it; clearing a
    // state that was never opened does nothing.
    Vorbis->Clear(VFWrapper);
    const ov_callbacks Callbacks = {&FVorbisSourceCallbacks::Read, &FVorbisSourceCallbacks::Seek,
                                    &FVorbisSourceCallbacks::Close, &FVorbisSourceCallbacks::Tell};
    if (Vorbis->OpenCallbacks(this, VFWrapper, nullptr, 0, Callbacks) < 0) return false;

    if (Info) {
        const vorbis_info* Format = Vorbis->Info(VFWrapper, -1);
        Info->NumChannels = uint32(Format->channels);
        Info->SampleRate = uint32(Format->rate);
        const ogg_int64_t Total = Vorbis->PcmTotal(VFWrapper, -1);
        if (Total >= 0) {
            Info->SampleDataSize = uint32(uint64(Info->NumChannels) * uint64(Total) * 2);
            Info->Duration = float(Vorbis->TimeTotal(VFWrapper, -1));
        } else if (Total == OV_EINVAL) {
            Info->SampleDataSize = 0;
            Info->Duration = 0.0f;
        }
    }
    return true;
}

bool FVorbisAudioInfo::DecodeStreaming(uint8* Destination, bool bLooping, uint32 BufferSize) {
    const FOggVorbisImports* Vorbis = GetOggVorbisImports();
    if (!Vorbis) {
        std::memset(Destination, 0, BufferSize);
        return false;
    }
    bool bLooped = false;
    // A stream that ends without giving a sample would make a looping read spin for ever.
    bool bDecodedSinceLoop = true;
    uint32 Written = 0;
    while (Written < BufferSize) {
        const long Bytes = ReadPcm(*Vorbis, VFWrapper, Destination + Written, BufferSize - Written);
        if (Bytes < 0) {
            std::memset(Destination + Written, 0, BufferSize - Written);
            return false;
        }
        if (Bytes == 0) {
            bLooped = true;
            if (!bLooping || !bDecodedSinceLoop || Vorbis->PcmSeekPage(VFWrapper, 0) != 0) {
                std::memset(Destination + Written, 0, BufferSize - Written);
                break;
            }
            bDecodedSinceLoop = false;
            continue;
        }
        Written += uint32(Bytes);
        bDecodedSinceLoop = true;
    }
    return bLooped;
}

void FVorbisAudioInfo::SeekToSeconds(float Seconds) {
    const FOggVorbisImports* Vorbis = GetOggVorbisImports();
    if (!Vorbis) return;
    // The library refuses a time seek to the very end (and leaves the position where it was), so
    // the end is reached by sample position instead.
    if (double(Seconds) < Vorbis->TimeTotal(VFWrapper, -1)) {
        Vorbis->TimeSeek(VFWrapper, double(Seconds));
    } else {
        const ogg_int64_t Total = Vorbis->PcmTotal(VFWrapper, -1);
        if (Total >= 0) Vorbis->PcmSeek(VFWrapper, Total);
    }
}

void FVorbisAudioInfo::DecodeWhole(uint8* Destination, const FSoundQualityInfo* Info) {
    const uint32 Size = Info->SampleDataSize;
    const FOggVorbisImports* Vorbis = GetOggVorbisImports();
    uint32 Written = 0;
    while (Vorbis && Written < Size) {
        const long Bytes = ReadPcm(*Vorbis, VFWrapper, Destination + Written, Size - Written);
        if (Bytes <= 0) break;
        Written += uint32(Bytes);
    }
    std::memset(Destination + Written, 0, Size - Written);
}

void FVorbisAudioInfo::SetHalfRate(bool bHalfRate) {
    if (const FOggVorbisImports* Vorbis = GetOggVorbisImports()) Vorbis->HalfRate(VFWrapper, bHalfRate ? 1 : 0);
}
