// Inverse transform, chroma expansion in the DCT domain, colour conversion and line output.
#include "JpegDecoderInternal.h"

#include "HAL/MemoryOps.h"

using JpegDecoderTables::ZigZagToNatural;

namespace JpegDecoderOutput {

// Clamps to 0..255. A negative int32 becomes a huge uint32, so one test catches both ends: -3
// gives 0, 300 gives 255 and 17 passes through.
FORCEINLINE uint8 ClampSample(int32 Value) {
    // One unsigned comparison finds both sides of the range.
    if (uint32(Value) > 255u) return Value < 0 ? 0 : 255;
    return uint8(Value);
}

// How far the first MaxZag zig-zag positions reach: per row the count of leading columns that can
// be non-zero, and the count of leading rows. Index 0 is unused.
struct FJpegZagExtents {
    // RowColumns[Count][Row] is one past the rightmost column that the first Count zig-zag
    // positions reach in that row, or 0 if the row is untouched. JpegInverseDct uses it to skip
    // work on zeros.
    uint8 RowColumns[65][8];
    uint8 Rows[65];
    // Box packs the row count into the high nibble and the column count into the low one. With the
    // standard zig-zag order, Count 3 covers natural indices 0, 1 and 8, giving 0x22.
    uint8 Box[65];

