// FJpegDecoder: the engine's own decoder of sequential and progressive Huffman-coded JPEG
// streams with 8-bit samples, one (grey) or three (YCbCr) components. It delivers the image one
// scan line at a time; DecodeJpegImage decodes a whole image into memory. A decoder is used by
// one thread at a time. Every failure is final: it records a negative EJpegError, frees the
// decoder's memory and makes every later call fail.
#pragma once

#include "CoreTypes.h"

#include <setjmp.h>

enum class EJpegError : int32 {
    None = 0,
    NotEnoughMemory = -224,
    StreamReadError = -225,
    BadSuccessiveApproximation = -226,
    BadSpectralSelection = -227,
    TooManyBlocks = -228,
    BadRestartMarker = -229,
    DecodeError = -230,
    UnsupportedSamplingFactors = -231,
    UnsupportedColourSpace = -232,
    UndefinedHuffmanTable = -234,
    UndefinedQuantTable = -235,
    BadDqtLength = -237,
    UnsupportedMarker = -238,
    NotJpeg = -239,
    UnexpectedMarker = -240,
    NoArithmeticSupport = -241,
    BadSosComponentId = -243,
    BadSosLength = -244,
    BadDriLength = -245,
    BadVariableMarker = -246,
    BadSofLength = -247,
    TooManyComponents = -248,
    BadWidth = -249,
    BadHeight = -250,
    BadPrecision = -251,
    BadDqtTable = -252,
    BadDqtMarker = -253,
    BadDhtMarker = -254,
    BadDhtIndex = -255,
    BadDhtCounts = -256,
};

// Where the decoder's bytes come from.
class FJpegInputStream {
public:
    virtual ~FJpegInputStream() {}
    // Reads up to MaxBytes into Buffer; sets bOutEndOfData once no more bytes will come. Returns the
    // number of bytes read, or -1 on failure.
    virtual int32 ReadBytes(uint8* Buffer, int32 MaxBytes, bool* bOutEndOfData) = 0;
};

// Reads from bytes the caller keeps alive for as long as the stream is used.
class FJpegMemoryInput : public FJpegInputStream {
public:
    FJpegMemoryInput(const uint8* InData, int32 InSize) : Data(InData), Offset(0), Size(InSize > 0 ? InSize : 0) {}
    int32 ReadBytes(uint8* Buffer, int32 MaxBytes, bool* bOutEndOfData) override;

private:
    const uint8* Data;
    int32 Offset;
    int32 Size;
};

struct FJpegHuffmanTable;
struct FJpegCoefficientBuffer;

class FJpegDecoder {
public:
    // Reads the markers up to and including the frame header; on failure the error code is set.
    explicit FJpegDecoder(FJpegInputStream* InStream);
    ~FJpegDecoder() { FreeAllBlocks(); }
    FJpegDecoder(const FJpegDecoder&) = delete;
    FJpegDecoder& operator=(const FJpegDecoder&) = delete;

    // 0 when decoding can start (or has started); -1 on an error now or earlier. Decodes every
    // scan of a progressive image before it returns.
    int32 PrepareDecode();
    // 0 with the next line (OutLine stays valid until the next call; OutLength bytes: 1 per pixel
    // for grey, 4 in the order B, G, R, 255 for colour), 1 when every line has been delivered,
    // -1 on error or before PrepareDecode.
    int32 ReadScanLine(const uint8*& OutLine, int32& OutLength);

    int32 GetWidth() const { return ImageWidth; }
    int32 GetHeight() const { return ImageHeight; }
    int32 GetComponentCount() const { return ComponentsInFrame; }
    int32 GetErrorCode() const { return ErrorCode; }
    // Releases every memory block; the decoder cannot be used afterwards.
    void FreeAllBlocks();

private:
    enum { MaxComponents = 4, MaxBlocksPerMcu = 10, MaxHuffTables = 8, MaxQuantTables = 4, InputBufferSize = 8192 };
    enum EScanType { ScanGray, ScanYH1V1, ScanYH2V1, ScanYH1V2, ScanYH2V2 };

    // Input and markers.
    [[noreturn]] void FailWithError(EJpegError Code);
    void* AllocBlock(SIZE_T Size, bool bZero);
    void RefillInput();
    uint32 GetByteRaw();
    uint32 GetByteUnstuffed();
    void PushBackByte(uint8 Byte);
    uint32 GetBitsRaw(int32 Count);
    uint32 GetBits(int32 Count);
    void PrimeBits();
    void RealignInput();
    void ReadHeaders();
    void FindStartOfImage();
    int32 NextMarker();
    int32 ProcessMarkers();
    void SkipVariableMarker();
    void ReadDhtMarker();
    void ReadDqtMarker();
    void ReadSofMarker();
    void ReadSosMarker();
    void SetupFrame();
    void ComputeMcuLayout();
    bool StartScan();
    void FindEndOfImage();
    void CreateColourTables();

