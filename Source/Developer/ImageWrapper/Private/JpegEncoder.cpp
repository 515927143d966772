// Baseline JPEG encoding: colour conversion, subsampling, forward transform, quantisation and
// Huffman coding with the standard tables or optimal ones from a counting pass.
#include "JpegEncoder.h"

#include "HAL/MemoryOps.h"

namespace JpegEncoderTables {

// Maps each zigzag position to its natural row-major index. QuantTables, Quantized and the coded
// coefficients are all kept in zigzag order, and CodeBlock uses this table to fetch each
// coefficient from the natural-order Sample array.
const int32 EncoderZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Luminance and chrominance quantisation bases in natural order (T.81 Tables K.1 and K.2).
const int32 LuminanceQuantBase[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int32 ChrominanceQuantBase[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                        24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables (T.81 Tables K.3 to K.6): 16 code counts, then the symbols.
const uint8 DcLuminanceCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8 DcChrominanceCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8 DcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8 AcLuminanceCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8 AcLuminanceSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65,
    0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
    0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8 AcChrominanceCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8 AcChrominanceSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
    0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16,
    0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86,
    0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9,
    0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// One symbol and its count while optimal tables are built.
struct FJpegSymbolFrequency {
    // On entry this is the symbol's count. ComputeMinimumRedundancy reuses it in place for
    // internal-node weights, then parent indices, then depths, and finally code lengths.
    uint32 Key;
    // The symbol plus one, so that the reserved entry added by OptimizeHuffmanTable can use zero.
    uint32 SymbolIndex;
};

// Stable least-significant-byte-first radix sort by Key, ascending; answers the array that holds
// the result (one of the two given).
FJpegSymbolFrequency* RadixSortSymbols(uint32 Count, FJpegSymbolFrequency* Items, FJpegSymbolFrequency* Scratch) {
    uint32 Histogram[4][256];
    FMemoryOps::Memzero(Histogram, sizeof(Histogram));
    for (uint32 Index = 0; Index < Count; ++Index) {
        const uint32 Key = Items[Index].Key;
        for (int32 Pass = 0; Pass < 4; ++Pass) ++Histogram[Pass][(Key >> (Pass * 8)) & 0xFF];
    }
    // Bytes that are zero in every key would leave the order as it is.
    int32 Passes = 4;
    while (Passes > 1 && Histogram[Passes - 1][0] == Count) --Passes;
    // The two arrays swap roles after each pass, so an odd number of passes leaves the result in
    // Scratch. For example, keys all below 256 need one pass, and Scratch is returned.
    FJpegSymbolFrequency* Source = Items;
    FJpegSymbolFrequency* Dest = Scratch;
    for (int32 Pass = 0; Pass < Passes; ++Pass) {
        uint32 Offsets[256];
        uint32 Total = 0;
        for (int32 Byte = 0; Byte < 256; ++Byte) {
            Offsets[Byte] = Total;
            Total += Histogram[Pass][Byte];
        }
        for (uint32 Index = 0; Index < Count; ++Index) {
            const uint32 Byte = (Source[Index].Key >> (Pass * 8)) & 0xFF;
            Dest[Offsets[Byte]++] = Source[Index];
        }
        FJpegSymbolFrequency* Swap = Source;
        Source = Dest;
        Dest = Swap;
    }
    return Source;
}

// Minimum-redundancy code lengths in place (Moffat and Katajainen): on entry the keys are counts
// sorted ascending, on return each key is its symbol's code length.
void ComputeMinimumRedundancy(FJpegSymbolFrequency* A, int32 N) {
    // One symbol still needs a one-bit code, because a zero-length code cannot be written.
    if (N == 0) return;
    if (N == 1) {
        A[0].Key = 1;
        return;
    }
    // Phase one builds the tree in place. Internal-node weights are stored in A[Next], and each
    // internal node that gets merged has its slot overwritten with its parent's index. Leaf walks
    // the sorted counts and Root walks the internal nodes not yet merged.
    A[0].Key += A[1].Key;
    int32 Root = 0;
    int32 Leaf = 2;
    for (int32 Next = 1; Next < N - 1; ++Next) {
        if (Leaf >= N || A[Root].Key < A[Leaf].Key) {
            A[Next].Key = A[Root].Key;
            A[Root++].Key = uint32(Next);
        } else {
            A[Next].Key = A[Leaf++].Key;
        }
        // Root < Next stops the node just formed in A[Next] from being merged with itself.
        if (Leaf >= N || (Root < Next && A[Root].Key < A[Leaf].Key)) {
            A[Next].Key += A[Root].Key;
            A[Root++].Key = uint32(Next);
        } else {
            A[Next].Key += A[Leaf++].Key;
        }
    }
    // Phase two: the last internal node is the root, at depth 0. Walking down, each node's depth
    // is its parent's depth plus one.
    A[N - 2].Key = 0;
    for (int32 Next = N - 3; Next >= 0; --Next) A[Next].Key = A[A[Next].Key].Key + 1;
    // Phase three turns internal depths into leaf depths. At each depth, every slot not taken by
    // an internal node becomes a leaf, and leaves are assigned from the end of the array. For
    // counts {1,1,2} the result is lengths {2,2,1}: the count of 2 gets the one-bit code.
    int32 Available = 1;
    int32 Used = 0;
    int32 Depth = 0;
    Root = N - 2;
    int32 Next = N - 1;
    while (Available > 0) {
        while (Root >= 0 && int32(A[Root].Key) == Depth) {
            ++Used;
            --Root;
        }
        while (Available > Used) {
            A[Next--].Key = uint32(Depth);
            --Available;
        }
        Available = 2 * Used;
        ++Depth;
        Used = 0;
    }
}

} // namespace JpegEncoderTables

using namespace JpegEncoderTables;

bool FJpegMemoryOutput::WriteBytes(const void* Data, int32 Length) {
    // Writing Capacity - Used instead of Used + Length cannot overflow. A write that does not fit
    // copies nothing and fails as a whole.
    if (Length < 0 || Capacity - Used < Length) return false;
    FMemoryOps::Memcpy(Buffer + Used, Data, SIZE_T(Length));
    Used += Length;
    return true;
}

namespace JpegEncoderTables {

// Turns scan lines into a baseline JPEG stream. Setup chooses the layout and tables. AddScanLine
// buffers rows and codes one MCU row at a time. FinishPass codes the padded last row, then either
// builds optimal tables and restarts for a second pass, or ends the stream.
class FJpegEncoder {
public:
    // Zeroing leaves McuLineBuffer null and Pass at 0, so FinishPass fails until Setup has run.
    FJpegEncoder() { FMemoryOps::Memzero(static_cast<void*>(this), sizeof(*this)); }
    ~FJpegEncoder() { FMemoryOps::Free(McuLineBuffer); }
    FJpegEncoder(const FJpegEncoder&) = delete;
    FJpegEncoder& operator=(const FJpegEncoder&) = delete;

    bool Setup(FJpegOutputStream* InStream, int32 InWidth, int32 InHeight, int32 InChannels,
               const FJpegEncodeSettings& InSettings);
    void AddScanLine(const uint8* Row);
    bool FinishPass();
    int32 GetPass() const { return Pass; }
    bool AllWritesSucceeded() const { return bAllWritesOk; }

private:
    void StartCodingPass();
    void ComputeHuffmanCodes(int32 Table);
    void OptimizeHuffmanTable(int32 Table, int32 SymbolCount);
    void WriteHeaders();
    void EmitByte(uint8 Byte);
    void EmitWord(uint32 Word);
    void EmitMarker(uint8 Code);
    void FlushOutputBuffer();
    void PutBits(uint32 Bits, int32 Length);
    void ProcessMcuRow();
    void LoadBlock8x8(int32 X, int32 Y, int32 Component);
    void LoadBlock16x8(int32 X, int32 Component);
    void LoadBlock16x16(int32 X, int32 Component);
    void CodeBlock(int32 Component);

    FJpegOutputStream* Stream;
    FJpegEncodeSettings Settings;
    int32 ComponentCount;
    // Sampling factors per component. Only luma is ever above 1; chroma is always 1.
    int32 CompH[3];
    int32 CompV[3];
    int32 Width;
    int32 Height;
    int32 Channels;
    int32 BytesPerInputRow;
    int32 AlignedWidth;
    int32 AlignedHeight;
    int32 BytesPerLine;
    int32 BytesPerMcuLine;
    int32 McusPerRow;
    int32 McuWidth;
    int32 McuHeight;
    // One allocation of McuHeight lines. McuLines points at each line, and components are
    // interleaved per pixel with ComponentCount bytes each.
    uint8* McuLineBuffer;
    uint8* McuLines[16];
    int32 McuLineIndex;
    // One 8x8 block in natural order: level-shifted samples before the transform, coefficients
    // after it.
    int32 Sample[64];
    // Quantised coefficients in zigzag order; position 0 is DC.
    int16 Quantized[64];
    // Table 0 is luma and table 1 is chroma. Both are stored in zigzag order, as written to the
    // DQT segment.
    int32 QuantTables[2][64];
    // Huffman tables are indexed 0 for DC luma, 1 for DC chroma, 2 for AC luma and 3 for AC
    // chroma. Codes and sizes are looked up by symbol value.
    uint32 HuffCodes[4][256];
    uint8 HuffCodeSizes[4][256];
    // Entry 0 is unused. Entries 1 to 16 hold how many codes each length has, and HuffSymbols
    // lists the symbols in canonical code order.
    uint8 HuffCounts[4][17];
    uint8 HuffSymbols[4][256];
    // Filled only during counting pass 1, and read by OptimizeHuffmanTable.
    uint32 SymbolCounts[4][256];
    // Previous quantised DC per component. DC is coded as a difference from it, so it is reset
    // whenever a coding pass starts.
    int32 LastDc[3];
    // Entropy-coded bytes are staged here and flushed when full. Header bytes bypass this buffer
    // and go straight to the stream.
    uint8 OutBuffer[2048];
    uint8* OutPointer;
    int32 OutFree;
    // Holds fewer than 8 pending bits between PutBits calls.
    uint32 BitBuffer;
    int32 BitsPending;
    // 0 before Setup, 1 while counting symbols, 2 while coding, 3 after the end marker.
    int32 Pass;
    // Sticky: once a write fails, every later emit is skipped.
    bool bAllWritesOk;
};

bool FJpegEncoder::Setup(FJpegOutputStream* InStream, int32 InWidth, int32 InHeight, int32 InChannels,
                         const FJpegEncodeSettings& InSettings) {
    Stream = InStream;
    Settings = InSettings;
    Width = InWidth;
    Height = InHeight;
    Channels = InChannels;
    BytesPerInputRow = Width * Channels;
    bAllWritesOk = true;
    // Subsampling 0 gives one component. Subsampling 1 gives three full-resolution components.
    // Subsampling 2 gives luma at 2x1 (16x8 MCU). Any other value gives luma at 2x2 (16x16 MCU).
    switch (Settings.Subsampling) {
    case 0:
        ComponentCount = 1;
        CompH[0] = CompV[0] = 1;
        McuWidth = McuHeight = 8;
        break;
    case 1:
        ComponentCount = 3;
        CompH[0] = CompV[0] = 1;
        McuWidth = McuHeight = 8;
        break;
    case 2:
        ComponentCount = 3;
        CompH[0] = 2;
        CompV[0] = 1;
        McuWidth = 16;
        McuHeight = 8;
        break;
    default:
        ComponentCount = 3;
        CompH[0] = CompV[0] = 2;
        McuWidth = McuHeight = 16;
        break;
    }
    CompH[1] = CompV[1] = CompH[2] = CompV[2] = 1;
    // The mask rounding works because McuWidth and McuHeight are 8 or 16. For example, a width of
    // 100 with 16-wide MCUs becomes 112, giving 7 MCUs per row.
    AlignedWidth = (Width + McuWidth - 1) & ~(McuWidth - 1);
    AlignedHeight = (Height + McuHeight - 1) & ~(McuHeight - 1);
    McusPerRow = AlignedWidth / McuWidth;
    BytesPerLine = Width * ComponentCount;
    BytesPerMcuLine = AlignedWidth * ComponentCount;
    McuLineBuffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(BytesPerMcuLine) * SIZE_T(McuHeight)));
    if (!McuLineBuffer) return false;
    for (int32 Line = 0; Line < McuHeight; ++Line) McuLines[Line] = McuLineBuffer + Line * BytesPerMcuLine;

    // Quality must be 1 to 100, as EncodeJpegImage checks; 0 would divide by zero. At 85, Scale is
    // 30, and a base of 16 becomes (480+50)/100 = 5. At 100, Scale is 0, so every entry clamps to
    // 1.
    const int32 Scale = Settings.Quality < 50 ? 5000 / Settings.Quality : 200 - 2 * Settings.Quality;
    for (int32 Position = 0; Position < 64; ++Position) {
        const int32 Natural = EncoderZigZag[Position];
        for (int32 Table = 0; Table < 2; ++Table) {
            // With bSameChromaTable set, table 1 also uses the luminance base, so both tables are
            // equal.
            const int32 Base = (Table == 0 || Settings.bSameChromaTable) ? LuminanceQuantBase[Natural] : ChrominanceQuantBase[Natural];
            int32 Value = (Base * Scale + 50) / 100;
            QuantTables[Table][Position] = Value < 1 ? 1 : (Value > 255 ? 255 : Value);
        }
    }
    OutPointer = OutBuffer;
    OutFree = int32(sizeof(OutBuffer));
    // Two-pass mode writes nothing yet. Headers need the optimal Huffman tables, so they are
    // written by StartCodingPass after the counting pass.
    if (Settings.bTwoPass) {
        FMemoryOps::Memzero(SymbolCounts, sizeof(SymbolCounts));
        BitBuffer = 0;
        BitsPending = 0;
        LastDc[0] = LastDc[1] = LastDc[2] = 0;
        McuLineIndex = 0;
        Pass = 1;
    } else {
        // Single pass loads the standard tables. The unused symbol slots are zeroed first.
        const uint8* Counts[4] = {DcLuminanceCounts, DcChrominanceCounts, AcLuminanceCounts, AcChrominanceCounts};
        const uint8* Symbols[4] = {DcSymbols, DcSymbols, AcLuminanceSymbols, AcChrominanceSymbols};
        const int32 SymbolTotals[4] = {12, 12, 162, 162};
        for (int32 Table = 0; Table < 4; ++Table) {
            HuffCounts[Table][0] = 0;
            FMemoryOps::Memcpy(&HuffCounts[Table][1], Counts[Table], 16);
            FMemoryOps::Memzero(HuffSymbols[Table], 256);
            FMemoryOps::Memcpy(HuffSymbols[Table], Symbols[Table], SIZE_T(SymbolTotals[Table]));
        }
        StartCodingPass();
    }
    return true;
}

// Builds canonical codes from HuffCounts. Codes of the same length are consecutive, and the code
// is shifted left at each longer length. For the standard DC luma counts, the one 2-bit code is
// 00, the five 3-bit codes are 010 to 110, and the 4-bit code is 1110.
void FJpegEncoder::ComputeHuffmanCodes(int32 Table) {
    uint8 Sizes[257];
    uint32 Codes[257];
    int32 Count = 0;
    for (int32 Length = 1; Length <= 16; ++Length) {
        for (int32 Index = 0; Index < HuffCounts[Table][Length]; ++Index) Sizes[Count++] = uint8(Length);
    }
    Sizes[Count] = 0;
    uint32 Code = 0;
    int32 Size = Sizes[0];
    // The zero stored after the last size ends the loop.
    for (int32 Index = 0; Sizes[Index];) {
        while (Sizes[Index] == Size) Codes[Index++] = Code++;
        Code <<= 1;
        ++Size;
    }
    FMemoryOps::Memzero(HuffCodes[Table], sizeof(HuffCodes[Table]));
    FMemoryOps::Memzero(HuffCodeSizes[Table], sizeof(HuffCodeSizes[Table]));
    for (int32 Index = 0; Index < Count; ++Index) {
        // Codes are stored by symbol so that CodeBlock can index them directly.
        HuffCodes[Table][HuffSymbols[Table][Index]] = Codes[Index];
        HuffCodeSizes[Table][HuffSymbols[Table][Index]] = Sizes[Index];
    }
}

// Builds a length-limited optimal table from SymbolCounts. Only symbols actually seen get codes.
// The reserved entry keeps one code slot free, and that slot is dropped afterwards.
void FJpegEncoder::OptimizeHuffmanTable(int32 Table, int32 SymbolCount) {
    FJpegSymbolFrequency Items[257];
    FJpegSymbolFrequency Scratch[257];
    // A reserved symbol of count 1 takes the all-ones code, which no real symbol may have.
    Items[0].Key = 1;
    Items[0].SymbolIndex = 0;
    int32 Used = 1;
    for (int32 Symbol = 0; Symbol < SymbolCount; ++Symbol) {
        if (SymbolCounts[Table][Symbol]) {
            Items[Used].Key = SymbolCounts[Table][Symbol];
            Items[Used++].SymbolIndex = uint32(Symbol + 1);
        }
    }
    // Items[0] comes first among count-1 ties because the sort is stable. It therefore stays at
    // index 0 and gets the longest code.
    FJpegSymbolFrequency* Sorted = RadixSortSymbols(uint32(Used), Items, Scratch);
    ComputeMinimumRedundancy(Sorted, Used);
    int32 CodesOfLength[33];
    FMemoryOps::Memzero(CodesOfLength, sizeof(CodesOfLength));
    for (int32 Index = 0; Index < Used; ++Index) ++CodesOfLength[Sorted[Index].Key];
    // Limit the lengths to 16: longer codes join length 16, then codes move down from the
    // longest shorter length until the code space is not over-full.
    if (Used > 1) {
        // Each loop turn removes one 16-bit code and splits the shorter code into two codes one
        // bit longer. This keeps the code count the same and lowers the Kraft sum by exactly 1, in
        // units of 2^-16.
        for (int32 Length = 17; Length <= 32; ++Length) CodesOfLength[16] += CodesOfLength[Length];
        uint32 Kraft = 0;
        for (int32 Length = 16; Length > 0; --Length) Kraft += uint32(CodesOfLength[Length]) << (16 - Length);
        while (Kraft > (1u << 16)) {
            --CodesOfLength[16];
            for (int32 Length = 15; Length > 0; --Length) {
                if (CodesOfLength[Length]) {
                    --CodesOfLength[Length];
                    CodesOfLength[Length + 1] += 2;
                    break;
                }
            }
            --Kraft;
        }
    }
    // The reserved code is the last one at the longest used length, which in canonical order is
    // all ones. Removing one count at that length drops it.
    FMemoryOps::Memzero(HuffCounts[Table], 17);
    for (int32 Length = 1; Length <= 16; ++Length) HuffCounts[Table][Length] = uint8(CodesOfLength[Length]);
    for (int32 Length = 16; Length >= 1; --Length) {
        if (HuffCounts[Table][Length]) {
            --HuffCounts[Table][Length];
            break;
        }
    }
    FMemoryOps::Memzero(HuffSymbols[Table], 256);
    // Symbols are listed from the highest count down, which matches code lengths from shortest to
    // longest. Index 0, the reserved entry, is skipped, and the index is turned back into the
    // symbol value.
    for (int32 Index = Used - 1; Index >= 1; --Index) HuffSymbols[Table][Used - 1 - Index] = uint8(Sorted[Index].SymbolIndex - 1);
}

// Chroma tables are built and written only for three components. Each pass starts with empty bit
// state and zero DC predictors.
void FJpegEncoder::StartCodingPass() {
    ComputeHuffmanCodes(0);
    ComputeHuffmanCodes(2);
    if (ComponentCount == 3) {
        ComputeHuffmanCodes(1);
        ComputeHuffmanCodes(3);
    }
    BitBuffer = 0;
    BitsPending = 0;
    LastDc[0] = LastDc[1] = LastDc[2] = 0;
    McuLineIndex = 0;
    WriteHeaders();
    Pass = 2;
}

void FJpegEncoder::EmitByte(uint8 Byte) {
    // Each header byte is a separate one-byte stream write.
    if (bAllWritesOk) bAllWritesOk = Stream->WriteBytes(&Byte, 1);
}

void FJpegEncoder::EmitWord(uint32 Word) {
    EmitByte(uint8(Word >> 8));
    EmitByte(uint8(Word));
}

void FJpegEncoder::EmitMarker(uint8 Code) {
    EmitByte(0xFF);
    EmitByte(Code);
}

// Writes, in order: start of image, APP0, DQT, SOF0 (baseline), DHT and SOS. Entropy data follows
// through PutBits.
void FJpegEncoder::WriteHeaders() {
    EmitMarker(0xD8);
    // APP0 (JFIF 1.1, no units, 1:1 density, no thumbnail).
    EmitMarker(0xE0);
    EmitWord(16);
    const uint8 Jfif[5] = {0x4A, 0x46, 0x49, 0x46, 0x00};
    for (uint8 Byte : Jfif) EmitByte(Byte);
    EmitByte(1);
    EmitByte(1);
    EmitByte(0);
    EmitWord(1);
    EmitWord(1);
    EmitByte(0);
    EmitByte(0);
    for (int32 Table = 0; Table < (ComponentCount == 3 ? 2 : 1); ++Table) {
        EmitMarker(0xDB);
        // Segment length = 2 length bytes + 1 precision/id byte + 64 entries. The id byte is the
        // table number with 8-bit precision.
        EmitWord(64 + 1 + 2);
        EmitByte(uint8(Table));
        for (int32 Position = 0; Position < 64; ++Position) EmitByte(uint8(QuantTables[Table][Position]));
    }
    EmitMarker(0xC0);
    // Length = 8 + 3 per component. Components are numbered from 1. Each has its sampling factors
    // as H/V nibbles and a quantisation table: 0 for luma, 1 for chroma.
    EmitWord(uint32(ComponentCount * 3 + 8));
    EmitByte(8);
    EmitWord(uint32(Height));
    EmitWord(uint32(Width));
    EmitByte(uint8(ComponentCount));
    for (int32 Component = 0; Component < ComponentCount; ++Component) {
        EmitByte(uint8(Component + 1));
        EmitByte(uint8((CompH[Component] << 4) | CompV[Component]));
        EmitByte(Component > 0 ? 1 : 0);
    }
    // DHT order: DC and AC luminance, then DC and AC chrominance.
    const int32 TableOrder[4] = {0, 2, 1, 3};
    const uint8 ClassIndex[4] = {0x00, 0x10, 0x01, 0x11};
    for (int32 Step = 0; Step < (ComponentCount == 3 ? 4 : 2); ++Step) {
        const int32 Table = TableOrder[Step];
        int32 SymbolTotal = 0;
        for (int32 Length = 1; Length <= 16; ++Length) SymbolTotal += HuffCounts[Table][Length];
        EmitMarker(0xC4);
        // Length = 2 + 1 class/id byte + 16 counts + the symbols.
        EmitWord(uint32(SymbolTotal + 19));
        // The high nibble is the class (0 for DC, 1 for AC) and the low nibble is the table id.
        EmitByte(ClassIndex[Step]);
        for (int32 Length = 1; Length <= 16; ++Length) EmitByte(HuffCounts[Table][Length]);
        for (int32 Index = 0; Index < SymbolTotal; ++Index) EmitByte(HuffSymbols[Table][Index]);
    }
    EmitMarker(0xDA);
    EmitWord(uint32(ComponentCount * 2 + 6));
    EmitByte(uint8(ComponentCount));
    for (int32 Component = 0; Component < ComponentCount; ++Component) {
        EmitByte(uint8(Component + 1));
        // Luma uses DC and AC table 0; chroma uses table 1 for both, matching the indices
        // CodeBlock picks.
        EmitByte(Component == 0 ? 0x00 : 0x11);
    }
    // Spectral range 0 to 63 with no successive approximation, as a single baseline scan needs.
    EmitByte(0);
    EmitByte(63);
    EmitByte(0);
}

void FJpegEncoder::FlushOutputBuffer() {
    const int32 Length = int32(sizeof(OutBuffer)) - OutFree;
    // Resets the buffer even when the write fails or is skipped, so PutBits always has room.
    if (Length > 0 && bAllWritesOk) bAllWritesOk = Stream->WriteBytes(OutBuffer, Length);
    OutPointer = OutBuffer;
    OutFree = int32(sizeof(OutBuffer));
}

void FJpegEncoder::PutBits(uint32 Bits, int32 Length) {
    // Pending bits sit below bit 23; whole bytes leave from bits 16..23, each FF followed by a 00
    // so that no marker appears in the coded data.
    BitBuffer |= Bits << (24 - (BitsPending += Length));
    // For example, 3 bits 101 with nothing pending land in bits 23 to 21. Pending is at most 7 on
    // entry, so codes up to 16 bits fit below bit 24.
    while (BitsPending >= 8) {
        const uint8 Byte = uint8((BitBuffer >> 16) & 0xFF);
        *OutPointer++ = Byte;
        if (--OutFree == 0) FlushOutputBuffer();
        if (Byte == 0xFF) {
            *OutPointer++ = 0;
            if (--OutFree == 0) FlushOutputBuffer();
        }
        BitBuffer <<= 8;
        BitsPending -= 8;
    }
}

} // namespace JpegEncoderTables

