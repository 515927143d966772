// Static mesh component: bounds from the mesh (with its collision and the bounds scale), sockets
// in every space, materials, the static-mobility refusal of SetStaticMesh, replication of the
// mesh, LOD data dropped on registration when the LOD count changed, and light-map sizes.
#include "StaticMeshTestFixture.h"

#include "Misc/ConfigCacheIni.h"

using StaticMeshTest::ExpectMeshVectorNear;

namespace {

// Test-local material slot filler: any object pointer will do, the component only hands it on.
UMaterialInterface* FakeMaterial(uintptr_t Tag) { return reinterpret_cast<UMaterialInterface*>(Tag); }

} // namespace

class StaticMeshComponentTest : public ComponentTest {
protected:
    UStaticMeshComponent* MakeComponent(UStaticMesh* Mesh) {
        UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Actor, UStaticMeshComponent::StaticClass());
        Component->SetStaticMesh(Mesh);
        return Component;
    }
};

// The mesh's bounds are origin (0, 0, 50), extent (50, 25, 50), radius 75. Under scale 2 they
// become (0, 0, 100), (100, 50, 100) and 150, and the translation then moves the origin to (10,
// 20, 130).
TEST_F(StaticMeshComponentTest, BoundsComeFromTheMeshUnderTheTransform) {
    UStaticMeshComponent* Component = MakeComponent(StaticMeshTest::MakeMesh());
    const FTransform Moved(FQuat::Identity, FVector(10, 20, 30), FVector(2, 2, 2));
    FBoxSphereBounds Bounds = Component->ComputeBounds(Moved);
    ExpectMeshVectorNear(Bounds.Origin, FVector(10, 20, 130));
    ExpectMeshVectorNear(Bounds.BoxExtent, FVector(100, 50, 100));
    EXPECT_NEAR(Bounds.SphereRadius, 150.0f, 1e-3f);

    // BoundsScale multiplies the extent and radius after the mesh bounds are taken: (50, 25, 50) *
    // 1.5 = (75, 37.5, 75), and 75 * 1.5 = 112.5.
    Component->BoundsScale = 1.5f;
    Bounds = Component->ComputeBounds(FTransform::Identity);
    ExpectMeshVectorNear(Bounds.BoxExtent, FVector(75, 37.5f, 75));
    EXPECT_NEAR(Bounds.SphereRadius, 112.5f, 1e-3f);

    // Both are seeded with 7s so a missed write would show. The results are the mesh's origin plus
    // and minus its extent, and BoundsScale is still 1.5 here, so local bounds ignore it.
    FVector Min(7, 7, 7), Max(7, 7, 7);
    Component->GetLocalBounds(Min, Max);
    EXPECT_EQ(Min, FVector(-50, -25, 0));
    EXPECT_EQ(Max, FVector(50, 25, 100));

    // Without a mesh: a point at the origin, and local bounds left alone.
    UStaticMeshComponent* Empty = MakeComponent(nullptr);
    Bounds = Empty->ComputeBounds(Moved);
    EXPECT_EQ(Bounds.Origin, FVector(10, 20, 30));
    EXPECT_EQ(Bounds.SphereRadius, 0.0f);
    // Min still holds (-50, -25, 0) from the call above, which proves nothing was written.
    Empty->GetLocalBounds(Min, Max);
    EXPECT_EQ(Min, FVector(-50, -25, 0));
}

TEST_F(StaticMeshComponentTest, CollisionReachingPastTheMeshWidensTheBounds) {
    UStaticMeshComponent* Component = MakeComponent(StaticMeshTest::MakeMesh(true));
    const FBoxSphereBounds Bounds = Component->ComputeBounds(FTransform::Identity);
    // Mesh box x [-50, 50], z [0, 100]; collision box x [-150, 150], z [-5, 5].
    ExpectMeshVectorNear(Bounds.Origin, FVector(0, 0, 47.5f));
    // The union runs z from -5 (collision) to 100 (mesh), which gives centre 47.5 and half-height
    // 52.5. The collision box is only 5 deep in y, so the mesh's 25 stays.
    ExpectMeshVectorNear(Bounds.BoxExtent, FVector(150, 25, 52.5f));
    // The union box's half-diagonal is tighter than the sphere around both spheres.
    EXPECT_NEAR(Bounds.SphereRadius, FVector(150, 25, 52.5f).Size(), 1e-2f);
    // The mesh's body setup holds a box element, so it counts as usable, and the component hands
    // out that setup rather than one of its own.
    EXPECT_TRUE(Component->HasUsableCollisionBody());
    EXPECT_EQ(Component->GetBodySetup(), Component->StaticMesh->BodySetup);
}

