// The stand-in's stored byte form, shared by cooked meshes and serialized collections: a
// 16-byte header (magic "FWPX", u16 format version, u16 kind, u32 payload size, u32 CRC-32 of
// the payload), then the payload; all numbers little-endian.
#pragma once

#include "PxStandIn.h"

#include <cstring>
#include <vector>

namespace physx {

enum class EKind : PxU16 { Convex = 1, TriangleMesh = 2, HeightField = 3, Collection = 4 };

// Little-endian writer of one payload.
struct FWriter {
    std::vector<PxU8> Bytes;
    void U8(PxU8 V) { Bytes.push_back(V); }
    void U16(PxU16 V) { U8(PxU8(V)); U8(PxU8(V >> 8)); }
    void U32(PxU32 V) { U16(PxU16(V)); U16(PxU16(V >> 16)); }
    void I16(PxI16 V) { U16(PxU16(V)); }
    void F32(PxReal V) { PxU32 Bits; memcpy(&Bits, &V, 4); U32(Bits); }
    void Vec(const PxVec3& V) { F32(V.x); F32(V.y); F32(V.z); }
    void U64(PxU64 V) { U32(PxU32(V)); U32(PxU32(V >> 32)); }
};

// Writes one block of Kind around Payload; false when the stream took less.
bool WriteBlock(EKind Kind, const FWriter& Payload, PxOutputStream& Stream);

// Reader of one payload; any read past its end marks it failed and returns zeros.
struct FReader {
    const PxU8* Data;
    PxU32 Size;
    PxU32 At = 0;
    bool bFailed = false;
    bool Take(PxU32 Count) {
        if (bFailed || Size - At < Count) return bFailed = true, false;
        At += Count;
        return true;
    }
    PxU8 U8() { return Take(1) ? Data[At - 1] : 0; }
    PxU16 U16() { return Take(2) ? PxU16(Data[At - 2] | Data[At - 1] << 8) : 0; }
    PxU32 U32() { return Take(4) ? PxU32(Data[At - 4] | Data[At - 3] << 8 | Data[At - 2] << 16 | PxU32(Data[At - 1]) << 24) : 0; }
    PxI16 I16() { return PxI16(U16()); }
    PxReal F32() { const PxU32 Bits = U32(); PxReal V; memcpy(&V, &Bits, 4); if (!PxIsFinite(V)) bFailed = true; return V; }
    PxVec3 Vec() { const PxReal X = F32(), Y = F32(); return PxVec3(X, Y, F32()); }
    PxU64 U64() { const PxU64 Low = U32(); return Low | PxU64(U32()) << 32; }
    // Refuses a count whose records cannot fit in what is left.
    PxU32 Count(PxU32 RecordSize) {
        const PxU32 N = U32();
        if (!bFailed && PxU64(N) * RecordSize > Size - At) bFailed = true;
        return bFailed ? 0 : N;
    }
};

// Reads one block's header and payload from the stream; false (with an error naming the
// fault) when the block is not an intact block of Kind in this version.
bool ReadBlock(PxInputStream& Stream, EKind Kind, std::vector<PxU8>& Payload);

class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;
// The cooked block of a mesh or height field that exists already, as its cook wrote it.
bool WriteConvexMesh(const PxConvexMesh& Mesh, PxOutputStream& Stream);
bool WriteTriangleMesh(const PxTriangleMesh& Mesh, PxOutputStream& Stream);
bool WriteHeightField(const PxHeightField& Field, PxOutputStream& Stream);

} // namespace physx