namespace JpegEncoderTables {

// Forward 8-point transform with the decoder's 13-bit constants. Operands of the constant
// multiplications are reduced to signed 16 bits first.
FORCEINLINE int32 JpegMul16(int32 Value, int32 Constant) { return int32(int16(Value)) * Constant; }

// Transforms rows first, then columns. The first pass keeps two extra fraction bits (even terms
// shifted left by 2, 13-bit products descaled by 11). The second pass removes those two bits, the
// 13 constant bits and three more. Worked example: a flat block of 10s gives a DC of 8*32*10 =
// 2560 before the final shift of 5, so DC = 80, and every other coefficient is 0.
void JpegForwardDct(int32* Data) {
    for (int32 Pass = 0; Pass < 2; ++Pass) {
        for (int32 Line = 0; Line < 8; ++Line) {
            int32* D = Pass == 0 ? Data + Line * 8 : Data + Line;
            const int32 Step = Pass == 0 ? 1 : 8;
            const int32 Tmp0 = D[0] + D[7 * Step];
            const int32 Tmp7 = D[0] - D[7 * Step];
            const int32 Tmp1 = D[Step] + D[6 * Step];
            const int32 Tmp6 = D[Step] - D[6 * Step];
            const int32 Tmp2 = D[2 * Step] + D[5 * Step];
            const int32 Tmp5 = D[2 * Step] - D[5 * Step];
            const int32 Tmp3 = D[3 * Step] + D[4 * Step];
            const int32 Tmp4 = D[3 * Step] - D[4 * Step];
            const int32 Tmp10 = Tmp0 + Tmp3;
            const int32 Tmp13 = Tmp0 - Tmp3;
            const int32 Tmp11 = Tmp1 + Tmp2;
            const int32 Tmp12 = Tmp1 - Tmp2;
            const int32 Shift = Pass == 0 ? 11 : 18;
            const int32 Round = 1 << (Shift - 1);
            if (Pass == 0) {
                D[0] = (Tmp10 + Tmp11) << 2;
                D[4 * Step] = (Tmp10 - Tmp11) << 2;
            } else {
                D[0] = (Tmp10 + Tmp11 + 16) >> 5;
                D[4 * Step] = (Tmp10 - Tmp11 + 16) >> 5;
            }
            // The constant products follow the usual rotation structure of the integer transform:
            // one shared product for the two middle even outputs and shared sums for the four odd
            // outputs.
            const int32 Z1 = JpegMul16(Tmp12 + Tmp13, 4433);
            D[2 * Step] = (Z1 + JpegMul16(Tmp13, 6270) + Round) >> Shift;
            D[6 * Step] = (Z1 + JpegMul16(Tmp12, -15137) + Round) >> Shift;
            const int32 Z5 = JpegMul16(Tmp4 + Tmp6 + Tmp5 + Tmp7, 9633);
            const int32 A4 = JpegMul16(Tmp4, 2446);
            const int32 A5 = JpegMul16(Tmp5, 16819);
            const int32 A6 = JpegMul16(Tmp6, 25172);
            const int32 A7 = JpegMul16(Tmp7, 12299);
            const int32 Z1b = JpegMul16(Tmp4 + Tmp7, -7373);
            const int32 Z2 = JpegMul16(Tmp5 + Tmp6, -20995);
            const int32 Z3 = JpegMul16(Tmp4 + Tmp6, -16069) + Z5;
            const int32 Z4 = JpegMul16(Tmp5 + Tmp7, -3196) + Z5;
            D[7 * Step] = (A4 + Z1b + Z3 + Round) >> Shift;
            D[5 * Step] = (A5 + Z2 + Z4 + Round) >> Shift;
            D[3 * Step] = (A6 + Z2 + Z3 + Round) >> Shift;
            D[Step] = (A7 + Z1b + Z4 + Round) >> Shift;
        }
    }
}

// Number of significant bits, which is the JPEG size category: 0 gives 0, 5 gives 3, 255 gives 8.
FORCEINLINE int32 JpegBitCount(uint32 Value) {
    int32 Count = 0;
    while (Value) {
        ++Count;
        Value >>= 1;
    }
    return Count;
}

} // namespace JpegEncoderTables

