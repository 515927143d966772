// The gameplay statics on real worlds: players, clocks and pausing, two-step spawning, damage
// with its overlap and visibility tests, and levels.
#include "../Components/BoxComponentFixture.h"
#include "../Components/ComponentTestFixture.h"
#include "../Engine/EngineTestFixture.h"
#include "../Physics/PhysicsTestBodies.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Engine/WorldContext.h"
#include "Kismet/GameplayStatics.h"
#include "Math/Transform.h"
#include "Registrations/EngineEnums.h"
#include "UObject/GarbageCollection.h"
#include "World/LevelStreaming.h"
#include "World/WorldSettings.h"

#include <cmath>

// Remembers every damage it is sent and, for blasts, what the blast would do to it.
class ADamageRecordingActor : public AActor {
    DECLARE_OBJECT_CLASS(ADamageRecordingActor, AActor)
public:
    explicit ADamageRecordingActor(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    // Records the amount, damage type class and causer of every call. For actors marked
    // bExpectRadial it also records the damage the blast's parameters give at the nearest hit
    // distance, and how many component hits the event carries. The amount is returned unchanged.
    float TakeDamage(float DamageAmount, const FDamageEvent& Event, AController*, AActor* Causer) override {
        Amounts.Add(DamageAmount);
        DamageTypes.Add(Event.DamageTypeClass);
        LastCauser = Causer;
        if (bExpectRadial) {
            // The downcast is only valid for radial events, so bExpectRadial must be set only on
            // actors that receive radial damage.
            const auto& Radial = static_cast<const FRadialDamageEvent&>(Event);
            RadialDamage.Add(Radial.Params.GetDamageAt(Radial.NearestHitDistance()));
            RadialHits.Add(Radial.ComponentHits.Num());
        }
        return DamageAmount;
    }
    // Counts OnConstructed calls, which shows when deferred spawning runs construction.
    void OnConstructed() override { ++Constructions; }
    int32 Constructions = 0;
    bool bExpectRadial = false;
    TArray<float> Amounts;
    TArray<UClass*> DamageTypes;
    TArray<float> RadialDamage;
    TArray<int32> RadialHits;
    AActor* LastCauser = nullptr;
};
IMPLEMENT_OBJECT_CLASS(ADamageRecordingActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class GameplayStaticsTest : public ::testing::Test {
protected:
    // The test engine replaces GEngine, with the previous one kept for TearDown. The world
    // settings of a fresh game world serve as the context object from which the statics find the
    // world.
    void SetUp() override {
        EngineTest::StartObjectSystem();
        ASSERT_TRUE(StartPhysicsForTests());
        Engine = EngineTest::MakeObject<UGameEngine>();
        SavedEngine = GEngine;
        GEngine = Engine;
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Context = World->GetWorldSettings();
    }
    // Bodies this fixture created are terminated before the world is unrooted, and GEngine is
    // restored before the engine is unrooted; a blocking collection then removes this test's
    // objects.
    void TearDown() override {
        for (UPrimitiveComponent* Component : Bodies) Component->BodyInstance.TermBody();
        World->RemoveFromRoot();
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // An actor whose root is a registered box of half size Half at Location, of ObjectType.
    // A registered box of half size Half at Location on Owner (its root when it has none). The
    // box answers complex traces too, as walls must for the visibility test.
    UBoxBodyTestComponent* AddBox(AActor* Owner, const FVector& Location, float Half, ECollisionChannel ObjectType = ECC_WorldDynamic) {
        UBoxBodyTestComponent* Box = NewObject<UBoxBodyTestComponent>(Owner, UBoxBodyTestComponent::StaticClass());
        Box->HalfExtent = FVector(Half, Half, Half);
        // Using the simple box as complex geometry lets complex traces hit it.
        Box->GetBodySetup()->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        Box->RelativeLocation = Location;
        Box->SetCollisionObjectType(ObjectType);
        // The first box becomes the owner's root; later boxes stay as extra components of the same
        // owner.
        if (!Owner->RootComponent) Owner->AssignRootComponent(Box);
        Box->RegisterComponentWithWorld(World);
        // A body is created here only when registration did not make one, and such boxes are
        // listed so that TearDown terminates them.
        if (!Box->BodyInstance.HasPhysicsBody()) {
            Box->BodyInstance.InitBody(Box->GetBodySetup(), Box->GetComponentTransform(), Box, World->PhysicsScene);
            Bodies.Add(Box);
        }
        return Box;
    }
    ADamageRecordingActor* SpawnBoxActor(const FVector& Location, float Half, ECollisionChannel ObjectType = ECC_WorldDynamic) {
        auto* Owner = World->SpawnActor<ADamageRecordingActor>();
        AddBox(Owner, Location, Half, ObjectType);
        return Owner;
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    UWorld* World = nullptr;
    UObject* Context = nullptr;
    // Boxes whose physics bodies AddBox created and TearDown must terminate.
    TArray<UPrimitiveComponent*> Bodies;
};

TEST_F(GameplayStaticsTest, PlayersAreFoundByTheirPlaceInTheWorld) {
    EXPECT_EQ(UGameplayStatics::GetPlayerController(Context, 0), nullptr);
    APlayerController* First = World->SpawnActor<APlayerController>();
    APlayerController* Second = World->SpawnActor<APlayerController>();
    // Controllers are indexed in the order they were spawned; an index past the last gives null.
    EXPECT_EQ(UGameplayStatics::GetPlayerController(Context, 0), First);
    EXPECT_EQ(UGameplayStatics::GetPlayerController(Context, 1), Second);
    EXPECT_EQ(UGameplayStatics::GetPlayerController(Context, 2), nullptr);
    EXPECT_EQ(UGameplayStatics::GetPlayerController(nullptr, 0), nullptr) << "no context, no world";

    EXPECT_EQ(UGameplayStatics::GetPlayerPawn(Context, 0), nullptr);
    APawn* Pawn = World->SpawnActor<APawn>();
    First->Possess(Pawn);
    // The pawn is returned only after the first controller possesses it.
    EXPECT_EQ(UGameplayStatics::GetPlayerPawn(Context, 0), Pawn);
    EXPECT_EQ(UGameplayStatics::GetPlayerCharacter(Context, 0), nullptr) << "a plain pawn is no character";
    EXPECT_EQ(UGameplayStatics::GetPlatformName(), FString(u"Windows"));
}

TEST_F(GameplayStaticsTest, TimeDilationIsClampedAndClocksNeedAWorld) {
    struct FCase {
        float Asked;
        float Stored;
    };
    // Zero and NaN are stored as 0.0001 and 50 as 20, so the stored dilation stays within [0.0001,
    // 20], while 1.5 passes unchanged.
    for (const FCase& Case : {FCase{0.0f, 0.0001f}, FCase{50.0f, 20.0f}, FCase{1.5f, 1.5f}, FCase{NAN, 0.0001f}}) {
        UGameplayStatics::SetGlobalTimeDilation(Context, Case.Asked);
        EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(Context), Case.Stored) << Case.Asked;
    }
    // Without a world, the dilation reads 1, the real time reads 0 and the game reads as unpaused.
    EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(nullptr), 1.0f);
    EXPECT_EQ(UGameplayStatics::GetRealTimeSeconds(nullptr), 0.0f);
    EXPECT_FALSE(UGameplayStatics::IsGamePaused(nullptr));

    int32 Seconds = 0;
    float Partial = 0.0f;
    // 16777230.75 lies above 2^24, where a float has no fractional bits, so splitting it in double
    // precision is what keeps both the whole seconds and the 0.75.
    UGameplayStatics::SplitAccurateTime(16777230.75, Seconds, Partial);
    EXPECT_EQ(Seconds, 16777230);
    EXPECT_EQ(Partial, 0.75f);
    UGameplayStatics::SplitAccurateTime(1e12, Seconds, Partial);
    EXPECT_EQ(Seconds, INT32_MIN) << "out of range";
}

TEST_F(GameplayStaticsTest, PausingGoesThroughTheFirstPlayerAndTheGameMode) {
    EXPECT_FALSE(UGameplayStatics::SetGamePaused(Context, true)) << "no player controller";
    APlayerController* Controller = World->SpawnActor<APlayerController>();
    // A controller alone is not enough: pausing also needs the world's authority game mode.
    EXPECT_FALSE(UGameplayStatics::SetGamePaused(Context, true)) << "no game mode to ask";
    World->AuthorityGameMode = World->SpawnActor<AGameMode>();
    EXPECT_TRUE(UGameplayStatics::SetGamePaused(Context, true));
    // Pausing adds one pause request to the game mode, and unpausing removes it.
    EXPECT_EQ(World->AuthorityGameMode->GetNumPauseRequests(), 1);
    EXPECT_TRUE(UGameplayStatics::SetGamePaused(Context, false));
    EXPECT_EQ(World->AuthorityGameMode->GetNumPauseRequests(), 0);
    (void)Controller;
}

TEST_F(GameplayStaticsTest, DeferredSpawningConstructsOnlyWhenFinished) {
    APawn* Pawn = World->SpawnActor<APawn>();
    const FTransform Where(FQuat::Identity, FVector(100, 200, 300));
    // A class that is not an actor, or a null context with no world, yields null instead of a
    // spawned actor.
    EXPECT_EQ(UGameplayStatics::BeginSpawningActorFromClass(Pawn, UObject::StaticClass(), Where), nullptr) << "not an actor class";
    EXPECT_EQ(UGameplayStatics::BeginSpawningActorFromClass(nullptr, ADamageRecordingActor::StaticClass(), Where), nullptr) << "no world";

    auto* Spawned = static_cast<ADamageRecordingActor*>(
        UGameplayStatics::BeginSpawningActorFromClass(Pawn, ADamageRecordingActor::StaticClass(), Where, true));
    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(Spawned->Instigator, Pawn) << "a pawn context instigates";
    // Construction has not run yet; it runs once, when FinishSpawningActor is called.
    EXPECT_EQ(Spawned->Constructions, 0);
    EXPECT_EQ(UGameplayStatics::FinishSpawningActor(Spawned, Where), Spawned);
    EXPECT_EQ(Spawned->Constructions, 1);
    EXPECT_EQ(UGameplayStatics::FinishSpawningActor(nullptr, Where), nullptr);
}

TEST_F(GameplayStaticsTest, PlainDamageSkipsZeroAndFixesTheDamageType) {
    auto* Victim = World->SpawnActor<ADamageRecordingActor>();
    // Zero and NaN amounts send no damage at all.
    UGameplayStatics::ApplyDamage(Victim, 0.0f, nullptr, nullptr, nullptr);
    UGameplayStatics::ApplyDamage(Victim, NAN, nullptr, nullptr, nullptr);
    EXPECT_EQ(Victim->Amounts.Num(), 0);
    UGameplayStatics::ApplyDamage(Victim, -5.0f, nullptr, nullptr, UObject::StaticClass());
    ASSERT_EQ(Victim->Amounts.Num(), 1);
    EXPECT_EQ(Victim->Amounts[0], -5.0f) << "healing passes through";
    ASSERT_NE(Victim->DamageTypes[0], nullptr);
    EXPECT_EQ(Victim->DamageTypes[0]->GetFName(), FName(u"DamageType")) << "a class that is no damage type is replaced";
}

TEST_F(GameplayStaticsTest, RadialDamageFallsOffAndIsBlockedByWalls) {
    EXPECT_FALSE(UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, nullptr, nullptr, true, ECC_MAX))
        << "nobody in reach";

    // Its near face is 50 from the blast.
    auto* Near = SpawnBoxActor(FVector(51, 0, 0), 1);
    // Only Near is asked to record blast details, since its TakeDamage reads the event as radial.
    Near->bExpectRadial = true;
    auto* Causer = SpawnBoxActor(FVector(0, 0, 0), 1);
    // Base damage 100 at the origin with radius 100. Passing the causer keeps it out of the
    // victims, and ECC_MAX as the blocking channel means no visibility trace is made.
    EXPECT_TRUE(UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, Causer, nullptr, true, ECC_MAX));
    EXPECT_EQ(Causer->Amounts.Num(), 0) << "the causer is spared";
    ASSERT_EQ(Near->RadialDamage.Num(), 1);
    EXPECT_NEAR(Near->RadialDamage[0], 100.0f, 1.0f) << "full damage";

