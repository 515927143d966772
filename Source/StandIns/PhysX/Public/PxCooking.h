// Physics-engine stand-in: cooking source geometry into the stand-in's stored byte form, which
// PxPhysics::create*Mesh / createHeightField read back. The form is the stand-in's own and
// versioned: a 16-byte header (magic "FWPX", u16 format version, u16 kind, u32 payload size,
// u32 CRC-32 of the payload), then the payload; all numbers little-endian. Readers refuse data whose
// header, size, checksum or contents do not hold, with an error naming what was wrong.
// Cooking is thread-safe; its parameters are read at each call.
#pragma once

#include "PxPhysics.h"

namespace physx {

// Version of the stored form this build writes and the only one it reads.
constexpr PxU16 PX_COOKED_FORMAT_VERSION = 1;

struct PxBoundedData {
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxConvexFlag {
    // eCOMPUTE_CONVEX builds the hull of the points; without it the points must already be
    // a hull's corners (the hull is computed anyway, so both give the same mesh).
    enum Enum : PxU32 { e16_BIT_INDICES = 2, eCOMPUTE_CONVEX = 4 };
};

struct PxConvexMeshDesc {
    PxBoundedData points;
    PxU32 flags = 0;
    // Hulls with more corners keep them all; the cook reports a warning (no simplification).
    PxU16 vertexLimit = 256;
};

struct PxMeshFlag {
    enum Enum : PxU32 { eFLIPNORMALS = 1, e16_BIT_INDICES = 2 };
};

struct PxTriangleMeshDesc {
    PxBoundedData points;
    PxBoundedData triangles;  // three indices each, 32-bit unless e16_BIT_INDICES
    PxBoundedData materialIndices;  // optional 16-bit index per triangle
    PxU32 flags = 0;
};

struct PxHeightFieldDesc {
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxU32 format = 1;  // 1: PxHeightFieldSample records
    PxBoundedData samples;
    PxReal thickness = -1;
    PxReal convexEdgeThreshold = 0;
    PxU32 flags = 0;
};

struct PxCookingParams {
    PxU32 targetPlatform = 0;  // accepted for the caller's parameter block; changes nothing
    PxTolerancesScale scale;
    PxReal skinWidth = 0;
    PxU32 meshPreprocessParams = 0;
    PxU32 meshWeldTolerance = 0;
    PxU32 buildGPUData = 0;
    PxU32 reserved = 0;
    PxU32 meshCookingHint = 0;  // 8: the mesh will be deformed (kept for the caller, no effect)
    explicit PxCookingParams(const PxTolerancesScale& Scale) : scale(Scale) {}
};

class PxCooking {
public:
    void release();
    const PxCookingParams& getParams() const { return Params; }
    void setParams(const PxCookingParams& InParams) { Params = InParams; }
    // Each returns false (with an error) for missing, non-finite or degenerate input; nothing
    // is written then.
    bool cookConvexMesh(const PxConvexMeshDesc& Desc, PxOutputStream& Stream) const;
    bool cookTriangleMesh(const PxTriangleMeshDesc& Desc, PxOutputStream& Stream) const;
    bool cookHeightField(const PxHeightFieldDesc& Desc, PxOutputStream& Stream) const;

    PxCookingParams Params{PxTolerancesScale()};
};

// Null with an error for a wrong version.
PxCooking* PxCreateCooking(PxU32 Version, PxFoundation& Foundation, const PxCookingParams& Params);

} // namespace physx