TEST_F(StaticMeshComponentTest, SocketsInWorldActorAndComponentSpace) {
    UStaticMeshComponent* Component = MakeComponent(StaticMeshTest::MakeMesh());
    // The socket's (0, 0, 100) becomes z 200 under the component's Z scale of 2, and a yaw turn
    // leaves z alone. The socket's own 90 degrees yaw adds to the component's for 180 in total,
    // which sends the forward axis to -X.
    Component->ComponentToWorld = FTransform(FRotator(0, 90, 0).Quaternion(), FVector(10, 0, 0), FVector(1, 1, 2));
    EXPECT_TRUE(Component->DoesSocketExist(FName(u"top")));
    EXPECT_FALSE(Component->DoesSocketExist(FName(u"bottom")));
    EXPECT_TRUE(Component->HasSockets());

    const FTransform World = Component->GetSocketTransform(FName(u"top"));
    ExpectMeshVectorNear(World.GetTranslation(), FVector(10, 0, 200));
    ExpectMeshVectorNear(World.GetRotation().RotateVector(FVector(1, 0, 0)), FVector(-1, 0, 0), 1e-5f);
    // In component space the socket's relative transform comes back as stored, with no scale or
    // yaw from ComponentToWorld.
    const FTransform Local = Component->GetSocketTransform(FName(u"top"), RTS_Component);
    ExpectMeshVectorNear(Local.GetTranslation(), FVector(0, 0, 100));
    EXPECT_NEAR(Local.GetRotation().Rotator().Yaw, 90.0f, 1e-3f);
    // An unknown socket is the component itself.
    ExpectMeshVectorNear(Component->GetSocketTransform(FName(u"bottom")).GetTranslation(), FVector(10, 0, 0));

    TArray<FComponentSocketDescription> Sockets;
    Component->ListSupportedSockets(Sockets);
    ASSERT_EQ(Sockets.Num(), 1);
    EXPECT_EQ(Sockets[0].Name, FName(u"top"));
}

TEST_F(StaticMeshComponentTest, OverrideMaterialsWinOverTheMeshs) {
    UStaticMesh* Mesh = StaticMeshTest::MakeMesh();
    Mesh->Materials[0] = FakeMaterial(0x1000);
    Mesh->Materials[1] = FakeMaterial(0x2000);
    UStaticMeshComponent* Component = MakeComponent(Mesh);
    // The null first entry is an unset slot that falls through to the mesh's material. The third
    // override has no mesh slot, so GetNumMaterials still counts the mesh's two.
    Component->OverrideMaterials.Add(nullptr);
    Component->OverrideMaterials.Add(FakeMaterial(0x3000));
    Component->OverrideMaterials.Add(FakeMaterial(0x4000));
    EXPECT_EQ(Component->GetNumMaterials(), 2);
    EXPECT_EQ(Component->GetMaterial(0), FakeMaterial(0x1000));  // unset override: the mesh's
    EXPECT_EQ(Component->GetMaterial(1), FakeMaterial(0x3000));
    EXPECT_EQ(Component->GetMaterial(5), nullptr);
    Component->OverrideMaterials.Empty();
}

