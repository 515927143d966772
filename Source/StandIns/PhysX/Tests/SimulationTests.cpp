#include "PxTestWorld.h"

#include <atomic>
#include <thread>

using namespace physx;

TEST_F(PhysXScene, BoxFallsAndRestsOnTheGroundThenSleeps) {
    AddGround();
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 300));
    EXPECT_NEAR(Box->getMass(), 1000.0f, 1.0f);  // 100 cm cube at 0.001 kg/cm^3
    Step(240);
    EXPECT_NEAR(Box->getGlobalPose().p.z, 50.0f, 1.5f);
    EXPECT_NEAR(Box->getGlobalPose().p.x, 0.0f, 0.5f);
    EXPECT_LT(Box->getLinearVelocity().magnitude(), 1.0f);
    EXPECT_TRUE(Box->isSleeping());
    EXPECT_EQ(Box->getWakeCounter(), 0.0f);
    Box->wakeUp();
    EXPECT_FALSE(Box->isSleeping());
    EXPECT_NEAR(Box->getWakeCounter(), 0.4f, 1e-4f);
}

TEST_F(PhysXScene, KinematicTargetIsReachedAtTheEndOfTheStep) {
    PxRigidDynamic* Mover = AddBox(PxVec3(0, 0, 500), 20);
    Mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    const PxTransform Target(PxVec3(120, -30, 480), PxQuat(0.5f, PxVec3(0, 0, 1)));
    Mover->setKinematicTarget(Target);
    EXPECT_NEAR(Mover->getGlobalPose().p.x, 0.0f, 1e-3f);  // not before the step
    Step(1);
    const PxTransform Reached = Mover->getGlobalPose();
    EXPECT_NEAR(Reached.p.x, 120.0f, 1e-2f);
    EXPECT_NEAR(Reached.p.y, -30.0f, 1e-2f);
    EXPECT_NEAR(Reached.p.z, 480.0f, 1e-2f);  // gravity does not move it
    EXPECT_NEAR(std::fabs(Reached.q.z), Target.q.z, 1e-4f);
    Step(5);
    EXPECT_NEAR(Mover->getGlobalPose().p.x, 120.0f, 1e-2f);  // and stays without a new target
}

namespace {
struct FContactLog : PxSimulationEventCallback {
    int Found = 0, Lost = 0, Points = 0;
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    std::vector<PxTriggerPair> Triggers;
    void onTrigger(PxTriggerPair* Pairs, PxU32 Count) override { Triggers.insert(Triggers.end(), Pairs, Pairs + Count); }
    void onContact(const PxContactPairHeader& Header, const PxContactPair* Pairs, PxU32 Count) override {
        // The normal points from shape 1 to shape 0: up when shape 0 is the box above the ground.
        const PxReal Up = Header.actors[0]->getType() == PxActorType::eRIGID_STATIC ? -1.0f : 1.0f;
        for (PxU32 Index = 0; Index < Count; ++Index) {
            Found += (Pairs[Index].events & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0;
            Lost += (Pairs[Index].events & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0;
            PxContactPairPoint Buffer[16];
            const PxU32 N = Pairs[Index].extractContacts(Buffer, 16);
            for (PxU32 P = 0; P < N; ++P) Points += Buffer[P].normal.z * Up > 0.9f;
        }
    }
};

// Keeps every pair and asks for touch reports, like the engine's shader for notifying bodies;
// shapes whose word 0 is 7 never collide with each other.
PxFilterFlags ReportingShader(PxFilterObjectAttributes, PxFilterData A, PxFilterObjectAttributes, PxFilterData B, PxPairFlags& Flags,
                              const void*, PxU32) {
    if (A.word0 == 7 && B.word0 == 7) return PxFilterFlag::eSUPPRESS;
    Flags = PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return PxFilterFlag::eDEFAULT;
}

class PhysXReportingScene : public PhysXScene {
protected:
    void SetUp() override {
        Shader = &ReportingShader;
        Events = &Log;
        PhysXScene::SetUp();
    }
    FContactLog Log;
};
// The stand-in's default shader, which gives pairs with a trigger the trigger flags.
class PhysXTriggerScene : public PhysXScene {
protected:
    void SetUp() override {
        Events = &Log;
        PhysXScene::SetUp();
        Trigger = TestPhysics().createShape(PxBoxGeometry(100, 100, 100), &Material, 1, true, PxShapeFlag::eTRIGGER_SHAPE);
        ASSERT_NE(Trigger, nullptr);
        TriggerActor = TestPhysics().createRigidStatic(PxTransform(PxVec3(0, 0, 300)));
        TriggerActor->attachShape(*Trigger);
        Scene->addActor(*TriggerActor);
    }
    FContactLog Log;
    PxShape* Trigger = nullptr;
    PxRigidStatic* TriggerActor = nullptr;
};
} // namespace

// A box falls through a trigger volume onto the ground: it is not stopped by it, and the
// trigger reports it once entering and once leaving.
TEST_F(PhysXTriggerScene, ABodyPassingThroughATriggerIsReportedEnteringAndLeaving) {
    AddGround();
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 600), 20);
    Step(150);
    EXPECT_NEAR(Box->getGlobalPose().p.z, 20.0f, 1.5f);
    ASSERT_EQ(Log.Triggers.size(), 2u);
    for (const PxTriggerPair& Pair : Log.Triggers) {
        EXPECT_EQ(Pair.triggerShape, Trigger);
        EXPECT_EQ(Pair.triggerActor, TriggerActor);
        EXPECT_EQ(Pair.otherActor, Box);
    }
    EXPECT_EQ(Log.Triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(Log.Triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(Log.Found, 0);  // the default shader asks for no contact reports, and the trigger makes none
}

// A body removed while inside a trigger ends its pair without a report naming a gone actor.
TEST_F(PhysXTriggerScene, ABodyRemovedInsideATriggerEndsItsPairQuietly) {
    Scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 300), 20);
    Step(1);
    ASSERT_EQ(Log.Triggers.size(), 1u);
    Box->release();
    Step(2);
    EXPECT_EQ(Log.Triggers.size(), 1u);
}

