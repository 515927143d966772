// The engine's own baseline JPEG encoder: 8-bit images of 1, 3 or 4 channels in memory become a
// JFIF stream in a caller-supplied buffer. One encode runs on one thread; nothing is shared.
#pragma once

#include "CoreTypes.h"

struct FJpegEncodeSettings {
    // 1..100.
    int32 Quality = 85;
    // 0 = one component (grey JPEG), 1 = YCbCr H1V1, 2 = YCbCr H2V1, 3 = YCbCr H2V2.
    int32 Subsampling = 3;
    // Quantise chroma with the luminance table.
    bool bSameChromaTable = false;
    // Compute optimal Huffman tables in a first pass over the image.
    bool bTwoPass = false;
};

// Where the encoder's bytes go.
class FJpegOutputStream {
public:
    virtual ~FJpegOutputStream() {}
    // False when the bytes could not be written (then nothing was written).
    virtual bool WriteBytes(const void* Data, int32 Length) = 0;
};

// Writes into a fixed buffer that the caller owns; a write that does not fit fails whole.
class FJpegMemoryOutput : public FJpegOutputStream {
public:
    FJpegMemoryOutput(uint8* InBuffer, int32 InCapacity) : Buffer(InBuffer), Capacity(InCapacity), Used(0) {}
    bool WriteBytes(const void* Data, int32 Length) override;
    int32 GetUsed() const { return Used; }

private:
    uint8* Buffer;
    int32 Capacity;
    int32 Used;
};

// Encodes Height rows of Width x Channels bytes (1 = grey, 3 = R, G, B, 4 = R, G, B, A with A
// ignored), top row first. InOutSize is the buffer's capacity on entry and the bytes written on
// success; it is 0 after any failure (bad arguments, or a buffer too small for the stream).
bool EncodeJpegImage(uint8* OutBuffer, int32& InOutSize, int32 Width, int32 Height, int32 Channels,
                     const uint8* Pixels, const FJpegEncodeSettings& Settings);