// Reads one 8x8 block of a component, stepping ComponentCount bytes per pixel, and subtracts 128
// so the samples are centred on zero.
void JpegEncoderTables::FJpegEncoder::LoadBlock8x8(int32 X, int32 Y, int32 Component) {
    for (int32 Row = 0; Row < 8; ++Row) {
        const uint8* Source = McuLines[Y + Row] + X * ComponentCount + Component;
        for (int32 Column = 0; Column < 8; ++Column) Sample[Row * 8 + Column] = int32(Source[Column * ComponentCount]) - 128;
    }
}

// Averages each horizontal pair, rounding down, for chroma in 2x1 MCUs.
void JpegEncoderTables::FJpegEncoder::LoadBlock16x8(int32 X, int32 Component) {
    for (int32 Row = 0; Row < 8; ++Row) {
        const uint8* Source = McuLines[Row] + X * ComponentCount + Component;
        for (int32 Column = 0; Column < 8; ++Column) {
            const int32 Left = Source[(Column * 2) * ComponentCount];
            const int32 Right = Source[(Column * 2 + 1) * ComponentCount];
            Sample[Row * 8 + Column] = ((Left + Right) >> 1) - 128;
        }
    }
}

// Averages each 2x2 square for chroma in 2x2 MCUs. For a sum of 6, the average is 1 where the bias
// is 0 and 2 where it is 2.
void JpegEncoderTables::FJpegEncoder::LoadBlock16x16(int32 X, int32 Component) {
    for (int32 Row = 0; Row < 8; ++Row) {
        const uint8* Top = McuLines[Row * 2] + X * ComponentCount + Component;
        const uint8* Bottom = McuLines[Row * 2 + 1] + X * ComponentCount + Component;
        for (int32 Column = 0; Column < 8; ++Column) {
            const int32 Sum = Top[(Column * 2) * ComponentCount] + Top[(Column * 2 + 1) * ComponentCount] +
                              Bottom[(Column * 2) * ComponentCount] + Bottom[(Column * 2 + 1) * ComponentCount];
            // Alternating 0 and 2 rounds half of the averages up, so the average stays unbiased.
            const int32 Bias = ((Row + Column) & 1) ? 2 : 0;
            Sample[Row * 8 + Column] = ((Sum + Bias) >> 2) - 128;
        }
    }
}

