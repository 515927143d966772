// Primitive components registered in a game world working with the rest of the engine: their
// bodies in the physics scene, the world's traces and overlap queries finding them, overlap
// events through those queries, the placement test, and actors spawned, teleported and destroyed
// with real roots.
#include "BoxComponentFixture.h"
#include "ComponentTestFixture.h"

#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "UObject/ObjectInitializer.h"
#include "World/ActorSpawnOptions.h"

#include <gtest/gtest.h>

// An actor whose template has a root at (10, 20, 30) scaled by 2 and a second native scene
// component that nothing attached.
class ATemplateRootActor : public AActor {
    DECLARE_OBJECT_CLASS(ATemplateRootActor, AActor)
public:
    explicit ATemplateRootActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        USceneComponent* Root = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root"));
        Root->RelativeLocation = FVector(10, 20, 30);
        Root->RelativeScale3D = FVector(2, 2, 2);
        AssignRootComponent(Root);
        Loose = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Loose"));
    }
    USceneComponent* Loose = nullptr;
};
IMPLEMENT_OBJECT_CLASS(ATemplateRootActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class PrimitiveWorldTest : public ComponentTest {
protected:
    PrimitiveWorldTest() { bWithPhysics = true; }
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_NE(World->PhysicsScene, nullptr);
        Actor->PostInitializeComponents();
    }
    // A new initialised actor whose root is a registered box of half size Half at Location.
    UBoxBodyTestComponent* SpawnBox(const FVector& Location, float Half, EComponentMobility::Type Mobility = EComponentMobility::Movable,
                                ECollisionResponse Response = ECR_Block) {
        AActor* Owner = World->SpawnActor<AComponentHostActor>();
        UBoxBodyTestComponent* Box = NewObject<UBoxBodyTestComponent>(Owner, UBoxBodyTestComponent::StaticClass());
        Box->HalfExtent = FVector(Half, Half, Half);
        Box->Mobility = Mobility;
        Box->RelativeLocation = Location;
        if (Response != ECR_Block) Box->SetCollisionResponseToAllChannels(Response);
        Owner->AssignRootComponent(Box);
        Box->RegisterComponentWithWorld(World);
        Owner->PostInitializeComponents();
        return Box;
    }
    void StepPhysics() {
        const FVector Gravity(0, 0, -980);
        World->PhysicsScene->SetFrameParameters(&Gravity, 1.0f / 60, 1.0f / 30);
        World->PhysicsScene->StartFrame();
        World->PhysicsScene->StartClothAndAsyncScenes();
        World->PhysicsScene->EndFrame();
    }
    bool Trace(FHitResult& Hit, const FVector& Start, const FVector& End, const FTraceQueryParams& Params = FTraceQueryParams()) {
        return World->LineTraceSingle(Hit, Start, End, ECC_Visibility, Params, FTraceResponseParams::Default());
    }
};

TEST_F(PrimitiveWorldTest, ARegisteredBoxGetsABodyOfItsMobilityThatTracesHit) {
    UBoxBodyTestComponent* Movable = SpawnBox(FVector(200, 0, 0), 50);
    UBoxBodyTestComponent* Fixed = SpawnBox(FVector(0, 300, 0), 50, EComponentMobility::Static);

    ASSERT_TRUE(Movable->BodyInstance.HasPhysicsBody());
    ASSERT_NE(Movable->BodyInstance.GetRigidDynamic(), nullptr);
    EXPECT_NE(Movable->BodyInstance.SyncSceneIndex, 0u);
    EXPECT_FALSE(Movable->IsSimulatingPhysics());  // kinematic: the component drives it
    ASSERT_TRUE(Fixed->BodyInstance.HasPhysicsBody());
    EXPECT_EQ(Fixed->BodyInstance.GetRigidDynamic(), nullptr);

    FHitResult Hit;
    ASSERT_TRUE(Trace(Hit, FVector(0, 0, 0), FVector(1000, 0, 0)));
    EXPECT_EQ(Hit.Component.Get(), Movable);
    EXPECT_EQ(Hit.GetActor<AActor>(), Movable->GetOwner());
    EXPECT_NEAR(Hit.ImpactPoint.X, 150.0f, 0.1f);
    ASSERT_TRUE(Trace(Hit, FVector(0, 0, 0), FVector(0, 1000, 0)));
    EXPECT_EQ(Hit.Component.Get(), Fixed);

    // The shapes carry their component's id, so a query can pass over the component.
    FTraceQueryParams IgnoreBox;
    IgnoreBox.AddIgnoredComponent(Movable);
    EXPECT_FALSE(Trace(Hit, FVector(0, 0, 0), FVector(1000, 0, 0), IgnoreBox));

    // Moving the component drives its kinematic body, which reaches the place by the end of the
    // next physics step.
    Movable->SetWorldLocation(FVector(600, 0, 0));
    StepPhysics();
    ASSERT_TRUE(Trace(Hit, FVector(0, 0, 0), FVector(1000, 0, 0)));
    EXPECT_NEAR(Hit.ImpactPoint.X, 550.0f, 0.1f);

    // Unregistering takes the body out of the scene.
    Movable->UnregisterComponentWorld();
    EXPECT_FALSE(Movable->BodyInstance.HasPhysicsBody());
    EXPECT_FALSE(Trace(Hit, FVector(0, 0, 0), FVector(1000, 0, 0)));
}

