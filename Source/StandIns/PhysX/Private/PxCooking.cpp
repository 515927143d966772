// Cooking into the stand-in's stored form and reading it back into meshes and height fields.
#include "PxInternal.h"
#include "PxStoredForm.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cstring>

namespace physx {
namespace {

// The four bytes every stored block begins with; ReadBlock compares them one by one before it acts
// on any other header field.
constexpr PxU8 Magic[4] = {'F', 'W', 'P', 'X'};
// Four magic bytes, then a 16-bit version, a 16-bit kind, a 32-bit payload size and a 32-bit
// checksum: 4 + 2 + 2 + 4 + 4 = 16 bytes.
constexpr PxU32 HeaderSize = 16;
// Names the expected kind in error messages; any value other than the three mesh kinds reads as a
// collection.
const char* KindName(EKind Kind) {
    switch (Kind) {
    case EKind::Convex: return "convex mesh";
    case EKind::TriangleMesh: return "triangle mesh";
    case EKind::HeightField: return "height field";
    default: return "collection";
    }
}
// No stored mesh may claim more than this; a damaged count must not become a huge allocation.
constexpr PxU32 MaxPayload = 1u << 30;

// Bitwise reflected CRC-32 over the payload bytes, starting from all ones and inverted at the end.
// The mask 0u - (Crc & 1) is all ones when the low bit is set and zero otherwise, so the
// polynomial is folded in without a branch.
PxU32 Crc32(const PxU8* Data, size_t Size) {
    PxU32 Crc = 0xFFFFFFFFu;
    for (size_t Index = 0; Index < Size; ++Index) {
        Crc ^= Data[Index];
        for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1)));
    }
    return ~Crc;
}

} // namespace

// Writes the 16-byte header and then the payload; size and checksum are taken from the payload
// itself, so a block read back by ReadBlock with the same kind passes every header check. Returns
// false if the stream accepts fewer bytes than asked for either part, as a memory stream does when
// it cannot grow.
bool WriteBlock(EKind Kind, const FWriter& Payload, PxOutputStream& Stream) {
    FWriter Header;
    for (PxU8 Byte : Magic) Header.U8(Byte);
    Header.U16(PX_COOKED_FORMAT_VERSION);
    Header.U16(PxU16(Kind));
    Header.U32(PxU32(Payload.Bytes.size()));
    Header.U32(Crc32(Payload.Bytes.data(), Payload.Bytes.size()));
    // HeaderSize must equal the bytes the header writer produced (4 + 2 + 2 + 4 + 4 = 16); adding
    // a header field without raising it would drop the header's tail from the stream.
    return Stream.write(Header.Bytes.data(), HeaderSize) == HeaderSize &&
           Stream.write(Payload.Bytes.data(), PxU32(Payload.Bytes.size())) == Payload.Bytes.size();
}

// Reads one block of the expected kind into Payload and reports the first problem found. Checks
// run in order: magic, version, kind, a size cap, then the payload read and its checksum, so a
// wrong or damaged file never causes a large allocation. On false Payload may hold partly read
// bytes and must not be used.
bool ReadBlock(PxInputStream& Stream, EKind Kind, std::vector<PxU8>& Payload) {
    PxU8 Header[HeaderSize];
    if (Stream.read(Header, HeaderSize) != HeaderSize) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: the data ends inside its header", KindName(Kind));
        return false;
    }
    FReader H{Header, HeaderSize};
    // A mismatch stops the && chain early, so the later reads start at the wrong offset; that is
    // harmless only because bad magic is rejected before any of those values is used.
    const bool bMagic = H.U8() == Magic[0] && H.U8() == Magic[1] && H.U8() == Magic[2] && H.U8() == Magic[3];
    const PxU16 Version = H.U16();
    const PxU16 StoredKind = H.U16();
    const PxU32 Size = H.U32();
    const PxU32 Crc = H.U32();
    if (!bMagic) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: not cooked data of this stand-in (bad magic)", KindName(Kind));
        return false;
    }
    if (Version != PX_COOKED_FORMAT_VERSION) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: format version %u, this build reads version %u", KindName(Kind), unsigned(Version),
                    unsigned(PX_COOKED_FORMAT_VERSION));
        return false;
    }
    if (StoredKind != PxU16(Kind)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: the data holds another kind (%u)", KindName(Kind), unsigned(StoredKind));
        return false;
    }
    // The cap is checked before the resize below, so an announced size of 2^30 + 1 is refused with
    // no allocation.
    if (Size > MaxPayload) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: payload size %u is beyond any mesh", KindName(Kind), Size);
        return false;
    }
    Payload.resize(Size);
    if (Stream.read(Payload.data(), Size) != Size) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: the data is truncated (%u payload bytes announced)", KindName(Kind), Size);
        return false;
    }
    // Only the payload is covered; a short read has already returned above, so all Size bytes are
    // present here.
    if (Crc32(Payload.data(), Size) != Crc) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: checksum mismatch, the data is damaged", KindName(Kind));
        return false;
    }
    return true;
}

