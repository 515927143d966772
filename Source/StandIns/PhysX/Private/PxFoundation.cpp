// The foundation, error reports, byte streams, the SDK object, materials and geometry records.
#include "PxInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace physx {
namespace {
// At most one foundation and one SDK object exist at a time; creation refuses a second, and
// release clears the pointer.
PxFoundation* GFoundation = nullptr;
PxPhysics* GPhysics = nullptr;
} // namespace

// Formats into a 512-byte buffer, cutting longer messages short, and passes the text to the
// foundation's error callback; with no foundation it goes to stderr instead.
void PxReportError(PxErrorCode::Enum Code, const char* File, int Line, const char* Format, ...) {
    char Message[512];
    va_list Args;
    va_start(Args, Format);
    vsnprintf(Message, sizeof(Message), Format, Args);
    va_end(Args);
    if (GFoundation) {
        GFoundation->getErrorCallback().reportError(Code, Message, File, Line);
    } else {
        fprintf(stderr, "physics (%u): %s (%s:%d)\n", unsigned(Code), Message, File, Line);
    }
}

PxFoundation* PxCreateFoundation(PxU32 Version, PxErrorCallback& ErrorCallback) {
    if (Version != PX_PHYSICS_VERSION) {
        // Reported straight to the given callback, since no foundation exists yet to route errors
        // through.
        ErrorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "PxCreateFoundation: version mismatch", __FILE__, __LINE__);
        return nullptr;
    }
    if (GFoundation) {
        ErrorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already", __FILE__, __LINE__);
        return nullptr;
    }
    GFoundation = new PxFoundation();
    GFoundation->ErrorCallback = &ErrorCallback;
    return GFoundation;
}

PxFoundation* PxGetFoundation() { return GFoundation; }

// Reports if the SDK object still exists but releases anyway; GFoundation is cleared only when it
// points at this object.
void PxFoundation::release() {
    if (GPhysics) FW_PX_ERROR(eINVALID_OPERATION, "PxFoundation::release: the SDK object still exists");
    if (GFoundation == this) GFoundation = nullptr;
    delete this;
}

// --- Streams ---------------------------------------------------------------------------------

PxDefaultMemoryOutputStream::~PxDefaultMemoryOutputStream() { free(Data); }

// Appends Count bytes, growing the buffer from 4096 bytes and then by doubling until it fits: Size
// 4000 plus 200 bytes at capacity 4096 grows to 8192. If growth fails it writes nothing and
// returns 0, leaving earlier bytes intact.
PxU32 PxDefaultMemoryOutputStream::write(const void* Source, PxU32 Count) {
    if (Size + Count > Capacity) {
        PxU32 NewCapacity = Capacity ? Capacity : 4096;
        while (NewCapacity < Size + Count) NewCapacity *= 2;
        PxU8* Grown = static_cast<PxU8*>(realloc(Data, NewCapacity));
        if (!Grown) {
            FW_PX_ERROR(eOUT_OF_MEMORY, "memory output stream: cannot grow to %u bytes", NewCapacity);
            return 0;
        }
        Data = Grown;
        Capacity = NewCapacity;
    }
    // Skipping a zero-byte copy avoids touching Data while it may still be null.
    if (Count) memcpy(Data + Size, Source, Count);
    Size += Count;
    return Count;
}

// Returns at most the bytes left: asking 16 with 10 left returns 10 and leaves Position at Length.
// ReadBlock treats such a short count as truncated data.
PxU32 PxDefaultMemoryInputData::read(void* Dest, PxU32 Count) {
    const PxU32 Available = Length - Position;
    const PxU32 Taken = Count < Available ? Count : Available;
    if (Taken) memcpy(Dest, Data + Position, Taken);
    Position += Taken;
    return Taken;
}

// --- SDK -------------------------------------------------------------------------------------

PxPhysics* PxCreateBasePhysics(PxU32 Version, PxFoundation& Foundation, const PxTolerancesScale& Scale) {
    if (Version != PX_PHYSICS_VERSION) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: version mismatch");
        return nullptr;
    }
    if (!Scale.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: the tolerances scale must be positive and finite");
        return nullptr;
    }
    if (GPhysics) {
        FW_PX_ERROR(eINVALID_OPERATION, "PxCreatePhysics: the SDK object exists already");
        return nullptr;
    }
    InstallBulletHooks();
    GPhysics = new PxPhysics();
    GPhysics->Scale = Scale;
    // Stored as the reciprocal of the tolerance length, so a length of 100 gives 0.01;
    // SdkLengthScale hands this to the queries.
    GPhysics->LengthScale = 1.0f / Scale.length;
    return GPhysics;
}

PxPhysics* PxCreatePhysics(PxU32 Version, PxFoundation& Foundation, const PxTolerancesScale& Scale) {
    return PxCreateBasePhysics(Version, Foundation, Scale);
}

// Falls back to 1 when no SDK object exists, so queries still run with unscaled lengths.
PxReal SdkLengthScale() { return GPhysics ? GPhysics->LengthScale : 1.0f; }

// Clears the global only when this is the registered object, so a new SDK object can be created
// afterwards.
PxPhysics::~PxPhysics() {
    if (GPhysics == this) GPhysics = nullptr;
}

void PxPhysics::release() { delete this; }