    // Entropy decoding.
    void PrepareHuffmanTables();
    void BuildHuffmanTable(int32 Slot);
    int32 DecodeHuffman(const FJpegHuffmanTable* Table);
    int32 DecodeHuffmanWithExtra(const FJpegHuffmanTable* Table, int32& OutExtra);
    void ProcessRestart();
    void DecodeMcuRow();
    void DecodeProgressiveScans();
    void DecodeProgressiveScan(int32 Pass);
    void DecodeBlockDcFirst(int32 Component, int32 BlockX, int32 BlockY);
    void DecodeBlockDcRefine(int32 Component, int32 BlockX, int32 BlockY);
    void DecodeBlockAcFirst(int32 Component, int32 BlockX, int32 BlockY);
    void DecodeBlockAcRefine(int32 Component, int32 BlockX, int32 BlockY);
    int16* CoefficientBlock(FJpegCoefficientBuffer* Buffer, int32 BlockX, int32 BlockY);
    void LoadCoefficientRow();

    // Reconstruction and output.
    void TransformMcu(int32 McuIndex);
    void TransformMcuExpanded(int32 McuIndex);
    void ConvertLine();

    jmp_buf ErrorJump;
    struct FMemoryBlock* BlockList;
    int32 ImageWidth;
    int32 ImageHeight;
    FJpegInputStream* Stream;
    bool bProgressive;
    uint8* HuffCounts[MaxHuffTables];
    uint8* HuffSymbols[MaxHuffTables];
    uint16* QuantTables[MaxQuantTables];
    int32 ScanType;
    int32 ComponentsInFrame;
    int32 CompH[MaxComponents];
    int32 CompV[MaxComponents];
    int32 CompQuant[MaxComponents];
    int32 CompIdent[MaxComponents];
    int32 CompBlocksX[MaxComponents];
    int32 CompBlocksY[MaxComponents];
    int32 ComponentsInScan;
    int32 ScanComponents[MaxComponents];
    int32 CompDcTable[MaxComponents];
    int32 CompAcTable[MaxComponents];
    int32 SpectralStart;
    int32 SpectralEnd;
    int32 SuccessiveLow;
    int32 SuccessiveHigh;
    int32 MaxMcuWidth;
    int32 MaxMcuHeight;
    int32 BlocksPerMcu;
    int32 MaxBlocksPerRow;
    int32 McusPerRow;
    int32 McusPerColumn;
    int32 McuOrder[MaxBlocksPerMcu];
    int32 TotalLinesLeft;
    int32 McuLinesLeft;
    int32 DestBytesPerLine;
    int32 AllocatedBytesPerLine;
    int32 BytesPerPixel;
    FJpegHuffmanTable* HuffTables[MaxHuffTables];
    FJpegCoefficientBuffer* DcCoefficients[MaxComponents];
    FJpegCoefficientBuffer* AcCoefficients[MaxComponents];
    int32 EobRun;
    int32 BlockRowCounter[MaxComponents];
    const uint8* InputPointer;
    int32 InputLeft;
    bool bFakeEndToggle;
    bool bStreamEnded;
    // Room ahead of the buffer for bytes pushed back, then the buffer, then a tail of FF D9 pairs
    // behind the valid bytes so that two-byte reads near the end never leave it.
    uint8 InputStorage[128 + InputBufferSize + 128];
    int32 BitsLeft;
    uint32 BitBuffer;
    int32 RestartInterval;
    int32 RestartsLeft;
    int32 NextRestartNumber;
    int32 FrameMcusPerRow;
    int32 FrameMcusPerColumn;
    int32 FrameBlocksPerMcu;
    int32 ExpandedBlocksPerComponent;
    int32 ExpandedBlocksPerMcu;
    int32 ExpandedBlocksPerRow;
    bool bExpandChroma;
    int32 LastDc[MaxComponents];
    int16* McuCoefficients;
    int32 MaxZag[MaxBlocksPerMcu];
    uint8* SampleBuffer;
    int32 CrToR[256];
    int32 CbToB[256];
    int32 CrToG[256];
    int32 CbToG[256];
    uint8* ScanLine0;
    uint8* ScanLine1;
    int32 ErrorCode;
    bool bReady;
};

// Decodes a whole JPEG image into rows of Width x RequestedComponents bytes (no padding, top row
// first; 4 components give B, G, R, 255 per pixel, 3 give B, G, R, 1 gives grey or luma). The
// buffer is allocated with FMemoryOps::Malloc and the caller frees it. Null for every failure,
// including a request other than 1, 3 or 4; OutComponents is the image's own count.
uint8* DecodeJpegImage(FJpegInputStream* InStream, int32* OutWidth, int32* OutHeight, int32* OutComponents,
                       int32 RequestedComponents);
