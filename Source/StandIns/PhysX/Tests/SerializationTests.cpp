#include "PxSerialization.h"
#include "PxTestWorld.h"

#include <cstring>

using namespace physx;

namespace {
// Pre-built actors as the engine stores them: shared objects (a material and a convex mesh)
// live in their own collection under fixed identifiers and are written by reference; the
// actors and their shapes are written whole.
class PhysXSerialization : public PhysXScene {
protected:
    void SetUp() override {
        PhysXScene::SetUp();
        Registry = PxSerialization::createSerializationRegistry(TestPhysics());
        std::vector<PxVec3> Corners;
        for (int Corner = 0; Corner < 8; ++Corner) Corners.push_back(PxVec3(Corner & 1 ? 30 : -30, Corner & 2 ? 30 : -30, Corner & 4 ? 30 : -30));
        PxConvexMeshDesc Desc;
        Desc.points = {Corners.data(), sizeof(PxVec3), 8};
        Desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        PxCooking* Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *PxGetFoundation(), PxCookingParams(TestPhysics().getTolerancesScale()));
        PxDefaultMemoryOutputStream Cooked;
        ASSERT_TRUE(Cooking->cookConvexMesh(Desc, Cooked));
        Cooking->release();
        PxDefaultMemoryInputData In(Cooked.getData(), Cooked.getSize());
        Hull = TestPhysics().createConvexMesh(In);
        Shared = PxCreateCollection();
        Shared->add(*Material, 100);
        Shared->add(*Hull, 101);
    }
    void TearDown() override {
        Shared->release();
        Registry->release();
        PhysXScene::TearDown();
        Hull->release();
    }
    // Two static boxes with identifiers 1 and 2 and a dynamic hull-and-sphere body without one.
    std::vector<PxU8> Write(PxCollection*& Actors) {
        Actors = PxCreateCollection();
        for (int Index = 0; Index < 2; ++Index) {
            PxRigidStatic* Wall = TestPhysics().createRigidStatic(PxTransform(PxVec3(300.0f * (Index + 1), 0, 50)));
            PxShape* Box = TestPhysics().createShape(PxBoxGeometry(50, 20, 50), *Material, true);
            Box->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
            Box->setQueryFilterData(PxFilterData(5, 6, 7, 8u + Index));
            Wall->attachShape(*Box);
            Actors->add(*Wall, PxSerialObjectId(Index + 1));
        }
        PxRigidDynamic* Body = TestPhysics().createRigidDynamic(PxTransform(PxVec3(0, 0, 200), PxQuat(0.3f, PxVec3(0, 0, 1))));
        Body->attachShape(*TestPhysics().createShape(PxConvexMeshGeometry(Hull), *Material, true));
        PxShape* Sphere = TestPhysics().createShape(PxSphereGeometry(10), *Material, true);
        Sphere->setLocalPose(PxTransform(PxVec3(0, 0, 40)));
        Body->attachShape(*Sphere);
        PxRigidBodyExt::updateMassAndInertia(*Body, 0.001f);
        Body->setLinearDamping(0.25f);
        Actors->add(*Body);
        PxSerialization::createSerialObjectIds(*Actors, 1);
        PxSerialization::complete(*Actors, *Registry, Shared);
        // The engine's layout: the block starts at offset 128 of its bytes.
        PxDefaultMemoryOutputStream Out;
        const std::vector<PxU8> Padding(128, 0);
        Out.write(Padding.data(), 128);
        EXPECT_TRUE(PxSerialization::serializeCollectionToBinary(Out, *Actors, *Registry, Shared));
        return std::vector<PxU8>(Out.getData(), Out.getData() + Out.getSize());
    }
    // As the engine does: shapes released first (their actors keep them), then the actors,
    // which take their shapes with them.
    static void ReleaseObjects(PxCollection* Collection) {
        std::vector<PxRigidActor*> Actors;
        for (PxU32 Index = 0; Index < Collection->getNbObjects(); ++Index) {
            if (PxShape* Shape = Collection->getObject(Index).is<PxShape>()) Shape->release();
            if (PxRigidActor* Actor = Collection->getObject(Index).is<PxRigidActor>()) Actors.push_back(Actor);
        }
        Collection->release();
        for (PxRigidActor* Actor : Actors) Actor->release();
    }
    PxSerializationRegistry* Registry = nullptr;
    PxConvexMesh* Hull = nullptr;
    PxCollection* Shared = nullptr;
};
} // namespace

