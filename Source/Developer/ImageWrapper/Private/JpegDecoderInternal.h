// Types shared by the decoder's marker, entropy and reconstruction files.
#pragma once

#include "JpegDecoder.h"

// One allocation holding many of the decoder's buffers; freed only with the whole list.
struct FMemoryBlock {
    FMemoryBlock* Next;
    SIZE_T Used;
    SIZE_T Capacity;
};
static_assert(sizeof(FMemoryBlock) == 24, "the block header is 24 bytes: payload stays 8-byte aligned");

// Fast decode table of one Huffman slot. Codes of up to 8 bits resolve in one look-up by the next
// 8 bits; longer ones continue into Tree, whose node n (negative) has its 0-branch at -n and its
// 1-branch at -n - 1.
struct FJpegHuffmanTable {
    int32 LookUp[256];
    // For short codes: symbol | (bits to consume << 8), and where the symbol's extra bits fit in
    // the same 8 bits: | 0x8000 | (extra value << 16), so one look-up yields both.
    int32 LookUpExtra[256];
    uint8 CodeSize[256];
    int32 Tree[512];
};

// Coefficients of one component for a progressive image: DC values (1 per block) or AC blocks
// (64 values in natural order, position 0 unused).
struct FJpegCoefficientBuffer {
    int32 BlocksAcross;
    int32 BlocksDown;
    int32 BlockWidth;
    int32 BlockHeight;
    int32 BytesPerBlock;
    uint8* Data;
};

namespace JpegDecoderTables {
// Natural index of each zig-zag position.
extern const int32 ZigZagToNatural[64];
} // namespace JpegDecoderTables