    // Every Count from 0 to 64 is filled by replaying its leading positions, so each entry is a
    // running maximum. Count 0 yields zero rows.
    FJpegZagExtents() {
        for (int32 Count = 0; Count <= 64; ++Count) {
            int32 MaxRow = -1;
            int32 MaxColumn = -1;
            for (int32 Row = 0; Row < 8; ++Row) RowColumns[Count][Row] = 0;
            for (int32 Position = 0; Position < Count; ++Position) {
                const int32 Row = ZigZagToNatural[Position] / 8;
                const int32 Column = ZigZagToNatural[Position] % 8;
                if (Column + 1 > RowColumns[Count][Row]) RowColumns[Count][Row] = uint8(Column + 1);
                if (Row > MaxRow) MaxRow = Row;
                if (Column > MaxColumn) MaxColumn = Column;
            }
            Rows[Count] = uint8(MaxRow + 1);
            Box[Count] = uint8(((MaxRow + 1) << 4) | (MaxColumn + 1));
        }
    }
};

// The table is built on the first call only. C++11 makes a function-local static initialise once,
// even when first calls race.
const FJpegZagExtents& GetZagExtents() {
    static const FJpegZagExtents Extents;
    return Extents;
}

// The 8-point inverse transform (Loeffler, Ligtenberg and Moschytz) with 13-bit constants. Sums
// are kept as unsigned 32-bit numbers so that damaged coefficients wrap instead of overflowing;
// valid data never comes near the limits, and the results are the signed ones.
struct FJpegIdctOutputs {
    uint32 Value[8];
};

// The even inputs form E10..E13 and the odd inputs form O0..O3. Outputs k and 7-k share one even
// term and take the odd term with opposite signs. The results keep the 13-bit constant scale, and
// each caller picks its own descale shift.
FORCEINLINE FJpegIdctOutputs JpegIdct8(int32 X0, int32 X1, int32 X2, int32 X3, int32 X4, int32 X5, int32 X6, int32 X7) {
    const uint32 Z1 = (uint32(X2) + uint32(X6)) * 4433u;
    const uint32 T2 = Z1 - uint32(X6) * 15137u;
    const uint32 T3 = Z1 + uint32(X2) * 6270u;
    const uint32 T0 = (uint32(X0) + uint32(X4)) << 13;
    const uint32 T1 = (uint32(X0) - uint32(X4)) << 13;
    const uint32 E10 = T0 + T3;
    const uint32 E13 = T0 - T3;
    const uint32 E11 = T1 + T2;
    const uint32 E12 = T1 - T2;

    const uint32 Z5 = (uint32(X1) + uint32(X3) + uint32(X5) + uint32(X7)) * 9633u;
    // Negative constants are cast to uint32, so the products wrap modulo 2^32 and give the same
    // low bits as a signed multiply.
    const uint32 W1 = (uint32(X7) + uint32(X1)) * uint32(-7373);
    const uint32 W2 = (uint32(X5) + uint32(X3)) * uint32(-20995);
    const uint32 W3 = Z5 + (uint32(X7) + uint32(X3)) * uint32(-16069);
    const uint32 W4 = Z5 + (uint32(X5) + uint32(X1)) * uint32(-3196);
    const uint32 O0 = uint32(X7) * 2446u + W1 + W3;
    const uint32 O1 = uint32(X5) * 16819u + W2 + W4;
    const uint32 O2 = uint32(X3) * 25172u + W2 + W3;
    const uint32 O3 = uint32(X1) * 12299u + W1 + W4;
    return {{E10 + O3, E11 + O2, E12 + O1, E13 + O0, E13 - O0, E12 - O1, E11 - O2, E10 - O3}};
}

// Inverse transform of one block whose row R holds at most RowColumns[R] leading non-zero
// coefficients and whose rows past RowCount are zero.
void JpegInverseDct(const int16* Coefficients, uint8* Out, const uint8* RowColumns, int32 RowCount) {
    int32 Temp[64];
    for (int32 Row = 0; Row < 8; ++Row) {
        const int16* In = Coefficients + Row * 8;
        int32* Dest = Temp + Row * 8;
        const int32 Count = RowColumns[Row];
        if (Count == 0) {
            for (int32 Column = 0; Column < 8; ++Column) Dest[Column] = 0;
        } else if (Count == 1) {
            // With only X0 set, every 1-D output is X0 << 13, and the rounded 11-bit descale
            // leaves X0 << 2, so the transform is skipped. The shift goes through uint32 because
            // the coefficient may be negative.
            const int32 Value = int32(uint32(In[0]) << 2);
            for (int32 Column = 0; Column < 8; ++Column) Dest[Column] = Value;
        } else {
            int32 X[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int32 Column = 0; Column < Count; ++Column) X[Column] = In[Column];
            const FJpegIdctOutputs Result = JpegIdct8(X[0], X[1], X[2], X[3], X[4], X[5], X[6], X[7]);
            for (int32 Column = 0; Column < 8; ++Column) Dest[Column] = int32(Result.Value[Column] + 1024u) >> 11;
        }
    }
    for (int32 Column = 0; Column < 8; ++Column) {
        if (RowCount == 1) {
            // Only row 0 is non-zero, so all eight column outputs equal Temp << 13 and the 18-bit
            // descale reduces to a 5-bit shift. 4112 is 128*32 for the level shift plus 16 for
            // rounding.
            const uint8 Sample = ClampSample(int32(uint32(Temp[Column]) + 4112u) >> 5);
            for (int32 Row = 0; Row < 8; ++Row) Out[Row * 8 + Column] = Sample;
            continue;
        }
        int32 X[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int32 Row = 0; Row < RowCount; ++Row) X[Row] = Temp[Row * 8 + Column];
        // The 18-bit shift removes the row pass's two kept fractional bits, the 13-bit constant
        // scale and the passes' combined gain of 8.
        const FJpegIdctOutputs Result = JpegIdct8(X[0], X[1], X[2], X[3], X[4], X[5], X[6], X[7]);
        // 0x2020000: rounding for the 18-bit descale and the level shift of 128 in one constant.
        for (int32 Row = 0; Row < 8; ++Row) Out[Row * 8 + Column] = ClampSample(int32(Result.Value[Row] + 0x2020000u) >> 18);
    }
}

// MaxZag counts the leading zig-zag positions that may be non-zero, and the coefficients are in
// natural order. Zero or one means DC only, so every sample is DC/8 rounded plus 128: DC 80 gives
// (84 >> 3) + 128 = 138.
void JpegInverseDctBlock(const int16* Coefficients, uint8* Out, int32 MaxZag) {
    if (MaxZag <= 1) {
        const uint8 Sample = ClampSample(((int32(Coefficients[0]) + 4) >> 3) + 128);
        FMemoryOps::Memset(Out, Sample, 64);
        return;
    }
    const FJpegZagExtents& Extents = GetZagExtents();
    JpegInverseDct(Coefficients, Out, Extents.RowColumns[MaxZag], Extents.Rows[MaxZag]);
}

// The two 8-to-4 operators of the chroma expansion: A keeps the even half of a row of
// coefficients, B the odd half, each resampled to four coefficients of the half-size grid.
FORCEINLINE void JpegExpandOperatorA(const int32* X, int32 Stride, int32* Out) {
    // Out[0] and Out[2] copy the even inputs 0 and 4. Out[1] and Out[3] mix the odd inputs with
    // 10-bit fixed-point weights, add 512 to round, and pass through uint32 so damaged input
    // wraps.
    Out[0] = X[0];
    Out[1] = int32(uint32(426 * X[Stride] + 810 * X[3 * Stride] - 360 * X[5 * Stride] + 284 * X[7 * Stride] + 512)) >> 10;
    Out[2] = X[4 * Stride];
    Out[3] = int32(uint32(23 * X[Stride] - 99 * X[3 * Stride] + 502 * X[5 * Stride] + 887 * X[7 * Stride] + 512)) >> 10;
}

// Opposite placement to operator A: the odd-input mixes go to Out[0] and Out[2], and the even
// inputs 2 and 6 are copied to Out[1] and Out[3].
FORCEINLINE void JpegExpandOperatorB(const int32* X, int32 Stride, int32* Out) {
    Out[0] = int32(uint32(928 * X[Stride] - 325 * X[3 * Stride] + 218 * X[5 * Stride] - 184 * X[7 * Stride] + 512)) >> 10;
    Out[1] = X[2 * Stride];
    Out[2] = int32(uint32(-75 * X[Stride] + 526 * X[3 * Stride] + 787 * X[5 * Stride] - 383 * X[7 * Stride] + 512)) >> 10;
    Out[3] = X[6 * Stride];
}

// Result[i][j] (i horizontal, j vertical) of applying the horizontal operator to each row of X and
// then the vertical one down each resulting column.
void JpegExpandMatrix(const int32* X, bool bHorizontalB, bool bVerticalB, int32 (&Result)[4][4]) {
    int32 Horizontal[8][4];
    for (int32 Row = 0; Row < 8; ++Row) {
        if (bHorizontalB) {
            JpegExpandOperatorB(X + Row * 8, 1, Horizontal[Row]);
        } else {
            JpegExpandOperatorA(X + Row * 8, 1, Horizontal[Row]);
        }
    }
    // Result[I] comes from the I-th horizontal output column, which puts the horizontal index
    // first.
    for (int32 I = 0; I < 4; ++I) {
        int32 Column[8];
        for (int32 Row = 0; Row < 8; ++Row) Column[Row] = Horizontal[Row][I];
        if (bVerticalB) {
            JpegExpandOperatorB(Column, 1, Result[I]);
        } else {
            JpegExpandOperatorA(Column, 1, Result[I]);
        }
    }
}

// One chroma block becomes four full-resolution blocks (top-left, top-right, bottom-left,
// bottom-right) without replicating samples.
void JpegExpandChromaBlock(const int16* Coefficients, uint8* Out) {
    int32 X[64];
    for (int32 Index = 0; Index < 64; ++Index) X[Index] = Coefficients[Index];
    int32 P[4][4], Q[4][4], R[4][4], S[4][4];
    // The four operator pairings are P (A horizontally, A vertically), Q (A, then B), R (B, then
    // A) and S (B, then B).
    JpegExpandMatrix(X, false, false, P);
    JpegExpandMatrix(X, false, true, Q);
    JpegExpandMatrix(X, true, false, R);
    JpegExpandMatrix(X, true, true, S);
    // Quadrant coefficients fill only rows and columns 0..3, so each row has at most four leading
    // non-zero columns and rows 4..7 stay empty.
    static const uint8 FourColumns[8] = {4, 4, 4, 4, 0, 0, 0, 0};
    for (int32 Quadrant = 0; Quadrant < 4; ++Quadrant) {
        int16 Set[64] = {};
        for (int32 I = 0; I < 4; ++I) {
            for (int32 J = 0; J < 4; ++J) {
                // Quadrant 0 adds all four. Quadrant 1 (right) negates the horizontal-B terms R
                // and S, and quadrant 2 (bottom) negates the vertical-B terms Q and S. Quadrant 3
                // negates Q and R, leaving P - Q - R + S.
                const int32 PQ = Quadrant < 2 ? P[I][J] + Q[I][J] : P[I][J] - Q[I][J];
                const int32 RS = Quadrant < 2 ? R[I][J] + S[I][J] : R[I][J] - S[I][J];
                Set[J * 8 + I] = int16((Quadrant & 1) ? PQ - RS : PQ + RS);
            }
        }
        // Quadrant q's samples land at Out + q*64, in the top-left, top-right, bottom-left,
        // bottom-right order that ConvertLine's block index expects.
        JpegInverseDct(Set, Out + Quadrant * 64, FourColumns, 8);
    }
}

} // namespace JpegDecoderOutput

