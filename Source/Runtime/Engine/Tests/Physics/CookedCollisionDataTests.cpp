/*
 * Cooks a body setup with two convex hulls into a PhysX blob, then checks the blob's header,
 * reading it back in both byte orders, loading it into convex meshes, complex-as-simple cooking,
 * damaged blobs and the cache key. SetUp starts physics and TearDown releases pending physics
 * resources after every test. TwoHulls builds the shared input, and ReadInt32 decodes the header
 * counts. FErrorCapture hears error-level log lines for as long as it lives, so the damaged-data
 * test makes a new one for each case.
 */
#include "BodyTestHelpers.h"

#include "Logging/LogMacros.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Physics/PhysXCookedData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CookedCollisionDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartPhysicsForTests()); }
    void TearDown() override { ReleasePendingPhysicsResources(); }
    // Hulls of size 5 and then 10, in that order, so a test can tell the entries apart by volume.
    UBodySetup* TwoHulls() {
        UBodySetup* Setup = NewBodySetup();
        Setup->AggGeom.ConvexElems.Add(MakeConvexBox(5));
        Setup->AggGeom.ConvexElems.Add(MakeConvexBox(10));
        return Setup;
    }
    // Reads little-endian: bytes 02 00 00 00 give 2. The top byte is widened to uint32 before the
    // shift so a byte of 128 or more is not shifted into the sign bit of an int.
    static int32 ReadInt32(const TArray<uint8>& Blob, int32 Offset) {
        return int32(Blob[Offset] | Blob[Offset + 1] << 8 | Blob[Offset + 2] << 16 | uint32(Blob[Offset + 3]) << 24);
    }
};

// Adds itself to the log redirector on construction and removes itself on destruction. Its Errors
// string only holds what was logged in between.
struct FErrorCapture : FOutputDevice {
    std::string Errors;
    FErrorCapture() { FLogRedirector::Get().AddDevice(this); }
    ~FErrorCapture() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        if (Verbosity != EVerbosityLevel::Error) return;
        // Each TCHAR is narrowed to char. That is enough for the ASCII phrases the tests search
        // for.
        for (const TCHAR* Cursor = Text; *Cursor; ++Cursor) Errors += char(*Cursor);
        Errors += '\n';
    }
};

TEST_F(CookedCollisionDataTest, TheBlobListsEveryHullAsItIsAndMirrored) {
    UBodySetup* Setup = TwoHulls();
    FDerivedDataPhysXCooker Cooker(FName(u"PhysXPC"), Setup);
    TArray<uint8> Blob;
    ASSERT_TRUE(Cooker.CanBuild());
    ASSERT_TRUE(Cooker.Build(Blob));
    // The blob must hold more than the 11 header bytes that an empty cook produces (see
    // SimpleAsComplexCooksNoTriangleMesh) before any header byte is indexed.
    ASSERT_GT(Blob.Num(), 11);
    EXPECT_EQ(Blob[0], 1);
    // The counts at offsets 1 and 5 match the sizes of the reader's two mesh arrays checked below.
    EXPECT_EQ(ReadInt32(Blob, 1), 2);
    EXPECT_EQ(ReadInt32(Blob, 5), 2);
    EXPECT_EQ(Blob[9], 0);
    EXPECT_EQ(Blob[10], 0);
    FCookedDataReader Reader;
    ASSERT_TRUE(Reader.Read(Blob));
    ASSERT_EQ(Reader.ConvexMeshes.Num(), 2);
    ASSERT_EQ(Reader.ConvexMeshesNegX.Num(), 2);
    // The second hull is the larger one: entries keep element order.
    EXPECT_GT(Reader.ConvexMeshes[1]->getVolume(), Reader.ConvexMeshes[0]->getVolume());
    // The reader's meshes are released by the test itself, from both arrays.
    for (physx::PxConvexMesh* Mesh : Reader.ConvexMeshes) Mesh->release();
    for (physx::PxConvexMesh* Mesh : Reader.ConvexMeshesNegX) Mesh->release();
}

