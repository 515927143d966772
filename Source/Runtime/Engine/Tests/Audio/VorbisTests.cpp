/*
 * Checks the Vorbis decoder against streams made by the test encoder. Each test encodes a tone
 * with EncodeTone, opens it with OpenAndReadFormat, and then reads PCM in one of two ways: all at
 * once with DecodeWhole, or in pieces with DecodeStreaming, sometimes after SeekToSeconds or
 * SetHalfRate. The output is 16-bit little-endian interleaved PCM; SampleAt reads it back and
 * AllZero checks silent tails. A whole decode from a freshly opened decoder is the reference that
 * streamed, seeked, looped and truncated reads are compared against byte for byte. The input tests
 * also cover decoders whose open failed or that were never opened.
 */
#include "Audio/OggVorbisModules.h"
#include "Audio/VorbisAudioInfo.h"
#include "VorbisTestEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace VorbisTest;

// Reads interleaved sample Index as a signed 16-bit value from two bytes, low byte first. For
// example, bytes 0x00 then 0x80 make 0x8000, which converts to -32768.
int16_t SampleAt(const std::vector<uint8_t>& Pcm, size_t Index) {
    return int16_t(uint16_t(Pcm[2 * Index]) | uint16_t(Pcm[2 * Index + 1]) << 8);
}

// True when every byte from From to the end is zero. An empty range, with From at or past the
// size, counts as all zero.
bool AllZero(const std::vector<uint8_t>& Bytes, size_t From) {
    for (size_t I = From; I < Bytes.size(); ++I) {
        if (Bytes[I] != 0) return false;
    }
    return true;
}

// One stream shape for the parameterised tone test: channel count, sample rate in hertz, and
// length in frames, where a frame holds one sample per channel.
struct FToneCase {
    int Channels;
    int Rate;
    int Frames;
};

class VorbisToneTest : public ::testing::TestWithParam<FToneCase> {};

TEST_P(VorbisToneTest, ReportsTheFormatAndDecodesTheTone) {
    const FToneCase Case = GetParam();
    const std::vector<uint8_t> Ogg = EncodeTone(Case.Channels, Case.Rate, Case.Frames);
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
    ASSERT_TRUE(Decoder.OpenAndReadFormat(Ogg.data(), uint32(Ogg.size()), &Info));
    EXPECT_EQ(Info.NumChannels, uint32(Case.Channels));
    EXPECT_EQ(Info.SampleRate, uint32(Case.Rate));
    // The PCM size is two bytes per sample per channel. For {2, 22050, 11025} that is 2 * 11025 *
    // 2 = 44100 bytes.
    EXPECT_EQ(Info.SampleDataSize, uint32(Case.Channels * Case.Frames * 2));
    // The duration in seconds is frames over rate, for example 11025 / 22050 = 0.5.
    EXPECT_NEAR(Info.Duration, double(Case.Frames) / Case.Rate, 1e-4);
    // The reported source buffer size is the size of the compressed input passed to
    // OpenAndReadFormat.
    EXPECT_EQ(Decoder.GetSourceBufferSize(), uint32(Ogg.size()));

    // The buffer is filled with 0xCD rather than zero, so any bytes DecodeWhole left unwritten
    // would read as large wrong samples in the comparison below.
    std::vector<uint8_t> Pcm(Info.SampleDataSize, 0xCD);
    Decoder.DecodeWhole(Pcm.data(), &Info);
    // A lossy codec: the decoded wave follows the tone closely but not exactly, sample by sample
    // and in its interleaving.
    double ErrorSquares = 0.0, SignalSquares = 0.0;
    for (int Frame = 0; Frame < Case.Frames; ++Frame) {
        for (int C = 0; C < Case.Channels; ++C) {
            const double Expected = Tone(Frame, Case.Rate, C);
            // The index is frame times channels plus channel, matching the interleaved layout.
            // Dividing by 32768 maps the 16-bit range onto -1 to just under 1.
            const double Decoded = SampleAt(Pcm, size_t(Frame) * Case.Channels + C) / 32768.0;
            ErrorSquares += (Decoded - Expected) * (Decoded - Expected);
            SignalSquares += Expected * Expected;
        }
    }
    // This is the relative RMS error: the square root of summed squared error over summed squared
    // signal. A limit of 0.05 lets the error energy reach 0.25% of the tone's.
    EXPECT_LT(std::sqrt(ErrorSquares / SignalSquares), 0.05);
}

