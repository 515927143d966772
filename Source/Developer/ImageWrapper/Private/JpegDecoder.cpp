// Input buffering, memory blocks, the error exit, marker parsing and frame set-up.
#include "JpegDecoderInternal.h"

#include "HAL/MemoryOps.h"

// Every failure leaves through longjmp to the public operation that is running. Nothing in the
// decoder's frames has a destructor, so the jump skips no clean-up; memory is owned by the block
// list, which the error exit frees.

namespace JpegDecoderTables {
// Indexed by a coefficient's position K in stream order, this gives its index in the 64-entry
// block, as in Block[ZigZagToNatural[K]].
const int32 ZigZagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
} // namespace JpegDecoderTables

namespace JpegDecoderMarkers {
// Each code is the byte that follows an FF. ProcessMarkers compares the result of NextMarker
// against these codes.
enum : int32 {
    MarkerSof0 = 0xC0, MarkerSof1 = 0xC1, MarkerSof2 = 0xC2, MarkerSof3 = 0xC3, MarkerDht = 0xC4,
    MarkerSof5 = 0xC5, MarkerSof6 = 0xC6, MarkerSof7 = 0xC7, MarkerJpg = 0xC8, MarkerSof9 = 0xC9,
    MarkerSof10 = 0xCA, MarkerSof11 = 0xCB, MarkerDac = 0xCC, MarkerSof13 = 0xCD, MarkerSof14 = 0xCE,
    MarkerSof15 = 0xCF, MarkerRst0 = 0xD0, MarkerRst7 = 0xD7, MarkerSoi = 0xD8, MarkerEoi = 0xD9,
    MarkerSos = 0xDA, MarkerDqt = 0xDB, MarkerDri = 0xDD, MarkerTem = 0x01,
};
// The smallest payload AllocBlock mallocs for a new block. A larger request instead gets its size
// rounded up to a multiple of 2048.
constexpr SIZE_T DefaultBlockPayload = 32512;
} // namespace JpegDecoderMarkers

using namespace JpegDecoderMarkers;

// Copies up to MaxBytes from the remaining memory, and returns -1 only when no data pointer is
// set. The end flag is raised as soon as fewer than MaxBytes remained. Example: Size 100 read 64
// at a time gives 64 with no flag, then 36 with the flag set. bOutEndOfData must not be null.
int32 FJpegMemoryInput::ReadBytes(uint8* Buffer, int32 MaxBytes, bool* bOutEndOfData) {
    if (!Data) return -1;
    const int32 Remaining = Size - Offset;
    const int32 Count = MaxBytes < Remaining ? MaxBytes : Remaining;
    if (Count > 0) {
        FMemoryOps::Memcpy(Buffer, Data + Offset, SIZE_T(Count));
        Offset += Count;
    }
    if (Remaining < MaxBytes) *bOutEndOfData = true;
    return Count > 0 ? Count : 0;
}

// Zeroes every field, then reads everything up to and including the frame header. Any failure
// lands back at the setjmp, leaving ErrorCode set so that PrepareDecode later returns -1.
FJpegDecoder::FJpegDecoder(FJpegInputStream* InStream) {
    // Every field starts at zero; the object holds only plain data.
    FMemoryOps::Memzero(static_cast<void*>(this), sizeof(*this));
    Stream = InStream;
    for (int32 Index = 0; Index < MaxBlocksPerMcu; ++Index) MaxZag[Index] = 64;
    // The first 128 bytes of InputStorage are kept free in front of the buffer, so PushBackByte
    // can step back into them; RefillInput resets the pointer to this same place.
    InputPointer = InputStorage + 128;
    // FailWithError longjmps here; the constructor then simply returns, with the error recorded
    // and every block freed.
    if (setjmp(ErrorJump)) return;
    if (!Stream) FailWithError(EJpegError::StreamReadError);
    PrimeBits();
    ReadHeaders();
}

// BlockList is cleared before freeing, so a later AllocBlock starts a new list rather than
// touching freed blocks.
void FJpegDecoder::FreeAllBlocks() {
    FMemoryBlock* Block = BlockList;
    BlockList = nullptr;
    while (Block) {
        FMemoryBlock* Next = Block->Next;
        FMemoryOps::Free(Block);
        Block = Next;
    }
}

