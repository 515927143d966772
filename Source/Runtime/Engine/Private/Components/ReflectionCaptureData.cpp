/*
 * Sizes and stores the mip chain of a cube reflection capture. The full half-float data is kept
 * zlib-compressed behind a header of two sizes. Encoding decompresses it, scales it by brightness
 * and packs every texel into 8-bit RGBM. While encoding, texels on cube edges and corners are
 * averaged across the faces that touch them, so adjacent faces match exactly. Cache keys for both
 * forms join a prefix, a format version and a state id, and escape every character that is not a
 * letter, digit or underscore.
 */
#include "Components/ReflectionCaptureData.h"

#include "Misc/Compression.h"

#include <cmath>
#include <cstring>

namespace ReflectionCaptureDataDetail {

// Versions of the two stored forms: a change of either invalidates every cached capture.
const TCHAR* const FullDataVersion = u"0C6693969CB849AE9F4120FF5812F4D2";
const TCHAR* const EncodedDataVersion = u"96DFC022836B48889143E9DF484C3296";

// Which cube corner (0..7) each face's top-left, top-right, bottom-left and bottom-right texel
// touches, and the twelve cube edges as (face, side) pairs; sides: 0 left column, 1 right
// column, 2 top row, 3 bottom row.
constexpr int32 CornerOfFace[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};
constexpr int32 CubeEdges[12][4] = {{0, 0, 4, 1}, {0, 1, 5, 0}, {0, 2, 2, 1}, {0, 3, 3, 1}, {1, 0, 5, 1}, {1, 1, 4, 0},
                                    {1, 2, 2, 0}, {1, 3, 3, 0}, {4, 2, 2, 3}, {4, 3, 3, 2}, {5, 2, 2, 2}, {5, 3, 3, 3}};

// The texel index of step Step along side Side of a face of edge Edge.
int32 SideTexel(int32 Side, int32 Step, int32 Edge) {
    // Faces are stored row by row. For Edge 4 and Step 2, the left column gives 8, the right
    // column 11, the top row 2 and the bottom row 14.
    switch (Side) {
        case 0: return Step * Edge;
        case 1: return Step * Edge + Edge - 1;
        case 2: return Step;
        default: return (Edge - 1) * Edge + Step;
    }
}

FString JoinKey(const TCHAR* Prefix, const TCHAR* Version, const FGuid& StateId) {
    // The id is written as bare digits and the whole key is escaped.
    return MakeCacheKeySafe(FString::Printf(u"%s_%s_%s", Prefix, Version, *StateId.ToString(EGuidFormats::Digits)));
}

} // namespace ReflectionCaptureDataDetail

int32 GetReflectionCaptureNumMips(int32 Size) {
    // The chain runs down to a 1x1 mip: Size 128 gives 8 mips (128 down to 1), Size 100 also gives
    // 8, and Size 1 or less gives 1.
    int32 Mips = 1;
    while ((1 << (Mips - 1)) < Size) ++Mips;
    return Mips;
}

int32 GetReflectionCaptureDataSize(int32 Size, int32 BytesPerTexel) {
    int32 Total = 0;
    for (int32 Mip = 0; Mip < GetReflectionCaptureNumMips(Size); ++Mip) {
        // Each mip has six faces, and the edge halves per mip but never drops below 1. Size 4 at 8
        // bytes per texel gives 6 * (16 + 4 + 1) * 8 = 1008 bytes.
        const int32 Edge = FMath::Max(Size >> Mip, 1);
        Total += 6 * Edge * Edge * BytesPerTexel;
    }
    return Total;
}

// ---- Full data ----

void FReflectionCaptureFullData::Compress(const TArray<uint8>& Payload) {
    // The scratch buffer is at least the library bound, and at least a third larger than the
    // payload.
    int32 CompressedSize = FMath::Max(Payload.Num() * 4 / 3, FCompression::CompressMemoryBound(CompressZlib, Payload.Num()));
    TArray<uint8> Buffer;
    Buffer.SetNumUninitialized(CompressedSize);
    // A failed compression records a compressed size of zero and no stream bytes.
    if (!FCompression::CompressMemory(CompressZlib, Buffer.GetData(), CompressedSize, Payload.GetData(), Payload.Num())) CompressedSize = 0;
    // The stored layout is the uncompressed size, then the compressed size, both as native int32,
    // then the stream.
    const int32 Sizes[2] = {Payload.Num(), CompressedSize};
    CompressedBytes.SetNumUninitialized(int32(sizeof(Sizes)) + CompressedSize);
    std::memcpy(CompressedBytes.GetData(), Sizes, sizeof(Sizes));
    if (CompressedSize > 0) std::memcpy(CompressedBytes.GetData() + sizeof(Sizes), Buffer.GetData(), size_t(CompressedSize));
}

