// Huffman decode tables, sequential MCU rows, restarts and progressive scans.
#include "JpegDecoderInternal.h"

#include "HAL/MemoryOps.h"

using JpegDecoderTables::ZigZagToNatural;

namespace JpegDecoderEntropy {

// EXTEND of T.81 F.2.2.1: a raw value of Size bits below 2^(Size-1) stands for a negative one.
FORCEINLINE int32 ExtendJpegValue(int32 Raw, int32 Size) {
    // Example: with Size 3, Raw 2 is below 4 and becomes 2 + 1 - 8 = -5; Raw 6 stays 6.
    if (Size == 0) return 0;
    return Raw < (1 << (Size - 1)) ? Raw + (1 - (1 << Size)) : Raw;
}

// Sums and products on values taken from the stream wrap as 32-bit numbers instead of
// overflowing: damaged data may hold any difference in every block.
FORCEINLINE int32 WrapAdd(int32 A, int32 B) { return int32(uint32(A) + uint32(B)); }
// The product is cut to 16 bits, matching the int16 coefficients.
FORCEINLINE int16 WrapMul16(int32 A, int32 B) { return int16(uint32(A) * uint32(B)); }

// DecodeProgressiveScans chooses the pass from the spectral start and the successive-approximation
// high bit.
enum EProgressivePass { PassDcFirst, PassDcRefine, PassAcFirst, PassAcRefine };

} // namespace JpegDecoderEntropy

using namespace JpegDecoderEntropy;

// Checks that each scan component has a DC table when the scan covers DC and an AC table when it
// covers AC. It then builds decode tables for every defined slot, allocating each one only once.
void FJpegDecoder::PrepareHuffmanTables() {
    for (int32 Index = 0; Index < ComponentsInScan; ++Index) {
        const int32 Component = ScanComponents[Index];
        const int32 Dc = CompDcTable[Component];
        const int32 Ac = CompAcTable[Component];
        if (SpectralStart == 0 && (Dc >= MaxHuffTables || !HuffCounts[Dc])) FailWithError(EJpegError::UndefinedHuffmanTable);
        if (SpectralEnd > 0 && (Ac >= MaxHuffTables || !HuffCounts[Ac])) FailWithError(EJpegError::UndefinedHuffmanTable);
    }
    for (int32 Slot = 0; Slot < MaxHuffTables; ++Slot) {
        if (!HuffCounts[Slot]) continue;
        if (!HuffTables[Slot]) HuffTables[Slot] = static_cast<FJpegHuffmanTable*>(AllocBlock(sizeof(FJpegHuffmanTable), false));
        BuildHuffmanTable(Slot);
    }
}