using namespace JpegDecoderOutput;

// The chroma lookups are indexed by the raw sample and centred on 128. The red and blue offsets
// are rounded to whole values here. The green parts stay in 16.16 fixed point, with the rounding
// half folded into CbToG, so JpegStorePixel adds them and shifts once. For example, Cr 255 gives
// CrToR = (91881*127 + 32768) >> 16 = 178.
void FJpegDecoder::CreateColourTables() {
    for (int32 Index = 0; Index < 256; ++Index) {
        const int32 Centered = Index - 128;
        CrToR[Index] = (91881 * Centered + 32768) >> 16;
        CbToB[Index] = (116130 * Centered + 32768) >> 16;
        CrToG[Index] = -46802 * Centered;
        CbToG[Index] = -22554 * Centered + 32768;
    }
}

void FJpegDecoder::TransformMcu(int32 McuIndex) {
    uint8* Out = SampleBuffer + SIZE_T(McuIndex) * SIZE_T(BlocksPerMcu) * 64;
    const int16* Block = McuCoefficients;
    for (int32 McuBlock = 0; McuBlock < BlocksPerMcu; ++McuBlock, Block += 64, Out += 64) {
        JpegInverseDctBlock(Block, Out, MaxZag[McuBlock]);
    }
}

// Each MCU owns twelve sample blocks. Luma occupies 0..3, and the first and second chroma blocks
// expand into quadrants at 4..7 and 8..11. Only the luma blocks use MaxZag.
void FJpegDecoder::TransformMcuExpanded(int32 McuIndex) {
    uint8* Out = SampleBuffer + SIZE_T(McuIndex) * 12 * 64;
    const int16* Block = McuCoefficients;
    for (int32 Luma = 0; Luma < 4; ++Luma, Block += 64) JpegInverseDctBlock(Block, Out + Luma * 64, MaxZag[Luma]);
    JpegExpandChromaBlock(Block, Out + 4 * 64);
    JpegExpandChromaBlock(Block + 64, Out + 8 * 64);
}