    // The visibility trace gives the hit its impact point; without it the blast counts as at the origin.
    EXPECT_TRUE(UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, Causer, nullptr, false, ECC_Visibility));
    EXPECT_NEAR(Near->RadialDamage[1], 50.0f, 1.0f) << "linear falloff at half the radius";

    // Base 100, minimum 10, inner radius 0, outer radius 100 and exponent 2: at 50 the scale is (1
    // − 50 / 100)² = 0.25, and 10 + 90 × 0.25 = 32.5.
    UGameplayStatics::ApplyRadialDamageWithFalloff(Context, 100, 10, FVector(0, 0, 0), 0, 100, 2, nullptr, {}, Causer, nullptr, ECC_Visibility);
    EXPECT_NEAR(Near->RadialDamage[2], 32.5f, 1.0f);

    // Two components of one actor: one event, two hit records.
    AddBox(Near, FVector(51, 30, 0), 1);
    UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, Causer, nullptr, true, ECC_MAX);
    // Four radial calls have now reached Near; the last event carries one hit for each of its two
    // boxes.
    ASSERT_EQ(Near->RadialHits.Num(), 4);
    EXPECT_EQ(Near->RadialHits[3], 2);

    // A static wall on the visibility channel hides an actor behind it.
    auto* Hidden = SpawnBoxActor(FVector(0, -80, 0), 1);
    // A static box of half size 10 at y = -40 sits between the blast and Hidden at y = -80.
    SpawnBoxActor(FVector(0, -40, 0), 10, ECC_WorldStatic);
    UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, Causer, nullptr, true, ECC_Visibility);
    EXPECT_EQ(Hidden->Amounts.Num(), 0);
    // With ECC_MAX nothing blocks, so Hidden is damaged.
    UGameplayStatics::ApplyRadialDamage(Context, 100, FVector(0, 0, 0), 100, nullptr, {}, Causer, nullptr, true, ECC_MAX);
    EXPECT_EQ(Hidden->Amounts.Num(), 1);
}

