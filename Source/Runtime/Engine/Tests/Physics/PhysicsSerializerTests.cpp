// Snapshots of static actors: written with identifiers given to the bodies and the shared
// objects numbered after them, read back only with the switch, and refused when damaged.
#include "SingleBodyTestScene.h"

#include "Misc/CommandLine.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsSerializer.h"
#include "PxPhysics.h"

#include <cstring>

namespace {

class PhysicsSerializerTest : public SingleBodyTest {
protected:
    void SetUp() override {
        SingleBodyTest::SetUp();
        // The tests set the command line, so it is saved here and restored in TearDown. It is
        // saved as empty if the command line was never initialized.
        SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
        Setup = BoxSetup(100);
        // Three boxes 300 apart along X, all sharing one setup.
        for (int32 Index = 0; Index < 3; ++Index) Bodies.Add(&Make(Setup, At(300.0f * Index, 0, 0)));
        Materials.Add(UPhysicalMaterial::GetDefaultPhysicalMaterial());
        Serializer = NewObject<UPhysicsSerializer>(GetTransientPackageObject());
    }
    void TearDown() override {
        // The actors that loading creates are held only by ActorsById, so each is released here.
        for (auto& Entry : Serializer->ActorsById) Entry.Value->release();
        FCommandLine::Set(*SavedCommandLine);
        SingleBodyTest::TearDown();
    }
    FString SavedCommandLine;
    UBodySetup* Setup = nullptr;
    TArray<FBodyInstance*> Bodies;
    TArray<UPhysicalMaterial*> Materials;
    UPhysicsSerializer* Serializer = nullptr;
};

TEST_F(PhysicsSerializerTest, ASnapshotRoundTripsOnlyWithTheSwitch) {
    TArray<uint8> Snapshot;
    ASSERT_TRUE(UPhysicsSerializer::SerializeActors(Bodies, {Setup}, Materials, Snapshot));
    ASSERT_GT(Snapshot.Num(), 128);
    // A leading byte of 1 is followed by an 8-byte number, copied out byte by byte to avoid an
    // unaligned read. It is 4 because the three bodies take identifiers 1 to 3 and the shared
    // objects are numbered after them.
    EXPECT_EQ(Snapshot[0], 1);
    uint64 FirstShared = 0;
    std::memcpy(&FirstShared, Snapshot.GetData() + 1, 8);
    EXPECT_EQ(FirstShared, 4u);
    // Serializing writes each body's identifier back into it, in array order.
    for (int32 Index = 0; Index < 3; ++Index) EXPECT_EQ(Bodies[Index]->RigidActorSyncId, uint64(Index + 1));

    Serializer->SnapshotData.Add(FName(u"PhysXPC"), Snapshot);
    FCommandLine::Set(u"-game");
    // Without the switch on the command line, loading adds nothing.
    Serializer->LoadActorsFromBinary({Setup}, Materials);
    EXPECT_EQ(Serializer->ActorsById.Num(), 0);

    FCommandLine::Set(u"-game -physxserialization");
    Serializer->LoadActorsFromBinary({Setup}, Materials);
    ASSERT_EQ(Serializer->ActorsById.Num(), 3);
    for (int32 Index = 0; Index < 3; ++Index) {
        physx::PxRigidActor* Actor = Serializer->FindActorById(uint64(Index + 1));
        ASSERT_NE(Actor, nullptr);
        // The loaded actors are new objects, not the live ones, but keep their positions.
        EXPECT_NE(Actor, Bodies[Index]->SyncActor);
        EXPECT_EQ(Actor->getNbShapes(), 1u);
        EXPECT_NEAR(Actor->getGlobalPose().p.x, 300.0f * Index, 1e-3f);
    }
    EXPECT_EQ(Serializer->FindActorById(9), nullptr);
}

TEST_F(PhysicsSerializerTest, ADamagedSnapshotGivesNoActors) {
    TArray<uint8> Snapshot;
    ASSERT_TRUE(UPhysicsSerializer::SerializeActors(Bodies, {Setup}, Materials, Snapshot));
    FCommandLine::Set(u"-PhysxSerialization");
    for (int32 Cut : {100, 140, Snapshot.Num() - 4}) {
        SCOPED_TRACE(Cut);
        // Only the first Cut bytes are kept. The cuts fall early in the data and just short of its
        // end.
        TArray<uint8> Damaged(Snapshot.GetData(), Cut);
        // FindOrAdd overwrites the previous cut's entry under the same key.
        Serializer->SnapshotData.FindOrAdd(FName(u"PhysXPC")) = Damaged;
        Serializer->LoadActorsFromBinary({Setup}, Materials);
        EXPECT_EQ(Serializer->ActorsById.Num(), 0);
    }
}

} // namespace