TEST_F(PhysXScene, AShapeIsNeverBothTriggerAndSimulationShape) {
    EXPECT_EQ(TestPhysics().createShape(PxSphereGeometry(10), &Material, 1, true, PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE),
              nullptr);
    PxShape* Solid = TestPhysics().createShape(PxSphereGeometry(10), *Material, true);
    TestErrors().Messages.clear();
    Solid->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    EXPECT_FALSE(Solid->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_FALSE(TestErrors().Messages.empty());
    Solid->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    Solid->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    EXPECT_TRUE(Solid->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
    Solid->release();
}

TEST_F(PhysXReportingScene, ContactReportFiresOncePerTouchAndOnceWhenItEnds) {
    AddGround();
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 200));
    Step(120);
    EXPECT_EQ(Log.Found, 1);
    EXPECT_GT(Log.Points, 0);
    EXPECT_EQ(Log.Lost, 0);
    Box->setGlobalPose(PxTransform(PxVec3(0, 0, 1000)));
    Step(2);
    EXPECT_EQ(Log.Lost, 1);
    Step(120);
    EXPECT_EQ(Log.Found, 2);  // the second landing is a new touch
}

TEST_F(PhysXReportingScene, FilterDataKeepsTwoShapesFromColliding) {
    PxRigidStatic* Ground = AddGround();
    PxShape* GroundShape;
    Ground->getShapes(&GroundShape, 1);
    GroundShape->setSimulationFilterData(PxFilterData(7, 0, 0, 0));
    PxRigidDynamic* Ghost = TestPhysics().createRigidDynamic(PxTransform(PxVec3(0, 0, 100)));
    PxShape* GhostShape = TestPhysics().createShape(PxBoxGeometry(50, 50, 50), *Material, true);
    GhostShape->setSimulationFilterData(PxFilterData(7, 0, 0, 0));
    Ghost->attachShape(*GhostShape);
    PxRigidBodyExt::updateMassAndInertia(*Ghost, 0.001f);
    Scene->addActor(*Ghost);
    PxRigidDynamic* Solid = AddBox(PxVec3(500, 0, 100));
    Step(60);
    EXPECT_LT(Ghost->getGlobalPose().p.z, -100.0f);  // fell through
    EXPECT_NEAR(Solid->getGlobalPose().p.z, 50.0f, 1.5f);
    EXPECT_EQ(Log.Found, 1);  // only the solid box touched
}

TEST_F(PhysXScene, NonFiniteInputIsRefusedAndReported) {
    PxRigidDynamic* Box = AddBox(PxVec3(0, 0, 100));
    const PxReal NaN = std::nanf("");
    Box->setLinearVelocity(PxVec3(NaN, 0, 0));
    Box->addForce(PxVec3(0, INFINITY, 0));
    Box->setGlobalPose(PxTransform(PxVec3(0, 0, NaN)));
    Box->setMass(NaN);
    Scene->simulate(NaN);
    EXPECT_EQ(TestErrors().Messages.size(), 5u);
    EXPECT_EQ(Box->getLinearVelocity().x, 0.0f);
    EXPECT_EQ(Box->getGlobalPose().p.z, 100.0f);
    EXPECT_GT(Box->getMass(), 0.0f);
    EXPECT_EQ(TestPhysics().createShape(PxSphereGeometry(-1), *Material), nullptr);
    EXPECT_EQ(TestPhysics().createRigidStatic(PxTransform(PxVec3(NaN, 0, 0))), nullptr);
}

// Should the solver ever produce a non-finite pose (here from a mass damaged behind the setters'
// checks), the body stays where it was, at rest, and the fault is reported: no NaN reaches the
// caller.
TEST_F(PhysXScene, ANonFiniteStepResultLeavesTheBodyAtItsLastPose) {
    PxRigidDynamic* Box = AddBox(PxVec3(10, 0, 500), 20);
    Box->setLinearVelocity(PxVec3(100, 0, 0));
    Box->Mass = std::nanf("");
    Box->ApplyMassToBody();
    Step(1);
    EXPECT_TRUE(Box->getGlobalPose().p.isFinite());
    EXPECT_TRUE(Box->getGlobalPose().q.isFinite());
    EXPECT_NEAR(Box->getGlobalPose().p.x, 10.0f, 1e-3f);
    EXPECT_EQ(Box->getLinearVelocity().magnitude(), 0.0f);
    EXPECT_FALSE(TestErrors().Messages.empty());
}

TEST_F(PhysXScene, WriteLockExcludesReadersAndIsReentrant) {
    Scene->lockWrite();
    Scene->lockWrite();
    Scene->lockRead();  // a writer may read
    std::atomic<bool> bReaderIn{false};
    std::thread Reader([&] {
        PxSceneReadLock Lock(*Scene);
        bReaderIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(bReaderIn.load());
    Scene->unlockRead();
    Scene->unlockWrite();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(bReaderIn.load());  // still held once
    Scene->unlockWrite();
    Reader.join();
    EXPECT_TRUE(bReaderIn.load());
    // Readers share the lock.
    PxSceneReadLock Mine(*Scene);
    std::thread Other([&] { PxSceneReadLock Lock(*Scene); });
    Other.join();
}