namespace {
// Reports damage and always returns true, so callers write bBad = Condition && Damaged(...) and
// the message appears only when the condition holds.
bool Damaged(EKind Kind, const char* What) {
    FW_PX_ERROR(eINVALID_PARAMETER, "cooked %s: %s", KindName(Kind), What);
    return true;
}

// Copies the strided point array into a dense vector, so callers may pass points embedded in
// larger vertex records. Rejects a null pointer, a zero count, a stride under 12 bytes, or any NaN
// or infinite coordinate; on false Out may be partly filled.
bool ReadPoints(const PxBoundedData& Points, std::vector<PxVec3>& Out, const char* Who) {
    if (!Points.data || Points.count == 0 || Points.stride < sizeof(PxVec3)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "%s: the description has no points", Who);
        return false;
    }
    Out.resize(Points.count);
    for (PxU32 Index = 0; Index < Points.count; ++Index) {
        // memcpy rather than a cast, since a stride need not keep each point aligned.
        memcpy(&Out[Index], static_cast<const PxU8*>(Points.data) + size_t(Index) * Points.stride, sizeof(PxVec3));
        if (!Out[Index].isFinite()) {
            FW_PX_ERROR(eINVALID_PARAMETER, "%s: point %u is not finite", Who, Index);
            return false;
        }
    }
    return true;
}

// Volume, centre and unit inertia of a closed hull from its polygons (fans of tetrahedra
// against the origin).
void ComputeHullMass(PxConvexMesh& Mesh) {
    // Each polygon is fanned from its first corner A into triangles (A, B, C); with the origin
    // each forms a tetrahedron of signed volume A·(B×C)/6. Summing these signed pieces gives the
    // closed hull's volume, first moment and per-axis second moments, with outward windings giving
    // a positive volume.
    PxReal Volume = 0;
    PxVec3 Moment, Second;
    for (const PxHullPolygon& Polygon : Mesh.Polygons) {
        const PxVec3& A = Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase]];
        // A polygon of n corners yields n - 2 triangles; a quad gives (A, 1, 2) and (A, 2, 3).
        for (PxU16 Corner = 1; Corner + 1 < Polygon.mNbVerts; ++Corner) {
            const PxVec3& B = Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase + Corner]];
            const PxVec3& C = Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase + Corner + 1]];
            const PxReal Det = A.dot(B.cross(C));
            Volume += Det / 6;
            // The tetrahedron (0, A, B, C) has its centroid at (A+B+C)/4, so its first moment is
            // Det/6 · (A+B+C)/4 = (A+B+C)·Det/24.
            Moment += (A + B + C) * (Det / 24);
            const auto Sq = [&](PxReal a, PxReal b, PxReal c) { return a * a + b * b + c * c + a * b + a * c + b * c; };
            // The integral of x squared over that tetrahedron is Det/60 times the sum of squares
            // and pairwise products of the corners' x values; likewise for y and z.
            Second += PxVec3(Sq(A.x, B.x, C.x), Sq(A.y, B.y, C.y), Sq(A.z, B.z, C.z)) * (Det / 60);
        }
    }
    Mesh.Volume = Volume;
    // A flat or inside-out hull keeps its non-positive volume and leaves centre and inertia
    // unchanged, avoiding a division by zero.
    if (Volume <= 0) return;
    const PxVec3 C = Moment * (1.0f / Volume);
    Mesh.CenterOfMass = C;
    // Second moments about the centre, then per unit volume.
    const PxVec3 S(Second.x - Volume * C.x * C.x, Second.y - Volume * C.y * C.y, Second.z - Volume * C.z * C.z);
    // Diagonal inertia per unit volume, e.g. Ixx = (Syy + Szz) / V; a unit cube gives 1/12 per
    // axis for S and 1/6 for each inertia entry. Products of inertia are not computed.
    Mesh.UnitInertia = PxVec3(S.y + S.z, S.x + S.z, S.x + S.y) * (1.0f / Volume);
}