TEST_F(PrimitiveWorldTest, ATurnedOffActorCollisionGivesNoShapeToFind) {
    UBoxBodyTestComponent* Box = SpawnBox(FVector(200, 0, 0), 50);
    Box->GetOwner()->bActorEnableCollision = false;
    Box->UnregisterComponentWorld();
    Box->bAlwaysCreatePhysicsState = true;
    Box->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Box->BodyInstance.HasPhysicsBody());
    FHitResult Hit;
    EXPECT_FALSE(Trace(Hit, FVector(0, 0, 0), FVector(1000, 0, 0)));
}

TEST_F(PrimitiveWorldTest, OverlapsComeFromTheWorldsOverlapQuery) {
    UBoxBodyTestComponent* A = SpawnBox(FVector(0, 0, 0), 50, EComponentMobility::Movable, ECR_Overlap);
    UBoxBodyTestComponent* B = SpawnBox(FVector(80, 0, 0), 50, EComponentMobility::Movable, ECR_Overlap);
    UBoxBodyTestComponent* Far = SpawnBox(FVector(0, 500, 0), 50, EComponentMobility::Movable, ECR_Overlap);
    // The weaker of the two responses decides: a component that ignores A is never an overlap.
    UBoxBodyTestComponent* Ghost = SpawnBox(FVector(-80, 0, 0), 50, EComponentMobility::Movable, ECR_Ignore);

    A->UpdateOverlaps();
    EXPECT_TRUE(A->IsOverlappingComponent(B));
    EXPECT_TRUE(B->IsOverlappingComponent(A));
    EXPECT_FALSE(A->IsOverlappingComponent(Far));
    EXPECT_FALSE(A->IsOverlappingComponent(Ghost));
    EXPECT_FALSE(A->IsOverlappingComponent(A));
    EXPECT_TRUE(A->GetOwner()->IsOverlappingActor(B->GetOwner()));
    EXPECT_TRUE(B->GetOwner()->IsOverlappingActor(A->GetOwner()));

    // Asked at its new place, A no longer meets B; both sides end.
    A->SetWorldLocation(FVector(0, 420, 0));
    A->UpdateOverlaps();
    EXPECT_FALSE(A->IsOverlappingComponent(B));
    EXPECT_FALSE(B->IsOverlappingComponent(A));
    EXPECT_TRUE(A->IsOverlappingComponent(Far));
}

TEST_F(PrimitiveWorldTest, AComponentSweepsItsOwnShapesWithItsOwnResponses) {
    UBoxBodyTestComponent* Wall = SpawnBox(FVector(300, 0, 0), 50, EComponentMobility::Static);
    UBoxBodyTestComponent* Touch = SpawnBox(FVector(150, 0, 0), 10, EComponentMobility::Static);
    UBoxBodyTestComponent* Mover = SpawnBox(FVector(0, 0, 0), 20, EComponentMobility::Movable, ECR_Overlap);
    Mover->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
    Touch->SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Overlap);
    Mover->SetCollisionObjectType(ECC_WorldDynamic);
    FTraceQueryParams Params;
    Params.AddIgnoredComponent(Mover);
    TArray<FHitResult> Hits;
    ASSERT_TRUE(World->ComponentSweepMulti(Hits, Mover, FVector(0, 0, 0), FVector(500, 0, 0), FQuat::Identity, Params));
    ASSERT_EQ(Hits.Num(), 2);
    EXPECT_EQ(Hits[0].Component.Get(), Touch);
    EXPECT_FALSE(Hits[0].bBlockingHit);
    EXPECT_EQ(Hits[1].Component.Get(), Wall);
    EXPECT_TRUE(Hits[1].bBlockingHit);
    EXPECT_NEAR(Hits[1].Time, (250.0f - 20.0f) / 500.0f, 1e-3f);
    // Without a body there is nothing to sweep.
    Mover->UnregisterComponentWorld();
    EXPECT_FALSE(World->ComponentSweepMulti(Hits, Mover, FVector(0, 0, 0), FVector(500, 0, 0), FQuat::Identity, Params));
    EXPECT_EQ(Hits.Num(), 0);
}

