// The physics steps of a world's frame on real worlds: the four physics tick functions are
// registered in their groups while the world simulates physics, the simulation starts after the
// pre-physics group and its results are fetched before the post-physics group, and turning
// physics off takes them out again.
#include "../Engine/EngineTestFixture.h"
#include "BodyTestHelpers.h"

#include "Actors/Actor.h"
#include "Misc/CoreGlobals.h"
#include "Physics/PhysScene.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"

#include <vector>

// Notes the height of a body each time it ticks.
class APhysicsWatchActor : public AActor {
    // Registers the watcher as an object class so the world's SpawnActor in Watch can create it.
    DECLARE_OBJECT_CLASS(APhysicsWatchActor, AActor)
public:
    // Ticking is enabled here, so each world tick calls PerFrameTick and Heights gains one entry
    // per frame; the tests count on exactly that.
    explicit APhysicsWatchActor(const FObjectInitializer& Initializer) : AActor(Initializer) { PrimaryActorTick.bCanEverTick = true; }
    void PerFrameTick(float) override {
        // Records the watched body's world Z at the moment this actor's tick group runs. Nothing
        // is recorded while Watched is null.
        if (Watched) Heights.push_back(Watched->GetWorldTransform().GetTranslation().Z);
    }
    // Points at the fixture's Ball, set by Watch; the actor does not own it.
    FBodyInstance* Watched = nullptr;
    std::vector<float> Heights;
};
IMPLEMENT_OBJECT_CLASS(APhysicsWatchActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class WorldPhysicsTickTest : public ::testing::Test {
protected:
    // The order matters: the object system and physics start before the world is made, and the
    // world must come with a synchronous physics scene before the ball can be put into it.
    void SetUp() override {
        EngineTest::StartObjectSystem();
        ASSERT_TRUE(StartPhysicsForTests());
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_NE(World->PhysicsScene, nullptr);
        ASSERT_NE(World->PhysicsScene->GetPhysicsEngineScene(PST_Sync), nullptr);
        World->bShouldSimulatePhysics = true;
        UBodySetup* Setup = NewBodySetup();
        FKSphereElem Sphere;
        Sphere.Radius = 20.0f;
        Setup->AggGeom.SphereElems.Add(Sphere);
        FBodyOwnerFacts Movable;
        Movable.bMovable = true;
        Ball.bSimulatePhysics = true;
        // The ball is a simulated sphere of radius 20 at height 1000 in the world's scene, so it
        // only falls when the world steps that scene.
        Ball.InitBody(Setup, FTransform(FQuat::Identity, FVector(0, 0, 1000)), nullptr, Movable, World->PhysicsScene);
    }
    // The ball's body is ended before the world is unrooted and collected, since the body was
    // created in that world's scene.
    void TearDown() override {
        Ball.TermBody();
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // Advances the global frame counter, then ticks every group of the world with a 1/60 second
    // step.
    void Frame() {
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, 1.0f / 60);
    }
    APhysicsWatchActor* Watch(ETickingGroup Group) {
        APhysicsWatchActor* Actor = World->SpawnActor<APhysicsWatchActor>();
        Actor->Watched = &Ball;
        Actor->PrimaryActorTick.TickGroup = Group;
        return Actor;
    }
    UWorld* World = nullptr;
    FBodyInstance Ball;
};

TEST_F(WorldPhysicsTickTest, TheSimulationStepsBetweenThePrePhysicsAndPostPhysicsGroups) {
    // Gravity points down, so each step lowers the ball; the less-than checks below rest on this.
    ASSERT_LT(World->GetGravityZ(), 0.0f);
    APhysicsWatchActor* Before = Watch(TG_PrePhysics);
    APhysicsWatchActor* After = Watch(TG_PostPhysics);
    // Four frames give four heights to each watcher, one per tick.
    for (int32 Index = 0; Index < 4; ++Index) Frame();
    ASSERT_EQ(Before->Heights.size(), 4u);
    ASSERT_EQ(After->Heights.size(), 4u);
    for (size_t Index = 0; Index < 4; ++Index) {
        // Each frame's step happens between the two: post-physics sees it, the next pre-physics
        // sees nothing more.
        EXPECT_LT(After->Heights[Index], Before->Heights[Index]) << Index;
        // Pre-physics of frame Index sees the height that post-physics saw in frame Index-1, so no
        // step happened between the two groups.
        if (Index > 0) EXPECT_EQ(Before->Heights[Index], After->Heights[Index - 1]) << Index;
    }
    EXPECT_EQ(World->StartPhysicsTickFunction.TickGroup, TG_StartPhysics);
    EXPECT_EQ(World->EndPhysicsTickFunction.TickGroup, TG_EndPhysics);
    EXPECT_EQ(World->StartClothTickFunction.TickGroup, TG_StartCloth);
    EXPECT_EQ(World->EndClothTickFunction.TickGroup, TG_EndCloth);
    // The end of physics has the start as its only prerequisite, so results are fetched only after
    // the simulation has begun.
    ASSERT_EQ(World->EndPhysicsTickFunction.GetPrerequisites().Num(), 1);
    EXPECT_EQ(World->EndPhysicsTickFunction.GetPrerequisites()[0].Function, &World->StartPhysicsTickFunction);
    // Once the frame is over, the scene is no longer stepping: its results were fetched within the
    // frame.
    EXPECT_FALSE(World->PhysicsScene->IsSceneStepping(PST_Sync));
}

TEST_F(WorldPhysicsTickTest, AWorldThatDoesNotSimulatePhysicsUnregistersItsPhysicsTicks) {
    Frame();
    EXPECT_TRUE(World->StartPhysicsTickFunction.IsTickFunctionRegistered());
    EXPECT_TRUE(World->EndClothTickFunction.IsTickFunctionRegistered());
    const float Height = Ball.GetWorldTransform().GetTranslation().Z;
    EXPECT_LT(Height, 1000.0f);

    // With physics off, two frames are ticked; after them all four tick functions must be
    // unregistered, the end-physics prerequisites cleared and the ball left at Height.
    World->bShouldSimulatePhysics = false;
    Frame();
    Frame();
    for (FTickFunction* Record : {static_cast<FTickFunction*>(&World->StartPhysicsTickFunction), static_cast<FTickFunction*>(&World->EndPhysicsTickFunction),
                                  static_cast<FTickFunction*>(&World->StartClothTickFunction), static_cast<FTickFunction*>(&World->EndClothTickFunction)})
        EXPECT_FALSE(Record->IsTickFunctionRegistered());
    EXPECT_TRUE(World->EndPhysicsTickFunction.GetPrerequisites().IsEmpty());
    EXPECT_EQ(Ball.GetWorldTransform().GetTranslation().Z, Height);

    // Turning physics back on registers the ticks again, and a single frame moves the ball below
    // Height.
    World->bShouldSimulatePhysics = true;
    Frame();
    EXPECT_LT(Ball.GetWorldTransform().GetTranslation().Z, Height);
}

TEST_F(WorldPhysicsTickTest, DiagnosticTextsNameTheirRecords) {
    EXPECT_EQ(World->StartPhysicsTickFunction.DiagnosticMessage(), FString(u"FStartPhysicsTickFunction"));
    EXPECT_EQ(World->EndPhysicsTickFunction.DiagnosticMessage(), FString(u"FEndPhysicsTickFunction"));
    // The cloth start function reports FStartClothSimulationFunction, not the name of the world
    // member that holds it.
    EXPECT_EQ(World->StartClothTickFunction.DiagnosticMessage(), FString(u"FStartClothSimulationFunction"));
}

} // namespace