// Starts from an inverted box (minimum at the largest float, maximum at its negative) so the first
// point sets both corners; an empty list returns that inverted box.
PxBounds3 BoundsOf(const std::vector<PxVec3>& Points) {
    PxBounds3 Bounds{PxVec3(PX_MAX_F32), PxVec3(-PX_MAX_F32)};
    for (const PxVec3& P : Points) {
        Bounds.minimum = PxVec3(std::min(Bounds.minimum.x, P.x), std::min(Bounds.minimum.y, P.y), std::min(Bounds.minimum.z, P.z));
        Bounds.maximum = PxVec3(std::max(Bounds.maximum.x, P.x), std::max(Bounds.maximum.y, P.y), std::max(Bounds.maximum.z, P.z));
    }
    return Bounds;
}
} // namespace

// Checks only the version; the foundation argument is not used. The params are copied into the new
// object, which the caller frees with release.
PxCooking* PxCreateCooking(PxU32 Version, PxFoundation&, const PxCookingParams& Params) {
    if (Version != PX_PHYSICS_VERSION) {
        FW_PX_ERROR(eINVALID_PARAMETER, "PxCreateCooking: version mismatch");
        return nullptr;
    }
    auto* Cooking = new PxCooking();
    Cooking->Params = Params;
    return Cooking;
}

void PxCooking::release() { delete this; }

// --- Convex meshes ---------------------------------------------------------------------------

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& Desc, PxOutputStream& Stream) const {
    std::vector<PxVec3> Points;
    if (!ReadPoints(Desc.points, Points, "cookConvexMesh")) return false;
    btConvexHullComputer Hull;
    // Bullet reads the floats with a stride of one PxVec3; the last two arguments ask for no
    // shrinking of the hull.
    Hull.compute(&Points[0].x, sizeof(PxVec3), int(Points.size()), 0, 0);
    // A hull with volume needs at least 4 corners and 4 faces; flat or collinear inputs yield
    // fewer and are refused.
    if (Hull.vertices.size() < 4 || Hull.faces.size() < 4) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cookConvexMesh: the points span no volume");
        return false;
    }
    // vertexLimit only triggers a warning; the hull is never simplified to meet it.
    if (Hull.vertices.size() > Desc.vertexLimit) {
        FW_PX_ERROR(eDEBUG_WARNING, "cookConvexMesh: the hull has %d corners, above the limit of %u; all are kept", Hull.vertices.size(),
                    unsigned(Desc.vertexLimit));
    }
    // Indices are stored as single bytes, so at most 255 corners (indices 0 to 254) can be named.
    if (Hull.vertices.size() > 255) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cookConvexMesh: hulls of more than 255 corners cannot be stored");
        return false;
    }
    PxConvexMesh Mesh;
    for (int Index = 0; Index < Hull.vertices.size(); ++Index)
        Mesh.Vertices.push_back(PxVec3(Hull.vertices[Index].x(), Hull.vertices[Index].y(), Hull.vertices[Index].z()));
    // Each Bullet face is a ring of half-edges; walking getNextEdgeOfFace from the face's first
    // edge and recording each target corner lists the polygon's corners in ring order until the
    // walk returns to the start.
    for (int Face = 0; Face < Hull.faces.size(); ++Face) {
        PxHullPolygon Polygon{};
        // mIndexBase is the offset of this polygon's first corner in the shared Indices list, and
        // mNbVerts its corner count.
        Polygon.mIndexBase = PxU16(Mesh.Indices.size());
        const btConvexHullComputer::Edge* First = &Hull.edges[Hull.faces[Face]];
        const btConvexHullComputer::Edge* Edge = First;
        do {
            Mesh.Indices.push_back(PxU8(Edge->getTargetVertex()));
            Edge = Edge->getNextEdgeOfFace();
        } while (Edge != First);
        Polygon.mNbVerts = PxU16(Mesh.Indices.size() - Polygon.mIndexBase);
        // Newell's normal is robust for faces whose first corners are nearly in line.
        PxVec3 Normal;
        for (PxU16 Corner = 0; Corner < Polygon.mNbVerts; ++Corner) {
            const PxVec3& A = Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase + Corner]];
            const PxVec3& B = Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase + (Corner + 1) % Polygon.mNbVerts]];
            // Summed over all edges, these terms give a vector along the face normal whose length
            // is twice the polygon's area.
            Normal += PxVec3((A.y - B.y) * (A.z + B.z), (A.z - B.z) * (A.x + B.x), (A.x - B.x) * (A.y + B.y));
        }
        Normal = Normal.getNormalized();
        // The plane is stored as n·x + D = 0 with D = -n·p for the first corner; a normal (0, 0,
        // 1) through z = 2 gives D = -2.
        const PxReal D = -Normal.dot(Mesh.Vertices[Mesh.Indices[Polygon.mIndexBase]]);
        Polygon.mPlane[0] = Normal.x; Polygon.mPlane[1] = Normal.y; Polygon.mPlane[2] = Normal.z; Polygon.mPlane[3] = D;
        Mesh.Polygons.push_back(Polygon);
    }
    // Mass properties are stored with the mesh and not recomputed on load, so they must be filled
    // before writing.
    ComputeHullMass(Mesh);
    return WriteConvexMesh(Mesh, Stream);
}