// Builds canonical codes: codes of one length are consecutive, and moving to the next length
// doubles the next code. Example: one 2-bit and two 3-bit counts give 00, 010 and 011.
void FJpegDecoder::BuildHuffmanTable(int32 Slot) {
    const uint8* Counts = HuffCounts[Slot];
    const uint8* Symbols = HuffSymbols[Slot];
    FJpegHuffmanTable* Table = HuffTables[Slot];
    uint8 Sizes[257];
    uint32 Codes[257];
    int32 Count = 0;
    for (int32 Length = 1; Length <= 16; ++Length) {
        for (int32 Index = 0; Index < Counts[Length]; ++Index) Sizes[Count++] = uint8(Length);
    }
    Sizes[Count] = 0;
    uint32 Code = 0;
    int32 Size = Sizes[0];
    for (int32 Index = 0; Sizes[Index];) {
        while (Sizes[Index] == Size) {
            // Counts that claim more codes of a length than it has would give codes that do not fit
            // it and address past the tables.
            if (Code >= (1u << Size)) FailWithError(EJpegError::BadDhtCounts);
            Codes[Index++] = Code++;
        }
        Code <<= 1;
        ++Size;
    }
    // Codes of up to 8 bits fill every LookUp entry that begins with them. A longer code shares an
    // entry per 8-bit prefix, which holds a negative node index into Tree.
    FMemoryOps::Memzero(Table, sizeof(*Table));
    int32 NextFreeNode = -1;
    for (int32 Index = 0; Index < Count; ++Index) {
        const int32 Symbol = Symbols[Index];
        const int32 Length = Sizes[Index];
        uint32 SymbolCode = Codes[Index];
        Table->CodeSize[Symbol] = uint8(Length);
        if (Length <= 8) {
            SymbolCode <<= (8 - Length);
            for (int32 Fill = 1 << (8 - Length); Fill > 0; --Fill, ++SymbolCode) {
                Table->LookUp[SymbolCode] = Symbol;
                const int32 ExtraBits = Symbol & 15;
                // LookUpExtra packs the symbol in bits 0-7 and the bits consumed in bits 8-12; bit
                // 15 flags that the value bits fit the 8-bit look-ahead, with the value from bit
                // 16. Example: symbol 0x03 with code 01 and look-ahead 01011010 stores value 3 and
                // 5 bits consumed.
                if (ExtraBits > 0 && Length + ExtraBits <= 8) {
                    const int32 Extra = int32(SymbolCode >> (8 - Length - ExtraBits)) & ((1 << ExtraBits) - 1);
                    Table->LookUpExtra[SymbolCode] = Symbol | ((Length + ExtraBits) << 8) | 0x8000 | (Extra << 16);
                } else {
                    Table->LookUpExtra[SymbolCode] = Symbol | (Length << 8);
                }
            }
        } else {
            // A node n keeps its 1-branch at Tree[-n-1] and its 0-branch at Tree[-n]. Each new
            // node therefore reserves two slots, which is why NextFreeNode steps by 2.
            const int32 Prefix = int32(SymbolCode >> (Length - 8)) & 0xFF;
            int32 Node = Table->LookUp[Prefix];
            if (Node == 0) {
                Table->LookUp[Prefix] = Node = NextFreeNode;
                Table->LookUpExtra[Prefix] = Node;
                NextFreeNode -= 2;
            }
            // Bits 9 .. Length-1 walk (and grow) the tree; the last bit's branch takes the symbol.
            uint32 Rest = SymbolCode << (16 - (Length - 8));
            for (int32 Bit = Length; Bit > 9; --Bit) {
                if ((Rest & 0x8000) == 0) --Node;
                if (Table->Tree[-Node - 1] == 0) {
                    Table->Tree[-Node - 1] = NextFreeNode;
                    Node = NextFreeNode;
                    NextFreeNode -= 2;
                } else {
                    Node = Table->Tree[-Node - 1];
                }
                Rest <<= 1;
            }
            if ((Rest & 0x8000) == 0) --Node;
            Table->Tree[-Node - 1] = Symbol;
        }
    }
}

int32 FJpegDecoder::DecodeHuffman(const FJpegHuffmanTable* Table) {
    int32 Symbol = Table->LookUp[BitBuffer >> 24];
    if (Symbol < 0) {
        int32 Bit = 23;
        do {
            Symbol = Table->Tree[-(Symbol + int32((BitBuffer >> Bit) & 1))];
            --Bit;
        } while (Symbol < 0);
        // Consumes 8 prefix bits plus one bit per tree step. For example, two steps leave Bit at
        // 21, so 10 bits are consumed.
        GetBits(8 + (23 - Bit));
    } else {
        GetBits(Table->CodeSize[Symbol]);
    }
    return Symbol;
}

// Returns the symbol and sets OutExtra to its value bits, whose count is the symbol's low four
// bits. A flagged entry already holds the value. Otherwise the code and value bits are read
// together when they total 16 or less, and the code part is masked off; longer ones take two
// reads.
int32 FJpegDecoder::DecodeHuffmanWithExtra(const FJpegHuffmanTable* Table, int32& OutExtra) {
    int32 Symbol = Table->LookUpExtra[BitBuffer >> 24];
    if (Symbol < 0) {
        int32 Bit = 23;
        do {
            Symbol = Table->Tree[-(Symbol + int32((BitBuffer >> Bit) & 1))];
            --Bit;
        } while (Symbol < 0);
        GetBits(8 + (23 - Bit));
        OutExtra = int32(GetBits(Symbol & 15));
        return Symbol;
    }
    if (Symbol & 0x8000) {
        GetBits((Symbol >> 8) & 31);
        OutExtra = Symbol >> 16;
    } else {
        const int32 CodeLength = (Symbol >> 8) & 31;
        const int32 ExtraBits = Symbol & 15;
        if (CodeLength + ExtraBits <= 16) {
            OutExtra = int32(GetBits(CodeLength + ExtraBits)) & ((1 << ExtraBits) - 1);
        } else {
            GetBits(CodeLength);
            OutExtra = int32(GetBits(ExtraBits));
        }
    }
    return Symbol & 0xFF;
}