TEST_F(PrimitiveWorldTest, PlacementTestsTheRootAgainstBlockingGeometry) {
    SpawnBox(FVector(0, 0, 0), 50, EComponentMobility::Static);
    UBoxBodyTestComponent* Root = SpawnBox(FVector(500, 0, 0), 20);
    AActor* Mover = Root->GetOwner();

    EXPECT_TRUE(World->EncroachingBlockingGeometry(Mover, FVector(40, 0, 0), FRotator()));
    EXPECT_FALSE(World->EncroachingBlockingGeometry(Mover, FVector(500, 0, 0), FRotator()));  // itself is not in the way
    EXPECT_FALSE(World->EncroachingBlockingGeometry(Mover, FVector(71, 0, 0), FRotator()));

    // A box root proposes no push-out, so a teleport into the wall fails and leaves it standing.
    EXPECT_FALSE(Mover->TeleportToLocation(FVector(40, 0, 0), FRotator()));
    EXPECT_EQ(Mover->K2_GetActorLocation(), FVector(500, 0, 0));
    EXPECT_TRUE(Mover->TeleportToLocation(FVector(300, 0, 0), FRotator()));
    EXPECT_EQ(Mover->K2_GetActorLocation(), FVector(300, 0, 0));
    // Without the check the teleport goes where it is told.
    EXPECT_TRUE(Mover->TeleportToLocation(FVector(40, 0, 0), FRotator(), false, true));
    EXPECT_EQ(Mover->K2_GetActorLocation(), FVector(40, 0, 0));
}

TEST_F(PrimitiveWorldTest, BoundsBoxCoversTheCollidingPrimitives) {
    UBoxBodyTestComponent* Root = SpawnBox(FVector(0, 0, 0), 10);
    AActor* Owner = Root->GetOwner();
    UBoxBodyTestComponent* Ghost = NewObject<UBoxBodyTestComponent>(Owner, UBoxBodyTestComponent::StaticClass());
    Ghost->HalfExtent = FVector(5, 5, 5);
    Ghost->RelativeLocation = FVector(100, 0, 0);
    Ghost->SetCollisionEnabled(NoCollision);
    Ghost->AttachTo(Root);
    Ghost->RegisterComponentWithWorld(World);

    const FBox Colliding = Owner->ComputeComponentsBoundingBox(false);
    EXPECT_EQ(Colliding.Min, FVector(-10, -10, -10));
    EXPECT_EQ(Colliding.Max, FVector(10, 10, 10));
    const FBox All = Owner->ComputeComponentsBoundingBox(true);
    EXPECT_EQ(All.Max, FVector(105, 10, 10));
}

TEST_F(PrimitiveWorldTest, ASpawnedActorStandsWhereItsTemplatesRootDoes) {
    ATemplateRootActor* Spawned = World->SpawnActor<ATemplateRootActor>();
    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(Spawned->K2_GetActorLocation(), FVector(10, 20, 30));
    EXPECT_EQ(Spawned->GetActorScale3D(), FVector(2, 2, 2));
    // The loose native component hangs under the root.
    EXPECT_EQ(Spawned->Loose->AttachParent, Spawned->RootComponent);

    const FVector Location(-5, 0, 7);
    const FRotator Rotation(0, 90, 0);
    ATemplateRootActor* Placed = static_cast<ATemplateRootActor*>(
        World->SpawnActor(ATemplateRootActor::StaticClass(), &Location, &Rotation, FActorSpawnOptions()));
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Placed->K2_GetActorLocation(), Location);
    EXPECT_NEAR(Placed->K2_GetActorRotation().Yaw, 90.0f, 1e-3f);
}

TEST_F(PrimitiveWorldTest, DestroyingAnActorLetsItsAttachedActorsStandWhereTheyAre) {
    UBoxBodyTestComponent* ParentRoot = SpawnBox(FVector(100, 0, 0), 10);
    UBoxBodyTestComponent* ChildRoot = SpawnBox(FVector(0, 0, 0), 10);
    ChildRoot->RelativeLocation = FVector(10, 0, 0);
    ChildRoot->AttachTo(ParentRoot);
    ASSERT_EQ(ChildRoot->GetComponentLocation(), FVector(110, 0, 0));

    ASSERT_TRUE(ParentRoot->GetOwner()->Destroy());
    EXPECT_EQ(ChildRoot->AttachParent, nullptr);
    EXPECT_EQ(ParentRoot->AttachChildren.Num(), 0);
    EXPECT_EQ(ChildRoot->GetComponentLocation(), FVector(110, 0, 0));
    EXPECT_EQ(ChildRoot->RelativeLocation, FVector(110, 0, 0));
}

} // namespace