TEST_F(PhysXSerialization, ActorsComeBackWithTheirShapesIdentifiersAndSharedObjects) {
    PxCollection* Original = nullptr;
    std::vector<PxU8> Bytes = Write(Original);
    ASSERT_EQ(Original->getNbObjects(), 3u + 4u);  // the shapes were added, not the shared objects
    PxRigidDynamic* OriginalBody = Original->find(3)->is<PxRigidDynamic>();
    ASSERT_NE(OriginalBody, nullptr);  // the unnumbered actor got the next free identifier

    PxCollection* Restored = PxSerialization::createCollectionFromBinary(Bytes.data() + 128, *Registry, Shared, PxU32(Bytes.size() - 128));
    ASSERT_NE(Restored, nullptr);
    EXPECT_EQ(Restored->getNbObjects(), 7u);
    for (PxSerialObjectId Id : {1, 2}) {
        PxRigidStatic* Wall = Restored->find(Id)->is<PxRigidStatic>();
        ASSERT_NE(Wall, nullptr);
        EXPECT_NEAR(Wall->getGlobalPose().p.x, 300.0f * Id, 1e-3f);
        ASSERT_EQ(Wall->getNbShapes(), 1u);
        PxShape* Box;
        Wall->getShapes(&Box, 1);
        EXPECT_NEAR(Box->getGeometry().HalfExtents.y, 20.0f, 1e-4f);
        EXPECT_EQ(Box->getSimulationFilterData().word2, 3u);
        EXPECT_EQ(Box->getQueryFilterData().word3, 7u + Id);
        EXPECT_EQ(Box->getMaterial(0), Material);  // the shared material itself
    }
    PxRigidDynamic* Body = Restored->find(3)->is<PxRigidDynamic>();
    ASSERT_NE(Body, nullptr);
    EXPECT_NEAR(Body->getMass(), OriginalBody->getMass(), 1e-2f);
    EXPECT_NEAR(Body->getCMassLocalPose().p.z, OriginalBody->getCMassLocalPose().p.z, 1e-3f);
    EXPECT_EQ(Body->getLinearDamping(), 0.25f);
    EXPECT_NEAR(Body->getGlobalPose().q.z, OriginalBody->getGlobalPose().q.z, 1e-5f);
    PxShape* Parts[2];
    ASSERT_EQ(Body->getShapes(Parts, 2), 2u);
    EXPECT_EQ(Parts[0]->getGeometry().ConvexMesh, Hull);
    EXPECT_NEAR(Parts[1]->getLocalPose().p.z, 40.0f, 1e-4f);

    // The restored actors work in a scene.
    for (PxSerialObjectId Id : {1, 2, 3}) Scene->addActor(*Restored->find(Id)->is<PxRigidActor>());
    PxQueryHit Hit;
    ASSERT_TRUE(Scene->raycast(PxVec3(600, 0, 500), PxVec3(0, 0, -1), 1000, Hit));
    EXPECT_EQ(Hit.actor, Restored->find(2));
    EXPECT_NEAR(Hit.distance, 400.0f, 0.5f);
    ReleaseObjects(Original);
    ReleaseObjects(Restored);
}

TEST_F(PhysXSerialization, AnIncompleteCollectionIsNotWritten) {
    PxRigidStatic* Wall = TestPhysics().createRigidStatic(PxTransform());
    Wall->attachShape(*TestPhysics().createShape(PxBoxGeometry(10, 10, 10), *Material, true));
    PxCollection* Actors = PxCreateCollection();
    Actors->add(*Wall, 1);
    PxDefaultMemoryOutputStream Out;
    EXPECT_FALSE(PxSerialization::serializeCollectionToBinary(Out, *Actors, *Registry));  // its shape is missing
    EXPECT_EQ(Out.getSize(), 0u);
    PxSerialization::complete(*Actors, *Registry, Shared);  // adds the shape, not the shared material
    EXPECT_EQ(Actors->getNbObjects(), 2u);
    EXPECT_FALSE(PxSerialization::serializeCollectionToBinary(Out, *Actors, *Registry));  // the material is neither in it nor external
    EXPECT_NE(TestErrors().Messages.back().find("complete the collection"), std::string::npos);
    EXPECT_TRUE(PxSerialization::serializeCollectionToBinary(Out, *Actors, *Registry, Shared));
    Actors->release();
    Wall->release();
}

// Damaged or mismatched input creates nothing (the leak checker of the sanitizer build sees to
// the objects made before the fault was found) and names the fault.
TEST_F(PhysXSerialization, DamagedInputIsRefusedWithAClearError) {
    PxCollection* Original = nullptr;
    const std::vector<PxU8> Good = Write(Original);
    PxCollection* WrongKinds = PxCreateCollection();
    WrongKinds->add(*Hull, 100);  // a mesh where the material should be
    WrongKinds->add(*Material, 101);
    struct FCase {
        const char* Name;
        size_t Flip;               // offset of a byte to change, 0 for none
        PxU32 Keep;                // bytes of the block given, 0 for all
        const PxCollection* External;
        const char* Expected;
    };
    const FCase Cases[] = {
        {"PayloadByte", 128 + 60, 0, Shared, "checksum"},
        {"Truncated", 0, 100, Shared, "truncated"},
        {"NoExternalReferences", 0, 0, nullptr, "external objects"},
        {"WrongExternalKinds", 0, 0, WrongKinds, "wrong type"},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<PxU8> Bytes = Good;
        if (Case.Flip) Bytes[Case.Flip] ^= 0x5A;
        TestErrors().Messages.clear();
        const PxU32 Size = Case.Keep ? Case.Keep : PxU32(Bytes.size() - 128);
        EXPECT_EQ(PxSerialization::createCollectionFromBinary(Bytes.data() + 128, *Registry, Case.External, Size), nullptr);
        ASSERT_FALSE(TestErrors().Messages.empty());
        EXPECT_NE(TestErrors().Messages.back().find(Case.Expected), std::string::npos) << TestErrors().Messages.back();
    }
    WrongKinds->release();
    ReleaseObjects(Original);
}
