/*
 * Tests how the JPEG decoder reads the headers in front of the first scan. It covers finding the
 * start-of-image marker, skipping application and comment segments, taking tables wherever they
 * appear, and refusing each malformed segment with its own error code. The helpers build a valid
 * stream with the shared test encoder and then edit it. FindMarker walks the segment chain by its
 * length fields, and Patch, ReplaceSegment and InsertAfterSoi change one byte, one whole segment,
 * or the bytes just after FF D8. JpegErrorForTest returns the error as an int32 with 0 for
 * success, and DecodeAllLinesForTest also returns the pixels so two edited streams can be
 * compared.
 */
#include <gtest/gtest.h>

#include "ImageWrapperTestHelpers.h"
#include "JpegTestHelpers.h"

namespace JpegHeaderTests {

// A 20 x 12 three-channel image; Subsampling goes straight into the encoder settings, and the
// Patch offsets used later assume the segment layout this produces.
TArray<uint8> MakeValidJpeg(int32 Subsampling) {
    FJpegEncodeSettings Settings;
    Settings.Subsampling = Subsampling;
    return EncodeJpegForTest(MakeTestPixels(20, 12, 3), 20, 12, 3, Settings);
}

// Offset of the first marker with this code among the header segments (which the encoder writes
// before any coded data), or -1.
int32 FindMarker(const TArray<uint8>& File, uint8 Code) {
    // Starts past the FF D8 marker; each step adds 2 for the marker and then the big-endian
    // length, which counts its own two bytes, so a DQT of length 0x0043 (67) is skipped by 69
    // bytes.
    int32 At = 2;
    while (At + 3 < File.Num() && File[At] == 0xFF) {
        if (File[At + 1] == Code) return At;
        At += 2 + (File[At + 2] << 8) + File[At + 3];
    }
    // Reached when a byte other than 0xFF sits where a marker should be, or when fewer than four
    // bytes remain.
    return -1;
}

// Offset 2 puts Bytes in front of every segment the encoder wrote, so they are parsed first.
TArray<uint8> InsertAfterSoi(const TArray<uint8>& File, const TArray<uint8>& Bytes) {
    TArray<uint8> Out = File;
    Out.Insert(Bytes, 2);
    return Out;
}

// The stream with the byte at Offset (from the start of the marker Code) replaced.
TArray<uint8> Patch(const TArray<uint8>& File, uint8 Code, int32 Offset, uint8 Value) {
    // Offsets count from the FF byte. In a SOF, 1 is the code, 2-3 the length, 4 the precision,
    // 5-6 the height, 7-8 the width and 9 the component count, followed by id, sampling and quant
    // selector per component from 10. In a SOS, 4 is the count, 5 the first id and 6 its table
    // selectors.
    TArray<uint8> Out = File;
    const int32 At = FindMarker(File, Code);
    // A missing marker fails the test, and the stream is returned untouched instead of being
    // written at -1 + Offset.
    EXPECT_GE(At, 0);
    if (At >= 0) Out[At + Offset] = Value;
    return Out;
}

TArray<uint8> Concat(const TArray<uint8>& A, const TArray<uint8>& B) {
    TArray<uint8> Out = A;
    Out.Append(B);
    return Out;
}

// The stream with the whole segment of marker Code replaced by Segment (marker included).
TArray<uint8> ReplaceSegment(const TArray<uint8>& File, uint8 Code, const TArray<uint8>& Segment) {
    TArray<uint8> Out = File;
    const int32 At = FindMarker(File, Code);
    // Removes the same 2 + length span that FindMarker skips, then inserts at that offset so the
    // later segments keep their order.
    Out.RemoveAt(At, 2 + (File[At + 2] << 8) + File[At + 3]);
    Out.Insert(Segment, At);
    return Out;
}

} // namespace JpegHeaderTests

using namespace JpegHeaderTests;