// Payload layout: vertex count then 12 bytes per vertex; polygon count then 20 bytes per polygon
// (four plane floats, corner count, index base); index count then one byte per index; then volume,
// centre of mass and unit inertia. createConvexMesh reads the same fields in the same order.
bool WriteConvexMesh(const PxConvexMesh& Mesh, PxOutputStream& Stream) {
    FWriter W;
    W.U32(PxU32(Mesh.Vertices.size()));
    for (const PxVec3& V : Mesh.Vertices) W.Vec(V);
    W.U32(PxU32(Mesh.Polygons.size()));
    for (const PxHullPolygon& P : Mesh.Polygons) {
        for (PxReal Value : P.mPlane) W.F32(Value);
        W.U16(P.mNbVerts);
        W.U16(P.mIndexBase);
    }
    W.U32(PxU32(Mesh.Indices.size()));
    for (PxU8 Index : Mesh.Indices) W.U8(Index);
    W.F32(Mesh.Volume);
    W.Vec(Mesh.CenterOfMass);
    W.Vec(Mesh.UnitInertia);
    return WriteBlock(EKind::Convex, W, Stream);
}

// Rebuilds a convex mesh from a block written by WriteConvexMesh and validates it before returning
// it. Returns null after reporting when the header, the sizes, any polygon or any index is
// inconsistent; the caller owns the result and frees it with release.
PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& Stream) {
    std::vector<PxU8> Payload;
    if (!ReadBlock(Stream, EKind::Convex, Payload)) return nullptr;
    FReader R{Payload.data(), PxU32(Payload.size())};
    auto* Mesh = new PxConvexMesh();
    // The Count arguments match the bytes one element takes in the payload: 12 for a vertex, 20
    // for a polygon, 1 for an index.
    Mesh->Vertices.resize(R.Count(12));
    for (PxVec3& V : Mesh->Vertices) V = R.Vec();
    Mesh->Polygons.resize(R.Count(20));
    for (PxHullPolygon& P : Mesh->Polygons) {
        for (PxReal& Value : P.mPlane) Value = R.F32();
        P.mNbVerts = R.U16();
        P.mIndexBase = R.U16();
    }
    Mesh->Indices.resize(R.Count(1));
    for (PxU8& Index : Mesh->Indices) Index = R.U8();
    Mesh->Volume = R.F32();
    Mesh->CenterOfMass = R.Vec();
    Mesh->UnitInertia = R.Vec();
    // Reading goes on after a failure; bFailed is checked once here, and each later check runs
    // only while nothing earlier was found, so only one message is reported.
    bool bBad = R.bFailed && Damaged(EKind::Convex, "a count or value does not fit its payload");
    // Besides the minimum sizes, every payload byte must have been consumed; trailing bytes mean
    // the layout does not match.
    bBad = bBad || ((Mesh->Vertices.size() < 4 || Mesh->Polygons.size() < 4 || R.At != R.Size) && Damaged(EKind::Convex, "the hull is incomplete"));
    for (const PxHullPolygon& P : Mesh->Polygons) {
        if (bBad) break;
        // With 12 indices, a polygon at base 9 with 3 corners fits but one with 4 corners does
        // not.
        if (P.mNbVerts < 3 || P.mIndexBase + P.mNbVerts > Mesh->Indices.size()) bBad = Damaged(EKind::Convex, "a polygon lies outside the index list");
    }
    for (PxU8 Index : Mesh->Indices) {
        if (bBad) break;
        if (Index >= Mesh->Vertices.size()) bBad = Damaged(EKind::Convex, "a polygon names a missing corner");
    }
    if (bBad) {
        delete Mesh;
        return nullptr;
    }
    // Bounds are derived from the vertices on load and are not part of the stored form.
    Mesh->Bounds = BoundsOf(Mesh->Vertices);
    return Mesh;
}