namespace JpegDecoderOutput {
// Writes one 4-byte pixel: blue at byte 0, green at 1, red at 2 and 255 at 3.
FORCEINLINE void JpegStorePixel(uint8* Dest, int32 Y, int32 Cb, int32 Cr, const int32* CrToR, const int32* CbToB,
                                const int32* CrToG, const int32* CbToG) {
    Dest[0] = ClampSample(Y + CbToB[Cb]);
    Dest[1] = ClampSample(Y + ((CrToG[Cr] + CbToG[Cb]) >> 16));
    Dest[2] = ClampSample(Y + CrToR[Cr]);
    Dest[3] = 255;
}
} // namespace JpegDecoderOutput

void FJpegDecoder::ConvertLine() {
    // Y is the line within the current MCU row. McuLinesLeft counts down from MaxMcuHeight as
    // ReadScanLine hands out lines.
    const int32 Y = MaxMcuHeight - McuLinesLeft;
    if (bExpandChroma) {
        for (int32 Mcu = 0; Mcu < FrameMcusPerRow; ++Mcu) {
            const uint8* Blocks = SampleBuffer + SIZE_T(Mcu) * 12 * 64;
            uint8* Dest = ScanLine0 + Mcu * 16 * 4;
            for (int32 X = 0; X < 16; ++X, Dest += 4) {
                // An MCU covers 16 by 16 pixels as four blocks. Y 9, X 3 selects block 2
                // (bottom-left) at offset 1*8+3 = 11, in the luma set and in both chroma sets.
                const int32 Block = 2 * (Y / 8) + X / 8;
                const int32 At = (Y % 8) * 8 + X % 8;
                JpegStorePixel(Dest, Blocks[Block * 64 + At], Blocks[(4 + Block) * 64 + At], Blocks[(8 + Block) * 64 + At],
                               CrToR, CbToB, CrToG, CbToG);
            }
        }
        return;
    }
    switch (ScanType) {
    case ScanGray:
        for (int32 Mcu = 0; Mcu < FrameMcusPerRow; ++Mcu) {
            FMemoryOps::Memcpy(ScanLine0 + Mcu * 8, SampleBuffer + SIZE_T(Mcu) * 64 + Y * 8, 8);
        }
        break;
    case ScanYH1V1:
        for (int32 Mcu = 0; Mcu < FrameMcusPerRow; ++Mcu) {
            const uint8* Blocks = SampleBuffer + SIZE_T(Mcu) * 3 * 64 + Y * 8;
            uint8* Dest = ScanLine0 + Mcu * 8 * 4;
            for (int32 X = 0; X < 8; ++X, Dest += 4) {
                JpegStorePixel(Dest, Blocks[X], Blocks[64 + X], Blocks[128 + X], CrToR, CbToB, CrToG, CbToG);
            }
        }
        break;
    case ScanYH2V1:
        for (int32 Mcu = 0; Mcu < FrameMcusPerRow; ++Mcu) {
            const uint8* Blocks = SampleBuffer + SIZE_T(Mcu) * 4 * 64 + Y * 8;
            uint8* Dest = ScanLine0 + Mcu * 16 * 4;
            for (int32 X = 0; X < 16; ++X, Dest += 4) {
                // Two luma blocks sit side by side, and each chroma sample serves two pixels. X 13
                // takes luma block 1, column 5, and chroma column 6.
                JpegStorePixel(Dest, Blocks[(X / 8) * 64 + X % 8], Blocks[128 + X / 2], Blocks[192 + X / 2], CrToR, CbToB,
                               CrToG, CbToG);
            }
        }
        break;
    case ScanYH1V2:
        // Two lines share one chroma row: both are made on the even line, the odd one is the
        // second buffer made then.
        if (Y & 1) return;
        for (int32 Mcu = 0; Mcu < FrameMcusPerRow; ++Mcu) {
            const uint8* Blocks = SampleBuffer + SIZE_T(Mcu) * 4 * 64;
            const uint8* Luma = Blocks + (Y < 8 ? 0 : 64) + (Y % 8) * 8;
            const uint8* Cb = Blocks + 128 + (Y / 2) * 8;
            const uint8* Cr = Blocks + 192 + (Y / 2) * 8;
            uint8* Dest0 = ScanLine0 + Mcu * 8 * 4;
            uint8* Dest1 = ScanLine1 + Mcu * 8 * 4;
            for (int32 X = 0; X < 8; ++X) {
                JpegStorePixel(Dest0 + X * 4, Luma[X], Cb[X], Cr[X], CrToR, CbToB, CrToG, CbToG);
                JpegStorePixel(Dest1 + X * 4, Luma[8 + X], Cb[X], Cr[X], CrToR, CbToB, CrToG, CbToG);
            }
        }
        break;
    default: break;
    }
}

