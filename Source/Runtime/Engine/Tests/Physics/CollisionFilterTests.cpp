/*
 * Tests of PhysicsSimulationFilter on pairs of shape filter words, each pair tried in both orders
 * against a table of body pairs that never collide; of BuildShapeFilterWords, which packs a body's
 * indices, response masks, channel and flags into simulation and query words; and of an FPhysScene
 * whose filter reads queued no-collision tables. Shape() builds the words in the same layout the
 * tables use: word0 body index, word1 block mask, word2 owner, word3 channel and flags.
 */
#include "Physics/CollisionFilter.h"

#include "PhysicsTestBodies.h"

#include "PxScene.h"

#include <gtest/gtest.h>

using namespace physx;

namespace {
// These are the actor attributes that PhysX passes to the filter shader for static, dynamic and
// kinematic actors.
constexpr PxFilterObjectAttributes Static = PxFilterObjectFlag::eRIGID_STATIC;
constexpr PxFilterObjectAttributes Dynamic = PxFilterObjectFlag::eRIGID_DYNAMIC;
constexpr PxFilterObjectAttributes Kinematic = PxFilterObjectFlag::eRIGID_DYNAMIC | PxFilterObjectFlag::eKINEMATIC;

// Simulation words of a shape: body index, block mask, owner identifier, channel and flags.
PxFilterData Shape(uint32 BodyIndex, uint32 BlockMask, uint32 Owner, uint32 Channel, uint32 Flags = 0) {
    // The channel goes in bits 24 to 31 of word3 and the flags in the low bits; channel 5 gives
    // 0x05000000.
    return PxFilterData(BodyIndex, BlockMask, Owner, Channel << 24 | Flags);
}

struct FPairCase {
    const char* Name;
    PxFilterObjectAttributes Attributes0;
    PxFilterData Data0;
    PxFilterObjectAttributes Attributes1;
    PxFilterData Data1;
    // The verdict expected for the pair; Flags is compared only when the verdict is eDEFAULT.
    PxFilterFlags Result;
    PxPairFlags Flags;  // when kept
};
// With this, gtest prints a failing case by its name rather than its bytes.
void PrintTo(const FPairCase& Case, std::ostream* Out) { *Out << Case.Name; }

constexpr uint32 All = 0xFFFFFFFFu;
constexpr uint32 CCD = uint32(EFilterDataFlags::ContinuousCollision);
constexpr uint32 Notify = uint32(EFilterDataFlags::ContactNotify);
constexpr uint32 Modify = uint32(EFilterDataFlags::ModifyContacts);

class PairFilter : public ::testing::TestWithParam<FPairCase> {};
} // namespace

TEST_P(PairFilter, DecidesThePair) {
    const FPairCase& Case = GetParam();
    FNoCollisionTables Tables;
    // The table is keyed by owner 9 (word2) and lists the pair as (4,2), though the cases give
    // bodies 2 and 4, so the lookup must not depend on order.
    Tables.FindOrAdd(9).Add(FRigidBodyIndexPair(4, 2));  // bodies 2 and 4 of component 9 never collide
    PxPairFlags Flags = 0;
    EXPECT_EQ(PhysicsSimulationFilter(Case.Attributes0, Case.Data0, Case.Attributes1, Case.Data1, Flags, &Tables), Case.Result);
    // Pair flags mean something only for a kept pair.
    if (Case.Result == PxFilterFlag::eDEFAULT) EXPECT_EQ(Flags, Case.Flags);
    // The pair's order does not change the verdict.
    PxPairFlags Swapped = 0;
    EXPECT_EQ(PhysicsSimulationFilter(Case.Attributes1, Case.Data1, Case.Attributes0, Case.Data0, Swapped, &Tables), Case.Result);
}

// Kept pairs share the base 0x401; continuous detection adds 0x800 (0xc01), notification adds
// 0x20c, modification adds 0x002 (0x403). For one-sided blocking, shape 0 is on channel 1 and
// blocks channel 2 (bit 2), but shape 1 blocks only channel 3 (bit 3), not channel 1, so the pair
// is suppressed. In the mutual case the static shape blocks channel 1 (bit 1), so the pair is
// kept.
INSTANTIATE_TEST_SUITE_P(
    CollisionFilter, PairFilter,
    ::testing::Values(
        FPairCase{"TwoKinematicBodiesAreKilled", Kinematic, Shape(0, All, 0, 0), Kinematic, Shape(0, All, 0, 0), PxFilterFlag::eKILL, 0},
        FPairCase{"AKinematicDestructibleGoesOnToTheChannels", Kinematic, Shape(0, All, 0, 7, CCD), Kinematic, Shape(0, All, 0, 0),
                  PxFilterFlag::eDEFAULT, 0x401},
        FPairCase{"KinematicAgainstStaticIsSuppressed", Kinematic, Shape(0, All, 0, 1), Static, Shape(0, All, 0, 0), PxFilterFlag::eSUPPRESS, 0},
        FPairCase{"ListedBodiesOfOneComponentAreKilled", Dynamic, Shape(2, All, 9, 5), Dynamic, Shape(4, All, 9, 5), PxFilterFlag::eKILL, 0},
        FPairCase{"UnlistedBodiesOfOneComponentCollide", Dynamic, Shape(2, All, 9, 5), Dynamic, Shape(3, All, 9, 5), PxFilterFlag::eDEFAULT, 0x401},
        FPairCase{"TheSameIndicesOfTwoComponentsCollide", Dynamic, Shape(2, All, 9, 5), Dynamic, Shape(4, All, 8, 5), PxFilterFlag::eDEFAULT, 0x401},
        FPairCase{"BlockingOnOneSideOnlyIsSuppressed", Dynamic, Shape(0, 1u << 2, 0, 1), Dynamic, Shape(0, 1u << 3, 0, 2), PxFilterFlag::eSUPPRESS, 0},
        FPairCase{"MutualBlockingKeepsThePair", Dynamic, Shape(0, 1u << 2, 0, 1), Static, Shape(0, 1u << 1, 0, 2), PxFilterFlag::eDEFAULT, 0x401},
        FPairCase{"ContinuousDetectionWhenEitherWantsIt", Dynamic, Shape(0, All, 0, 1, CCD), Dynamic, Shape(0, All, 0, 1), PxFilterFlag::eDEFAULT, 0xc01},
        FPairCase{"NotificationsWhenEitherWantsThem", Dynamic, Shape(0, All, 0, 1), Static, Shape(0, All, 0, 0, Notify), PxFilterFlag::eDEFAULT,
                  0x401 | 0x20c},
        FPairCase{"ModificationWhenEitherWantsIt", Dynamic, Shape(0, All, 0, 1, Modify), Dynamic, Shape(0, All, 0, 1), PxFilterFlag::eDEFAULT,
                  0x403}),
    [](const ::testing::TestParamInfo<FPairCase>& Info) { return std::string(Info.param.Name); });

