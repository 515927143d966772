// What a reflection capture keeps of the scene it captured: the full high-dynamic-range cubemap
// (half floats, zlib-compressed) and the 8-bit RGBM form lower feature levels use, with their
// derived-data cache keys. Both forms hold every mip from the largest (edge = the capture size)
// down to 1x1, each mip's six faces (+X, -X, +Y, -Y, +Z, -Z) in turn, each face row by row.
// Plain data; any thread may encode, but one record is not shared while it is written.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Misc/Guid.h"

// Edge in texels of mip 0 of every capture cubemap.
inline constexpr int32 GReflectionCaptureSize = 128;
// log2 of Size rounded up, plus one (8 for 128).
int32 GetReflectionCaptureNumMips(int32 Size);
// The bytes of a whole cubemap of edge Size at BytesPerTexel, every mip included.
int32 GetReflectionCaptureDataSize(int32 Size, int32 BytesPerTexel);

struct FReflectionCaptureFullData {
    // Stored form: int32 uncompressed size, int32 compressed size, then the zlib stream. The
    // payload holds four half floats (R, G, B, A: 8 bytes) per texel.
    TArray<uint8> CompressedBytes;
    // The decompressed payload between loading and the upload of the texture made from it.
    TArray<uint8> UncompressedBytes;

    // Replaces CompressedBytes with Payload compressed.
    void Compress(const TArray<uint8>& Payload);
    // The payload into Out. False (Out empty) when the stored form is cut short, claims a
    // negative size or does not inflate.
    bool Decompress(TArray<uint8>& Out) const;
};

// The encoded form, shared between a component and whoever uploads it.
struct FReflectionCaptureEncodedData {
    // Four bytes per texel in memory order B, G, R, M (FColor's order; M in its A).
    TArray<uint8> Bytes;
};

// A linear colour in 8-bit RGBM: r, g, b = sqrt(channel) / 16 over a shared multiplier M; values
// whose M passes 0.75 are folded smoothly into (0.75, 1). M is at least 1. Negative channels
// count as 0.
FColor EncodeRGBM(const FLinearColor& Color);

// The encoded form of FullData at Brightness for a cubemap of edge CaptureSize. Texels on a face's
// border are shared with the neighbouring face (corners averaged over their three faces, edges
// over their two) so that filtering across faces shows no seam. Out.Bytes is empty when the
// full data does not decompress to a cubemap of that size.
void EncodeCubemapData(const FReflectionCaptureFullData& FullData, float Brightness, FReflectionCaptureEncodedData& Out,
                       int32 CaptureSize = GReflectionCaptureSize);

// Every character but a letter, digit or "_" replaced by "$" and its code in lower-case hex.
FString MakeCacheKeySafe(const FString& Key);
// The derived-data keys of one captured state (StateId) in either form.
FString BuildFullDataKey(const FGuid& StateId);
FString BuildEncodedDataKey(const FGuid& StateId);