// An index at or past the polygon count returns false and leaves Out untouched.
bool PxConvexMesh::getPolygonData(PxU32 Index, PxHullPolygon& Out) const {
    if (Index >= Polygons.size()) return false;
    Out = Polygons[Index];
    return true;
}

void PxConvexMesh::release() { delete this; }

// --- Triangle meshes -------------------------------------------------------------------------

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& Desc, PxOutputStream& Stream) const {
    std::vector<PxVec3> Points;
    if (!ReadPoints(Desc.points, Points, "cookTriangleMesh")) return false;
    // With e16_BIT_INDICES each corner is a 2-byte index, otherwise 4 bytes; a triangle's stride
    // must hold three, so at least 6 or 12 bytes.
    const bool bShort = (Desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 IndexSize = bShort ? 2 : 4;
    if (!Desc.triangles.data || Desc.triangles.count == 0 || Desc.triangles.stride < 3 * IndexSize) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cookTriangleMesh: the description has no triangles");
        return false;
    }
    // Indices are widened to 32 bits whatever their source size.
    std::vector<PxU32> Triangles(size_t(Desc.triangles.count) * 3);
    for (PxU32 Tri = 0; Tri < Desc.triangles.count; ++Tri) {
        const PxU8* Source = static_cast<const PxU8*>(Desc.triangles.data) + size_t(Tri) * Desc.triangles.stride;
        for (int Corner = 0; Corner < 3; ++Corner) {
            PxU32 Index = 0;
            if (bShort) {
                PxU16 Short;
                // memcpy reads each index without assuming the source is aligned.
                memcpy(&Short, Source + Corner * 2, 2);
                Index = Short;
            } else {
                memcpy(&Index, Source + Corner * 4, 4);
            }
            // Any corner naming a point past the end fails the whole cook, e.g. index 10 with 10
            // points.
            if (Index >= Points.size()) {
                FW_PX_ERROR(eINVALID_PARAMETER, "cookTriangleMesh: triangle %u names vertex %u of %zu", Tri, Index, Points.size());
                return false;
            }
            Triangles[Tri * 3 + Corner] = Index;
        }
        // Swapping the last two corners reverses the triangle's winding and so the direction of
        // its face normal.
        if (Desc.flags & PxMeshFlag::eFLIPNORMALS) std::swap(Triangles[Tri * 3 + 1], Triangles[Tri * 3 + 2]);
    }
    PxTriangleMesh Mesh;
    Mesh.Vertices = std::move(Points);
    Mesh.Triangles = std::move(Triangles);
    // Material indices are 16-bit and optional; with no data or a stride under 2 bytes none are
    // stored, otherwise one is read per triangle.
    if (Desc.materialIndices.data && Desc.materialIndices.stride >= 2) {
        Mesh.Materials.resize(Desc.triangles.count);
        for (PxU32 Tri = 0; Tri < Desc.triangles.count; ++Tri)
            memcpy(&Mesh.Materials[Tri], static_cast<const PxU8*>(Desc.materialIndices.data) + size_t(Tri) * Desc.materialIndices.stride, 2);
    }
    return WriteTriangleMesh(Mesh, Stream);
}

