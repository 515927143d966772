/*
 * Checks the cooking round trip: source shapes are cooked into byte blocks, the blocks are read
 * back through the test physics, and the meshes that come back are compared with the source
 * geometry. CookCube produces the convex block that the reading tests share. FCooker owns one
 * cooking object for as long as it lives. The tests also corrupt or truncate the cooked bytes and
 * feed in degenerate or non-finite input, expecting a refusal and, for damaged bytes, exactly one
 * error message.
 */
#include "PxTestWorld.h"

#include <cstring>

using namespace physx;

namespace {
// Creates a cooking object on construction, using the test physics' tolerances scale, and releases
// it on destruction, so each use is paired with a release.
struct FCooker {
    PxCooking* Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *PxGetFoundation(), PxCookingParams(TestPhysics().getTolerancesScale()));
    ~FCooker() { Cooking->release(); }
};

// Cooks an axis-aligned cube of side 2 * Half, centred on the origin, and returns the cooked
// bytes.
std::vector<PxU8> CookCube(PxReal Half) {
    std::vector<PxVec3> Points;
    // Each bit of Corner picks the sign of one axis. For example, Corner 5 (binary 101) gives
    // (Half, -Half, Half).
    for (int Corner = 0; Corner < 8; ++Corner)
        Points.push_back(PxVec3(Corner & 1 ? Half : -Half, Corner & 2 ? Half : -Half, Corner & 4 ? Half : -Half));
    Points.push_back(PxVec3(0, 0, 0));  // inside: dropped by the hull
    PxConvexMeshDesc Desc;
    Desc.points = {Points.data(), sizeof(PxVec3), PxU32(Points.size())};
    Desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxDefaultMemoryOutputStream Out;
    // The temporary FCooker lives until the end of this full expression, so its cooking object is
    // released right after the cook.
    EXPECT_TRUE(FCooker().Cooking->cookConvexMesh(Desc, Out));
    return std::vector<PxU8>(Out.getData(), Out.getData() + Out.getSize());
}
} // namespace

TEST(PhysXCooking, ConvexRoundTripsWithItsMassProperties) {
    std::vector<PxU8> Bytes = CookCube(10);
    // A trailing byte shows whether reading stops at the end of the convex block or runs past it.
    Bytes.push_back(0xAB);  // a following block
    PxDefaultMemoryInputData In(Bytes.data(), PxU32(Bytes.size()));
    PxConvexMesh* Mesh = TestPhysics().createConvexMesh(In);
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(In.tell(), Bytes.size() - 1);  // consumed exactly its own bytes
    EXPECT_EQ(Mesh->getNbVertices(), 8u);
    EXPECT_EQ(Mesh->getNbPolygons(), 6u);
    // A cube with Half = 10 has side 20, so its volume is 20 * 20 * 20 = 8000.
    EXPECT_NEAR(Mesh->getVolume(), 8000.0f, 1.0f);
    EXPECT_NEAR(Mesh->getCenterOfMass().magnitude(), 0.0f, 1e-3f);
    // The unit inertia of a cube about x is (side² + side²) / 12 = (400 + 400) / 12 ≈ 66.7.
    EXPECT_NEAR(Mesh->getUnitInertiaDiagonal().x, (400.0f + 400.0f) / 12, 0.1f);
    PxHullPolygon Polygon;
    ASSERT_TRUE(Mesh->getPolygonData(0, Polygon));
    EXPECT_EQ(Polygon.mNbVerts, 4);
    // Each face plane lies Half = 10 from the centre, so the plane's offset has magnitude 10.
    EXPECT_NEAR(std::fabs(Polygon.mPlane[3]), 10.0f, 1e-3f);
    Mesh->release();
}