// Transforms and quantises the block in Sample. In pass 1 it only counts the symbols; in pass 2 it
// writes them. Both passes choose symbols the same way, so the counts match what gets written.
void JpegEncoderTables::FJpegEncoder::CodeBlock(int32 Component) {
    JpegForwardDct(Sample);
    const int32* Quant = QuantTables[Component > 0 ? 1 : 0];
    for (int32 Position = 0; Position < 64; ++Position) {
        const int32 Coefficient = Sample[EncoderZigZag[Position]];
        const int32 Q = Quant[Position];
        const int32 Half = Q >> 1;
        // Rounds to nearest, with halves going away from zero. With Q = 16, a coefficient of 80
        // gives 88/16 = 5 and -80 gives -5. Values below half of Q become 0.
        if (Coefficient >= 0) {
            Quantized[Position] = int16(Coefficient + Half < Q ? 0 : (Coefficient + Half) / Q);
        } else {
            Quantized[Position] = int16(Half - Coefficient < Q ? 0 : -((Half - Coefficient) / Q));
        }
    }
    const int32 DcTable = Component > 0 ? 1 : 0;
    const int32 AcTable = Component > 0 ? 3 : 2;
    // DC is coded as the change from the same component's previous block.
    const int32 Difference = Quantized[0] - LastDc[Component];
    LastDc[Component] = Quantized[0];
    if (Pass == 1) {
        ++SymbolCounts[DcTable][JpegBitCount(uint32(Difference < 0 ? -Difference : Difference))];
        int32 Run = 0;
        for (int32 Position = 1; Position < 64; ++Position) {
            const int32 Value = Quantized[Position];
            if (Value == 0) {
                ++Run;
                continue;
            }
            // Each full run of 16 zeros before a nonzero value costs a 0xF0 symbol. Trailing zeros
            // are covered by the one symbol-0 end-of-block code instead.
            while (Run >= 16) {
                ++SymbolCounts[AcTable][0xF0];
                Run -= 16;
            }
            ++SymbolCounts[AcTable][(Run << 4) + JpegBitCount(uint32(Value < 0 ? -Value : Value))];
            Run = 0;
        }
        if (Run) ++SymbolCounts[AcTable][0];
        return;
    }
    // Negative values send their low bits less one (T.81 F.1.2.1).
    int32 Magnitude = Difference < 0 ? -Difference : Difference;
    int32 Size = JpegBitCount(uint32(Magnitude));
    // For example, a difference of -5 has size 3, and the low 3 bits of -6 are 010, the complement
    // of 101.
    int32 Bits = Difference < 0 ? Difference - 1 : Difference;
    PutBits(HuffCodes[DcTable][Size], HuffCodeSizes[DcTable][Size]);
    if (Size) PutBits(uint32(Bits) & ((1u << Size) - 1), Size);
    int32 Run = 0;
    for (int32 Position = 1; Position < 64; ++Position) {
        const int32 Value = Quantized[Position];
        if (Value == 0) {
            ++Run;
            continue;
        }
        while (Run >= 16) {
            PutBits(HuffCodes[AcTable][0xF0], HuffCodeSizes[AcTable][0xF0]);
            Run -= 16;
        }
        Magnitude = Value < 0 ? -Value : Value;
        Size = JpegBitCount(uint32(Magnitude));
        Bits = Value < 0 ? Value - 1 : Value;
        // The high nibble is the zero run (0 to 15) and the low nibble is the size. For example,
        // two zeros followed by 3 give symbol 0x22.
        const int32 Symbol = (Run << 4) + Size;
        PutBits(HuffCodes[AcTable][Symbol], HuffCodeSizes[AcTable][Symbol]);
        PutBits(uint32(Bits) & ((1u << Size) - 1), Size);
        Run = 0;
    }
    // Written only when the block ends in zeros. A nonzero value at position 63 needs no
    // end-of-block code.
    if (Run) PutBits(HuffCodes[AcTable][0], HuffCodeSizes[AcTable][0]);
}

