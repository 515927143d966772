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

// Huffman tables for hand-made streams in which every symbol has an 8-bit code equal to its place
// in the list, so the test can code any coefficient without building real tables.
struct FFlatJpegTablesForTest {
    TArray<uint8> DcSymbols;
    TArray<uint8> AcSymbols;

    FFlatJpegTablesForTest() {
        for (uint8 Size = 0; Size <= 11; ++Size) DcSymbols.Add(Size);
        AcSymbols.Add(0x00);
        AcSymbols.Add(0xF0);
        for (int32 Run = 0; Run < 16; ++Run) {
            for (int32 Size = 1; Size <= 10; ++Size) AcSymbols.Add(uint8((Run << 4) | Size));
        }
        for (int32 Run = 1; Run <= 14; ++Run) AcSymbols.Add(uint8(Run << 4));
    }
    static TArray<uint8> Dht(const TArray<uint8>& Symbols) {
        TArray<uint8> Out;
        for (int32 Length = 1; Length <= 16; ++Length) Out.Add(Length == 8 ? uint8(Symbols.Num()) : 0);
        Out.Append(Symbols);
        return Out;
    }
    TArray<uint8> DcDht() const { return Dht(DcSymbols); }
    TArray<uint8> AcDht() const { return Dht(AcSymbols); }
    void PutSymbol(FJpegStreamWriterForTest& Writer, const TArray<uint8>& Symbols, int32 Symbol) const {
        Writer.Bits(uint32(Symbols.Find(uint8(Symbol))), 8);
    }

    static int32 BitCount(int32 Value) {
        int32 Magnitude = Value < 0 ? -Value : Value;
        int32 Count = 0;
        while (Magnitude) ++Count, Magnitude >>= 1;
        return Count;
    }
    // A value as its size category and its low bits (one less for negative values).
    void PutValue(FJpegStreamWriterForTest& Writer, int32 Value) const {
        const int32 Size = BitCount(Value);
        if (Size) Writer.Bits(uint32(Value < 0 ? Value - 1 : Value) & ((1u << Size) - 1), Size);
    }
    void PutDcDifference(FJpegStreamWriterForTest& Writer, int32 Difference) const {
        PutSymbol(Writer, DcSymbols, BitCount(Difference));
        PutValue(Writer, Difference);
    }
    // Zig-zag positions Start..End of a block; true when the band ended in zeros (an EOB is due).
    bool PutAcBand(FJpegStreamWriterForTest& Writer, const int32* ZigZag, int32 Start, int32 End, bool bWriteEob) const {
        int32 Run = 0;
        for (int32 K = Start; K <= End; ++K) {
            if (ZigZag[K] == 0) {
                ++Run;
                continue;
            }
            while (Run >= 16) {
                PutSymbol(Writer, AcSymbols, 0xF0);
                Run -= 16;
            }
            PutSymbol(Writer, AcSymbols, (Run << 4) | BitCount(ZigZag[K]));
            PutValue(Writer, ZigZag[K]);
            Run = 0;
        }
        if (Run && bWriteEob) PutSymbol(Writer, AcSymbols, 0x00);
        return Run > 0;
    }
};

// The exact inverse DCT of T.81 A.3.3 of one block of zig-zag coefficients, rounded and clamped.
inline void ReferenceInverseDctForTest(const int32* ZigZag, uint8* Out) {
    static const int32 Zag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                  41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                  30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    double Natural[64] = {};
    for (int32 K = 0; K < 64; ++K) Natural[Zag[K]] = ZigZag[K];
    const double Pi = 3.14159265358979323846;
    for (int32 Y = 0; Y < 8; ++Y) {
        for (int32 X = 0; X < 8; ++X) {
            double Sum = 0;
            for (int32 V = 0; V < 8; ++V) {
                for (int32 U = 0; U < 8; ++U) {
                    const double Cu = U ? 1.0 : 1.0 / std::sqrt(2.0);
                    const double Cv = V ? 1.0 : 1.0 / std::sqrt(2.0);
                    Sum += Cu * Cv * Natural[V * 8 + U] * std::cos((2 * X + 1) * U * Pi / 16) * std::cos((2 * Y + 1) * V * Pi / 16);
                }
            }
            const double Value = std::floor(Sum / 4 + 128 + 0.5);
            Out[Y * 8 + X] = uint8(Value < 0 ? 0 : (Value > 255 ? 255 : Value));
        }
    }
}

// Decodes every line with the scan-line interface; answers the error code (0 when all went well).
inline int32 DecodeAllLinesForTest(const TArray<uint8>& File, TArray<uint8>* OutPixels = nullptr) {
    FJpegMemoryInput Input(File.GetData(), File.Num());
    FJpegDecoder Decoder(&Input);
    if (Decoder.GetErrorCode() || Decoder.PrepareDecode() != 0) return Decoder.GetErrorCode();
    const uint8* Line = nullptr;
    int32 Length = 0;
    int32 Result;
    while ((Result = Decoder.ReadScanLine(Line, Length)) == 0) {
        if (OutPixels) OutPixels->Append(Line, Length);
    }
    return Result < 0 ? Decoder.GetErrorCode() : 0;
}