// Records the code, clears the stream pointer, frees every block and jumps to the most recent
// setjmp, which is in the constructor or in PrepareDecode. It never returns, so callers need no
// code after it.
void FJpegDecoder::FailWithError(EJpegError Code) {
    ErrorCode = int32(Code);
    Stream = nullptr;
    FreeAllBlocks();
    // Pointers into the freed blocks must not be followed by a later call.
    bReady = false;
    longjmp(ErrorJump, 1);
}

// A bump allocator: it takes room from the first block in the list that has enough, otherwise it
// mallocs a new block at the head of the list. Nothing is freed on its own; FreeAllBlocks releases
// everything at once. Example: a 17-byte request rounds to 24, and a 40,000-byte request that fits
// no block gets a new block of 40,960 bytes.
void* FJpegDecoder::AllocBlock(SIZE_T Size, bool bZero) {
    // Rounded to 8 bytes (not 4) so that blocks holding pointers stay aligned for them.
    Size = Size < 2 ? 8 : (Size + 7) & ~SIZE_T(7);
    void* Result = nullptr;
    for (FMemoryBlock* Block = BlockList; Block; Block = Block->Next) {
        if (Block->Used + Size <= Block->Capacity) {
            // The payload starts right after the block header.
            Result = reinterpret_cast<uint8*>(Block + 1) + Block->Used;
            Block->Used += Size;
            break;
        }
    }
    if (!Result) {
        SIZE_T Capacity = (Size + 2047) & ~SIZE_T(2047);
        if (Capacity < DefaultBlockPayload) Capacity = DefaultBlockPayload;
        FMemoryBlock* Block = static_cast<FMemoryBlock*>(FMemoryOps::Malloc(sizeof(FMemoryBlock) + Capacity));
        if (!Block) FailWithError(EJpegError::NotEnoughMemory);
        Block->Next = BlockList;
        Block->Used = Size;
        Block->Capacity = Capacity;
        BlockList = Block;
        Result = Block + 1;
    }
    // Only the Size bytes handed out are zeroed; the rest of the block is left as it is.
    if (bZero) FMemoryOps::Memzero(Result, Size);
    return Result;
}

// Reads from the stream until the buffer is full or the stream reports its end. It then writes 64
// FF D9 pairs (128 bytes) right after the data, so InputStorage needs that much room past the
// front gap plus InputBufferSize.
void FJpegDecoder::RefillInput() {
    InputPointer = InputStorage + 128;
    InputLeft = 0;
    // Once the stream has reported its end, it is not read again. InputLeft stays 0 and the
    // callers fall back to the synthetic EOI bytes.
    if (bStreamEnded) return;
    uint8* Buffer = InputStorage + 128;
    do {
        bool bEnd = false;
        const int32 Read = Stream->ReadBytes(Buffer + InputLeft, InputBufferSize - InputLeft, &bEnd);
        if (Read < 0) FailWithError(EJpegError::StreamReadError);
        InputLeft += Read;
        if (bEnd) bStreamEnded = true;
    } while (InputLeft < InputBufferSize && !bStreamEnded);
    for (int32 Pair = 0; Pair < 64; ++Pair) {
        Buffer[InputLeft + Pair * 2] = 0xFF;
        Buffer[InputLeft + Pair * 2 + 1] = 0xD9;
    }
}

// Reads one byte with no FF 00 handling. This is the path for headers, marker searches and restart
// markers.
uint32 FJpegDecoder::GetByteRaw() {
    if (!InputLeft) {
        RefillInput();
        if (!InputLeft) {
            // Past the end the data reads as an endless run of EOI markers, so every loop ends.
            bFakeEndToggle = !bFakeEndToggle;
            return bFakeEndToggle ? 0xFF : 0xD9;
        }
    }
    --InputLeft;
    return *InputPointer++;
}

