/*
 * Tests of UBodySetup, each run after physics has been started: volume from every primitive kind
 * and from convex hulls under scale, mass from the material's density and exponent, one GUID per
 * non-template setup, deferred release of convex meshes, and copies that take properties but never
 * meshes. Tests that load meshes end by releasing them and then flushing the pending-release
 * queue, so no mesh outlives its test.
 */
#include "BodyTestHelpers.h"

#include "Physics/PhysicsEngine.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class BodySetupTest : public ::testing::Test {
protected:
    // ASSERT inside SetUp aborts the test when the physics SDK cannot start, so no test body runs
    // without it.
    void SetUp() override { ASSERT_TRUE(StartPhysicsForTests()); }
};

TEST_F(BodySetupTest, VolumeScalesPrimitivesByTheSmallestComponentAndHullsByAll) {
    UBodySetup* Setup = NewBodySetup();
    // A setup with no elements reports zero volume and zero mass rather than failing.
    EXPECT_EQ(Setup->ComputeVolume(FVector(1, 1, 1)), 0.0f);
    EXPECT_EQ(Setup->ComputeMass(nullptr), 0.0f);
    FKSphereElem Sphere;
    Sphere.Radius = 10;
    FKBoxElem Box;
    Box.X = 2, Box.Y = 3, Box.Z = 4;
    FKSphylElem Sphyl;
    Sphyl.Radius = 5, Sphyl.Length = 10;
    Setup->AggGeom.SphereElems.Add(Sphere);
    Setup->AggGeom.BoxElems.Add(Box);
    Setup->AggGeom.SphylElems.Add(Sphyl);
    Setup->AggGeom.ConvexElems.Add(MakeConvexBox(5));
    Setup->LoadPhysicsMeshes();
    ASSERT_NE(Setup->AggGeom.ConvexElems[0].ConvexMesh, nullptr);
    // Sphere r=10 gives 4.18869·1000 ≈ 4188.7; box 2×3×4 gives 24, so X, Y and Z are full lengths;
    // capsule r=5, L=10 gives π·25·(10 + 4/3·5) ≈ 1309. The convex box of half 5 adds 10³ = 1000.
    const float Primitives = 4.1886854f * 1000.0f + 24.0f + (10.0f + 1.3333f * 5.0f) * 25.0f * 3.1415927f;
    EXPECT_NEAR(Setup->ComputeVolume(FVector(1, 1, 1)), Primitives + 1000.0f, 0.05f);
    // With scale (2,1,1) the primitives scale by the smallest component, 1, and stay the same,
    // while the hull scales by the product, 2, so 1000 becomes 2000.
    EXPECT_NEAR(Setup->ComputeVolume(FVector(2, 1, 1)), Primitives + 2000.0f, 0.05f);
    // Release only queues the meshes; the next call frees them.
    Setup->ReleasePhysicsMeshes();
    ReleasePendingPhysicsResources();
}

TEST_F(BodySetupTest, MassUsesTheMaterialsDensityAndClampedExponent) {
    UBodySetup* Setup = NewBodySetup();
    FKBoxElem Box;
    Box.X = Box.Y = Box.Z = 100;
    Setup->AggGeom.BoxElems.Add(Box);
    // The 100-unit box has volume 1e6, and 1e6^0.75 ≈ 31623.
    EXPECT_NEAR(Setup->ComputeMass(nullptr), std::pow(1e6f, 0.75f), 1.0f);  // no material: density 1, exponent 0.75
    UPhysicalMaterial* Material = NewObject<UPhysicalMaterial>(GetTransientPackageObject());
    Setup->PhysMaterial = Material;
    // With density 1 and power 1 the 1e6 box weighs 1000, so material density counts as a
    // thousandth per cubic unit; 0.0001 and 1 bound the exponent, and density 0 still gives
    // 9e-5·1e6 = 90.
    const struct {
        float Density, Power, Expected;
    } Cases[] = {
        {1.0f, 0.0f, std::pow(1000.0f, 0.0001f)},  // power 0 works as 0.0001
        {1.0f, 3.0f, 1000.0f},                      // power above 1 works as 1
        {0.0f, 1.0f, 90.0f},                        // density 0 works as 9e-5 per cubic unit
    };
    for (const auto& Case : Cases) {
        Material->Density = Case.Density;
        Material->RaiseMassToPower = Case.Power;
        // Tolerance is relative, 1e-4 of the expected mass; the streamed density and power name
        // the failing case.
        EXPECT_NEAR(Setup->ComputeMass(nullptr), Case.Expected, Case.Expected * 1e-4f) << Case.Density << " " << Case.Power;
    }
    Setup->DefaultInstance.MassScale = 2.0f;
    // The last case's material (density 0, power 1) is still set, so MassScale 2 doubles 90 to
    // 180.
    EXPECT_NEAR(Setup->ComputeMass(nullptr), 180.0f, 0.02f);
}