bool FReflectionCaptureFullData::Decompress(TArray<uint8>& Out) const {
    // Out is emptied first, so every failure leaves it empty.
    Out.Empty();
    int32 Sizes[2] = {0, 0};
    if (CompressedBytes.Num() < int32(sizeof(Sizes))) return false;
    std::memcpy(Sizes, CompressedBytes.GetData(), sizeof(Sizes));
    const int32 UncompressedSize = Sizes[0];
    const int32 CompressedSize = Sizes[1];
    // Stored data is outside input: sizes are checked before anything is read or allocated, and
    // no payload is believed larger than deflate can expand its stream to (about 1032:1).
    if (UncompressedSize < 0 || CompressedSize < 0 || CompressedSize > CompressedBytes.Num() - int32(sizeof(Sizes))) return false;
    // For example, a 100-byte stream may claim at most 103264 uncompressed bytes.
    if (int64(UncompressedSize) > int64(CompressedSize) * 1032 + 64) return false;
    Out.SetNumZeroed(UncompressedSize);
    if (!FCompression::UncompressMemory(CompressZlib, Out.GetData(), UncompressedSize, CompressedBytes.GetData() + sizeof(Sizes), CompressedSize)) {
        Out.Empty();
        return false;
    }
    return true;
}

// ---- Encoding ----

FColor EncodeRGBM(const FLinearColor& Color) {
    // Square roots compress the range, and dividing by 16 maps linear 256 to 1, the top of what
    // the bytes hold before folding.
    float R = std::sqrt(FMath::Max(Color.R, 0.0f)) / 16.0f;
    float G = std::sqrt(FMath::Max(Color.G, 0.0f)) / 16.0f;
    float B = std::sqrt(FMath::Max(Color.B, 0.0f)) / 16.0f;
    // M is the largest channel and never falls below 1e-5, so black still gets a multiplier byte
    // of at least 1.
    float M = FMath::Max(FMath::Max(R, G), FMath::Max(B, 0.00001f));
    if (M > 0.75f) {
        // Folds (0.75, infinity) into (0.75, 1) so that bright values keep their ratios.
        const float Folded = (M - 0.5625f) / (M - 0.5f);
        const float Scale = Folded / M;
        R *= Scale;
        G *= Scale;
        B *= Scale;
        M = Folded;
    }
    const int32 MByte = FMath::Clamp(int32(std::ceil(M * 255.0f)), 1, 255);
    auto ChannelByte = [MByte](float Channel) {
        // Channels are stored relative to the multiplier byte. Linear (4, 1, 0) becomes (0.125,
        // 0.0625, 0) after the square root and division, with a multiplier byte of 32 and channel
        // bytes 254, 127 and 0.
        return uint8(FMath::Clamp(int32(std::floor(Channel * 255.0f * 255.0f / float(MByte) + 0.5f)), 0, 255));
    };
    FColor Result;
    Result.R = ChannelByte(R);
    Result.G = ChannelByte(G);
    Result.B = ChannelByte(B);
    Result.A = uint8(MByte);
    return Result;
}