// Codes each MCU in the buffered lines. The block order is all luma blocks in raster order, then
// Cb, then Cr, as the interleaved scan with these sampling factors expects.
void JpegEncoderTables::FJpegEncoder::ProcessMcuRow() {
    for (int32 Mcu = 0; Mcu < McusPerRow; ++Mcu) {
        const int32 X = Mcu * McuWidth;
        if (ComponentCount == 1) {
            LoadBlock8x8(X, 0, 0);
            CodeBlock(0);
            continue;
        }
        // CompH[0] == 1 means 4:4:4, with one block per component. CompV[0] == 1 means two luma
        // blocks side by side.
        if (CompH[0] == 1) {
            for (int32 Component = 0; Component < 3; ++Component) {
                LoadBlock8x8(X, 0, Component);
                CodeBlock(Component);
            }
        } else if (CompV[0] == 1) {
            LoadBlock8x8(X, 0, 0);
            CodeBlock(0);
            LoadBlock8x8(X + 8, 0, 0);
            CodeBlock(0);
            LoadBlock16x8(X, 1);
            CodeBlock(1);
            LoadBlock16x8(X, 2);
            CodeBlock(2);
        } else {
            LoadBlock8x8(X, 0, 0);
            CodeBlock(0);
            LoadBlock8x8(X + 8, 0, 0);
            CodeBlock(0);
            LoadBlock8x8(X, 8, 0);
            CodeBlock(0);
            LoadBlock8x8(X + 8, 8, 0);
            CodeBlock(0);
            LoadBlock16x16(X, 1);
            CodeBlock(1);
            LoadBlock16x16(X, 2);
            CodeBlock(2);
        }
    }
}