// Expects RSTn, with n cycling 0 to 7; after RST7 it expects RST0. It looks at most 1536 bytes
// ahead for FF, skips fill FFs and checks the number. It then resets the DC predictions and the
// EOB run, rearms the interval, and reloads the bit buffer past the marker.
void FJpegDecoder::ProcessRestart() {
    int32 Budget = 1536;
    uint32 Byte = 0;
    while (Budget > 0) {
        --Budget;
        if (GetByteRaw() == 0xFF) break;
    }
    if (Budget == 0) FailWithError(EJpegError::BadRestartMarker);
    for (; Budget > 0; --Budget) {
        if ((Byte = GetByteRaw()) != 0xFF) break;
    }
    if (Budget == 0) FailWithError(EJpegError::BadRestartMarker);
    if (Byte != uint32(0xD0 + NextRestartNumber)) FailWithError(EJpegError::BadRestartMarker);
    for (int32 Index = 0; Index < MaxComponents; ++Index) LastDc[Index] = 0;
    EobRun = 0;
    RestartsLeft = RestartInterval;
    NextRestartNumber = (NextRestartNumber + 1) & 7;
    BitsLeft = 16;
    GetBits(16);
    GetBits(16);
}

// Decodes one row of sequential MCUs. For each block, the DC difference updates that component's
// prediction, and the AC symbols place dequantised coefficients at their natural positions; then
// the MCU is transformed.
void FJpegDecoder::DecodeMcuRow() {
    for (int32 Mcu = 0; Mcu < McusPerRow; ++Mcu) {
        if (RestartInterval && RestartsLeft == 0) ProcessRestart();
        int16* Block = McuCoefficients;
        for (int32 McuBlock = 0; McuBlock < BlocksPerMcu; ++McuBlock, Block += 64) {
            const int32 Component = McuOrder[McuBlock];
            const uint16* Quant = QuantTables[CompQuant[Component]];
            int32 Extra = 0;
            const int32 DcSize = DecodeHuffmanWithExtra(HuffTables[CompDcTable[Component]], Extra);
            // Differences have at most 11 bits (15 with 16-bit tables' headroom); larger sizes
            // would ask the bit reader for more than it holds.
            if (DcSize > 15) FailWithError(EJpegError::DecodeError);
            LastDc[Component] = WrapAdd(LastDc[Component], ExtendJpegValue(Extra, DcSize));
            Block[0] = WrapMul16(LastDc[Component], Quant[0]);

            const FJpegHuffmanTable* AcTable = HuffTables[CompAcTable[Component]];
            // Previous is how far this MCU slot was filled by its last block. Only skipped
            // positions below it can hold old values, so only those are cleared instead of the
            // whole block.
            const int32 Previous = MaxZag[McuBlock];
            int32 K = 1;
            for (; K < 64; ++K) {
                const int32 Symbol = DecodeHuffmanWithExtra(AcTable, Extra);
                const int32 Run = Symbol >> 4;
                const int32 Size = Symbol & 15;
                if (Size) {
                    if (Run) {
                        // A run that would go past position 63 means the data is damaged.
                        if (K + Run > 63) FailWithError(EJpegError::DecodeError);
                        const int32 ClearEnd = K + Run < Previous ? K + Run : Previous;
                        for (int32 Clear = K; Clear < ClearEnd; ++Clear) Block[ZigZagToNatural[Clear]] = 0;
                        K += Run;
                    }
                    Block[ZigZagToNatural[K]] = WrapMul16(ExtendJpegValue(Extra, Size), Quant[K]);
                } else if (Run == 15) {
                    // A ZRL symbol stands for 16 zeros: K += 15 plus the loop's ++K gives 16.
                    if (K + 16 > 64) FailWithError(EJpegError::DecodeError);
                    const int32 ClearEnd = K + 16 < Previous ? K + 16 : Previous;
                    for (int32 Clear = K; Clear < ClearEnd; ++Clear) Block[ZigZagToNatural[Clear]] = 0;
                    K += 15;
                } else {
                    break;
                }
            }
            // Only what this block's previous content may have set needs clearing.
            for (int32 Clear = K; Clear < Previous; ++Clear) Block[ZigZagToNatural[Clear]] = 0;
            MaxZag[McuBlock] = K;
        }
        if (bExpandChroma) {
            TransformMcuExpanded(Mcu);
        } else {
            TransformMcu(Mcu);
        }
        // Counts down the MCUs left before the next restart marker; it is only consulted when
        // RestartInterval is nonzero.
        --RestartsLeft;
    }
}