void FJpegDecoder::PushBackByte(uint8 Byte) {
    // The spare room ahead of the buffer takes what a refill left no room for.
    *const_cast<uint8*>(--InputPointer) = Byte;
    // The pushed byte is the next one read, because both the pointer and the count move back by
    // one.
    ++InputLeft;
}

// Reads entropy-coded data. FF followed by 00 is a single FF data byte; for example, 12 FF 00 34
// reads as 12, FF, 34. FF followed by anything else starts a marker.
uint32 FJpegDecoder::GetByteUnstuffed() {
    if (!InputLeft) {
        RefillInput();
        if (!InputLeft) {
            bFakeEndToggle = !bFakeEndToggle;
            return bFakeEndToggle ? 0xFF : 0xD9;
        }
    }
    const uint32 Byte = *InputPointer++;
    --InputLeft;
    if (Byte != 0xFF) return Byte;
    // If the data ends right after an FF, that FF is pushed back and returned, so every later read
    // keeps returning it.
    if (!InputLeft) {
        RefillInput();
        if (!InputLeft) {
            PushBackByte(0xFF);
            return 0xFF;
        }
    }
    if (*InputPointer == 0x00) {
        ++InputPointer;
        --InputLeft;
        return 0xFF;
    }
    // A marker: leave it and its FF in place; the entropy data reads it as 1-bits until the
    // marker is dealt with.
    PushBackByte(0xFF);
    return 0xFF;
}

// The bit buffer holds BitsLeft + 16 valid bits from its top, so a Huffman look-up can always see
// 16 bits ahead.
uint32 FJpegDecoder::GetBitsRaw(int32 Count) {
    if (!Count) return 0;
    // Result is the top Count bits of the buffer. Count may be at most 16, the look-ahead the
    // buffer guarantees.
    const uint32 Result = BitBuffer >> (32 - Count);
    // When the old bits run out, two new bytes are merged in. Example: BitsLeft 3, Count 5 gives
    // BitsLeft -2. The buffer shifts by 3, the next two bytes fill the low 16 bits, a shift of 2
    // drops the bits just returned, and BitsLeft becomes 14.
    if ((BitsLeft -= Count) <= 0) {
        BitBuffer <<= (Count + BitsLeft);
        const uint32 High = GetByteRaw();
        const uint32 Low = GetByteRaw();
        BitBuffer = (BitBuffer & 0xFFFF0000u) | (High << 8) | Low;
        BitBuffer <<= -BitsLeft;
        BitsLeft += 16;
    } else {
        BitBuffer <<= Count;
    }
    return Result;
}

// Works like GetBitsRaw, but for scan data. The fast path takes two bytes straight from the buffer
// when neither is FF; otherwise each byte goes through GetByteUnstuffed to handle FF 00 and
// markers.
uint32 FJpegDecoder::GetBits(int32 Count) {
    if (!Count) return 0;
    const uint32 Result = BitBuffer >> (32 - Count);
    if ((BitsLeft -= Count) <= 0) {
        BitBuffer <<= (Count + BitsLeft);
        if (InputLeft < 2 || InputPointer[0] == 0xFF || InputPointer[1] == 0xFF) {
            const uint32 High = GetByteUnstuffed();
            const uint32 Low = GetByteUnstuffed();
            BitBuffer = (BitBuffer & 0xFFFF0000u) | (High << 8) | Low;
        } else {
            BitBuffer = (BitBuffer & 0xFFFF0000u) | (uint32(InputPointer[0]) << 8) | InputPointer[1];
            InputPointer += 2;
            InputLeft -= 2;
        }
        BitBuffer <<= -BitsLeft;
        BitsLeft += 16;
    } else {
        BitBuffer <<= Count;
    }
    return Result;
}

// Loads four bytes: starting with BitsLeft 16, two reads of 16 bits leave the next four input
// bytes in the buffer in order, with BitsLeft 16.
void FJpegDecoder::PrimeBits() {
    BitsLeft = 16;
    GetBitsRaw(16);
    GetBitsRaw(16);
}