// Covers mono and stereo, three rates, and both whole and fractional lengths: 44100 / 44100 is 1
// s, 11025 / 22050 is 0.5 s, and 30000 / 48000 is 0.625 s.
INSTANTIATE_TEST_SUITE_P(Formats, VorbisToneTest,
                         ::testing::Values(FToneCase{1, 44100, 44100}, FToneCase{2, 22050, 11025},
                                           FToneCase{2, 48000, 30000}));

// Before each test, opens a half-second mono tone (22050 frames at 44100 Hz), leaving Decoder at
// the start and Info holding its format.
class VorbisDecoderTest : public ::testing::Test {
protected:
    static constexpr int Rate = 44100;
    static constexpr int Frames = 22050;

    void SetUp() override {
        Ogg = EncodeTone(1, Rate, Frames);
        // A failed open here is fatal in SetUp, so the test body does not run.
        ASSERT_TRUE(Decoder.OpenAndReadFormat(Ogg.data(), uint32(Ogg.size()), &Info));
    }

    // Decodes with a separate decoder so the reference leaves Decoder's position alone. It uses
    // EXPECT rather than ASSERT because ASSERT only works in functions returning void.
    std::vector<uint8_t> DecodeFromStart() {
        FVorbisAudioInfo Fresh;
        FSoundQualityInfo FreshInfo;
        EXPECT_TRUE(Fresh.OpenAndReadFormat(Ogg.data(), uint32(Ogg.size()), &FreshInfo));
        std::vector<uint8_t> Pcm(FreshInfo.SampleDataSize);
        Fresh.DecodeWhole(Pcm.data(), &FreshInfo);
        return Pcm;
    }

    std::vector<uint8_t> Ogg;
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
};

TEST_F(VorbisDecoderTest, StreamingWithoutLoopingZeroFillsPastTheEnd) {
    const std::vector<uint8_t> Whole = DecodeFromStart();
    std::vector<uint8_t> Streamed;
    // Reads in the decoder's own streaming buffer size.
    std::vector<uint8_t> Buffer(Decoder.GetStreamBufferSize());
    bool bEnded = false;
    int Calls = 0;
    // The call cap stops a decoder that never reports the end from looping forever. The 44100
    // bytes of PCM fit in three 16384-byte reads.
    while (!bEnded && Calls++ < 100) {
        bEnded = Decoder.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size()));
        // Each call's whole buffer is appended, including the zero-filled part of the last one.
        Streamed.insert(Streamed.end(), Buffer.begin(), Buffer.end());
    }
    ASSERT_TRUE(bEnded);
    ASSERT_GE(Streamed.size(), Whole.size());
    EXPECT_TRUE(std::equal(Whole.begin(), Whole.end(), Streamed.begin()));
    EXPECT_TRUE(AllZero(Streamed, Whole.size()));
    // The padding after the sound is shorter than one buffer, so the end was reported by the call
    // that ran out of data and not by a later one.
    EXPECT_LT(Streamed.size() - Whole.size(), Buffer.size());
}

