/*
 * Stores mesh indices as raw bytes, either 16 or 32 bits each, and converts them on store and
 * copy. It reads and writes them with a width flag, or in an older width-less 16-bit form for old
 * package versions. It also creates a static index buffer from them. A position-only vertex buffer
 * follows the same pattern: Serialize or store first, then InitRHI, which hands the CPU arrays to
 * the RHI through a bulk-data adapter that empties them afterwards unless CPU access is needed.
 */
#include "Rendering/MeshIndexBuffer.h"

#include "DynamicRHI.h"
#include "Serialization/Archive.h"

#include <cstring>

namespace {

// Packages up to this version store 16-bit index arrays with no width flag.
constexpr int32 LastVersionWithNarrowIndexArrays = 276;

// Hands an array's bytes to the RHI as initial contents; Discard frees them unless the CPU copy
// is kept.
template <typename T>
class TArrayBulkData final : public FResourceBulkDataInterface {
public:
    // Holds a reference to the array, so the array must outlive the adapter.
    TArrayBulkData(TArray<T>& InArray, bool bInKeep) : Array(InArray), bKeep(bInKeep) {}
    const void* GetResourceBulkData() const override { return Array.GetData(); }
    uint32 GetResourceBulkDataSize() const override { return uint32(Array.Num()) * uint32(sizeof(T)); }
    void Discard() override {
        // Emptying releases the CPU copy. With bKeep set, the array stays for CPU reads.
        if (!bKeep) Array.Empty();
    }

private:
    TArray<T>& Array;
    bool bKeep;
};

// The stream layout is the element size, then the count, then the elements. On load, a mismatched
// element size sets the archive error and leaves the array empty. A count that CanLoadCount
// rejects also leaves it empty.
template <typename T>
void SerializeBulkArrayOf(FArchive& Ar, TArray<T>& Array) {
    int32 ElementSize = int32(sizeof(T));
    Ar << ElementSize;
    Ar.CountBytes(SIZE_T(Array.Num()) * sizeof(T), SIZE_T(Array.Max()) * sizeof(T));
    if (Ar.IsLoading() && ElementSize != int32(sizeof(T))) {
        Ar.SetError();
        Array.Empty();
        return;
    }
    int32 Count = Array.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        Array.Empty();
        if (!Ar.CanLoadCount(Count, int64(sizeof(T)))) return;
        Array.Empty(Count);
        Array.AddUninitialized(Count);
    }
    // Byte arrays are read or written in one block. Wider elements each go through operator<<.
    if constexpr (sizeof(T) == 1) {
        Ar.Serialize(Array.GetData(), Count);
    } else {
        for (T& Element : Array) Ar << Element;
    }
}

} // namespace

void SerializeBulkArray(FArchive& Ar, TArray<uint8>& Array) { SerializeBulkArrayOf(Ar, Array); }
void SerializeBulkArray(FArchive& Ar, TArray<uint16>& Array) { SerializeBulkArrayOf(Ar, Array); }

// ---- Index buffer ----

void FMeshIndexBuffer::StoreIndices(const TArray<uint32>& Indices, EIndexStride DesiredStride) {
    // Force32Bit always stores wide indices. AutoStride stores wide only if some index exceeds
    // 0xFFFF, so {0, 70000} takes 8 bytes. Any other stride stores 16 bits and truncates, turning
    // 70000 into 4464.
    bool bWide = DesiredStride == Force32Bit;
    if (DesiredStride == AutoStride) {
        for (uint32 Index : Indices) {
            if (Index > 0xFFFFu) {
                bWide = true;
                break;
            }
        }
    }
    const int32 Count = Indices.Num();
    IndexBytes.Empty(Count * (bWide ? 4 : 2));
    IndexBytes.AddUninitialized(Count * (bWide ? 4 : 2));
    if (bWide) {
        if (Count > 0) std::memcpy(IndexBytes.GetData(), Indices.GetData(), size_t(Count) * 4);
    } else {
        for (int32 I = 0; I < Count; ++I) {
            const uint16 Narrow = uint16(Indices[I]);
            // memcpy writes into the byte array without needing 16-bit alignment.
            std::memcpy(IndexBytes.GetData() + I * 2, &Narrow, 2);
        }
    }
    bWideIndices = bWide;
}

void FMeshIndexBuffer::CopyIndices(TArray<uint32>& OutIndices) const {
    const FIndexView View = IndexView();
    OutIndices.Empty(View.NumIndices);
    OutIndices.AddUninitialized(View.NumIndices);
    // Narrow indices are widened back to 32 bits. Wide ones are copied as stored.
    for (int32 I = 0; I < View.NumIndices; ++I) {
        if (View.bWide) {
            std::memcpy(&OutIndices[I], View.Data + I * 4, 4);
        } else {
            uint16 Narrow;
            std::memcpy(&Narrow, View.Data + I * 2, 2);
            OutIndices[I] = Narrow;
        }
    }
}

