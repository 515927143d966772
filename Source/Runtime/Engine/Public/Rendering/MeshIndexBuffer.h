// The index list of one mesh level of detail, kept as raw bytes of 16-bit or 32-bit indices,
// and the position-only vertex buffer of a mesh. Both hold a CPU copy that the rendering thread
// uploads into a static GPU buffer (InitRHI); the copy survives the upload only when the buffer
// was made with CPU access. Filled and serialised on the game thread before initialisation.
#pragma once

#include "Containers/Array.h"
#include "Math/Vector.h"
#include "RenderResource.h"

#include <memory>

class FArchive;

class FMeshIndexBuffer : public FIndexBuffer {
public:
    explicit FMeshIndexBuffer(bool bInNeedsCPUAccess = true) : bNeedsCPUAccess(bInNeedsCPUAccess) {}

    // Storage choices for StoreIndices.
    enum EIndexStride : uint8 { Force16Bit = 1, Force32Bit = 2, AutoStride = 3 };

    struct FIndexView {
        const uint8* Data;
        int32 NumIndices;
        bool bWide;
    };
    FIndexView IndexView() const { return {IndexBytes.GetData(), IndexBytes.Num() / (bWideIndices ? 4 : 2), bWideIndices}; }

    // Automatic storage widens only when some index exceeds 65535; forced 16-bit storage keeps
    // the low 16 bits of each index.
    void StoreIndices(const TArray<uint32>& Indices, EIndexStride DesiredStride);
    void CopyIndices(TArray<uint32>& OutIndices) const;
    // Packages of version 276 or lower hold a plain array of 16-bit indices.
    void Serialize(FArchive& Ar, bool bInNeedsCPUAccess);

    // Rendering thread: nothing while the storage is empty.
    void InitRHI() override;

    TArray<uint8> IndexBytes;
    bool bWideIndices = false;
    bool bNeedsCPUAccess = true;
};

// The vertex positions of a position-only mesh stream.
struct FPositionVertexData {
    TArray<FVector> Positions;
    bool bNeedsCPUAccess = true;
};

class FPositionOnlyVertexBuffer : public FVertexBuffer {
public:
    ~FPositionOnlyVertexBuffer() override;
    FString GetResourceName() const override { return FString(u"PositionOnly Static-mesh vertices"); }

    // Replaces the vertex data with an empty one (Stride 12).
    void CreatePositionData(bool bNeedsCPUAccess);
    void Serialize(FArchive& Ar, bool bNeedsCPUAccess);
    // Rendering thread: nothing while there is no vertex data.
    void InitRHI() override;

    std::unique_ptr<FPositionVertexData> PositionData;
    // PositionData's first position; null without data.
    const uint8* Data = nullptr;
    uint32 Stride = 0;
    uint32 NumVertices = 0;
};

// Archive form of TArray<uint8> / TArray<uint16> as a bulk array: element size, count, elements.
// 2-byte elements are swapped when the archive swaps bytes. A loaded count past the archive's
// end is refused (empty array, archive error).
void SerializeBulkArray(FArchive& Ar, TArray<uint8>& Array);
void SerializeBulkArray(FArchive& Ar, TArray<uint16>& Array);