// Block responses on channels 0 and 31 set bits 0 and 31 of word1, giving 0x80000001; the overlap
// on channel 2 goes only to the query's word2 as 0x4.
TEST(CollisionFilter, ShapeWordsCarryIndicesMasksChannelAndFlags) {
    FBodyFilterSettings Body;
    Body.RootBodyIndex = 0x12345;
    Body.OwnerObjectIndex = 77;
    Body.SkeletalObjectIndex = 31;
    Body.ObjectType = 5;
    Body.Responses[0] = ECR_BlockValue;
    Body.Responses[2] = ECR_OverlapValue;
    Body.Responses[31] = ECR_BlockValue;
    Body.bUseCCD = true;
    Body.bNotifyRigidBodyCollision = true;
    Body.bComplexAsSimple = true;
    const FShapeFilterWords Words = BuildShapeFilterWords(Body);
    // 0x12345 keeps only its low 16 bits, 0x2345.
    EXPECT_EQ(Words.Simulation.word0, 0x2345u);  // low 16 bits only
    EXPECT_EQ(Words.Simulation.word1, 0x80000001u);
    EXPECT_EQ(Words.Simulation.word2, 31u);
    EXPECT_EQ(Words.Simulation.word3, 5u << 24 | CCD | Notify);
    EXPECT_EQ(Words.SimpleQuery.word0, 77u);
    EXPECT_EQ(Words.SimpleQuery.word2, 0x4u);  // the overlap mask
    // Query words add 1 for simple shapes; complex shapes add 2, plus 1 when complex serves as
    // simple.
    EXPECT_EQ(Words.SimpleQuery.word3, 5u << 24 | CCD | Notify | 1u);
    EXPECT_EQ(Words.ComplexQuery.word3, 5u << 24 | CCD | Notify | 2u | 1u);  // complex serves as simple

    Body.bStatic = true;  // a static body never asks for continuous detection
    Body.bComplexAsSimple = false;
    Body.bSimpleAsComplex = true;
    const FShapeFilterWords StaticWords = BuildShapeFilterWords(Body);
    // The static-shape flag replaces the continuous detection bit.
    EXPECT_EQ(StaticWords.Simulation.word3, 5u << 24 | Notify | uint32(EFilterDataFlags::StaticShape));
    // Simple-as-complex makes the simple shape carry both low bits, 3, while the complex shape
    // keeps only 2.
    EXPECT_EQ(StaticWords.SimpleQuery.word3 & 3u, 3u);
    EXPECT_EQ(StaticWords.ComplexQuery.word3 & 3u, 2u);
}

// The scene's shader reads the tables of its FPhysScene through its constant block: two bodies
// of one component listed as never colliding pass through each other.
TEST(CollisionFilter, AScenesShaderReadsItsNoCollisionTables) {
    ASSERT_TRUE(StartPhysicsForTests());
    for (const bool bListed : {false, true}) {
        SCOPED_TRACE(bListed ? "listed" : "not listed");
        // Each pass uses a fresh scene, so the table from the listed pass can't reach the other.
        FPhysScene Scene;
        if (bListed) {
            TSet<FRigidBodyIndexPair> Table;
            Table.Add(FRigidBodyIndexPair(1, 0));
            // The ground is body 0 and the box body 1, both of owner 9, so listing (1,0) lets the
            // box pass through the ground.
            Scene.QueueNoCollisionTable(9, &Table);
        }
        FPhysicsTestBodies Bodies(Scene);
        // The ground is centred at -50 with half-height 50, so its top is at 0.
        Bodies.AddStaticBox(FVector(0, 0, -50), FVector(500, 500, 50), Shape(0, All, 9, 0));
        FBodyInstance& Box = Bodies.AddDynamicBox(FVector(0, 0, 100), 20, Shape(1, All, 9, 1));
        // 90 steps of 1/60 give 1.5 s of simulation.
        for (int Step = 0; Step < 90; ++Step) Bodies.StepFrame(1.0f / 60);
        const float Z = Box.SyncActor->getGlobalPose().p.z;
        // Listed, the box has fallen through the ground to below -100; not listed, a box of
        // half-size 20 rests with its centre at 20.
        if (bListed) EXPECT_LT(Z, -100.0f);
        else EXPECT_NEAR(Z, 20.0f, 1.5f);
    }
}