TEST_F(VorbisDecoderTest, LoopingContinuesFromTheStartWithinTheSameBuffer) {
    const std::vector<uint8_t> Whole = DecodeFromStart();
    // 441 frames is 0.01 s at 44100 Hz. The seek lands about 882 bytes before the end, so the
    // 4096-byte read must wrap to the start.
    constexpr int TailFrames = 441;
    Decoder.SeekToSeconds(float(Frames - TailFrames) / Rate);
    std::vector<uint8_t> Buffer(4096);
    // With looping on, the read still returns true for the end it wrapped past.
    ASSERT_TRUE(Decoder.DecodeStreaming(Buffer.data(), true, uint32(Buffer.size())));
    // The seek lands within a few samples of the asked time; the loop's first samples follow
    // the sound's last ones, so find them by the sound's opening samples.
    const size_t Opening = 64;
    size_t LoopStart = 0;
    // Tries every even byte offset within 8 samples either side of 882 and keeps the last offset
    // whose 64 bytes (32 samples) match the stream's opening.
    for (size_t Byte = 2 * (TailFrames - 8); Byte <= 2 * (TailFrames + 8); Byte += 2) {
        if (std::memcmp(Buffer.data() + Byte, Whole.data(), Opening) == 0) LoopStart = Byte;
    }
    // The search starts at 2 * 433 = 866, so zero can only mean that no offset matched.
    ASSERT_NE(LoopStart, 0u);
    // Everything from the loop point to the buffer's end, 4096 - LoopStart bytes, must equal the
    // start of the whole decode.
    EXPECT_EQ(std::memcmp(Buffer.data() + LoopStart, Whole.data(), Buffer.size() - LoopStart), 0);
    // Without looping the same read ends in silence instead.
    Decoder.SeekToSeconds(float(Frames - TailFrames) / Rate);
    ASSERT_TRUE(Decoder.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size())));
    // Relies on the repeated seek landing on the same sample, so LoopStart again marks where the
    // sound ends.
    EXPECT_TRUE(AllZero(Buffer, LoopStart));
}

TEST_F(VorbisDecoderTest, SeekingPastTheEndSeeksToTheEnd) {
    // 1000 s is far past the half-second stream.
    Decoder.SeekToSeconds(1000.0f);
    // The 0xCD fill shows that the call wrote zeros over the entire buffer.
    std::vector<uint8_t> Buffer(1024, 0xCD);
    EXPECT_TRUE(Decoder.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size())));
    EXPECT_TRUE(AllZero(Buffer, 0));
}

TEST_F(VorbisDecoderTest, SeekingToATimeDecodesFromThere) {
    const std::vector<uint8_t> Whole = DecodeFromStart();
    Decoder.SeekToSeconds(0.25f);
    std::vector<uint8_t> Buffer(2048);
    // False, because 2048 bytes read from 0.25 s stay well short of the end.
    EXPECT_FALSE(Decoder.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size())));
    // A quarter second is 11025 frames, which is 22050 bytes into the mono decode. The comparison
    // expects this seek to land on that sample exactly.
    const size_t From = size_t(Rate / 4) * 2;
    EXPECT_EQ(std::memcmp(Buffer.data(), Whole.data() + From, Buffer.size()), 0);
}

TEST_F(VorbisDecoderTest, HalfRateHalvesTheDecodedLength) {
    Decoder.SetHalfRate(true);
    // Just over half the full length reaches the end only at half rate.
    std::vector<uint8_t> Buffer(Info.SampleDataSize / 2 + 1024);
    // At half rate, the 22050 + 1024-byte read passes the end and returns true. The same read at
    // full rate returns false.
    EXPECT_TRUE(Decoder.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size())));
    FVorbisAudioInfo FullRate;
    // A null info pointer is accepted; the open succeeds without reporting the format.
    ASSERT_TRUE(FullRate.OpenAndReadFormat(Ogg.data(), uint32(Ogg.size()), nullptr));
    EXPECT_FALSE(FullRate.DecodeStreaming(Buffer.data(), false, uint32(Buffer.size())));
}