// Validates the ranges, then registers the material in the SDK's list, which getMaterials pages
// through and PxMaterial::release removes from.
PxMaterial* PxPhysics::createMaterial(PxReal StaticFriction, PxReal DynamicFriction, PxReal Restitution) {
    if (!PxIsFinite(StaticFriction) || !PxIsFinite(DynamicFriction) || !PxIsFinite(Restitution) || StaticFriction < 0 ||
        DynamicFriction < 0 || Restitution < 0 || Restitution > 1) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createMaterial: friction must be finite and >= 0, restitution in [0, 1]");
        return nullptr;
    }
    PxMaterial* Material = new PxMaterial();
    Materials.push_back(Material);
    Material->StaticFriction = StaticFriction;
    Material->DynamicFriction = DynamicFriction;
    Material->Restitution = Restitution;
    return Material;
}

void PxMaterial::setStaticFriction(PxReal Value) {
    // Same range as createMaterial; the stored value stays unchanged whenever the check refuses.
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0, "friction")) return;
    StaticFriction = Value;
}
void PxMaterial::setDynamicFriction(PxReal Value) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0, "friction")) return;
    DynamicFriction = Value;
}
void PxMaterial::setRestitution(PxReal Value) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0 && Value <= 1, "restitution")) return;
    Restitution = Value;
}
// Removes every entry for this pointer from the SDK's list if the SDK still exists, then frees the
// material.
void PxMaterial::release() {
    if (GPhysics) {
        auto& List = GPhysics->Materials;
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    delete this;
}

// Copies up to BufferSize materials from StartIndex in list order: with 5 materials, a buffer of 2
// and start 4, one is written. A start past the end writes nothing.
PxU32 PxPhysics::getMaterials(PxMaterial** Buffer, PxU32 BufferSize, PxU32 StartIndex) const {
    PxU32 Written = 0;
    for (PxU32 Index = StartIndex; Index < Materials.size() && Written < BufferSize; ++Index) Buffer[Written++] = Materials[Index];
    return Written;
}

// --- Geometry --------------------------------------------------------------------------------

PxGeometry PxSphereGeometry(PxReal Radius) {
    // Each constructor sets only the type and the fields that type uses; the others keep their
    // defaults.
    PxGeometry G;
    G.Type = PxGeometryType::eSPHERE;
    G.Radius = Radius;
    return G;
}
PxGeometry PxBoxGeometry(PxReal HalfX, PxReal HalfY, PxReal HalfZ) {
    PxGeometry G;
    G.Type = PxGeometryType::eBOX;
    G.HalfExtents = PxVec3(HalfX, HalfY, HalfZ);
    return G;
}
PxGeometry PxCapsuleGeometry(PxReal Radius, PxReal HalfHeight) {
    PxGeometry G;
    G.Type = PxGeometryType::eCAPSULE;
    G.Radius = Radius;
    G.HalfHeight = HalfHeight;
    return G;
}
PxGeometry PxPlaneGeometry() {
    PxGeometry G;
    G.Type = PxGeometryType::ePLANE;
    return G;
}
PxGeometry PxConvexMeshGeometry(PxConvexMesh* Mesh, const PxMeshScale& Scale) {
    PxGeometry G;
    G.Type = PxGeometryType::eCONVEXMESH;
    G.ConvexMesh = Mesh;
    G.Scale = Scale;
    return G;
}
PxGeometry PxTriangleMeshGeometry(PxTriangleMesh* Mesh, const PxMeshScale& Scale) {
    PxGeometry G;
    G.Type = PxGeometryType::eTRIANGLEMESH;
    G.TriangleMesh = Mesh;
    G.Scale = Scale;
    return G;
}
PxGeometry PxHeightFieldGeometry(PxHeightField* Field, PxReal HeightScale, PxReal RowScale, PxReal ColumnScale) {
    PxGeometry G;
    G.Type = PxGeometryType::eHEIGHTFIELD;
    G.HeightField = Field;
    G.HeightScale = HeightScale;
    G.RowScale = RowScale;
    G.ColumnScale = ColumnScale;
    return G;
}

// Checks only the fields the type uses: sizes finite and positive, a capsule's half-height may be
// zero, a plane is always valid, and mesh geometries need a mesh plus a finite, non-zero scale
// with a sane rotation. A height field's mesh scale is not checked.
bool PxGeometry::isValid() const {
    const auto Positive = [](PxReal V) { return PxIsFinite(V) && V > 0; };
    const bool bScaleOk = Scale.scale.isFinite() && Scale.rotation.isSane() && Scale.scale.x != 0 && Scale.scale.y != 0 &&
                          Scale.scale.z != 0;
    switch (Type) {
    case PxGeometryType::eSPHERE: return Positive(Radius);
    case PxGeometryType::eBOX: return Positive(HalfExtents.x) && Positive(HalfExtents.y) && Positive(HalfExtents.z);
    case PxGeometryType::eCAPSULE: return Positive(Radius) && PxIsFinite(HalfHeight) && HalfHeight >= 0;
    case PxGeometryType::ePLANE: return true;
    case PxGeometryType::eCONVEXMESH: return ConvexMesh && bScaleOk;
    case PxGeometryType::eTRIANGLEMESH: return TriangleMesh && bScaleOk;
    case PxGeometryType::eHEIGHTFIELD: return HeightField && Positive(HeightScale) && Positive(RowScale) && Positive(ColumnScale);
    default: return false;
    }
}

} // namespace physx