TEST(PhysXCooking, TriangleMeshAndHeightFieldRoundTrip) {
    const PxVec3 Points[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    const PxU16 Triangles[] = {0, 1, 2};
    const PxU16 Materials[] = {3};
    PxTriangleMeshDesc Desc;
    Desc.points = {Points, sizeof(PxVec3), 3};
    Desc.triangles = {Triangles, 3 * sizeof(PxU16), 1};
    Desc.materialIndices = {Materials, sizeof(PxU16), 1};
    // With eFLIPNORMALS the winding is expected to change, so the second index becomes 2.
    Desc.flags = PxMeshFlag::e16_BIT_INDICES | PxMeshFlag::eFLIPNORMALS;
    FCooker Cooker;
    PxDefaultMemoryOutputStream Out;
    ASSERT_TRUE(Cooker.Cooking->cookTriangleMesh(Desc, Out));
    PxDefaultMemoryInputData In(Out.getData(), Out.getSize());
    PxTriangleMesh* Mesh = TestPhysics().createTriangleMesh(In);
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(Mesh->getNbTriangles(), 1u);
    EXPECT_EQ(Mesh->getTriangles()[1], 2u);  // flipped
    EXPECT_EQ(Mesh->getTriangleMaterialIndex(0), 3);
    Mesh->release();

    PxHeightFieldSample Samples[6];
    // The heights are 0, 10, 20, 30, 40, 50, in the order the samples are stored.
    for (int Index = 0; Index < 6; ++Index) Samples[Index].height = PxI16(Index * 10);
    PxHeightFieldDesc FieldDesc;
    FieldDesc.nbRows = 2;
    FieldDesc.nbColumns = 3;
    FieldDesc.samples = {Samples, sizeof(PxHeightFieldSample), 6};
    PxDefaultMemoryOutputStream FieldOut;
    ASSERT_TRUE(Cooker.Cooking->cookHeightField(FieldDesc, FieldOut));
    PxDefaultMemoryInputData FieldIn(FieldOut.getData(), FieldOut.getSize());
    PxHeightField* Field = TestPhysics().createHeightField(FieldIn);
    ASSERT_NE(Field, nullptr);
    EXPECT_EQ(Field->getNbColumns(), 3u);
    // Taking the samples row by row with three columns, row 1, column 2 is sample 1 * 3 + 2 = 5,
    // whose height is 50.
    EXPECT_EQ(Field->getHeight(1, 2), 50.0f);
    Field->release();
}

TEST(PhysXCooking, DamagedBytesAreRefusedWithAClearError) {
    const std::vector<PxU8> Good = CookCube(10);
    struct FCase {
        const char* Name;
        size_t Offset;  // byte changed, or the length kept when Truncate
        bool bTruncate;
        const char* Expected;
    };
    // The offsets reflect where the test expects each header field to lie. Changed bytes are XORed
    // with 0x5A, and truncated cases keep only Offset bytes.
    const FCase Cases[] = {
        {"magic", 0, false, "bad magic"},
        {"version", 4, false, "format version"},
        {"kind", 6, false, "another kind"},
        {"payload byte", 40, false, "checksum"},
        {"truncated", 30, true, "truncated"},
        {"header only", 8, true, "inside its header"},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<PxU8> Bytes = Good;
        if (Case.bTruncate) Bytes.resize(Case.Offset);
        else Bytes[Case.Offset] ^= 0x5A;
        // The messages are cleared before each case so that the size check counts only the error
        // from this read.
        TestErrors().Messages.clear();
        PxDefaultMemoryInputData In(Bytes.data(), PxU32(Bytes.size()));
        EXPECT_EQ(TestPhysics().createConvexMesh(In), nullptr);
        ASSERT_EQ(TestErrors().Messages.size(), 1u);
        EXPECT_NE(TestErrors().Messages[0].find(Case.Expected), std::string::npos) << TestErrors().Messages[0];
    }
    // A convex block is not a triangle mesh.
    PxDefaultMemoryInputData In(Good.data(), PxU32(Good.size()));
    // Reading a valid convex block as a triangle mesh must also fail.
    EXPECT_EQ(TestPhysics().createTriangleMesh(In), nullptr);
}

TEST(PhysXCooking, DegenerateOrNonFiniteSourceIsRefused) {
    FCooker Cooker;
    // All four points lie in z = 0, so they span no volume and the hull cannot be cooked.
    const PxVec3 Flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    PxConvexMeshDesc Desc;
    Desc.points = {Flat, sizeof(PxVec3), 4};
    PxDefaultMemoryOutputStream Out;
    EXPECT_FALSE(Cooker.Cooking->cookConvexMesh(Desc, Out));
    const PxVec3 Bad[] = {{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}};
    const PxU32 Triangle[] = {0, 1, 2};
    PxTriangleMeshDesc MeshDesc;
    MeshDesc.points = {Bad, sizeof(PxVec3), 3};
    // A stride of 12 is three 32-bit indices, since no 16-bit flag is set.
    MeshDesc.triangles = {Triangle, 12, 1};
    EXPECT_FALSE(Cooker.Cooking->cookTriangleMesh(MeshDesc, Out));
    // Both failed cooks share Out, so this check shows that neither of them wrote any bytes.
    EXPECT_EQ(Out.getSize(), 0u);
}