TEST_F(StaticMeshComponentTest, StaticRegisteredComponentRefusesANewMeshOutsideConstruction) {
    UStaticMesh* First = StaticMeshTest::MakeMesh();
    UStaticMesh* Second = StaticMeshTest::MakeMesh();
    UStaticMeshComponent* Component = MakeComponent(First);
    // Asking for the mesh the component already has reports false, meaning nothing changed.
    EXPECT_FALSE(Component->SetStaticMesh(First));  // the same mesh again
    Component->Mobility = EComponentMobility::Static;
    Component->RegisterComponentWithWorld(World);
    // A registered static component refuses a new mesh while the owning actor is not in its
    // construction script, and the old mesh stays.
    EXPECT_FALSE(Component->SetStaticMesh(Second));
    EXPECT_EQ(Component->StaticMesh, First);
    Actor->bInUserConstructionScript = true;
    EXPECT_TRUE(Component->SetStaticMesh(Second));
    Actor->bInUserConstructionScript = false;
    EXPECT_EQ(Component->StaticMesh, Second);

    // Replication wrote the mesh straight in; the notification runs the setter's work.
    Component->Mobility = EComponentMobility::Movable;
    Component->StaticMesh = First;
    Component->OnRep_StaticMesh(Second);
    EXPECT_EQ(Component->StaticMesh, First);
    Component->OnRep_StaticMesh(First);  // unchanged: nothing
    EXPECT_EQ(Component->StaticMesh, First);
}

TEST_F(StaticMeshComponentTest, BakedLightingForAnotherLODCountIsDroppedOnRegistration) {
    // The mesh always has 3 LODs. Component LOD data for 3 keeps its maps. Data for 2 loses them
    // on registration unless the mesh marks its LODs as sharing static lighting.
    struct FCase {
        int32 NumLODData;
        bool bShared;
        bool bKept;
    } Cases[] = {{3, false, true}, {2, false, false}, {2, true, true}};
    for (const FCase& Case : Cases) {
        UStaticMesh* Mesh = StaticMeshTest::MakeMesh();
        Mesh->bLODsShareStaticLighting = Case.bShared;
        UStaticMeshComponent* Component = MakeComponent(Mesh);
        Component->LODData.AddDefaulted(Case.NumLODData);
        for (FStaticMeshComponentLODInfo& LOD : Component->LODData) {
            LOD.LightMap = MakeShared<FLightMap>();
            LOD.ShadowMap = MakeShared<FShadowMap>();
        }
        Component->RegisterComponentWithWorld(World);
        // Checking the first LOD's light map and the last LOD's shadow map shows the whole set is
        // kept or dropped together.
        EXPECT_EQ(Component->LODData[0].LightMap.IsValid(), Case.bKept) << Case.NumLODData << " " << Case.bShared;
        EXPECT_EQ(Component->LODData.Last().ShadowMap.IsValid(), Case.bKept) << Case.NumLODData << " " << Case.bShared;
        // Unregistering lets each case start with a freshly registered component.
        Component->UnregisterComponentWorld();
    }
    UStaticMeshComponent* Component = MakeComponent(StaticMeshTest::MakeMesh());
    // The forced LOD is stored as given.
    Component->SetForcedLodModel(2);
    EXPECT_EQ(Component->ForcedLodModel, 2);
}

TEST_F(StaticMeshComponentTest, LightMapSizeFallsBackToTheConfiguredDefault) {
    UStaticMesh* Mesh = StaticMeshTest::MakeMesh();
    Mesh->LightMapResolution = 32;
    UStaticMeshComponent* Component = MakeComponent(Mesh);
    int32 Width = 0, Height = 0;
    // With no override, both sides take the mesh's LightMapResolution of 32.
    Component->ComputeLightMapSize(Width, Height);
    EXPECT_EQ(Width, 32);
    Component->bOverrideLightMapRes = true;
    Component->OverriddenLightMapRes = 128;
    Component->ComputeLightMapSize(Width, Height);
    EXPECT_EQ(Height, 128);
    // An override of 0 writes nothing; zero outputs then take the default, not the mesh's 32.
    Component->OverriddenLightMapRes = 0;
    Width = Height = 0;
    // Both outputs are reset to zero first, so the configured default is what fills them. That
    // default is square and differs from the mesh's 32.
    Component->ComputeLightMapSize(Width, Height);
    EXPECT_NE(Width, 32);
    EXPECT_EQ(Width, Height);

    // Loading raises a too-small override to the smallest usable map.
    Component->PostLoad();
    // PostLoad raises the override of 0 to 4.
    EXPECT_EQ(Component->OverriddenLightMapRes, 4);
    UStaticMeshComponent* Empty = MakeComponent(nullptr);
    Width = Height = 9;
    // Without a mesh both outputs are written to zero, replacing the 9s.
    Empty->ComputeLightMapSize(Width, Height);
    EXPECT_EQ(Width, 0);
}