void FJpegDecoder::RealignInput() {
    // Header reads consume whole bytes, so 8 or 16 bits are left here; the bytes still in the
    // bit buffer go back in front of the input in their order.
    if (BitsLeft == 16) PushBackByte(uint8(BitBuffer & 0xFF));
    if (BitsLeft >= 8) PushBackByte(uint8((BitBuffer >> 8) & 0xFF));
    PushBackByte(uint8((BitBuffer >> 16) & 0xFF));
    PushBackByte(uint8((BitBuffer >> 24) & 0xFF));
    // The buffer is then refilled through GetBits, so the scan data that follows is unstuffed.
    BitsLeft = 16;
    GetBits(16);
    GetBits(16);
}

// Looks for FF D8 within about the first 4096 bytes. Finding an FF D9 first, or running out of
// that budget, means the data is not a JPEG. Because reads past the end return FF D9, a short file
// fails too.
void FJpegDecoder::FindStartOfImage() {
    uint32 Last = GetBitsRaw(8);
    uint32 This = GetBitsRaw(8);
    if (Last == 0xFF && This == MarkerSoi) return;
    int32 BytesLeft = 4096;
    for (;;) {
        if (--BytesLeft == 0) FailWithError(EJpegError::NotJpeg);
        Last = This;
        This = GetBitsRaw(8);
        if (Last == 0xFF) {
            if (This == MarkerSoi) break;
            if (This == MarkerEoi) FailWithError(EJpegError::NotJpeg);
        }
    }
    // A found SOI must start a marker sequence, which tells it from image data that happens to
    // hold FF D8.
    if (((BitBuffer >> 24) & 0xFF) != 0xFF) FailWithError(EJpegError::NotJpeg);
}

// Skips to the next FF, then past any fill FFs. FF 00 is stuffed data and not a marker, so the
// search goes on. The loop ends even on truncated data, because reads past the end return FF D9.
int32 FJpegDecoder::NextMarker() {
    uint32 Code;
    do {
        do {
            Code = GetBitsRaw(8);
        } while (Code != 0xFF);
        do {
            Code = GetBitsRaw(8);
        } while (Code == 0xFF);
    } while (Code == 0);
    return int32(Code);
}

// The length counts its own two bytes. For example, a length of 10 skips 8 payload bytes, and a
// length below 2 is refused.
void FJpegDecoder::SkipVariableMarker() {
    int32 Length = int32(GetBitsRaw(16));
    if (Length < 2) FailWithError(EJpegError::BadVariableMarker);
    for (Length -= 2; Length > 0; --Length) GetBitsRaw(8);
}

// Handles table and restart-interval markers in place until a frame, scan, SOI or EOI marker
// arrives, which it returns to the caller. A restart marker is refused here; any other unknown
// marker is skipped by its length.
int32 FJpegDecoder::ProcessMarkers() {
    for (;;) {
        const int32 Code = NextMarker();
        switch (Code) {
        case MarkerSof0: case MarkerSof1: case MarkerSof2: case MarkerSof3: case MarkerSof5: case MarkerSof6:
        case MarkerSof7: case MarkerSof9: case MarkerSof10: case MarkerSof11: case MarkerSof13: case MarkerSof14:
        case MarkerSof15: case MarkerSoi: case MarkerEoi: case MarkerSos:
            return Code;
        case MarkerDht: ReadDhtMarker(); break;
        case MarkerDqt: ReadDqtMarker(); break;
        case MarkerDri:
            // A DRI length is 4: two length bytes plus the 16-bit interval. An interval of 0 turns
            // restart handling off.
            if (GetBitsRaw(16) != 4) FailWithError(EJpegError::BadDriLength);
            RestartInterval = int32(GetBitsRaw(16));
            break;
        // FailWithError does not return, so this case needs no break.
        case MarkerDac: FailWithError(EJpegError::NoArithmeticSupport);
        case MarkerTem: case MarkerJpg:
            FailWithError(EJpegError::UnexpectedMarker);
        default:
            if (Code >= MarkerRst0 && Code <= MarkerRst7) FailWithError(EJpegError::UnexpectedMarker);
            SkipVariableMarker();
            break;
        }
    }
}