// Returns -1 on error or before the decoder is ready, and 1 once every line has been delivered.
// Otherwise it returns 0 with OutLine pointing at a decoder-owned line that later calls reuse.
int32 FJpegDecoder::ReadScanLine(const uint8*& OutLine, int32& OutLength) {
    if (ErrorCode || !bReady) return -1;
    if (TotalLinesLeft == 0) return 1;
    // A longjmp to ErrorJump during the decoding below comes back here with a non-zero value, and
    // the call reports -1.
    if (setjmp(ErrorJump)) return -1;
    // A new MCU row is produced only after the previous row's lines are used up. Progressive
    // images load finished coefficients, while baseline ones decode from the stream.
    if (McuLinesLeft == 0) {
        if (bProgressive) {
            LoadCoefficientRow();
        } else {
            DecodeMcuRow();
        }
        // In baseline mode, remaining lines that fit in this MCU row mark it as the last one, so
        // the end of the image is sought right after it is decoded.
        if (TotalLinesLeft <= MaxMcuHeight && !bProgressive) FindEndOfImage();
        McuLinesLeft = MaxMcuHeight;
    }
    const int32 Y = MaxMcuHeight - McuLinesLeft;
    ConvertLine();
    // For the vertically paired chroma layout, odd lines come from ScanLine1, which was filled on
    // the preceding even line, so lines must be read in order.
    OutLine = (ScanType == ScanYH1V2 && (Y & 1)) ? ScanLine1 : ScanLine0;
    OutLength = DestBytesPerLine;
    --McuLinesLeft;
    --TotalLinesLeft;
    return 0;
}