TEST(GameplayStaticsRadialParams, ScaleFollowsTheRadiiAndFalloff) {
    // The fields are base 100, minimum 10, inner radius 20, outer radius 100 and exponent 1. At 60
    // the scale is 1 − (60 − 20) / (100 − 20) = 0.5, giving 10 + 90 × 0.5 = 55.
    const FRadialDamageParams Params{100, 10, 20, 100, 1};
    EXPECT_EQ(Params.GetDamageAt(0), 100.0f);
    EXPECT_EQ(Params.GetDamageAt(20), 100.0f) << "inside the inner radius";
    EXPECT_EQ(Params.GetDamageAt(60), 55.0f);
    EXPECT_EQ(Params.GetDamageAt(100), 10.0f) << "the minimum at the edge";
    // The outer radius 10 is raised to the inner 50, so a point at 60 lies beyond both and scales
    // to 0.
    EXPECT_EQ((FRadialDamageParams{100, 0, 50, 10, 1}).GetDamageScale(60), 0.0f) << "an outer radius below the inner is the inner";
}

TEST_F(GameplayStaticsTest, LevelsAreFoundBySuffixAndOpenedThroughTheContext) {
    auto AddStreaming = [this](const TCHAR* Package) {
        ULevelStreaming* Level = NewObject<ULevelStreaming>(World, ULevelStreaming::StaticClass());
        Level->PointWorldAssetAtPackage(FName(Package));
        World->StreamingLevels.Add(Level);
        return Level;
    };
    ULevelStreaming* Kitchen = AddStreaming(u"/Game/Maps/kitchen");
    AddStreaming(u"/Game/Maps/KitchenOld");
    // The name matches the last path segment regardless of case, so "Kitchen" finds kitchen but
    // not KitchenOld.
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Context, FName(u"Kitchen")), Kitchen);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Context, FName(u"Attic")), nullptr);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Context, FName()), nullptr);

    // OpenLevel writes into the world context whose current world is this one, so the context is
    // added first and removed before TearDown.
    FWorldContext& WorldContext = Engine->AddWorldContext(EWorldType::Game);
    WorldContext.SetCurrentWorld(World);
    UGameplayStatics::OpenLevel(Context, FName(u"Hall"), true, u"listen");
    // Options follow the level name after a question mark; with no options, the URL is the bare
    // name.
    EXPECT_EQ(WorldContext.ClientTravelURL, FString(u"Hall?listen"));
    UGameplayStatics::OpenLevel(Context, FName(u"Hall"));
    EXPECT_EQ(WorldContext.ClientTravelURL, FString(u"Hall"));
    Engine->RemoveWorldContext(World);
}

} // namespace