// Bounds-checks the block, then finds it at (BlockY x BlocksAcross + BlockX) x BytesPerBlock. For
// example, block (3,2) with 10 blocks across and 128 bytes per block starts at byte 2944.
int16* FJpegDecoder::CoefficientBlock(FJpegCoefficientBuffer* Buffer, int32 BlockX, int32 BlockY) {
    if (BlockX < 0 || BlockY < 0 || BlockX >= Buffer->BlocksAcross || BlockY >= Buffer->BlocksDown) {
        FailWithError(EJpegError::DecodeError);
    }
    return reinterpret_cast<int16*>(Buffer->Data + (SIZE_T(BlockY) * SIZE_T(Buffer->BlocksAcross) + SIZE_T(BlockX)) *
                                                       SIZE_T(Buffer->BytesPerBlock));
}

// Gives each component a zeroed DC buffer (2 bytes per block) and a zeroed AC buffer (128 bytes
// per block), sized to the frame's MCU grid. It then decodes every scan into them until EOI, and
// finally sets up an interleaved layout over all components for LoadCoefficientRow.
void FJpegDecoder::DecodeProgressiveScans() {
    for (int32 Component = 0; Component < ComponentsInFrame; ++Component) {
        for (int32 Kind = 0; Kind < 2; ++Kind) {
            FJpegCoefficientBuffer* Buffer =
                static_cast<FJpegCoefficientBuffer*>(AllocBlock(sizeof(FJpegCoefficientBuffer), true));
            Buffer->BlocksAcross = CompH[Component] * FrameMcusPerRow;
            Buffer->BlocksDown = CompV[Component] * FrameMcusPerColumn;
            Buffer->BlockWidth = Kind ? 8 : 1;
            Buffer->BlockHeight = Kind ? 8 : 1;
            Buffer->BytesPerBlock = Kind ? 128 : 2;
            Buffer->Data = static_cast<uint8*>(AllocBlock(
                SIZE_T(Buffer->BlocksAcross) * SIZE_T(Buffer->BlocksDown) * SIZE_T(Buffer->BytesPerBlock), true));
            (Kind ? AcCoefficients : DcCoefficients)[Component] = Buffer;
        }
    }
    while (StartScan()) {
        const bool bDcOnly = SpectralStart == 0;
        const bool bRefinement = SuccessiveHigh != 0;
        // A DC scan covers only position 0, and an AC scan covers a single component. A refinement
        // scan must lower the bit position by exactly one.
        if (SpectralStart > SpectralEnd || SpectralEnd > 63) FailWithError(EJpegError::BadSpectralSelection);
        if (bDcOnly) {
            if (SpectralEnd) FailWithError(EJpegError::BadSpectralSelection);
        } else if (ComponentsInScan != 1) {
            FailWithError(EJpegError::BadSpectralSelection);
        }
        if (bRefinement && SuccessiveLow != SuccessiveHigh - 1) FailWithError(EJpegError::BadSuccessiveApproximation);
        DecodeProgressiveScan(bDcOnly ? (bRefinement ? PassDcRefine : PassDcFirst)
                                      : (bRefinement ? PassAcRefine : PassAcFirst));
        // Reloads the bit buffer before ProcessMarkers looks for the next scan.
        PrimeBits();
    }
    ComponentsInScan = ComponentsInFrame;
    for (int32 Component = 0; Component < ComponentsInFrame; ++Component) {
        ScanComponents[Component] = Component;
        // A component that no scan named was never checked for its table.
        const int32 Slot = CompQuant[Component];
        if (Slot < 0 || Slot >= MaxQuantTables || !QuantTables[Slot]) FailWithError(EJpegError::UndefinedQuantTable);
        // LoadCoefficientRow advances these counters row by row from the top.
        BlockRowCounter[Component] = 0;
    }
    ComputeMcuLayout();
}