// Accepts only the SOF0, SOF1 and SOF2 frame kinds. SOF2 marks the image as progressive, which
// changes how PrepareDecode decodes it.
void FJpegDecoder::ReadHeaders() {
    FindStartOfImage();
    const int32 Code = ProcessMarkers();
    if (Code == MarkerSof2) {
        bProgressive = true;
        ReadSofMarker();
    } else if (Code == MarkerSof0 || Code == MarkerSof1) {
        ReadSofMarker();
    } else if (Code == MarkerSof9) {
        FailWithError(EJpegError::NoArithmeticSupport);
    } else {
        FailWithError(EJpegError::UnsupportedMarker);
    }
}

// Accepts only 8-bit samples and sides from 1 to 16384. The length must match the component count;
// for example, 3 components need a length of 17 (3 x 3 + 8).
void FJpegDecoder::ReadSofMarker() {
    const int32 Length = int32(GetBitsRaw(16));
    if (GetBitsRaw(8) != 8) FailWithError(EJpegError::BadPrecision);
    ImageHeight = int32(GetBitsRaw(16));
    if (ImageHeight < 1 || ImageHeight > 16384) FailWithError(EJpegError::BadHeight);
    ImageWidth = int32(GetBitsRaw(16));
    if (ImageWidth < 1 || ImageWidth > 16384) FailWithError(EJpegError::BadWidth);
    ComponentsInFrame = int32(GetBitsRaw(8));
    if (ComponentsInFrame > MaxComponents) FailWithError(EJpegError::TooManyComponents);
    if (Length != ComponentsInFrame * 3 + 8) FailWithError(EJpegError::BadSofLength);
    for (int32 Index = 0; Index < ComponentsInFrame; ++Index) {
        CompIdent[Index] = int32(GetBitsRaw(8));
        // The horizontal factor comes from the high nibble and the vertical factor from the low
        // nibble.
        CompH[Index] = int32(GetBitsRaw(4));
        CompV[Index] = int32(GetBitsRaw(4));
        CompQuant[Index] = int32(GetBitsRaw(8));
    }
}

// Each table in the marker is an index byte, 16 code-length counts and the symbols. The AC bit
// (0x10) moves a table four slots above the DC tables; for example, index byte 0x11 gives slot 5.
// ReadSosMarker adds the same 4 for AC tables.
void FJpegDecoder::ReadDhtMarker() {
    int32 Left = int32(GetBitsRaw(16));
    if (Left < 2) FailWithError(EJpegError::BadDhtMarker);
    Left -= 2;
    while (Left > 0) {
        const uint32 IndexByte = GetBitsRaw(8);
        uint8 Counts[17];
        uint8 Symbols[256];
        Counts[0] = 0;
        int32 Total = 0;
        for (int32 Length = 1; Length <= 16; ++Length) {
            Counts[Length] = uint8(GetBitsRaw(8));
            Total += Counts[Length];
        }
        // Symbols has room for 256 entries. Counts that fit this total may still be impossible as
        // codes; BuildHuffmanTable checks that.
        if (Total > 255) FailWithError(EJpegError::BadDhtCounts);
        for (int32 Index = 0; Index < Total; ++Index) Symbols[Index] = uint8(GetBitsRaw(8));
        if (Left < 17 + Total) FailWithError(EJpegError::BadDhtMarker);
        Left -= 17 + Total;
        const int32 Slot = int32(IndexByte & 0x0F) + int32((IndexByte & 0x10) >> 4) * 4;
        if (Slot >= MaxHuffTables) FailWithError(EJpegError::BadDhtIndex);
        // A slot's storage is allocated once. A later table with the same slot overwrites it.
        if (!HuffCounts[Slot]) {
            HuffCounts[Slot] = static_cast<uint8*>(AllocBlock(17, false));
            HuffSymbols[Slot] = static_cast<uint8*>(AllocBlock(256, false));
        }
        FMemoryOps::Memcpy(HuffCounts[Slot], Counts, 17);
        FMemoryOps::Memzero(HuffSymbols[Slot], 256);
        FMemoryOps::Memcpy(HuffSymbols[Slot], Symbols, SIZE_T(Total));
    }
}

