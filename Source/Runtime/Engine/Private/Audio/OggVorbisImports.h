// The file-level Vorbis decoding functions, resolved from the library loaded at run time.
#pragma once

#include <vorbis/vorbisfile.h>

struct FOggVorbisImports {
    int (*OpenCallbacks)(void* Source, OggVorbis_File* File, const char* Initial, long InitialBytes,
                         ov_callbacks Callbacks);
    vorbis_info* (*Info)(OggVorbis_File* File, int Link);
    ogg_int64_t (*PcmTotal)(OggVorbis_File* File, int Link);
    double (*TimeTotal)(OggVorbis_File* File, int Link);
    long (*Read)(OggVorbis_File* File, char* Buffer, int Length, int BigEndian, int WordSize, int Signed,
                 int* Bitstream);
    int (*PcmSeekPage)(OggVorbis_File* File, ogg_int64_t Position);
    int (*PcmSeek)(OggVorbis_File* File, ogg_int64_t Position);
    int (*TimeSeek)(OggVorbis_File* File, double Seconds);
    int (*HalfRate)(OggVorbis_File* File, int Flag);
    int (*Clear)(OggVorbis_File* File);
};

// The resolved functions, or null when the libraries could not be loaded or lack one of them.
// The first call loads the libraries.
const FOggVorbisImports* GetOggVorbisImports();