TEST_F(VorbisDecoderTest, ChunkedStreamingQueriesAnswerAsUnsupported) {
    FVorbisAudioInfo Unopened;
    // The same answers are required from a decoder that was never opened and from an open one, so
    // none of them depends on the stream.
    for (FVorbisAudioInfo* Each : {&Unopened, &Decoder}) {
        uint8_t Byte = 0;
        FSoundQualityInfo Chunked;
        EXPECT_TRUE(Each->SupportsStreaming());
        EXPECT_EQ(Each->GetStreamBufferSize(), 16384u);
        EXPECT_FALSE(Each->IsStreamedCompressedInfo());
        // Every chunked-streaming call is refused, and the chunk index and offset both read as -1.
        EXPECT_FALSE(Each->StreamCompressedInfo(nullptr, &Chunked));
        EXPECT_FALSE(Each->StreamCompressedData(&Byte, true, 1));
        EXPECT_EQ(Each->GetCurrentChunkIndex(), -1);
        EXPECT_EQ(Each->GetCurrentChunkOffset(), -1);
    }
}

TEST(VorbisInputTest, RefusesDataThatIsNoVorbisStream) {
    const std::vector<uint8_t> Ogg = EncodeTone(1, 44100, 4410);
    std::vector<uint8_t> Garbage(4096);
    // A repeatable byte pattern, so any failure reproduces the same way.
    for (size_t I = 0; I < Garbage.size(); ++I) Garbage[I] = uint8_t(I * 131 + 7);
    std::vector<uint8_t> BadSetup = Ogg;
    // Inside the first page: the identification header.
    for (size_t I = 30; I < 50; ++I) BadSetup[I] ^= 0x5A;
    // Each case carries a name that SCOPED_TRACE attaches to its failures.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } Cases[] = {
        {"empty", {}},
        {"garbage", Garbage},
        {"first page only", std::vector<uint8_t>(Ogg.begin(), Ogg.begin() + 40)},
        {"headers cut short", std::vector<uint8_t>(Ogg.begin(), Ogg.begin() + 200)},
        {"identification header damaged", BadSetup},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FVorbisAudioInfo Decoder;
        FSoundQualityInfo Info;
        // The empty case passes size 0 with a data pointer that may be null.
        EXPECT_FALSE(Decoder.OpenAndReadFormat(Case.Bytes.data(), uint32(Case.Bytes.size()), &Info));
        // A decoder that failed to open decodes silence and reports the failure.
        std::vector<uint8_t> Buffer(256, 0xCD);
        // Even with looping requested, a decoder whose open failed returns false rather than
        // wrapping.
        EXPECT_FALSE(Decoder.DecodeStreaming(Buffer.data(), true, uint32(Buffer.size())));
        EXPECT_TRUE(AllZero(Buffer, 0));
    }
}

TEST(VorbisInputTest, TruncatedAudioDecodesWhatIsThereAndZeroFillsTheRest) {
    // Long enough that the audio pages far outweigh the headers.
    const std::vector<uint8_t> Ogg = EncodeTone(2, 44100, 5 * 44100);
    FVorbisAudioInfo Intact;
    FSoundQualityInfo Full;
    ASSERT_TRUE(Intact.OpenAndReadFormat(Ogg.data(), uint32(Ogg.size()), &Full));
    std::vector<uint8_t> Whole(Full.SampleDataSize);
    Intact.DecodeWhole(Whole.data(), &Full);

    // Keeps the first 60% of the bytes. The open must still succeed and report a non-zero length
    // shorter than the intact one.
    const std::vector<uint8_t> Truncated(Ogg.begin(), Ogg.begin() + Ogg.size() * 6 / 10);
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
    ASSERT_TRUE(Decoder.OpenAndReadFormat(Truncated.data(), uint32(Truncated.size()), &Info));
    ASSERT_GT(Info.SampleDataSize, 0u);
    ASSERT_LT(Info.SampleDataSize, Full.SampleDataSize);
    // Asked for the intact length, the decoder gives the pages that are there and silence after.
    std::vector<uint8_t> Pcm(Full.SampleDataSize, 0xCD);
    // Passes the intact stream's info, so it asks for Full.SampleDataSize bytes. The 0xCD fill
    // shows that the zero tail was really written.
    Decoder.DecodeWhole(Pcm.data(), &Full);
    EXPECT_TRUE(std::equal(Pcm.begin(), Pcm.begin() + Info.SampleDataSize, Whole.begin()));
    EXPECT_TRUE(AllZero(Pcm, Info.SampleDataSize));
}