// The precision nibble selects 8- or 16-bit entries, so each table uses 65 or 129 bytes of the
// marker. Entries stay in stream order, and decoding indexes them by zigzag position K.
void FJpegDecoder::ReadDqtMarker() {
    int32 Left = int32(GetBitsRaw(16));
    if (Left < 2) FailWithError(EJpegError::BadDqtMarker);
    Left -= 2;
    while (Left > 0) {
        const uint32 IndexByte = GetBitsRaw(8);
        const bool bSixteenBit = (IndexByte >> 4) != 0;
        const int32 Table = int32(IndexByte & 0x0F);
        if (Table >= MaxQuantTables) FailWithError(EJpegError::BadDqtTable);
        if (!QuantTables[Table]) QuantTables[Table] = static_cast<uint16*>(AllocBlock(64 * sizeof(uint16), false));
        for (int32 Index = 0; Index < 64; ++Index) {
            uint32 Value = GetBitsRaw(8);
            if (bSixteenBit) Value = (Value << 8) | GetBitsRaw(8);
            QuantTables[Table][Index] = uint16(Value);
        }
        const int32 Used = bSixteenBit ? 129 : 65;
        if (Left < Used) FailWithError(EJpegError::BadDqtLength);
        Left -= Used;
    }
}

// The length covers 2 length bytes, the count byte, 2 bytes per component and 3 trailing bytes.
// For example, one component needs a length of 8. After the per-component bytes, Left ends at
// exactly the 3 trailing bytes.
void FJpegDecoder::ReadSosMarker() {
    int32 Left = int32(GetBitsRaw(16));
    const int32 Count = int32(GetBitsRaw(8));
    ComponentsInScan = Count;
    Left -= 3;
    if (Left != Count * 2 + 3 || Count < 1 || Count > MaxComponents) FailWithError(EJpegError::BadSosLength);
    for (int32 Index = 0; Index < Count; ++Index) {
        const int32 Ident = int32(GetBitsRaw(8));
        const int32 Tables = int32(GetBitsRaw(8));
        Left -= 2;
        int32 Component = 0;
        while (Component < ComponentsInFrame && CompIdent[Component] != Ident) ++Component;
        if (Component >= ComponentsInFrame) FailWithError(EJpegError::BadSosComponentId);
        // Scan components follow the frame's order without repeats; a repeat would make an MCU
        // larger than the buffers the frame set up.
        if (Index > 0 && Component <= ScanComponents[Index - 1]) FailWithError(EJpegError::BadSosComponentId);
        ScanComponents[Index] = Component;
        CompDcTable[Component] = (Tables >> 4) & 15;
        // AC tables sit four slots above DC tables, matching the slot numbering of ReadDhtMarker.
        CompAcTable[Component] = (Tables & 15) + 4;
    }
    SpectralStart = int32(GetBitsRaw(8));
    SpectralEnd = int32(GetBitsRaw(8));
    SuccessiveHigh = int32(GetBitsRaw(4));
    SuccessiveLow = int32(GetBitsRaw(4));
    // A sequential scan covers every coefficient, whatever the header says.
    if (!bProgressive) {
        SpectralStart = 0;
        SpectralEnd = 63;
        // Sequential MCU rows are transformed and converted with the frame's MCU shape, which
        // only an interleaved scan of every component has.
        if (ComponentsInScan != ComponentsInFrame) FailWithError(EJpegError::BadSosComponentId);
    }
    for (Left -= 3; Left > 0; --Left) GetBitsRaw(8);
}

