// A sine tone and its Ogg Vorbis encoding, made with the encoding library, for the tests of
// compressed sounds.
#pragma once

#include <gtest/gtest.h>

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VorbisTest {

// A 440 Hz tone at half amplitude keeps every sample within ±0.5, well clear of the ±1 range that
// int16 decoding maps to.
inline constexpr double ToneHz = 440.0;
inline constexpr double ToneAmplitude = 0.5;

// Returns 0.5 * sin(2π * 440 * Frame / Rate), with channel 1 shifted by π/2.
inline double Tone(int64_t Frame, int Rate, int Channel) {
    // The second channel is a quarter period ahead, so swapped channels would show.
    const double Phase = 2.0 * M_PI * ToneHz * double(Frame) / double(Rate) + (Channel == 1 ? M_PI / 2.0 : 0.0);
    return ToneAmplitude * std::sin(Phase);
}

// An Ogg Vorbis stream of the tone, made with the encoding library.
inline std::vector<uint8_t> EncodeTone(int Channels, int Rate, int Frames) {
    std::vector<uint8_t> Out;
    vorbis_info Info;
    vorbis_info_init(&Info);
    // VBR quality 0.5; a failure marks the test failed but encoding goes on.
    EXPECT_EQ(vorbis_encode_init_vbr(&Info, Channels, Rate, 0.5f), 0);
    vorbis_comment Comment;
    vorbis_comment_init(&Comment);
    vorbis_dsp_state Dsp;
    vorbis_analysis_init(&Dsp, &Info);
    vorbis_block Block;
    vorbis_block_init(&Dsp, &Block);
    ogg_stream_state Stream;
    // The serial number of the one logical stream written.
    ogg_stream_init(&Stream, 1234);

    auto AppendPage = [&Out](const ogg_page& Page) {
        Out.insert(Out.end(), Page.header, Page.header + Page.header_len);
        Out.insert(Out.end(), Page.body, Page.body + Page.body_len);
    };
    ogg_packet Header, CommentHeader, CodeHeader;
    // The three header packets go in first and are flushed onto their own pages before any audio,
    // as a Vorbis stream must begin with them.
    vorbis_analysis_headerout(&Dsp, &Comment, &Header, &CommentHeader, &CodeHeader);
    ogg_stream_packetin(&Stream, &Header);
    ogg_stream_packetin(&Stream, &CommentHeader);
    ogg_stream_packetin(&Stream, &CodeHeader);
    ogg_page Page;
    while (ogg_stream_flush(&Stream, &Page)) AppendPage(Page);

    // Takes every complete block, analyzes it, passes it through the bitrate manager, and writes
    // the resulting packets and any full pages to Out.
    auto Drain = [&] {
        ogg_packet Packet;
        while (vorbis_analysis_blockout(&Dsp, &Block) == 1) {
            vorbis_analysis(&Block, nullptr);
            vorbis_bitrate_addblock(&Block);
            while (vorbis_bitrate_flushpacket(&Dsp, &Packet)) {
                ogg_stream_packetin(&Stream, &Packet);
                while (ogg_stream_pageout(&Stream, &Page)) AppendPage(Page);
            }
        }
    };
    // Frames are fed 1024 at a time; for 2205 frames that is 1024, 1024 and a last chunk of 157.
    constexpr int Chunk = 1024;
    for (int Start = 0; Start < Frames; Start += Chunk) {
        const int Count = std::min(Chunk, Frames - Start);
        float** Buffer = vorbis_analysis_buffer(&Dsp, Count);
        for (int C = 0; C < Channels; ++C) {
            for (int I = 0; I < Count; ++I) Buffer[C][I] = float(Tone(Start + I, Rate, C));
        }
        vorbis_analysis_wrote(&Dsp, Count);
        Drain();
    }
    // Writing zero frames marks the end of input, so the final Drain flushes the remaining blocks.
    vorbis_analysis_wrote(&Dsp, 0);
    Drain();
    while (ogg_stream_flush(&Stream, &Page)) AppendPage(Page);

    // The encoder state is cleared in the reverse order of its setup.
    ogg_stream_clear(&Stream);
    vorbis_block_clear(&Block);
    vorbis_dsp_clear(&Dsp);
    vorbis_comment_clear(&Comment);
    vorbis_info_clear(&Info);
    return Out;
}

}  // namespace VorbisTest