TEST_F(BodySetupTest, OnlyNonTemplateSetupsGetADistinctGuid) {
    // The class default object is a template, so it has no valid GUID.
    const UBodySetup* Default = UBodySetup::StaticClass()->GetDefaultObject<UBodySetup>();
    EXPECT_FALSE(Default->SetupGuid.IsValid());
    EXPECT_EQ(Default->DefaultInstance.ObjectType, ECC_PhysicsBody);
    UBodySetup* First = NewBodySetup();
    UBodySetup* Second = NewBodySetup();
    EXPECT_TRUE(First->SetupGuid.IsValid());
    EXPECT_NE(First->SetupGuid, Second->SetupGuid);
    const FGuid Before = First->SetupGuid;
    // Resetting cooked data gives the setup a new GUID.
    First->ResetCookedData();
    EXPECT_NE(First->SetupGuid, Before);
}

TEST_F(BodySetupTest, ReleasedMeshesWaitForTheDeferredRelease) {
    UBodySetup* Setup = NewBodySetup();
    // Releasing with nothing loaded is allowed and leaves the created flag false.
    Setup->ReleasePhysicsMeshes();
    EXPECT_FALSE(Setup->bPhysicsMeshesCreated);
    Setup->AggGeom.ConvexElems.Add(MakeConvexBox(5));
    Setup->LoadPhysicsMeshes();
    ASSERT_TRUE(Setup->bPhysicsMeshesCreated);
    physx::PxConvexMesh* Mesh = Setup->AggGeom.ConvexElems[0].ConvexMesh;
    // The count is taken first because the global queue may already hold entries from elsewhere.
    const int32 Pending = GPhysXPendingKillConvex.Num();
    Setup->ReleasePhysicsMeshes();
    // The element's pointer is cleared at once, while the mesh itself waits in
    // GPhysXPendingKillConvex.
    EXPECT_EQ(Setup->AggGeom.ConvexElems[0].ConvexMesh, nullptr);
    EXPECT_EQ(GPhysXPendingKillConvex.Num(), Pending + 2);  // as it is and mirrored
    EXPECT_TRUE(GPhysXPendingKillConvex.Contains(Mesh));
    ReleasePendingPhysicsResources();
}

TEST_F(BodySetupTest, CopiesShareNoMeshes) {
    UBodySetup* Source = NewBodySetup();
    Source->AggGeom.ConvexElems.Add(MakeConvexBox(5));
    Source->PhysicsType = PhysType_Simulated;
    Source->bDoubleSidedGeometry = true;
    Source->DefaultInstance.MassScale = 3.0f;
    Source->LoadPhysicsMeshes();
    UBodySetup* Copy = NewBodySetup();
    // The copy takes the hull's description but not its cooked mesh, and it keeps its own GUID.
    Copy->CopyPhysicsPropertiesFrom(Source);
    ASSERT_EQ(Copy->AggGeom.ConvexElems.Num(), 1);
    EXPECT_EQ(Copy->AggGeom.ConvexElems[0].ConvexMesh, nullptr);
    EXPECT_NE(Source->AggGeom.ConvexElems[0].ConvexMesh, nullptr);
    EXPECT_EQ(Copy->PhysicsType, PhysType_Simulated);
    EXPECT_TRUE(Copy->bDoubleSidedGeometry);
    EXPECT_EQ(Copy->DefaultInstance.MassScale, 3.0f);
    EXPECT_NE(Copy->SetupGuid, Source->SetupGuid);
    // Only Source loaded meshes, so only Source releases them.
    Source->ReleasePhysicsMeshes();
    ReleasePendingPhysicsResources();
}

} // namespace
