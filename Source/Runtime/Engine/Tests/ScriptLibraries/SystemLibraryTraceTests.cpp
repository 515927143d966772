// The system library's traces and overlaps against real bodies of a small physics world, and the
// debug shapes the traces and the drawing natives record in the world.
#include "../Components/BoxComponentFixture.h"
#include "../Engine/EngineTestFixture.h"
#include "../Physics/PhysicsTestBodies.h"
#include "Collision/CollisionProfile.h"
#include "Collision/HitResult.h"
#include "Math/Plane.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "ScriptLibraries/DeroreSystemLibrary.h"
#include "UObject/GarbageCollection.h"
#include "World/WorldSettings.h"

namespace {

using Lib = UDeroreSystemLibrary;

// Fixture giving each test a fresh object system, a running physics setup and a game world, with
// the world settings object as the world context for every library call. Bodies lists only the
// boxes whose physics bodies this fixture created, and TearDown terminates each of them before
// unrooting the world and collecting garbage.
class SystemLibraryTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        // A fatal assertion in SetUp stops the test body from running, so no test runs against a
        // world without physics.
        ASSERT_TRUE(StartPhysicsForTests());
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Context = World->GetWorldSettings();
    }
    void TearDown() override {
        // Only the bodies created by InitBody in AddBox are terminated here; bodies made during
        // registration are not in the list.
        for (UPrimitiveComponent* Component : Bodies) Component->BodyInstance.TermBody();
        World->RemoveFromRoot();
        // Blocking collection after unrooting, so the world and its actors are gone before the
        // next test builds its own.
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // An actor whose root is a registered box body of half size Half at Location.
    AActor* SpawnBox(const FVector& Location, float Half, ECollisionChannel ObjectType = ECC_WorldDynamic) {
        AActor* Owner = World->SpawnActor<AActor>();
        AddBox(Owner, Location, Half, ObjectType);
        return Owner;
    }
    // Adds a box of half size Half at Location to Owner. The first box becomes the root, and later
    // boxes are extra components, as in the overlap test. A body is created by hand only when
    // registration did not make one.
    UBoxBodyTestComponent* AddBox(AActor* Owner, const FVector& Location, float Half, ECollisionChannel ObjectType) {
        UBoxBodyTestComponent* Box = NewObject<UBoxBodyTestComponent>(Owner, UBoxBodyTestComponent::StaticClass());
        Box->HalfExtent = FVector(Half, Half, Half);
        // Complex traces query the simple box, so the traces below hit the same box whatever they
        // pass for tracing complex.
        Box->GetBodySetup()->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        Box->RelativeLocation = Location;
        Box->SetCollisionObjectType(ObjectType);
        if (!Owner->RootComponent) Owner->AssignRootComponent(Box);
        Box->RegisterComponentWithWorld(World);
        if (!Box->BodyInstance.HasPhysicsBody()) {
            Box->BodyInstance.InitBody(Box->GetBodySetup(), Box->GetComponentTransform(), Box, World->PhysicsScene);
            Bodies.Add(Box);
        }
        return Box;
    }
    // PerFrame holds the one-frame shapes, which a world tick clears. Persistent holds both the
    // timed shapes and the lasting ones.
    FWorldDebugBatches& Batches() const { return *GetWorldDebugBatches(World); }
    // Converts a collision channel into the object type query that the ForObjects traces and the
    // overlap calls take.
    static EObjectTypeQuery ObjectTypeOf(ECollisionChannel Channel) { return UCollisionProfile::Get()->ConvertToObjectType(Channel); }

    UWorld* World = nullptr;
    UObject* Context = nullptr;
    TArray<UPrimitiveComponent*> Bodies;
};