TEST_F(CookedCollisionDataTest, ABigEndianBlobIsReadWithSwappedCounts) {
    TArray<uint8> Blob;
    FDerivedDataPhysXCooker(FName(u"PhysXPC"), TwoHulls()).Build(Blob);
    // With the first byte at 0, the reader must treat the counts as big-endian. Each four-byte
    // count at offsets 1 and 5 is therefore reversed in place.
    Blob[0] = 0;
    for (int32 Offset : {1, 5}) std::swap(Blob[Offset], Blob[Offset + 3]), std::swap(Blob[Offset + 1], Blob[Offset + 2]);
    FCookedDataReader Reader;
    ASSERT_TRUE(Reader.Read(Blob));
    EXPECT_EQ(Reader.ConvexMeshes.Num(), 2);
    for (physx::PxConvexMesh* Mesh : Reader.ConvexMeshes) Mesh->release();
    for (physx::PxConvexMesh* Mesh : Reader.ConvexMeshesNegX) Mesh->release();
}

TEST_F(CookedCollisionDataTest, LoadingMakesTheMeshesAndDropsTheBytes) {
    UBodySetup* Setup = TwoHulls();
    Setup->bGenerateMirroredCollision = false;
    // Mirroring is turned off, so loading should make only the plain mesh of each hull.
    Setup->LoadPhysicsMeshes();
    EXPECT_TRUE(Setup->bPhysicsMeshesCreated);
    // After loading, the cooked bytes are no longer held by the setup.
    EXPECT_EQ(Setup->CookedData.Num(), 0);
    for (const FKConvexElem& Convex : Setup->AggGeom.ConvexElems) {
        EXPECT_NE(Convex.ConvexMesh, nullptr);
        EXPECT_EQ(Convex.MirroredConvexMesh, nullptr);
    }
    Setup->ReleasePhysicsMeshes();
}

TEST_F(CookedCollisionDataTest, SimpleAsComplexCooksNoTriangleMesh) {
    UBodySetup* Setup = TwoHulls();
    Setup->CollisionTraceFlag = CTF_UseComplexAsSimple;
    TArray<uint8> Blob;
    FDerivedDataPhysXCooker(FName(u"PhysXPC"), Setup).Build(Blob);
    // Complex-as-simple setups use no hulls; without triangle data nothing else is cooked.
    EXPECT_EQ(Blob.Num(), 11);
    EXPECT_EQ(ReadInt32(Blob, 1), 0);
}

TEST_F(CookedCollisionDataTest, DamagedCookedDataIsReportedAndTheHullsAreSkipped) {
    UBodySetup* Setup = TwoHulls();
    TArray<uint8> Blob;
    FDerivedDataPhysXCooker(FName(u"PhysXPC"), Setup).Build(Blob);
    const struct {
        const char* What;
        int32 Keep;
        int32 Corrupt;
    } Cases[] = {{"truncated", 40, -1}, {"header only", 5, -1}, {"bad entry byte", -1, 11}, {"stream bytes", -1, 20}};
    for (const auto& Case : Cases) {
        UBodySetup* Damaged = TwoHulls();
        // Every case damages its own copy of the one good blob and gives it to a fresh setup.
        TArray<uint8> Bytes = Blob;
        if (Case.Keep >= 0) Bytes.SetNum(Case.Keep);
        if (Case.Corrupt >= 0) Bytes[Case.Corrupt] ^= 0x5A;
        Damaged->CookedData.Add(FName(u"PhysXPC"), Bytes);
        // Made inside the loop, so each case sees only its own errors.
        FErrorCapture Capture;
        Damaged->LoadPhysicsMeshes();
        EXPECT_NE(Capture.Errors.find("Damaged cooked collision data in package "), std::string::npos) << Case.What;
        EXPECT_NE(Capture.Errors.find("BodySetup"), std::string::npos) << Case.What;
        // A damaged blob still counts as loaded: the setup is marked created and its convex
        // elements are dropped instead of being left without meshes.
        EXPECT_TRUE(Damaged->bPhysicsMeshesCreated) << Case.What;
        EXPECT_EQ(Damaged->AggGeom.ConvexElems.Num(), 0) << Case.What;
    }
}

TEST_F(CookedCollisionDataTest, TheCacheKeyNamesFormatGuidAndFlags) {
    UBodySetup* Setup = NewBodySetup();
    Setup->SetupGuid = FGuid(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    // The key's format version part is 65535 only without a cooking format: with one it is 0.
    const FString Key = FDerivedDataPhysXCooker(FName(u"PhysXPC"), Setup).GetPluginSpecificCacheKeySuffix();
    EXPECT_EQ(Key, FString(u"PhysXPC_0123456789ABCDEF0123456789ABCDEF__1_1_13107_0"));
}

} // namespace