// Walks the scan's MCUs, tracking each component's block column and block row. In an interleaved
// scan, OffsetX and OffsetY step through a component's H x V blocks row by row; for example, 2x2
// gives (0,0), (1,0), (0,1), (1,1), and the column then moves on by 2.
void FJpegDecoder::DecodeProgressiveScan(int32 Pass) {
    int32 BlockColumn[MaxComponents];
    for (int32 Component = 0; Component < MaxComponents; ++Component) BlockRowCounter[Component] = 0;
    for (int32 McuRow = 0; McuRow < McusPerColumn; ++McuRow) {
        for (int32 Component = 0; Component < MaxComponents; ++Component) BlockColumn[Component] = 0;
        for (int32 McuColumn = 0; McuColumn < McusPerRow; ++McuColumn) {
            int32 OffsetX = 0;
            int32 OffsetY = 0;
            if (RestartInterval && RestartsLeft == 0) ProcessRestart();
            for (int32 McuBlock = 0; McuBlock < BlocksPerMcu; ++McuBlock) {
                const int32 Component = McuOrder[McuBlock];
                const int32 X = BlockColumn[Component] + OffsetX;
                const int32 Y = BlockRowCounter[Component] + OffsetY;
                switch (Pass) {
                case PassDcFirst: DecodeBlockDcFirst(Component, X, Y); break;
                case PassDcRefine: DecodeBlockDcRefine(Component, X, Y); break;
                case PassAcFirst: DecodeBlockAcFirst(Component, X, Y); break;
                default: DecodeBlockAcRefine(Component, X, Y); break;
                }
                if (ComponentsInScan == 1) {
                    ++BlockColumn[Component];
                } else if (++OffsetX == CompH[Component]) {
                    OffsetX = 0;
                    if (++OffsetY == CompV[Component]) {
                        OffsetY = 0;
                        BlockColumn[Component] += CompH[Component];
                    }
                }
            }
            --RestartsLeft;
        }
        if (ComponentsInScan == 1) {
            ++BlockRowCounter[ScanComponents[0]];
        } else {
            for (int32 Index = 0; Index < ComponentsInScan; ++Index) {
                BlockRowCounter[ScanComponents[Index]] += CompV[ScanComponents[Index]];
            }
        }
    }
}

void FJpegDecoder::DecodeBlockDcFirst(int32 Component, int32 BlockX, int32 BlockY) {
    int16* Dc = CoefficientBlock(DcCoefficients[Component], BlockX, BlockY);
    const int32 Size = DecodeHuffman(HuffTables[CompDcTable[Component]]);
    if (Size > 15) FailWithError(EJpegError::DecodeError);
    const int32 Difference = Size ? ExtendJpegValue(int32(GetBits(Size)), Size) : 0;
    LastDc[Component] = WrapAdd(LastDc[Component], Difference);
    // The DC value is shifted up to SuccessiveLow, the bit position this scan supplies.
    Dc[0] = int16(uint32(LastDc[Component]) << SuccessiveLow);
}

void FJpegDecoder::DecodeBlockDcRefine(int32 Component, int32 BlockX, int32 BlockY) {
    // Each block takes one bit, which sets bit SuccessiveLow of its DC value.
    if (GetBits(1)) {
        int16* Dc = CoefficientBlock(DcCoefficients[Component], BlockX, BlockY);
        Dc[0] = int16(uint16(Dc[0]) | uint16(1u << SuccessiveLow));
    }
}

void FJpegDecoder::DecodeBlockAcFirst(int32 Component, int32 BlockX, int32 BlockY) {
    // While an end-of-band run is pending, the block is skipped, and its band stays as the zeroed
    // buffer left it.
    if (EobRun) {
        --EobRun;
        return;
    }
    int16* Ac = CoefficientBlock(AcCoefficients[Component], BlockX, BlockY);
    const FJpegHuffmanTable* Table = HuffTables[CompAcTable[Component]];
    for (int32 K = SpectralStart; K <= SpectralEnd; ++K) {
        const int32 Symbol = DecodeHuffman(Table);
        const int32 Run = Symbol >> 4;
        const int32 Size = Symbol & 15;
        if (Size) {
            if ((K += Run) > 63) FailWithError(EJpegError::DecodeError);
            const int32 Value = ExtendJpegValue(int32(GetBits(Size)), Size);
            Ac[ZigZagToNatural[K]] = int16(uint32(Value) << SuccessiveLow);
        } else if (Run == 15) {
            if ((K += 15) > 63) FailWithError(EJpegError::DecodeError);
        } else {
            // A run r covers 2^r blocks plus r extra bits, counting this block, hence the
            // decrement. Example: r 2 with extra bits 01 gives 5, so the next 4 blocks are
            // skipped.
            EobRun = 1 << Run;
            if (Run) EobRun += int32(GetBits(Run));
            --EobRun;
            break;
        }
    }
}

