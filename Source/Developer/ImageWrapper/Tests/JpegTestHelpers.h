// Shared by the JPEG tests: encoding and decoding through the codec's entry points, a small
// writer of hand-made JPEG streams (markers, tables and coefficient blocks chosen by the test),
// and image comparison.
#pragma once

#include <cmath>

#include "Containers/Array.h"
#include "HAL/MemoryOps.h"
#include "JpegDecoder.h"
#include "JpegEncoder.h"

inline TArray<uint8> EncodeJpegForTest(const TArray<uint8>& Pixels, int32 Width, int32 Height, int32 Channels,
                                       const FJpegEncodeSettings& Settings, int32 Capacity = 0) {
    TArray<uint8> Out;
    Out.SetNumZeroed(Capacity > 0 ? Capacity : Width * Height * Channels * 4 + 4096);
    int32 Size = Out.Num();
    if (!EncodeJpegImage(Out.GetData(), Size, Width, Height, Channels, Pixels.GetData(), Settings)) return {};
    Out.SetNum(Size);
    return Out;
}

struct FDecodedJpegForTest {
    TArray<uint8> Pixels;
    int32 Width = 0;
    int32 Height = 0;
    int32 Components = 0;
    bool bOk = false;
};

inline FDecodedJpegForTest DecodeJpegForTest(const TArray<uint8>& File, int32 Requested) {
    FDecodedJpegForTest Result;
    FJpegMemoryInput Input(File.GetData(), File.Num());
    uint8* Pixels = DecodeJpegImage(&Input, &Result.Width, &Result.Height, &Result.Components, Requested);
    if (Pixels) {
        Result.Pixels = TArray<uint8>(Pixels, Result.Width * Result.Height * Requested);
        FMemoryOps::Free(Pixels);
        Result.bOk = true;
    }
    return Result;
}

// The error code a decoder records for a stream, through construction and preparation.
inline int32 JpegErrorForTest(const TArray<uint8>& File) {
    FJpegMemoryInput Input(File.GetData(), File.Num());
    FJpegDecoder Decoder(&Input);
    if (Decoder.GetErrorCode() == 0) Decoder.PrepareDecode();
    return Decoder.GetErrorCode();
}

// Writes marker segments and entropy-coded bits (with FF stuffing) for hand-made streams.
class FJpegStreamWriterForTest {
public:
    TArray<uint8> Bytes;

    void Marker(uint8 Code) {
        FlushBits();
        Bytes.Add(0xFF);
        Bytes.Add(Code);
    }
    // A segment: marker, length (2 + payload) and payload.
    void Segment(uint8 Code, const TArray<uint8>& Payload) {
        Marker(Code);
        Bytes.Add(uint8((Payload.Num() + 2) >> 8));
        Bytes.Add(uint8(Payload.Num() + 2));
        Bytes.Append(Payload);
    }
    void Raw(std::initializer_list<uint8> Items) {
        FlushBits();
        Bytes.Append(Items);
    }
    void Bits(uint32 Value, int32 Count) {
        for (int32 Bit = Count - 1; Bit >= 0; --Bit) {
            Pending = (Pending << 1) | ((Value >> Bit) & 1);
            if (++PendingCount == 8) EmitPending();
        }
    }
    // Pads the last byte with 1-bits, as an encoder does before a marker.
    void FlushBits() {
        if (PendingCount == 0) return;
        while (PendingCount < 8) Pending = (Pending << 1) | 1, ++PendingCount;
        EmitPending();
    }

    // The grey baseline header used by the hand-made streams: quantisation table 0 with every
    // entry Quant, a frame of Width x Height, and a scan of its one component with tables 0.
    void GreyHeader(int32 Width, int32 Height, uint8 Quant, const TArray<uint8>& DcTable, const TArray<uint8>& AcTable,
                    int32 RestartInterval = 0) {
        Marker(0xD8);
        TArray<uint8> Dqt = {0x00};
        for (int32 I = 0; I < 64; ++I) Dqt.Add(Quant);
        Segment(0xDB, Dqt);
        Segment(0xC0, {8, uint8(Height >> 8), uint8(Height), uint8(Width >> 8), uint8(Width), 1, 1, 0x11, 0});
        TArray<uint8> Dht = {0x00};
        Dht.Append(DcTable);
        Dht.Add(0x10);
        Dht.Append(AcTable);
        Segment(0xC4, Dht);
        if (RestartInterval) Segment(0xDD, {uint8(RestartInterval >> 8), uint8(RestartInterval)});
        Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    }

private:
    void EmitPending() {
        Bytes.Add(uint8(Pending));
        if (uint8(Pending) == 0xFF) Bytes.Add(0);
        Pending = 0;
        PendingCount = 0;
    }
    uint32 Pending = 0;
    int32 PendingCount = 0;
};

// Largest absolute difference between two images of the same layout.
inline int32 MaxDifferenceForTest(const TArray<uint8>& A, const TArray<uint8>& B) {
    if (A.Num() != B.Num()) return 1000;
    int32 Max = 0;
    for (int32 I = 0; I < A.Num(); ++I) {
        const int32 D = A[I] > B[I] ? A[I] - B[I] : B[I] - A[I];
        if (D > Max) Max = D;
    }
    return Max;
}

inline double MeanDifferenceForTest(const TArray<uint8>& A, const TArray<uint8>& B) {
    if (A.Num() != B.Num() || A.Num() == 0) return 1000.0;
    double Sum = 0;
    for (int32 I = 0; I < A.Num(); ++I) Sum += std::abs(int32(A[I]) - int32(B[I]));
    return Sum / A.Num();
}