// Payload layout: vertex count then 12 bytes per vertex, triangle count then three 32-bit indices
// per triangle, material count then 2 bytes per material.
bool WriteTriangleMesh(const PxTriangleMesh& Mesh, PxOutputStream& Stream) {
    FWriter W;
    W.U32(PxU32(Mesh.Vertices.size()));
    for (const PxVec3& V : Mesh.Vertices) W.Vec(V);
    W.U32(Mesh.getNbTriangles());
    for (PxU32 Index : Mesh.Triangles) W.U32(Index);
    W.U32(PxU32(Mesh.Materials.size()));
    for (PxU16 Material : Mesh.Materials) W.U16(Material);
    return WriteBlock(EKind::TriangleMesh, W, Stream);
}

// Rebuilds a triangle mesh and its Bullet BVH shape from a block written by WriteTriangleMesh.
// Returns null after reporting if the lists disagree or a triangle names a missing vertex.
PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& Stream) {
    std::vector<PxU8> Payload;
    if (!ReadBlock(Stream, EKind::TriangleMesh, Payload)) return nullptr;
    FReader R{Payload.data(), PxU32(Payload.size())};
    auto* Mesh = new PxTriangleMesh();
    Mesh->Vertices.resize(R.Count(12));
    for (PxVec3& V : Mesh->Vertices) V = R.Vec();
    // The stored count is of triangles, each taking 12 bytes, and the index list holds three
    // entries per triangle.
    Mesh->Triangles.resize(size_t(R.Count(12)) * 3);
    for (PxU32& Index : Mesh->Triangles) Index = R.U32();
    const PxU32 MaterialCount = R.Count(2);
    Mesh->Materials.resize(MaterialCount);
    for (PxU16& Material : Mesh->Materials) Material = R.U16();
    bool bBad = R.bFailed && Damaged(EKind::TriangleMesh, "a count or value does not fit its payload");
    // The material list is empty or holds one entry per triangle: 100 triangles give 300 indices
    // and need 0 or 100 materials.
    bBad = bBad || ((Mesh->Triangles.empty() || R.At != R.Size || (MaterialCount && MaterialCount * 3 != Mesh->Triangles.size())) &&
                    Damaged(EKind::TriangleMesh, "the triangle lists disagree"));
    for (PxU32 Index : Mesh->Triangles) {
        if (bBad) break;
        if (Index >= Mesh->Vertices.size()) bBad = Damaged(EKind::TriangleMesh, "a triangle names a missing vertex");
    }
    if (bBad) {
        delete Mesh;
        return nullptr;
    }
    // Bullet's index-vertex array gets raw pointers into Triangles and Vertices, so neither vector
    // may be resized or reallocated while the mesh lives; the 32-bit indices are read as ints with
    // a 12-byte triangle stride.
    Mesh->MeshInterface = new btTriangleIndexVertexArray(int(Mesh->getNbTriangles()), reinterpret_cast<int*>(Mesh->Triangles.data()),
                                                         3 * sizeof(PxU32), int(Mesh->Vertices.size()), &Mesh->Vertices[0].x, sizeof(PxVec3));
    // The second argument asks Bullet for quantized AABB compression when it builds the tree.
    Mesh->Shape = new btBvhTriangleMeshShape(Mesh->MeshInterface, true);
    return Mesh;
}

// The shape refers to the mesh interface, so it is deleted first.
PxTriangleMesh::~PxTriangleMesh() {
    delete Shape;
    delete MeshInterface;
}

// Computed from the vertices on every call, not cached.
PxBounds3 PxTriangleMesh::getLocalBounds() const { return BoundsOf(Vertices); }

// Refits the Bullet tree to the current vertex positions, using their bounds as the tree's range,
// and returns those bounds.
PxBounds3 PxTriangleMesh::refitBVH() {
    const PxBounds3 Bounds = BoundsOf(Vertices);
    btVector3 Min(Bounds.minimum.x, Bounds.minimum.y, Bounds.minimum.z), Max(Bounds.maximum.x, Bounds.maximum.y, Bounds.maximum.z);
    Shape->refitTree(Min, Max);
    return Bounds;
}