void EncodeCubemapData(const FReflectionCaptureFullData& FullData, float Brightness, FReflectionCaptureEncodedData& Out, int32 CaptureSize) {
    using namespace ReflectionCaptureDataDetail;
    Out.Bytes.Empty();
    TArray<uint8> Payload;
    // The payload must hold exactly the whole chain at 8 bytes per texel, or Out stays empty. The
    // output uses 4 bytes per texel, half the input.
    if (!FullData.Decompress(Payload) || Payload.Num() != GetReflectionCaptureDataSize(CaptureSize, 8)) return;
    Out.Bytes.SetNumZeroed(Payload.Num() / 2);

    const FHalfFloatColor* Input = reinterpret_cast<const FHalfFloatColor*>(Payload.GetData());
    FColor* Output = reinterpret_cast<FColor*>(Out.Bytes.GetData());
    for (int32 Mip = 0; Mip < GetReflectionCaptureNumMips(CaptureSize); ++Mip) {
        const int32 Edge = FMath::Max(CaptureSize >> Mip, 1);
        const int32 FaceTexels = Edge * Edge;
        // Indices of the top-left, top-right, bottom-left and bottom-right texels of a row-major
        // face.
        const int32 Corners[4] = {0, Edge - 1, Edge * (Edge - 1), FaceTexels - 1};

        FLinearColor CornerSums[8];
        for (int32 Face = 0; Face < 6; ++Face) {
            for (int32 Corner = 0; Corner < 4; ++Corner) {
                // Three faces touch each cube corner. Summing their texels here and scaling by a
                // third below gives all three the same averaged value.
                CornerSums[CornerOfFace[Face][Corner]] = CornerSums[CornerOfFace[Face][Corner]] + FLinearColor(Input[Face * FaceTexels + Corners[Corner]]);
            }
        }
        for (int32 Face = 0; Face < 6; ++Face) {
            for (int32 Corner = 0; Corner < 4; ++Corner) {
                Output[Face * FaceTexels + Corners[Corner]] = EncodeRGBM(CornerSums[CornerOfFace[Face][Corner]] * (1.0f / 3.0f) * Brightness);
            }
        }

        // With an edge of 2 or less every texel is a corner, so the corner pass already covers the
        // face.
        if (Edge > 2) {
            for (const auto& CubeEdge : CubeEdges) {
                const int32 FaceA = CubeEdge[0], SideA = CubeEdge[1], FaceB = CubeEdge[2], SideB = CubeEdge[3];
                // For these side pairings the second side is walked from its far end, so the
                // paired texels line up along the shared edge.
                const bool bReversed = SideA == SideB || SideA + SideB == 3;
                for (int32 Step = 1; Step <= Edge - 2; ++Step) {
                    const int32 A = FaceA * FaceTexels + SideTexel(SideA, Step, Edge);
                    const int32 B = FaceB * FaceTexels + SideTexel(SideB, bReversed ? Edge - 1 - Step : Step, Edge);
                    // Both texels of a pair receive one shared encoded value, so the seam matches
                    // on the two faces.
                    const FColor Shared = EncodeRGBM((FLinearColor(Input[A]) + FLinearColor(Input[B])) * 0.5f * Brightness);
                    Output[A] = Shared;
                    Output[B] = Shared;
                }
            }
            for (int32 Face = 0; Face < 6; ++Face) {
                for (int32 Y = 1; Y <= Edge - 2; ++Y) {
                    for (int32 X = 1; X <= Edge - 2; ++X) {
                        const int32 Texel = Face * FaceTexels + Y * Edge + X;
                        // Interior texels are encoded on their own, scaled only by brightness.
                        Output[Texel] = EncodeRGBM(FLinearColor(Input[Texel]) * Brightness);
                    }
                }
            }
        }
        // Mips are packed one after another, with all six faces per mip.
        Input += 6 * FaceTexels;
        Output += 6 * FaceTexels;
    }
}

// ---- Cache keys ----

FString MakeCacheKeySafe(const FString& Key) {
    FString Safe;
    for (int32 Index = 0; Index < Key.Len(); ++Index) {
        const TCHAR Char = Key[Index];
        // Only ASCII letters, digits and underscore pass through; anything else becomes a dollar
        // sign and its hex code, so '-' becomes $2d.
        const bool bPlain = (Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z') || (Char >= u'0' && Char <= u'9') || Char == u'_';
        if (bPlain) {
            Safe.AppendChar(Char);
        } else {
            Safe += FString::Printf(u"$%x", uint32(Char));
        }
    }
    return Safe;
}

// Full and encoded keys differ in prefix and version, so the two forms of one capture get
// different keys.
FString BuildFullDataKey(const FGuid& StateId) { return ReflectionCaptureDataDetail::JoinKey(u"REFL_FULL", ReflectionCaptureDataDetail::FullDataVersion, StateId); }

FString BuildEncodedDataKey(const FGuid& StateId) { return ReflectionCaptureDataDetail::JoinKey(u"REFL_ENC", ReflectionCaptureDataDetail::EncodedDataVersion, StateId); }