// Accepts a single component sampled 1x1, or three components whose second and third are 1x1; the
// first component's factors pick the MCU shape. Example: a 100x50 image sampled 2x1 has 16x8 MCUs,
// 7 per row and 7 per column. It then sizes the output lines and the per-MCU buffers.
void FJpegDecoder::SetupFrame() {
    if (ComponentsInFrame == 1) {
        if (CompH[0] != 1 || CompV[0] != 1) FailWithError(EJpegError::UnsupportedSamplingFactors);
        ScanType = ScanGray;
        FrameBlocksPerMcu = 1;
        MaxMcuWidth = 8;
        MaxMcuHeight = 8;
        BytesPerPixel = 1;
    } else if (ComponentsInFrame == 3) {
        if (CompH[1] != 1 || CompV[1] != 1 || CompH[2] != 1 || CompV[2] != 1) {
            FailWithError(EJpegError::UnsupportedSamplingFactors);
        }
        BytesPerPixel = 4;
        if (CompH[0] == 1 && CompV[0] == 1) {
            ScanType = ScanYH1V1;
            FrameBlocksPerMcu = 3;
            MaxMcuWidth = 8;
            MaxMcuHeight = 8;
        } else if (CompH[0] == 2 && CompV[0] == 1) {
            ScanType = ScanYH2V1;
            FrameBlocksPerMcu = 4;
            MaxMcuWidth = 16;
            MaxMcuHeight = 8;
        } else if (CompH[0] == 1 && CompV[0] == 2) {
            ScanType = ScanYH1V2;
            FrameBlocksPerMcu = 4;
            MaxMcuWidth = 8;
            MaxMcuHeight = 16;
        } else if (CompH[0] == 2 && CompV[0] == 2) {
            ScanType = ScanYH2V2;
            FrameBlocksPerMcu = 6;
            MaxMcuWidth = 16;
            MaxMcuHeight = 16;
        } else {
            FailWithError(EJpegError::UnsupportedSamplingFactors);
        }
    } else {
        FailWithError(EJpegError::UnsupportedColourSpace);
    }
    BlocksPerMcu = FrameBlocksPerMcu;
    FrameMcusPerRow = (ImageWidth + MaxMcuWidth - 1) / MaxMcuWidth;
    FrameMcusPerColumn = (ImageHeight + MaxMcuHeight - 1) / MaxMcuHeight;
    McusPerRow = FrameMcusPerRow;
    McusPerColumn = FrameMcusPerColumn;
    DestBytesPerLine = ImageWidth * BytesPerPixel;
    // Allocated lines are rounded up to a multiple of 16 pixels, the widest MCU. For example,
    // width 100 at 4 bytes per pixel gives 400 bytes per line and 448 allocated.
    AllocatedBytesPerLine = ((ImageWidth + 15) & ~15) * BytesPerPixel;
    ScanLine0 = static_cast<uint8*>(AllocBlock(SIZE_T(AllocatedBytesPerLine), true));
    // Only MCU shapes 16 lines high get a second line buffer.
    if (ScanType == ScanYH1V2 || ScanType == ScanYH2V2) {
        ScanLine1 = static_cast<uint8*>(AllocBlock(SIZE_T(AllocatedBytesPerLine), true));
    }
    MaxBlocksPerRow = FrameBlocksPerMcu * FrameMcusPerRow;
    // For example, a 16384-wide 2x2 image has 1024 MCUs per row x 6 blocks = 6144 blocks, which is
    // within the limit.
    if (MaxBlocksPerRow > 8192) FailWithError(EJpegError::TooManyBlocks);
    McuCoefficients = static_cast<int16*>(AllocBlock(SIZE_T(FrameBlocksPerMcu) * 64 * sizeof(int16), false));
    // McuCoefficients is not zeroed, so each MaxZag entry starts at 64. The first block decoded in
    // each slot then clears all of its positions.
    for (int32 Index = 0; Index < MaxBlocksPerMcu; ++Index) MaxZag[Index] = 64;
    ExpandedBlocksPerComponent = CompH[0] * CompV[0];
    ExpandedBlocksPerMcu = ExpandedBlocksPerComponent * ComponentsInFrame;
    ExpandedBlocksPerRow = ExpandedBlocksPerMcu * FrameMcusPerRow;
    // Twelve expanded blocks occur only with three components where the first is sampled 2x2 (4 x
    // 3). The sample buffer is then sized by expanded blocks.
    bExpandChroma = ExpandedBlocksPerMcu == 12;
    SampleBuffer = static_cast<uint8*>(
        AllocBlock(SIZE_T(bExpandChroma ? ExpandedBlocksPerRow : MaxBlocksPerRow) * 64, false));
    TotalLinesLeft = ImageHeight;
    McuLinesLeft = 0;
    CreateColourTables();
}