void PxTriangleMesh::release() { delete this; }

// --- Height fields ---------------------------------------------------------------------------

bool PxCooking::cookHeightField(const PxHeightFieldDesc& Desc, PxOutputStream& Stream) const {
    // Accepts only grids of at least 2 × 2 samples in format 1, at most 2^26 samples (e.g. 8192 ×
    // 8192), a stride that covers a PxHeightFieldSample and a finite thickness. The product is
    // taken in 64 bits so huge counts cannot wrap.
    if (Desc.nbRows < 2 || Desc.nbColumns < 2 || !Desc.samples.data || Desc.samples.stride < sizeof(PxHeightFieldSample) ||
        Desc.format != 1 || PxU64(Desc.nbRows) * Desc.nbColumns > (1u << 26) || !PxIsFinite(Desc.thickness)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "cookHeightField: needs at least 2 x 2 samples of format 1 and a finite thickness");
        return false;
    }
    FWriter W;
    W.U32(Desc.nbRows);
    W.U32(Desc.nbColumns);
    W.F32(Desc.thickness);
    // After a 12-byte header of rows, columns and thickness, each sample takes 4 bytes: a 16-bit
    // height and two 8-bit material indices.
    for (PxU32 Index = 0; Index < Desc.nbRows * Desc.nbColumns; ++Index) {
        PxHeightFieldSample Sample;
        memcpy(&Sample, static_cast<const PxU8*>(Desc.samples.data) + size_t(Index) * Desc.samples.stride, sizeof(Sample));
        W.I16(Sample.height);
        W.U8(Sample.materialIndex0);
        W.U8(Sample.materialIndex1);
    }
    return WriteBlock(EKind::HeightField, W, Stream);
}

// Rebuilds a height field from a block written by cookHeightField or WriteHeightField and records
// its lowest and highest sample. Returns null after reporting if the sample bytes do not match
// rows × columns; the caller frees the result with release.
PxHeightField* PxPhysics::createHeightField(PxInputStream& Stream) {
    std::vector<PxU8> Payload;
    if (!ReadBlock(Stream, EKind::HeightField, Payload)) return nullptr;
    FReader R{Payload.data(), PxU32(Payload.size())};
    const PxU32 Rows = R.U32(), Columns = R.U32();
    const PxReal Thickness = R.F32();
    // The remaining payload must hold exactly 4 bytes per sample: a 3 × 4 field needs 48 bytes
    // after the 12-byte header. The 64-bit product keeps a damaged count from wrapping into a
    // match.
    if (R.bFailed || Rows < 2 || Columns < 2 || PxU64(Rows) * Columns * 4 != R.Size - R.At) {
        Damaged(EKind::HeightField, "the sample count does not match its payload");
        return nullptr;
    }
    auto* Field = new PxHeightField();
    Field->Rows = Rows;
    Field->Columns = Columns;
    Field->Thickness = Thickness;
    Field->Heights.resize(size_t(Rows) * Columns);
    Field->Materials.resize(size_t(Rows) * Columns);
    Field->MinHeight = PX_MAX_F32;
    Field->MaxHeight = -PX_MAX_F32;
    for (size_t Index = 0; Index < Field->Heights.size(); ++Index) {
        Field->Heights[Index] = R.I16();
        Field->Materials[Index] = R.U8();
        // The second material index of each sample is read and dropped.
        R.U8();
        Field->MinHeight = std::min(Field->MinHeight, Field->Heights[Index]);
        Field->MaxHeight = std::max(Field->MaxHeight, Field->Heights[Index]);
    }
    return Field;
}

// Same layout as cookHeightField; heights are narrowed back to 16 bits and the second material
// byte is written as 0.
bool WriteHeightField(const PxHeightField& Field, PxOutputStream& Stream) {
    FWriter W;
    W.U32(Field.Rows);
    W.U32(Field.Columns);
    W.F32(Field.Thickness);
    for (size_t Index = 0; Index < Field.Heights.size(); ++Index) {
        W.I16(PxI16(Field.Heights[Index]));
        W.U8(Field.Materials[Index]);
        W.U8(0);
    }
    return WriteBlock(EKind::HeightField, W, Stream);
}

void PxHeightField::release() { delete this; }

} // namespace physx