void FMeshIndexBuffer::Serialize(FArchive& Ar, bool bInNeedsCPUAccess) {
    bNeedsCPUAccess = bInNeedsCPUAccess;
    // Newer packages store the width flag and then the raw bytes. Older ones hold a plain 16-bit
    // array, so anything loaded from them is narrow.
    if (Ar.GetPackageFileVersion() > LastVersionWithNarrowIndexArrays) {
        Ar.SerializeBool(bWideIndices);
        SerializeBulkArray(Ar, IndexBytes);
        return;
    }
    bWideIndices = false;
    TArray<uint16> Narrow;
    if (!Ar.IsLoading()) {
        // Writing the old form: the storage read back as 16-bit indices.
        Narrow.AddUninitialized(IndexBytes.Num() / 2);
        if (Narrow.Num() > 0) std::memcpy(Narrow.GetData(), IndexBytes.GetData(), size_t(Narrow.Num()) * 2);
    }
    SerializeBulkArray(Ar, Narrow);
    if (Ar.IsLoading()) {
        IndexBytes.Empty(Narrow.Num() * 2);
        IndexBytes.AddUninitialized(Narrow.Num() * 2);
        if (Narrow.Num() > 0) std::memcpy(IndexBytes.GetData(), Narrow.GetData(), size_t(Narrow.Num()) * 2);
    }
}

void FMeshIndexBuffer::InitRHI() {
    IndexBufferRHI.SafeRelease();
    // Empty storage gets no buffer, which leaves IndexBufferRHI released.
    if (IndexBytes.Num() == 0) return;
    // Bulk is a local, so the RHI must take the contents during the creation call.
    TArrayBulkData<uint8> Bulk(IndexBytes, bNeedsCPUAccess);
    FRHIResourceCreateInfo CreateInfo;
    CreateInfo.BulkData = &Bulk;
    // The stride is 4 or 2 bytes, and the size is the total byte count.
    IndexBufferRHI = RHICreateIndexBuffer(bWideIndices ? 4 : 2, uint32(IndexBytes.Num()), BUF_Static, CreateInfo);
}

// ---- Position-only vertex buffer ----

FPositionOnlyVertexBuffer::~FPositionOnlyVertexBuffer() {
    PositionData.reset();
    VertexBufferRHI.SafeRelease();
}

void FPositionOnlyVertexBuffer::CreatePositionData(bool bNeedsCPUAccess) {
    // Data is cleared and Stride is set to sizeof(FVector). On load this overrides the stride just
    // read in Serialize.
    PositionData = std::make_unique<FPositionVertexData>();
    PositionData->bNeedsCPUAccess = bNeedsCPUAccess;
    Data = nullptr;
    Stride = uint32(sizeof(FVector));
}

void FPositionOnlyVertexBuffer::Serialize(FArchive& Ar, bool bNeedsCPUAccess) {
    Ar << Stride << NumVertices;
    if (Ar.IsLoading()) CreatePositionData(bNeedsCPUAccess);
    // When saving with no position data, only the stride and vertex count are written.
    if (!PositionData) return;
    TArray<FVector>& Positions = PositionData->Positions;
    int32 ElementSize = int32(sizeof(FVector));
    Ar << ElementSize;
    int32 Count = Positions.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // A wrong element size or an unloadable count sets the archive error and stops before
        // allocating.
        if (ElementSize != int32(sizeof(FVector)) || !Ar.CanLoadCount(Count, int64(sizeof(FVector)))) {
            Ar.SetError();
            return;
        }
        Positions.Empty(Count);
        Positions.AddUninitialized(Count);
    }
    for (FVector& Position : Positions) Ar << Position.X << Position.Y << Position.Z;
    // Data points into the positions, or is null when there are none.
    Data = Positions.Num() > 0 ? reinterpret_cast<const uint8*>(Positions.GetData()) : nullptr;
}

void FPositionOnlyVertexBuffer::InitRHI() {
    VertexBufferRHI.SafeRelease();
    if (!PositionData || PositionData->Positions.Num() == 0) return;
    TArrayBulkData<FVector> Bulk(PositionData->Positions, PositionData->bNeedsCPUAccess);
    FRHIResourceCreateInfo CreateInfo;
    CreateInfo.BulkData = &Bulk;
    VertexBufferRHI = RHICreateVertexBuffer(uint32(PositionData->Positions.Num()) * uint32(sizeof(FVector)), BUF_Static, CreateInfo);
    // Recomputed after creation, because the bulk interface may have emptied the positions when
    // CPU access is not needed. Data is then null.
    Data = PositionData->Positions.Num() > 0 ? reinterpret_cast<const uint8*>(PositionData->Positions.GetData()) : nullptr;
}
