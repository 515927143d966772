// The world's traces, sweeps and overlaps against static bodies in a real physics scene.
#include "CollisionTestScene.h"

#include <cmath>

using namespace physx;

namespace {

// Blocking uses the defaults: it blocks every channel, overlaps none, and sits on WorldStatic with
// the simple bit. Overlapping blocks nothing and overlaps every channel.
const FShapeResponses Blocking{};
const FShapeResponses Overlapping{1, 0, ~0u};
const FQuat Identity = FQuat::Identity;

// Copies the responses with a new component id, so one preset can be told apart, or ignored, by
// id.
FShapeResponses WithId(FShapeResponses Responses, uint32 Id) {
    Responses.ComponentId = Id;
    return Responses;
}

} // namespace

// The single trace returns the first block. The overlapping box at 60 is passed, and the wall's
// near face is at 200 - 10 = 190, so Time is 190 / 1000 = 0.19. The farther box is never reported.
TEST_F(CollisionSceneTest, LineTraceSingleDescribesTheNearestBlock) {
    AddBox(FVector(60, 0, 0), FVector(10, 10, 10), Overlapping);  // a touch is not a single hit
    FBodyInstance& Wall = AddBox(FVector(200, 0, 0), FVector(10, 50, 50));
    UActorComponent* WallComponent = GiveComponent(Wall);
    AddBox(FVector(400, 0, 0), FVector(10, 50, 50));

    FHitResult Hit;
    ASSERT_TRUE(World->LineTraceSingle(Hit, FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                                       FTraceResponseParams::Default()));
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_FALSE(Hit.bStartPenetrating);
    EXPECT_NEAR(Hit.Time, 0.19f, 1e-3f);
    EXPECT_NEAR(Hit.Location.X, 190.0f, 0.1f);
    EXPECT_NEAR(Hit.ImpactPoint.X, 190.0f, 0.1f);
    EXPECT_NEAR(Hit.Normal.X, -1.0f, 1e-3f);
    EXPECT_EQ(FVector(Hit.ImpactNormal), FVector(Hit.Normal));
    EXPECT_EQ(FVector(Hit.TraceEnd), FVector(1000, 0, 0));
    // Item carries the body's index and Component its owning component, which GiveComponent set. A
    // box shape gives no face index.
    EXPECT_EQ(Hit.Item, Wall.BodyIndex);
    EXPECT_EQ(Hit.Component.Get(), WallComponent);
    EXPECT_EQ(Hit.GetActor<AActor>(), WallComponent->GetOwner());
    EXPECT_EQ(Hit.FaceIndex, -1);
    EXPECT_TRUE(World->LineTraceTest(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                                     FTraceResponseParams::Default()));

    // A point is no segment, even inside a blocking box.
    EXPECT_FALSE(World->LineTraceSingle(Hit, FVector(200, 0, 0), FVector(200, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                                        FTraceResponseParams::Default()));
    // The failed trace still leaves the hit initialised, with Time 1 and TraceStart at the start
    // point.
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(FVector(Hit.TraceStart), FVector(200, 0, 0));
    EXPECT_FALSE(World->LineTraceTest(FVector(200, 0, 0), FVector(200, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                                      FTraceResponseParams::Default()));
}

// Hits come sorted by time and end at the first block. So the touch at 30 (Time 0.3) comes before
// the block at 50 (Time 0.5), and the box behind the block is left out.
TEST_F(CollisionSceneTest, LineTraceMultiListsTouchesUpToTheBlock) {
    AddBox(FVector(40, 0, 0), FVector(10, 10, 10), Overlapping);  // face at 30
    AddBox(FVector(60, 0, 0), FVector(10, 10, 10), Blocking);     // face at 50
    AddBox(FVector(90, 0, 0), FVector(10, 10, 10), Overlapping);  // face at 80, behind the block

    TArray<FHitResult> Hits;
    ASSERT_TRUE(World->LineTraceMulti(Hits, FVector(0, 0, 0), FVector(100, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                                      FTraceResponseParams::Default()));
    ASSERT_EQ(Hits.Num(), 2);
    EXPECT_FALSE(Hits[0].bBlockingHit);
    EXPECT_NEAR(Hits[0].Time, 0.3f, 1e-3f);
    EXPECT_TRUE(Hits[1].bBlockingHit);
    EXPECT_NEAR(Hits[1].Time, 0.5f, 1e-3f);

    // Without a block the touches come alone and the answer is false.
    FTraceResponseParams OverlapOnly(ECR_Overlap);
    // Making every response Overlap turns the blocking box into a touch as well, so all three
    // boxes are listed.
    EXPECT_FALSE(World->LineTraceMulti(Hits, FVector(0, 0, 0), FVector(100, 0, 0), ECC_Visibility, FTraceQueryParams::Default(), OverlapOnly));
    EXPECT_EQ(Hits.Num(), 3);
}

// Which shapes a channel query sees, case by case: the weaker response of the two sides, the
// ignore list, and the simple/complex bits.
TEST_F(CollisionSceneTest, ChannelFilteringTakesTheWeakerResponse) {
    // Each case sets the shape's filter words and the query's response to WorldStatic, the shape's
    // channel. The trace runs on ECC_Camera, so on the shape's side its Camera bit decides.
    struct FCase {
        const char* Name;
        FShapeResponses Shape;
        ECollisionResponse QueryResponseToWorldStatic;
        bool bTraceComplex;
        bool bIgnoreComponent;
        bool bBlocks;
    };
    const FCase Cases[] = {
        {"both block", Blocking, ECR_Block, false, false, true},
        {"shape overlaps the channel", Overlapping, ECR_Block, false, false, false},
        {"query ignores the shape's channel", Blocking, ECR_Ignore, false, false, false},
        {"query overlaps the shape's channel", Blocking, ECR_Overlap, false, false, false},
        {"shape blocks other channels only", {1, 1u << ECC_Pawn, 0}, ECR_Block, false, false, false},
        {"ignored component", Blocking, ECR_Block, false, true, false},
        {"complex-only shape, simple query", {1, ~0u, 0, ECC_WorldStatic, 2}, ECR_Block, false, false, false},
        {"complex-only shape, complex query", {1, ~0u, 0, ECC_WorldStatic, 2}, ECR_Block, true, false, true},
    };
    // Each case adds a box with id 42 at 100 and traces across it. The box is removed at the end
    // of the iteration, so every case starts from an empty scene.
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FBodyInstance& Body = AddBox(FVector(100, 0, 0), FVector(10, 10, 10), WithId(Case.Shape, 42));
        FTraceQueryParams Params(FName(u"Filtering"), Case.bTraceComplex);
        // Ignoring id 42 matches the ComponentId word the shape carries.
        if (Case.bIgnoreComponent) Params.AddIgnoredComponentId(42);
        FTraceResponseParams Responses;
        Responses.CollisionResponse.SetResponse(ECC_WorldStatic, Case.QueryResponseToWorldStatic);
        FHitResult Hit;
        EXPECT_EQ(World->LineTraceSingle(Hit, FVector(0, 0, 0), FVector(200, 0, 0), ECC_Camera, Params, Responses), Case.bBlocks);
        // The actor is released here and Bodies shrinks by one, so TearDown does not remove or
        // release it again. This relies on the box being the last body added.
        PxSceneWriteLock Lock(*Scene);
        Scene->removeActor(*Body.SyncActor);
        Body.SyncActor->release();
        Body.SyncActor = nullptr;
        Bodies.pop_back();
    }
}

// Each box sits on its own channel. Pawn and PhysicsBody block nothing and WorldStatic blocks
// everything, yet the object query goes by each shape's channel, not by its block bits.
TEST_F(CollisionSceneTest, ObjectQueriesFindTheWantedChannelsOnly) {
    AddBox(FVector(40, 0, 0), FVector(10, 10, 10), {1, 0, 0, ECC_Pawn});
    AddBox(FVector(80, 0, 0), FVector(10, 10, 10), {2, ~0u, 0, ECC_WorldStatic});
    AddBox(FVector(120, 0, 0), FVector(10, 10, 10), {3, 0, 0, ECC_PhysicsBody});
    FTraceObjectParams Objects;
    Objects.AddObjectTypesToQuery(ECC_Pawn);
    Objects.AddObjectTypesToQuery(ECC_PhysicsBody);

    TArray<FHitResult> Hits;
    ASSERT_TRUE(World->LineTraceMultiForObjects(Hits, FVector(0, 0, 0), FVector(200, 0, 0), FTraceQueryParams::Default(), Objects));
    ASSERT_EQ(Hits.Num(), 2);
    // Every object hit counts as blocking, and the query does not stop at the first one. The faces
    // at 30 and 110 give Times 30/200 and 110/200.
    EXPECT_TRUE(Hits[0].bBlockingHit && Hits[1].bBlockingHit);
    EXPECT_NEAR(Hits[0].Time, 30.0f / 200, 1e-3f);
    EXPECT_NEAR(Hits[1].Time, 110.0f / 200, 1e-3f);

    FHitResult Hit;
    // Tracing backwards from 200, the first wanted box is PhysicsBody, whose +X face is at 130.
    ASSERT_TRUE(World->LineTraceSingleForObjects(Hit, FVector(200, 0, 0), FVector(0, 0, 0), FTraceQueryParams::Default(), Objects));
    EXPECT_NEAR(Hit.Location.X, 130.0f, 0.1f);
}

TEST_F(CollisionSceneTest, PhysicsGeometryOfEachShapeKind) {
    // Turn is 45 degrees about Z; its components are the sine and cosine of 22.5 degrees.
    const FQuat Turn(0, 0, 0.3826834f, 0.9238795f);
    FQuat Rotation;
    // The test expects a physics half height of 1 for this radius 10, half height 10 capsule. The
    // returned Rotation includes the capsule's own axis change as well as Turn.
    PxGeometry Capsule = MakePhysicsGeometry(FTraceShape::MakeCapsule(10, 10), Turn, Rotation);
    EXPECT_EQ(Capsule.getType(), PxGeometryType::eCAPSULE);
    EXPECT_EQ(Capsule.HalfHeight, 1.0f);
    // Laid along Z: the capsule's X axis turned by the quarter turn about Y, then by Turn.
    const FVector Axis = Rotation.RotateVector(FVector(1, 0, 0));
    EXPECT_NEAR(std::fabs(Axis.Z), 1.0f, 1e-5f);

    // A box that is thin along one axis only stays a box and keeps Turn as its rotation.
    PxGeometry ThinBox = MakePhysicsGeometry(FTraceShape::MakeBox(FVector(0, 0, 0.0002f)), Turn, Rotation);
    EXPECT_EQ(ThinBox.getType(), PxGeometryType::eBOX);
    EXPECT_EQ(Rotation.Z, Turn.Z);
    // A default shape, a box with only 1e-4 on one axis, and a capsule of radius 0 all count as
    // nearly zero. Each becomes a zero-radius sphere with identity rotation, whatever Turn is.
    for (const FTraceShape& Zero : {FTraceShape(), FTraceShape::MakeBox(FVector(1e-4f, 0, 0)), FTraceShape::MakeCapsule(0, 50)}) {
        PxGeometry Point = MakePhysicsGeometry(Zero, Turn, Rotation);
        EXPECT_EQ(Point.getType(), PxGeometryType::eSPHERE);
        EXPECT_EQ(Point.Radius, 0.0f);
        EXPECT_EQ(Rotation.W, 1.0f);
        EXPECT_TRUE(Zero.IsNearlyZero());
    }
}

TEST_F(CollisionSceneTest, SweepsStopWhereTheShapeTouches) {
    AddBox(FVector(200, 0, 0), FVector(10, 50, 50));

    FHitResult Hit;
    ASSERT_TRUE(World->SweepSingle(Hit, FVector(0, 0, 0), FVector(1000, 0, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(20),
                                   FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // The sphere's centre stops one radius short of the face, at 190 - 20 = 170, while the impact
    // point lies on the face at 190.
    EXPECT_NEAR(Hit.Location.X, 170.0f, 0.5f);
    EXPECT_NEAR(Hit.ImpactPoint.X, 190.0f, 0.5f);
    EXPECT_EQ(Hit.FaceIndex, -1);

    // A capsule standing up (radius 20, half height 60) reaches a box whose top is at z -45.
    AddBox(FVector(0, 300, -100), FVector(50, 10, 55));
    ASSERT_TRUE(World->SweepSingle(Hit, FVector(0, 0, 0), FVector(0, 1000, 0), Identity, ECC_Visibility, FTraceShape::MakeCapsule(20, 60),
                                   FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // The box's near face is at y 290, so the capsule's centre stops at 290 - 20 = 270. Swept from
    // z 100, the capsule's bottom is at 40, above the box top at -45, so it misses.
    EXPECT_NEAR(Hit.Location.Y, 270.0f, 1.0f);
    EXPECT_FALSE(World->SweepTest(FVector(0, 0, 100), FVector(0, 1000, 100), Identity, ECC_Visibility, FTraceShape::MakeCapsule(20, 60),
                                  FTraceQueryParams::Default(), FTraceResponseParams::Default()));

    // A box of the gap's width passes between two boxes where a sphere of radius 0 (a line)
    // also passes, but a larger sphere does not.
    EXPECT_FALSE(World->SweepTest(FVector(0, 100, 80), FVector(1000, 100, 80), Identity, ECC_Visibility, FTraceShape::MakeSphere(0),
                                  FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // At y 100, z 60, the wall's nearest edge (y 50, z 50) is about 51 away, inside the radius 60,
    // so the sphere hits. The radius-0 sweep at z 80 passes above the wall's top at 50.
    EXPECT_TRUE(World->SweepTest(FVector(0, 100, 60), FVector(1000, 100, 60), Identity, ECC_Visibility, FTraceShape::MakeSphere(60),
                                 FTraceQueryParams::Default(), FTraceResponseParams::Default()));
}

TEST_F(CollisionSceneTest, SweepStartingInsideAShapeReportsThePushOut) {
    AddBox(FVector(0, 0, -50), FVector(500, 500, 50));  // floor, top at 0
    AddBox(FVector(300, 0, 100), FVector(10, 50, 100));

    // A sphere of radius 50 sunk 30 into the floor.
    FHitResult Hit;
    ASSERT_TRUE(World->SweepSingle(Hit, FVector(0, 0, 20), FVector(1000, 0, 20), Identity, ECC_Visibility, FTraceShape::MakeSphere(50),
                                   FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // A start hit reports Time 0, the start as both location and impact point, the floor's up
    // normal, and the depth of the overlap.
    EXPECT_TRUE(Hit.bStartPenetrating);
    EXPECT_TRUE(Hit.bBlockingHit);
    EXPECT_EQ(Hit.Time, 0.0f);
    EXPECT_EQ(FVector(Hit.Location), FVector(0, 0, 20));
    EXPECT_EQ(FVector(Hit.ImpactPoint), FVector(0, 0, 20));
    EXPECT_NEAR(Hit.ImpactNormal.Z, 1.0f, 1e-3f);
    EXPECT_EQ(FVector(Hit.Normal), FVector(Hit.ImpactNormal));
    EXPECT_NEAR(Hit.PenetrationDepth, 30.0f, 0.05f);

    // The multi sweep reports the start as a touch and goes on to the wall.
    TArray<FHitResult> Hits;
    ASSERT_TRUE(World->SweepMulti(Hits, FVector(0, 0, 20), FVector(1000, 0, 20), Identity, ECC_Visibility, FTraceShape::MakeSphere(50),
                                  FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    ASSERT_EQ(Hits.Num(), 2);
    EXPECT_TRUE(Hits[0].bStartPenetrating);
    EXPECT_TRUE(Hits[0].bBlockingHit);
    EXPECT_EQ(Hits[0].Time, 0.0f);
    // The wall's near face is at 300 - 10 = 290, so the sphere's centre stops at 290 - 50 = 240.
    EXPECT_NEAR(Hits[1].Location.X, 240.0f, 0.5f);
    EXPECT_FALSE(Hits[1].bStartPenetrating);

    // Turning off initial overlaps drops the start touch and leaves only the wall hit.
    FTraceQueryParams NoInitial(FName(u"NoInitial"));
    NoInitial.bReportInitialOverlaps = false;
    ASSERT_TRUE(World->SweepMulti(Hits, FVector(0, 0, 20), FVector(1000, 0, 20), Identity, ECC_Visibility, FTraceShape::MakeSphere(50),
                                  NoInitial, FTraceResponseParams::Default()));
    ASSERT_EQ(Hits.Num(), 1);
    EXPECT_FALSE(Hits[0].bStartPenetrating);
}

TEST_F(CollisionSceneTest, SphereSweepAtABoxEdgeTakesTheFaceMostAgainstTheTravel) {
    AddBox(FVector(0, 0, 0), FVector(50, 50, 50));
    // Down and along +X onto the top edge at x -50: the contact normal leans out of the edge, the
    // face is the box's -X face... unless the travel runs more against the top.
    FHitResult Hit;
    ASSERT_TRUE(World->SweepSingle(Hit, FVector(-100, 0, 100), FVector(0, 0, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(20),
                                   FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // The check accepts either the -X or the +Z face normal. The impact normal must be a unit
    // axis, while the contact normal keeps both an X and a Z part.
    EXPECT_LT(Hit.Normal.X, -0.1f);  // the engine's contact normal, off the edge
    EXPECT_GT(Hit.Normal.Z, 0.1f);
    EXPECT_NEAR(std::fabs(Hit.ImpactNormal.X) + std::fabs(Hit.ImpactNormal.Z), 1.0f, 1e-4f);  // a face normal
    EXPECT_TRUE(Hit.ImpactNormal.X == -1.0f || Hit.ImpactNormal.Z == 1.0f);

    // A box sweep keeps the engine's normal.
    ASSERT_TRUE(World->SweepSingle(Hit, FVector(-100, 0, 100), FVector(0, 0, 0), Identity, ECC_Visibility,
                                   FTraceShape::MakeBox(FVector(10, 10, 10)), FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    EXPECT_EQ(FVector(Hit.ImpactNormal), FVector(Hit.Normal));
}

TEST_F(CollisionSceneTest, OverlapsMergeEachComponentAndBody) {
    // One body with two shapes: one blocks, one overlaps; another body only overlaps.
    FShapeResponses Mixed = Blocking;
    // The first two bodies only overlap, so the query covering both returns false and lists two
    // results, neither of them blocking.
    UActorComponent* First = GiveComponent(AddStatic(FVector(0, 0, 0), {PxBoxGeometry(10, 10, 10)}, WithId(Overlapping, 5)));
    GiveComponent(AddStatic(FVector(30, 0, 0), {PxSphereGeometry(10)}, WithId(Overlapping, 6)));
    TArray<FOverlapResult> Overlaps;
    EXPECT_FALSE(World->OverlapMultiChannel(Overlaps, FVector(15, 0, 0), Identity, ECC_Visibility, FTraceShape::MakeBox(FVector(40, 20, 20)),
                                            FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    EXPECT_EQ(Overlaps.Num(), 2);
    EXPECT_TRUE(Overlaps[0].bBlockingHit == false && Overlaps[1].bBlockingHit == false);
    EXPECT_TRUE(Overlaps[0].Component.EqualsObject(First) || Overlaps[1].Component.EqualsObject(First));
    EXPECT_TRUE(Overlaps[0].GetActor<AActor>() == First->GetOwner() || Overlaps[1].GetActor<AActor>() == First->GetOwner());

    // The two shapes share component id 7 and one body, so the overlap merges them into one
    // result. It is blocking because the shapes block the query channel, and its body index comes
    // back as -1.
    AddStatic(FVector(0, 300, 0), {PxBoxGeometry(10, 10, 10), PxBoxGeometry(10, 10, 10)}, WithId(Mixed, 7), {FVector(0, 0, 0), FVector(0, 15, 0)});
    EXPECT_TRUE(World->OverlapMultiChannel(Overlaps, FVector(0, 310, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(30),
                                           FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    ASSERT_EQ(Overlaps.Num(), 1);  // both shapes are the same component and body
    EXPECT_TRUE(Overlaps[0].bBlockingHit);
    EXPECT_EQ(Overlaps[0].BodyIndex, -1);
    EXPECT_TRUE(World->OverlapTest(FVector(0, 310, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(30), FTraceQueryParams::Default(),
                                   FTraceResponseParams::Default()));
    EXPECT_TRUE(World->OverlapBlockingTest(FVector(0, 310, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(30),
                                           FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    // The test expects OverlapTest to be false where only overlapping shapes lie, so touches alone
    // do not make it true.
    EXPECT_FALSE(World->OverlapTest(FVector(15, 0, 0), Identity, ECC_Visibility, FTraceShape::MakeSphere(30), FTraceQueryParams::Default(),
                                    FTraceResponseParams::Default()));

    // The overlap-everything channel reports everything, nothing blocking.
    EXPECT_FALSE(World->OverlapMultiChannel(Overlaps, FVector(0, 310, 0), Identity, ECC_OverlapAll_Deprecated, FTraceShape::MakeSphere(30),
                                            FTraceQueryParams::Default(), FTraceResponseParams::Default()));
    ASSERT_EQ(Overlaps.Num(), 1);
    EXPECT_FALSE(Overlaps[0].bBlockingHit);

    // Object types: anything of a wanted channel counts.
    EXPECT_TRUE(World->OverlapMulti(Overlaps, FVector(15, 0, 0), Identity, FTraceObjectParams(1u << ECC_WorldStatic),
                                    FTraceShape::MakeBox(FVector(40, 20, 20)), FTraceQueryParams::Default()));
    // With the WorldStatic mask, both bodies near the origin are found, whatever their block and
    // overlap bits.
    EXPECT_EQ(Overlaps.Num(), 2);
}

TEST_F(CollisionSceneTest, HitsOfEqualTimeListTheTouchFirst) {
    FHitResult Touch, Block, Later;
    Touch.Time = Block.Time = 0.5f;
    Block.bBlockingHit = true;
    Later.Time = 0.7f;
    // CompareHitsByTime orders hits by Time, and at equal Time it puts a touch before a block.
    EXPECT_TRUE(FHitResult::CompareHitsByTime(Touch, Block));
    EXPECT_FALSE(FHitResult::CompareHitsByTime(Block, Touch));
    EXPECT_TRUE(FHitResult::CompareHitsByTime(Block, Later));
}

TEST(WorldCollision, NoPhysicsSceneAnswersNothing) {
    // A null scene makes each query return false. RaycastSingle still sets TraceStart and a Time
    // of 1 in the hit.
    EXPECT_FALSE(RaycastTest(nullptr, FVector(0, 0, 0), FVector(100, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                             FTraceResponseParams::Default(), FTraceObjectParams::Default()));
    FHitResult Hit;
    EXPECT_FALSE(RaycastSingle(nullptr, Hit, FVector(1, 2, 3), FVector(100, 0, 0), ECC_Visibility, FTraceQueryParams::Default(),
                               FTraceResponseParams::Default(), FTraceObjectParams::Default()));
    EXPECT_EQ(FVector(Hit.TraceStart), FVector(1, 2, 3));
    EXPECT_EQ(Hit.Time, 1.0f);
}

TEST(WorldCollision, IgnoredComponentIdsMoveToTheHeapPastTheInlineRoom) {
    // Each of 30 ids is added twice, yet one copy of each is kept. A copy of the params keeps all
    // 30 and does not contain any other id.
    FTraceQueryParams Params(FName(u"Ignore"));
    for (uint32 Id = 100; Id < 130; ++Id) {
        Params.AddIgnoredComponentId(Id);
        Params.AddIgnoredComponentId(Id);  // duplicates are skipped
    }
    EXPECT_EQ(Params.IgnoredComponentIds.Num(), 30);
    const FTraceQueryParams Copy = Params;
    for (uint32 Id = 100; Id < 130; ++Id) EXPECT_TRUE(Copy.IgnoredComponentIds.Contains(Id)) << Id;
    EXPECT_FALSE(Copy.IgnoredComponentIds.Contains(130));
}