void FJpegDecoder::DecodeBlockAcRefine(int32 Component, int32 BlockX, int32 BlockY) {
    // A new nonzero coefficient takes plus or minus 2^SuccessiveLow. An existing nonzero
    // coefficient takes a correction bit each time the band passes it.
    const int32 PlusOne = 1 << SuccessiveLow;
    const int32 MinusOne = -PlusOne;
    int16* Ac = CoefficientBlock(AcCoefficients[Component], BlockX, BlockY);
    const FJpegHuffmanTable* Table = HuffTables[CompAcTable[Component]];
    int32 K = SpectralStart;
    // A correction bit refines a coefficient that already has a value, away from zero.
    auto Refine = [&](int16* Coefficient) {
        if (GetBits(1) && (*Coefficient & PlusOne) == 0) {
            *Coefficient = int16(*Coefficient >= 0 ? *Coefficient + PlusOne : *Coefficient + MinusOne);
        }
    };
    if (EobRun == 0) {
        for (; K <= SpectralEnd; ++K) {
            const int32 Symbol = DecodeHuffman(Table);
            int32 Run = Symbol >> 4;
            int32 Size = Symbol & 15;
            int32 NewValue = 0;
            if (Size) {
                if (Size != 1) FailWithError(EJpegError::DecodeError);
                NewValue = GetBits(1) ? PlusOne : MinusOne;
            } else if (Run != 15) {
                EobRun = 1 << Run;
                if (Run) EobRun += int32(GetBits(Run));
                break;
            }
            // Passes over nonzero positions, refining them, and counts only zero positions against
            // Run. The new value goes at the zero position where the run ends.
            do {
                int16* Coefficient = Ac + ZigZagToNatural[K & 63];
                if (*Coefficient != 0) {
                    Refine(Coefficient);
                } else if (--Run < 0) {
                    break;
                }
                ++K;
            } while (K <= SpectralEnd);
            if (NewValue && K < 64) Ac[ZigZagToNatural[K]] = int16(NewValue);
        }
    }
    // Inside an EOB run, only the correction bits of nonzero coefficients up to the band's end
    // remain. The decrement here counts this block, so the run was not reduced when it was read.
    if (EobRun > 0) {
        for (; K <= SpectralEnd; ++K) {
            int16* Coefficient = Ac + ZigZagToNatural[K & 63];
            if (*Coefficient != 0) Refine(Coefficient);
        }
        --EobRun;
    }
}

// Rebuilds one row of MCUs from the progressive buffers. DC comes from the DC buffer and AC from
// the AC buffer; values are dequantised up to the last nonzero zigzag position, which is recorded
// in MaxZag. Each MCU is then transformed, and the component block rows advance.
void FJpegDecoder::LoadCoefficientRow() {
    int32 BlockColumn[MaxComponents] = {0, 0, 0, 0};
    for (int32 Mcu = 0; Mcu < McusPerRow; ++Mcu) {
        int32 OffsetX = 0;
        int32 OffsetY = 0;
        int16* Block = McuCoefficients;
        for (int32 McuBlock = 0; McuBlock < BlocksPerMcu; ++McuBlock, Block += 64) {
            const int32 Component = McuOrder[McuBlock];
            const uint16* Quant = QuantTables[CompQuant[Component]];
            const int32 X = BlockColumn[Component] + OffsetX;
            const int32 Y = BlockRowCounter[Component] + OffsetY;
            const int16* Ac = CoefficientBlock(AcCoefficients[Component], X, Y);
            const int16* Dc = CoefficientBlock(DcCoefficients[Component], X, Y);
            Block[0] = Dc[0];
            FMemoryOps::Memcpy(Block + 1, Ac + 1, 63 * sizeof(int16));
            int32 Last = 63;
            while (Last > 0 && Block[ZigZagToNatural[Last]] == 0) --Last;
            MaxZag[McuBlock] = Last + 1;
            for (int32 Position = Last; Position >= 0; --Position) {
                int16& Value = Block[ZigZagToNatural[Position]];
                // Quant is indexed by zigzag position, the order in which ReadDqtMarker stored it.
                if (Value) Value = WrapMul16(Value, Quant[Position]);
            }
            if (ComponentsInScan == 1) {
                ++BlockColumn[Component];
            } else if (++OffsetX == CompH[Component]) {
                OffsetX = 0;
                if (++OffsetY == CompV[Component]) {
                    OffsetY = 0;
                    BlockColumn[Component] += CompH[Component];
                }
            }
        }
        if (bExpandChroma) {
            TransformMcuExpanded(Mcu);
        } else {
            TransformMcu(Mcu);
        }
    }
    if (ComponentsInScan == 1) {
        ++BlockRowCounter[ScanComponents[0]];
    } else {
        for (int32 Index = 0; Index < ComponentsInScan; ++Index) {
            BlockRowCounter[ScanComponents[Index]] += CompV[ScanComponents[Index]];
        }
    }
}