// Converts one input row into the next buffered line. Once McuHeight lines are held, the MCU row
// is coded and the buffer starts again. Row must hold Width*Channels bytes; with four channels the
// fourth byte is ignored.
void JpegEncoderTables::FJpegEncoder::AddScanLine(const uint8* Row) {
    uint8* Dest = McuLines[McuLineIndex];
    if (ComponentCount == 1) {
        for (int32 X = 0; X < Width; ++X) {
            const uint8* Pixel = Row + X * Channels;
            // The luma weights add up to 65536, so white stays 255 and each weight is a fraction
            // with 16 fraction bits.
            Dest[X] = Channels == 1 ? Pixel[0]
                                    : uint8((19595 * Pixel[0] + 38470 * Pixel[1] + 7471 * Pixel[2] + 32768) >> 16);
        }
    } else {
        for (int32 X = 0; X < Width; ++X) {
            const uint8* Pixel = Row + X * Channels;
            uint8* Out = Dest + X * 3;
            if (Channels == 1) {
                Out[0] = Pixel[0];
                Out[1] = 128;
                Out[2] = 128;
                continue;
            }
            const int32 R = Pixel[0];
            const int32 G = Pixel[1];
            const int32 B = Pixel[2];
            // Each chroma weight set adds up to zero, so grey input gives exactly 128. Pure blue
            // gives Cb = 128 + 128 = 256, which is why the upper clamp is needed. The lowest
            // reachable value is 0.
            const int32 Cb = ((32768 * B - 21709 * G - 11059 * R + 32768) >> 16) + 128;
            const int32 Cr = ((32768 * R - 27439 * G - 5329 * B + 32768) >> 16) + 128;
            Out[0] = uint8((19595 * R + 38470 * G + 7471 * B + 32768) >> 16);
            Out[1] = uint8(Cb > 255 ? 255 : Cb);
            Out[2] = uint8(Cr > 255 ? 255 : Cr);
        }
    }
    // Repeat the last pixel out to the MCU-aligned width.
    for (int32 At = BytesPerLine; At < BytesPerMcuLine; ++At) Dest[At] = Dest[At - ComponentCount];
    // Runs of rows shorter than McuHeight stay buffered until FinishPass.
    if (++McuLineIndex == McuHeight) {
        ProcessMcuRow();
        McuLineIndex = 0;
    }
}