// Gives each component its block counts by its share of the image. A single-component scan is not
// interleaved: its MCU is one block of that component's own grid. Otherwise an MCU covers the
// largest factors, and McuOrder lists H x V blocks per scan component. Example: for 100x50 with Y
// 2x1, Y needs 13 x 7 blocks, each chroma component 7 x 7, MCUs 7 x 7, and McuOrder is Y Y Cb Cr.
void FJpegDecoder::ComputeMcuLayout() {
    int32 MaxH = 0;
    int32 MaxV = 0;
    for (int32 Index = 0; Index < ComponentsInFrame; ++Index) {
        if (CompH[Index] > MaxH) MaxH = CompH[Index];
        if (CompV[Index] > MaxV) MaxV = CompV[Index];
    }
    for (int32 Index = 0; Index < ComponentsInFrame; ++Index) {
        CompBlocksX[Index] = ((ImageWidth * CompH[Index] + MaxH - 1) / MaxH + 7) / 8;
        CompBlocksY[Index] = ((ImageHeight * CompV[Index] + MaxV - 1) / MaxV + 7) / 8;
    }
    if (ComponentsInScan == 1) {
        McusPerRow = CompBlocksX[ScanComponents[0]];
        McusPerColumn = CompBlocksY[ScanComponents[0]];
        BlocksPerMcu = 1;
        McuOrder[0] = ScanComponents[0];
        return;
    }
    McusPerRow = (((ImageWidth + 7) / 8) + MaxH - 1) / MaxH;
    McusPerColumn = (((ImageHeight + 7) / 8) + MaxV - 1) / MaxV;
    BlocksPerMcu = 0;
    for (int32 Index = 0; Index < ComponentsInScan; ++Index) {
        const int32 Component = ScanComponents[Index];
        for (int32 Block = 0; Block < CompH[Component] * CompV[Component]; ++Block) {
            if (BlocksPerMcu >= MaxBlocksPerMcu) FailWithError(EJpegError::TooManyBlocks);
            McuOrder[BlocksPerMcu++] = Component;
        }
    }
}

// Returns false at EOI. Otherwise it reads the scan header, rebuilds the MCU layout and the
// Huffman tables, and checks the quantisation tables. It then resets the DC predictions, the EOB
// run and the restart count, and switches the bit reader to unstuffed scan data.
bool FJpegDecoder::StartScan() {
    const int32 Code = ProcessMarkers();
    if (Code == MarkerEoi) return false;
    if (Code != MarkerSos) FailWithError(EJpegError::UnexpectedMarker);
    ReadSosMarker();
    ComputeMcuLayout();
    PrepareHuffmanTables();
    for (int32 Index = 0; Index < ComponentsInScan; ++Index) {
        const int32 Slot = CompQuant[ScanComponents[Index]];
        if (Slot < 0 || Slot >= MaxQuantTables || !QuantTables[Slot]) FailWithError(EJpegError::UndefinedQuantTable);
    }
    for (int32 Index = 0; Index < MaxComponents; ++Index) LastDc[Index] = 0;
    EobRun = 0;
    if (RestartInterval) {
        RestartsLeft = RestartInterval;
        NextRestartNumber = 0;
    }
    RealignInput();
    return true;
}

// Reloads the bit buffer from the current input and consumes markers up to the next frame, scan or
// image boundary.
void FJpegDecoder::FindEndOfImage() {
    PrimeBits();
    ProcessMarkers();
}

// Returns -1 after any failure, including one in the constructor, and 0 once ready; a repeat call
// after success does nothing. A progressive image is decoded in full into coefficient buffers
// here. A sequential image only starts its scan, and one with no scan before EOI fails.
int32 FJpegDecoder::PrepareDecode() {
    if (ErrorCode) return -1;
    if (bReady) return 0;
    if (setjmp(ErrorJump)) return -1;
    SetupFrame();
    if (bProgressive) {
        DecodeProgressiveScans();
    } else if (!StartScan()) {
        FailWithError(EJpegError::UnexpectedMarker);
    }
    bReady = true;
    return 0;
}