TEST(JpegDecoderHeaders, FindsTheStartOfImageWithinItsSearchWindow) {
    const TArray<uint8> File = MakeValidJpeg(0);
    ASSERT_EQ(JpegErrorForTest(File), 0);
    TArray<uint8> Prefix;
    Prefix.Init(0x11, 4000);
    // 4000 bytes of leading 0x11 still find FF D8 and 4200 do not, so the search window lies
    // between those sizes.
    EXPECT_EQ(JpegErrorForTest(Concat(Prefix, File)), 0);
    Prefix.Init(0x11, 4200);
    EXPECT_EQ(JpegErrorForTest(Concat(Prefix, File)), int32(EJpegError::NotJpeg));
    // An FF D8 found by searching must be followed by another marker.
    EXPECT_EQ(JpegErrorForTest(TArray<uint8>{0, 0xFF, 0xD8, 0x00, 0xFF, 0xD9}), int32(EJpegError::NotJpeg));
    EXPECT_EQ(JpegErrorForTest(TArray<uint8>{1, 2, 3}), int32(EJpegError::NotJpeg));
    // FF D8 at offset 0 passes the start check; the failure comes afterwards, when no further
    // marker can be read.
    EXPECT_EQ(JpegErrorForTest(TArray<uint8>{0xFF, 0xD8}), int32(EJpegError::UnsupportedMarker));
}

TEST(JpegDecoderHeaders, SkipsApplicationSegmentsAndAcceptsTablesAnywhereBeforeTheScan) {
    const TArray<uint8> File = MakeValidJpeg(3);
    TArray<uint8> Reference;
    ASSERT_EQ(DecodeAllLinesForTest(File, &Reference), 0);
    // APP1 and COM before the frame, and DQT moved after it: the same pixels.
    TArray<uint8> Moved = InsertAfterSoi(File, {0xFF, 0xE1, 0x00, 0x05, 'a', 'b', 'c', 0xFF, 0xFE, 0x00, 0x02});
    TArray<uint8> Pixels;
    // The APP1 length 5 covers its length bytes and 'abc', and the COM length 2 has no body, so
    // both are skipped by length alone.
    EXPECT_EQ(DecodeAllLinesForTest(Moved, &Pixels), 0);
    EXPECT_EQ(Pixels, Reference);
    // A 16-bit quantisation table is used as it is: all ones give the same image as 8-bit ones.
    FJpegEncodeSettings Settings;
    Settings.Quality = 100;
    Settings.Subsampling = 0;
    // One 8 x 8 grey component, so there is a single 8-bit DQT of 69 bytes: marker, length 67,
    // table byte, 64 entries.
    const TArray<uint8> Grey = EncodeJpegForTest(MakeTestPixels(8, 8, 1), 8, 8, 1, Settings);
    TArray<uint8> Wide = Grey;
    const int32 Dqt = FindMarker(Grey, 0xDB);
    Wide.RemoveAt(Dqt, 69);
    // Length 131 = 2 + 1 + 64 * 2; table byte 0x10 selects 16-bit precision for table 0, and each
    // entry is a big-endian 0x0001.
    TArray<uint8> Dqt16 = {0xFF, 0xDB, 0x00, 131, 0x10};
    for (int32 I = 0; I < 64; ++I) Dqt16 += {0x00, 0x01};
    Wide.Insert(Dqt16, Dqt);
    TArray<uint8> A, B;
    EXPECT_EQ(DecodeAllLinesForTest(Grey, &A), 0);
    EXPECT_EQ(DecodeAllLinesForTest(Wide, &B), 0);
    // Equal only if the 8-bit table the encoder writes at quality 100 also holds ones.
    EXPECT_EQ(A, B);
}