// A box at x 100 with half size 10 has its near face at x 100 - 10 = 90. A trace from 0 to 200
// therefore stops there and records a red line ending at 90, a green line with a 5 second life and
// a 16-unit impact point.
TEST_F(SystemLibraryTraceTest, LineTraceHitsTheNearFaceAndDrawsRedGreenAndTheImpactPoint) {
    AActor* Wall = SpawnBox(FVector(100, 0, 0), 10);
    FHitResult Hit;
    ASSERT_TRUE(Lib::LineTraceSingle_DEPRECATED(Context, FVector(0, 0, 0), FVector(200, 0, 0), ECC_Visibility, false, {},
                                                EDrawDebugTrace::ForDuration, Hit, true));
    EXPECT_EQ(Hit.GetActor(), Wall);
    EXPECT_NEAR(Hit.ImpactPoint.X, 90.0f, 0.1f);

    const TArray<FBatchedDebugLine>& Lines = Batches().Persistent.Lines;
    ASSERT_EQ(Lines.Num(), 2);
    EXPECT_EQ(Lines[0].Color, FColor(255, 0, 0, 255));
    EXPECT_NEAR(Lines[0].End.X, 90.0f, 0.1f);
    EXPECT_EQ(Lines[1].Color, FColor(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(Lines[1].RemainingLifeTime, 5.0f);
    ASSERT_EQ(Batches().Persistent.Points.Num(), 1);
    EXPECT_EQ(Batches().Persistent.Points[0].Size, 16.0f);

    // The same trace undrawn records nothing; drawn for one frame it goes to the per-frame batch.
    Batches().Persistent.Flush();
    // With no debug drawing, neither batch gets a line.
    Lib::LineTraceSingle_DEPRECATED(Context, FVector(0, 0, 0), FVector(200, 0, 0), ECC_Visibility, false, {}, EDrawDebugTrace::None, Hit, true);
    EXPECT_EQ(Batches().Persistent.Lines.Num() + Batches().PerFrame.Lines.Num(), 0);
    Lib::LineTraceSingle_DEPRECATED(Context, FVector(0, 0, 0), FVector(200, 0, 0), ECC_Visibility, false, {}, EDrawDebugTrace::ForOneFrame, Hit,
                                    true);
    EXPECT_EQ(Batches().PerFrame.Lines.Num(), 2);
    // One 0.1 s tick removes the per-frame lines.
    World->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Batches().PerFrame.Lines.Num(), 0);
}

// Near sits in front of Far. The first call skips Near through the ignore list. The second call
// skips it because its root component is the context and the last argument is true.
TEST_F(SystemLibraryTraceTest, IgnoredActorsAndSelfAreNotHit) {
    AActor* Near = SpawnBox(FVector(100, 0, 0), 10);
    AActor* Far = SpawnBox(FVector(300, 0, 0), 10);
    FHitResult Hit;
    ASSERT_TRUE(Lib::LineTraceSingle_DEPRECATED(Context, FVector(0, 0, 0), FVector(400, 0, 0), ECC_Visibility, false, {Near},
                                                EDrawDebugTrace::None, Hit, false));
    EXPECT_EQ(Hit.GetActor(), Far);
    // A component as context stands for its owner.
    ASSERT_TRUE(Lib::LineTraceSingle_DEPRECATED(Near->RootComponent, FVector(0, 0, 0), FVector(400, 0, 0), ECC_Visibility, false, {},
                                                EDrawDebugTrace::None, Hit, true));
    EXPECT_EQ(Hit.GetActor(), Far);
}

// A static box spans y -10..10 and a dynamic box spans y 30..50, both x 90..110. A sphere of
// radius 25 along y = 20 is 10 from both boxes in y. It first touches a face when (90 - x)² + 10²
// = 25², at a centre x of about 67.1, hence Location.X < 90.
TEST_F(SystemLibraryTraceTest, SweepsAndObjectTraceHitByShapeAndType) {
    AActor* Static = SpawnBox(FVector(100, 0, 0), 10, ECC_WorldStatic);
    SpawnBox(FVector(100, 40, 0), 10, ECC_WorldDynamic);
    FHitResult Hit;
    // A sphere of 25 passing 40 off the static box's axis still touches the dynamic one beside it.
    ASSERT_TRUE(Lib::SphereTraceSingle_DEPRECATED(Context, FVector(0, 20, 0), FVector(200, 20, 0), 25.0f, ECC_Visibility, false, {},
                                                  EDrawDebugTrace::None, Hit, true));
    EXPECT_LT(Hit.Location.X, 90.0f);

    TArray<FHitResult> Hits;
    // Restricting the trace to the static object type leaves one hit, the static box.
    ASSERT_TRUE(Lib::LineTraceMultiForObjects(Context, FVector(0, 0, 0), FVector(200, 0, 0), {ObjectTypeOf(ECC_WorldStatic)}, false, {},
                                              EDrawDebugTrace::None, Hits, true));
    ASSERT_EQ(Hits.Num(), 1);
    EXPECT_EQ(Hits[0].GetActor(), Static);
    // The line at y = 40 crosses only the dynamic box, so a static-only trace finds nothing.
    EXPECT_FALSE(Lib::LineTraceSingleForObjects(Context, FVector(0, 40, 0), FVector(200, 40, 0), {ObjectTypeOf(ECC_WorldStatic)}, false, {},
                                                EDrawDebugTrace::None, Hit, true));

    // A box of half size 5 turned 45 degrees in yaw, and a capsule of radius 5 and half height 20,
    // both reach the static box on the x axis.
    EXPECT_TRUE(Lib::BoxTraceSingleForObjects(Context, FVector(0, 0, 0), FVector(200, 0, 0), FVector(5, 5, 5), FRotator(0, 45, 0),
                                              {ObjectTypeOf(ECC_WorldStatic)}, false, {}, EDrawDebugTrace::None, Hit, true));
    EXPECT_TRUE(Lib::CapsuleTraceSingle_DEPRECATED(Context, FVector(0, 0, 0), FVector(200, 0, 0), 5.0f, 20.0f, ECC_Visibility, false, {},
                                                   EDrawDebugTrace::None, Hit, true));
}

// A trace given an empty object type list returns false, records no debug lines even in persistent
// mode and leaves the hit untouched. A null context also gives false.
TEST_F(SystemLibraryTraceTest, EmptyObjectListsQueryNothingAndLeaveTheOutputs) {
    SpawnBox(FVector(100, 0, 0), 10);
    FHitResult Hit;
    // Marker value, checked after the two calls to show that the hit was not written.
    Hit.Time = 0.25f;
    EXPECT_FALSE(Lib::LineTraceSingleForObjects(Context, FVector(0, 0, 0), FVector(200, 0, 0), {}, false, {}, EDrawDebugTrace::Persistent,
                                                Hit, true));
    EXPECT_FALSE(Lib::LineTraceSingleByObject_DEPRECATED(Context, FVector(0, 0, 0), FVector(200, 0, 0), {}, false, {},
                                                         EDrawDebugTrace::Persistent, Hit, true));
    EXPECT_EQ(Hit.Time, 0.25f);
    EXPECT_EQ(Batches().Persistent.Lines.Num(), 0);
    EXPECT_FALSE(Lib::LineTraceSingle_DEPRECATED(nullptr, FVector(0, 0, 0), FVector(200, 0, 0), ECC_Visibility, false, {},
                                                 EDrawDebugTrace::None, Hit, true));
}

// Static owns two boxes, a root at the origin and a second at x 15 with half size 5, and both lie
// inside the 50-unit query box. Static still appears once. Dynamic at y 30 is also inside but is
// filtered out by type.
TEST_F(SystemLibraryTraceTest, OverlapsFilterByObjectTypeAndListEachActorOnce) {
    AActor* Static = SpawnBox(FVector(0, 0, 0), 10, ECC_WorldStatic);
    AddBox(Static, FVector(15, 0, 0), 5, ECC_WorldStatic);
    AActor* Dynamic = SpawnBox(FVector(0, 30, 0), 10, ECC_WorldDynamic);

    TArray<AActor*> Actors;
    ASSERT_TRUE(Lib::BoxOverlapActors_DEPRECATED(Context, FVector(0, 0, 0), FVector(50, 50, 50), OverlapFilter_StaticOnly, nullptr, {}, Actors));
    EXPECT_EQ(Actors, (TArray<AActor*>{Static}));
    ASSERT_TRUE(Lib::SphereOverlapActors_NEW(Context, FVector(0, 0, 0), 60.0f, {ObjectTypeOf(ECC_WorldDynamic)}, nullptr, {}, Actors));
    EXPECT_EQ(Actors, (TArray<AActor*>{Dynamic}));
    TArray<UPrimitiveComponent*> Components;
    // With both actors ignored, nothing overlaps: the call returns false and leaves the list
    // empty.
    EXPECT_FALSE(Lib::BoxOverlapComponents_DEPRECATED(Context, FVector(0, 0, 0), FVector(50, 50, 50), OverlapFilter_All, nullptr,
                                                      {Static, Dynamic}, Components));
    EXPECT_TRUE(Components.IsEmpty());
}

// ---- Drawing natives ----

TEST_F(SystemLibraryTraceTest, ColoursFollowTheShapesRule) {
    // For a linear grey of 0.5, the line gets 186, the value Conv_LinearColorToColor gives for 0.5
    // in the vector tests. The sphere's last segment gets 188.
    const FLinearColor Grey(0.5f, 0.5f, 0.5f, 1.0f);
    Lib::DrawDebugLine(Context, FVector(0, 0, 0), FVector(1, 0, 0), Grey, 2.0f, 0.0f);
    Lib::DrawDebugSphere(Context, FVector(0, 0, 0), 10.0f, 8, Grey, 2.0f);
    const TArray<FBatchedDebugLine>& Lines = Batches().Persistent.Lines;
    ASSERT_GT(Lines.Num(), 1);
    EXPECT_EQ(Lines[0].Color, FColor(186, 186, 186, 255));
    EXPECT_EQ(Lines.Last().Color, FColor(188, 188, 188, 255));
}

// The point lives 0.25 s, so three 0.1 s ticks (0.3 s) remove it. The line drawn as persistent
// survives the ticks and goes only when FlushPersistentDebugLines runs.
TEST_F(SystemLibraryTraceTest, TimedShapesExpireAndPersistentOnesWaitForTheFlush) {
    Lib::DrawDebugPoint(Context, FVector(0, 0, 0), 4.0f, FLinearColor(1, 0, 0, 1), 0.25f);
    ::DrawDebugLine(World, FVector(0, 0, 0), FVector(0, 0, 1), FColor(1, 2, 3, 4), true);
    for (int32 Step = 0; Step < 3; ++Step) World->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Batches().Persistent.Points.Num(), 0);
    EXPECT_EQ(Batches().Persistent.Lines.Num(), 1);
    Lib::FlushPersistentDebugLines(Context);
    EXPECT_EQ(Batches().Persistent.Lines.Num(), 0);
}