TEST(VorbisInputTest, DamagedAudioPagesNeverHangOrOverrun) {
    const std::vector<uint8_t> Ogg = EncodeTone(2, 44100, 5 * 44100);
    std::vector<uint8_t> Damaged = Ogg;
    // Flips bits in every seventh byte from a third to half of the way through the stream.
    for (size_t I = Ogg.size() / 3; I < Ogg.size() / 2; I += 7) Damaged[I] ^= 0xA5;
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
    // Failing to open the damaged stream is an accepted outcome and ends the test.
    if (!Decoder.OpenAndReadFormat(Damaged.data(), uint32(Damaged.size()), &Info)) return;
    // The damage may hide the stream's length (reported as none): looping over a stream that
    // ends without a sample must still return, with silence.
    std::vector<uint8_t> Buffer(16384, 0xCD);
    // The return values are ignored. The test passes if all eight looping reads return without
    // writing outside the buffer.
    for (int Calls = 0; Calls < 8; ++Calls) Decoder.DecodeStreaming(Buffer.data(), true, uint32(Buffer.size()));
    std::vector<uint8_t> Pcm(Info.SampleDataSize + 4096, 0xCD);
    FSoundQualityInfo Larger = Info;
    // Asks for 4096 bytes more than the reported length, so the decoder must fill past the
    // stream's end.
    Larger.SampleDataSize = uint32(Pcm.size());
    Decoder.SeekToSeconds(0.0f);
    Decoder.DecodeWhole(Pcm.data(), &Larger);
}

TEST(VorbisInputTest, ReadsOnlyTheGivenBytes) {
    // The stream sits inside a larger buffer whose following bytes are a second, different
    // stream: a decoder that read past its size would see it.
    const std::vector<uint8_t> First = EncodeTone(1, 44100, 4410);
    std::vector<uint8_t> Both = First;
    const std::vector<uint8_t> Second = EncodeTone(2, 22050, 22050);
    // Both holds the first stream followed directly by the second.
    Both.insert(Both.end(), Second.begin(), Second.end());
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
    // Only First.size() bytes are offered. 4410 mono frames at 2 bytes each make 8820 bytes;
    // straying into the stereo stream would change that count.
    ASSERT_TRUE(Decoder.OpenAndReadFormat(Both.data(), uint32(First.size()), &Info));
    EXPECT_EQ(Info.NumChannels, 1u);
    EXPECT_EQ(Info.SampleDataSize, 4410u * 2);
}

TEST(VorbisInputTest, OpeningAgainSwitchesToTheNewStream) {
    const std::vector<uint8_t> Mono = EncodeTone(1, 44100, 4410);
    const std::vector<uint8_t> Stereo = EncodeTone(2, 22050, 2205);
    FVorbisAudioInfo Decoder;
    FSoundQualityInfo Info;
    ASSERT_TRUE(Decoder.OpenAndReadFormat(Mono.data(), uint32(Mono.size()), &Info));
    // The second open replaces the mono stream: 2205 stereo frames at 4 bytes a frame is 8820
    // bytes.
    ASSERT_TRUE(Decoder.OpenAndReadFormat(Stereo.data(), uint32(Stereo.size()), &Info));
    EXPECT_EQ(Info.NumChannels, 2u);
    EXPECT_EQ(Info.SampleDataSize, 2205u * 4);
    // Like the 200-byte case above, a 100-byte prefix fails to open.
    EXPECT_FALSE(Decoder.OpenAndReadFormat(Mono.data(), 100, &Info));
}

TEST(OggVorbisModulesTest, LoadsOnceAndDecodersFindTheLibraries) {
    // The second call must do no harm, and the modules still report loaded.
    LoadOggVorbisModules();
    LoadOggVorbisModules();
    EXPECT_TRUE(AreOggVorbisModulesLoaded());
}

} // namespace