TEST(JpegDecoderHeaders, ReportsEachMalformedHeader) {
    const TArray<uint8> File = MakeValidJpeg(1);
    // Length 0x0113 = 275 = 2 + 1 + 16 + 256, with fifteen counts of 1 and 241 at length 8,
    // together 256 codes.
    TArray<uint8> CountsOf256 = {0xFF, 0xC4, 0x01, 0x13, 0x00};
    for (int32 I = 0; I < 16; ++I) CountsOf256.Add(I == 7 ? 241 : 1);
    struct FCase {
        const char* Name;
        TArray<uint8> Stream;
        EJpegError Expected;
    };
    // DRI must be 4 bytes long. Patching the count to 4 fails on length because the SOF still
    // spans three components. Selector 5 and selector 3 both name undefined tables. The scan
    // length 10 with count 2 fits two components exactly. "no scan" keeps every byte before SOS
    // and then ends the image.
    const TArray<FCase> Cases = {
        {"DRI length 5", InsertAfterSoi(File, {0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00}), EJpegError::BadDriLength},
        {"DHT counts 256", InsertAfterSoi(File, CountsOf256), EJpegError::BadDhtCounts},
        {"DHT index 0x14", InsertAfterSoi(File, {0xFF, 0xC4, 0x00, 0x14, 0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}),
         EJpegError::BadDhtIndex},
        {"DHT shorter than its symbols", InsertAfterSoi(File, {0xFF, 0xC4, 0x00, 0x13, 0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), EJpegError::BadDhtMarker},
        {"DQT index 4", InsertAfterSoi(File, {0xFF, 0xDB, 0x00, 0x43, 0x04}), EJpegError::BadDqtTable},
        {"DQT short", InsertAfterSoi(File, {0xFF, 0xDB, 0x00, 0x03, 0x00}), EJpegError::BadDqtLength},
        {"APP length 1", InsertAfterSoi(File, {0xFF, 0xE3, 0x00, 0x01}), EJpegError::BadVariableMarker},
        {"RST in headers", InsertAfterSoi(File, {0xFF, 0xD3}), EJpegError::UnexpectedMarker},
        {"DAC", InsertAfterSoi(File, {0xFF, 0xCC, 0x00, 0x04, 0x00, 0x00}), EJpegError::NoArithmeticSupport},
        {"SOF9", Patch(File, 0xC0, 1, 0xC9), EJpegError::NoArithmeticSupport},
        {"SOF3", Patch(File, 0xC0, 1, 0xC3), EJpegError::UnsupportedMarker},
        {"12-bit precision", Patch(File, 0xC0, 4, 12), EJpegError::BadPrecision},
        {"height 0", Patch(Patch(File, 0xC0, 5, 0), 0xC0, 6, 0), EJpegError::BadHeight},
        {"width 16385", Patch(Patch(File, 0xC0, 7, 0x40), 0xC0, 8, 0x01), EJpegError::BadWidth},
        {"five components", Patch(File, 0xC0, 9, 5), EJpegError::TooManyComponents},
        {"SOF length", Patch(File, 0xC0, 3, 18), EJpegError::BadSofLength},
        {"four components", Patch(File, 0xC0, 9, 4), EJpegError::BadSofLength},
        {"CMYK frame",
         ReplaceSegment(File, 0xC0, {0xFF, 0xC0, 0, 20, 8, 0, 12, 0, 20, 4, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1, 4, 0x11, 0}),
         EJpegError::UnsupportedColourSpace},
        {"chroma 2x2", Patch(File, 0xC0, 14, 0x22), EJpegError::UnsupportedSamplingFactors},
        {"luma 4x1", Patch(File, 0xC0, 11, 0x41), EJpegError::UnsupportedSamplingFactors},
        {"quant selector 5", Patch(File, 0xC0, 12, 5), EJpegError::UndefinedQuantTable},
        {"undefined quant table 3", Patch(File, 0xC0, 12, 3), EJpegError::UndefinedQuantTable},
        {"scan component unknown", Patch(File, 0xDA, 5, 9), EJpegError::BadSosComponentId},
        {"sequential scan of two of three components", Patch(Patch(File, 0xDA, 3, 10), 0xDA, 4, 2),
         EJpegError::BadSosComponentId},
        {"scan length", Patch(File, 0xDA, 3, 13), EJpegError::BadSosLength},
        {"scan DC table 9", Patch(File, 0xDA, 6, 0x90), EJpegError::UndefinedHuffmanTable},
        {"scan AC table 3", Patch(File, 0xDA, 6, 0x03), EJpegError::UndefinedHuffmanTable},
        {"no scan", Concat(TArray<uint8>(File.GetData(), FindMarker(File, 0xDA)), {0xFF, 0xD9}), EJpegError::UnexpectedMarker},
    };
    for (const FCase& Case : Cases) {
        // The Name is printed with a failing case, so every case is reported separately.
        EXPECT_EQ(JpegErrorForTest(Case.Stream), int32(Case.Expected)) << Case.Name;
    }
    // Over-full code counts (three codes of length 1) would address past the decode tables.
    const int32 Dht = FindMarker(File, 0xC4);
    TArray<uint8> BadCounts = File;
    // Dht + 5 to Dht + 20 are the counts for code lengths 1 to 16, so this pins the length-3 count
    // at 5. Three codes of length 1 exceed the two a single bit allows.
    ASSERT_EQ(BadCounts[Dht + 7], 5);
    BadCounts[Dht + 5] = 3;
    BadCounts[Dht + 7] = 2;
    EXPECT_EQ(JpegErrorForTest(BadCounts), int32(EJpegError::BadDhtCounts));
}

TEST(JpegDecoderHeaders, TableSlotFollowsTheLowNibbleAndBitFour) {
    // Class DC with index 4 lands in the first AC slot: with it the scan needs no AC table of its own.
    FJpegStreamWriterForTest Writer;
    Writer.Marker(0xD8);
    TArray<uint8> Dqt = {0x00};
    for (int32 I = 0; I < 64; ++I) Dqt.Add(1);
    Writer.Segment(0xDB, Dqt);
    // An 8 x 8 frame with one component: id 1, sampling 1x1, quant table 0.
    Writer.Segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    // Class 0, index 0: a single code of length 1 for symbol 0, a DC difference of size 0.
    Writer.Segment(0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Writer.Segment(0xC4, {0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Selector byte 0x00 names DC table 0 and AC table 0 over the whole band 0..63.
    Writer.Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    // 0x3F reads as bit 0 for the DC code (difference 0), then bit 0 for AC symbol 0, which ends
    // the block; the six 1-bits are padding.
    Writer.Raw({0x3F});
    Writer.Marker(0xD9);
    TArray<uint8> Pixels;
    EXPECT_EQ(DecodeAllLinesForTest(Writer.Bytes, &Pixels), 0);
    // All coefficients are zero, so after the level shift every one of the 64 grey samples is 128.
    EXPECT_EQ(Pixels, TArray<uint8>([] {
                  TArray<uint8> Grey;
                  Grey.Init(128, 64);
                  return Grey;
              }()));
}

TEST(JpegDecoderHeaders, ProgressiveScanParametersAreChecked) {
    // Builds an 8 x 8 SOF2 frame with three components that share DQT 0 and Huffman tables 0,
    // followed by the given SOS body and two data bytes.
    auto MakeProgressive = [](std::initializer_list<uint8> Sos) {
        FJpegStreamWriterForTest Writer;
        const FFlatJpegTablesForTest Tables;
        Writer.Marker(0xD8);
        TArray<uint8> Dqt = {0x00};
        for (int32 I = 0; I < 64; ++I) Dqt.Add(1);
        Writer.Segment(0xDB, Dqt);
        Writer.Segment(0xC2, {8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
        TArray<uint8> Dht = {0x00};
        Dht.Append(Tables.DcDht());
        Dht.Add(0x10);
        Dht.Append(Tables.AcDht());
        Writer.Segment(0xC4, Dht);
        Writer.Segment(0xDA, Sos);
        Writer.Raw({0x00, 0x00});
        Writer.Marker(0xD9);
        return Writer.Bytes;
    };
    // A DC-first scan of all three components with Ss = Se = 0 and no approximation is accepted.
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0})), 0);
    // Band 1..5 with two components is refused, because an AC scan holds only one component.
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({2, 1, 0x00, 2, 0x00, 1, 5, 0})), int32(EJpegError::BadSpectralSelection));
    // Ss 0 with Se 5 mixes DC and AC in one scan. The next two cases have Ss 6 above Se 5 and Se
    // 64 beyond 63.
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({1, 1, 0x00, 0, 5, 0})), int32(EJpegError::BadSpectralSelection));
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({1, 1, 0x00, 6, 5, 0})), int32(EJpegError::BadSpectralSelection));
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({1, 1, 0x00, 1, 64, 0})), int32(EJpegError::BadSpectralSelection));
    // 0x20 means Ah 2 and Al 0, which the decoder refuses.
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({1, 1, 0x00, 1, 63, 0x20})), int32(EJpegError::BadSuccessiveApproximation));
    // Scan components out of frame order, or repeated, would not fit the frame's MCU.
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({2, 2, 0x00, 1, 0x00, 0, 0, 0})), int32(EJpegError::BadSosComponentId));
    EXPECT_EQ(JpegErrorForTest(MakeProgressive({2, 1, 0x00, 1, 0x00, 0, 0, 0})), int32(EJpegError::BadSosComponentId));
}