TEST_F(SystemLibraryTraceTest, UnnormalisedFrustumsDrawNothingAndConesInDegreesMatchRadians) {
    FTransform Skewed;
    // FQuat(1, 1, 1, 1) has length 2, not 1, and a frustum drawn with it adds no lines.
    Skewed.SetRotation(FQuat(1, 1, 1, 1));
    Lib::DrawDebugFrustum(Context, Skewed, FLinearColor(1, 1, 1, 1), 1.0f);
    EXPECT_EQ(Batches().Persistent.Lines.Num(), 0);

    // 0.5235988 rad is 30 degrees. With no duration, this cone goes to the per-frame batch, and
    // the degree form with a 1 s duration goes to the persistent batch. The two lists are then
    // compared segment by segment within 1e-3.
    Lib::DrawDebugCone(Context, FVector(0, 0, 0), FVector(1, 0, 0), 100.0f, 0.5235988f, 0.5235988f, 6, FLinearColor(1, 1, 1, 1));
    Lib::DrawDebugConeInDegrees(Context, FVector(0, 0, 0), FVector(1, 0, 0), 100.0f, 30.0f, 30.0f, 6, FLinearColor(1, 1, 1, 1), 1.0f);
    const TArray<FBatchedDebugLine>& OneFrame = Batches().PerFrame.Lines;
    const TArray<FBatchedDebugLine>& Timed = Batches().Persistent.Lines;
    ASSERT_EQ(OneFrame.Num(), Timed.Num());
    for (int32 Index = 0; Index < OneFrame.Num(); ++Index) EXPECT_TRUE(OneFrame[Index].End.Equals(Timed[Index].End, 1e-3f));
}

// With MaxSamples 3, adding 4 to {3, 2, 1} puts the new sample first and drops the oldest, giving
// {4, 3, 2}. With a fixed range of 0..1, a sample of 5 is stored as 1.
TEST(DebugFloatHistory, SamplesDropTheOldestAndClampWhenTheRangeIsFixed) {
    FDebugFloatHistory History;
    History.MaxSamples = 3.0f;
    History.Samples = {3, 2, 1};
    EXPECT_EQ(Lib::AddFloatHistorySample(4, History).Samples, (TArray<float>{4, 3, 2}));
    History.bAutoAdjustMinMax = false;
    History.MinValue = 0.0f;
    History.MaxValue = 1.0f;
    EXPECT_EQ(Lib::AddFloatHistorySample(5, History).Samples[0], 1.0f);
}

} // namespace