// Codes any partial last MCU row. After pass 1 it builds optimal tables and starts pass 2 by
// writing the headers. After pass 2 it ends the stream. It fails outside passes 1 and 2.
bool JpegEncoderTables::FJpegEncoder::FinishPass() {
    if (Pass != 1 && Pass != 2) return false;
    if (McuLineIndex > 0) {
        for (int32 Line = McuLineIndex; Line < McuHeight; ++Line) {
            FMemoryOps::Memcpy(McuLines[Line], McuLines[McuLineIndex - 1], SIZE_T(BytesPerMcuLine));
        }
        ProcessMcuRow();
        McuLineIndex = 0;
    }
    if (Pass == 1) {
        // DC sizes run from 0 to 11, so 12 symbols. AC symbols cover all 256 byte values.
        OptimizeHuffmanTable(0, 12);
        OptimizeHuffmanTable(2, 256);
        if (ComponentCount == 3) {
            OptimizeHuffmanTable(1, 12);
            OptimizeHuffmanTable(3, 256);
        }
        StartCodingPass();
        return bAllWritesOk;
    }
    // Seven one bits complete any partial byte. Bits past the boundary are never written.
    PutBits(0x7F, 7);
    // The coded bytes must reach the stream before the end marker, which goes straight to the
    // stream.
    FlushOutputBuffer();
    EmitMarker(0xD9);
    Pass = 3;
    return bAllWritesOk;
}