// Returns a FMemoryOps::Malloc buffer of Width*RequestedComponents*Height bytes for the caller to
// free, or null. The out-parameters are set from the header before decoding, so they may be filled
// even when null is returned. OutComponents reports the image's own component count.
uint8* DecodeJpegImage(FJpegInputStream* InStream, int32* OutWidth, int32* OutHeight, int32* OutComponents,
                       int32 RequestedComponents) {
    if (OutComponents) *OutComponents = 0;
    if (!InStream || !OutWidth || !OutHeight || !OutComponents) return nullptr;
    if (RequestedComponents != 1 && RequestedComponents != 3 && RequestedComponents != 4) return nullptr;
    FJpegDecoder Decoder(InStream);
    if (Decoder.GetErrorCode()) return nullptr;
    const int32 Width = Decoder.GetWidth();
    const int32 Height = Decoder.GetHeight();
    *OutWidth = Width;
    *OutHeight = Height;
    *OutComponents = Decoder.GetComponentCount();
    if (Decoder.PrepareDecode() != 0) return nullptr;
    const SIZE_T RowBytes = SIZE_T(Width) * SIZE_T(RequestedComponents);
    uint8* Pixels = static_cast<uint8*>(FMemoryOps::Malloc(RowBytes * SIZE_T(Height)));
    if (!Pixels) return nullptr;
    // Colour lines arrive as 4-byte pixels from JpegStorePixel, and other images arrive as one
    // byte per pixel.
    const bool bColour = Decoder.GetComponentCount() == 3;
    for (int32 Line = 0; Line < Height; ++Line) {
        const uint8* Source = nullptr;
        int32 Length = 0;
        if (Decoder.ReadScanLine(Source, Length) != 0) {
            FMemoryOps::Free(Pixels);
            return nullptr;
        }
        uint8* Dest = Pixels + RowBytes * SIZE_T(Line);
        if (bColour && RequestedComponents == 4) {
            FMemoryOps::Memcpy(Dest, Source, SIZE_T(Width) * 4);
        } else if (bColour) {
            for (int32 X = 0; X < Width; ++X) {
                const uint8* Pixel = Source + X * 4;
                if (RequestedComponents == 3) {
                    Dest[X * 3] = Pixel[0];
                    Dest[X * 3 + 1] = Pixel[1];
                    Dest[X * 3 + 2] = Pixel[2];
                } else {
                    // The weights sum to 65536, so the grey value stays within 0..255. All three
                    // bytes at 200 give (200*65536 + 32768) >> 16 = 200.
                    Dest[X] = uint8((19595 * Pixel[2] + 38470 * Pixel[1] + 7471 * Pixel[0] + 32768) >> 16);
                }
            }
        } else if (RequestedComponents == 1) {
            FMemoryOps::Memcpy(Dest, Source, SIZE_T(Width));
        } else {
            for (int32 X = 0; X < Width; ++X) {
                uint8* Pixel = Dest + X * RequestedComponents;
                // The grey sample is copied into three bytes, with an opaque 255 as the fourth
                // when requested.
                Pixel[0] = Pixel[1] = Pixel[2] = Source[X];
                if (RequestedComponents == 4) Pixel[3] = 255;
            }
        }
    }
    return Pixels;
}