// InOutSize gives the capacity on entry and the bytes written on success. It is 0 after any
// failure. Pixels are read row by row, once per pass.
bool EncodeJpegImage(uint8* OutBuffer, int32& InOutSize, int32 Width, int32 Height, int32 Channels,
                     const uint8* Pixels, const FJpegEncodeSettings& Settings) {
    if (!OutBuffer || InOutSize <= 0) return false;
    const int32 Capacity = InOutSize;
    InOutSize = 0;
    if (Width < 1 || Height < 1 || (Channels != 1 && Channels != 3 && Channels != 4) || !Pixels) return false;
    if (Settings.Quality < 1 || Settings.Quality > 100 || Settings.Subsampling < 0 || Settings.Subsampling > 3) return false;
    // Frame sizes are 16-bit fields.
    if (Width > 65535 || Height > 65535) return false;
    FJpegMemoryOutput Output(OutBuffer, Capacity);
    JpegEncoderTables::FJpegEncoder Encoder;
    if (!Encoder.Setup(&Output, Width, Height, Channels, Settings)) return false;
    // In two-pass mode every row is fed twice: once to count symbols and once to code them.
    const int32 Passes = Settings.bTwoPass ? 2 : 1;
    const SIZE_T RowBytes = SIZE_T(Width) * SIZE_T(Channels);
    for (int32 PassIndex = 0; PassIndex < Passes; ++PassIndex) {
        for (int32 Row = 0; Row < Height; ++Row) Encoder.AddScanLine(Pixels + RowBytes * SIZE_T(Row));
        if (!Encoder.FinishPass()) return false;
    }
    // Pass 3 confirms the end marker was reached. A failed write anywhere means the output is
    // incomplete.
    if (Encoder.GetPass() != 3 || !Encoder.AllWritesSucceeded()) return false;
    InOutSize = Output.GetUsed();
    return true;
}
