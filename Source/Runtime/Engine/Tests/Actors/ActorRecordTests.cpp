// The actor record: its defaults, its reflected description, the role derived from replication,
// world membership, tags, hiding and the primary tick's registration.
#include "../Engine/EngineTestFixture.h"

#include "Actors/Actor.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/Property.h"
#include "World/Level.h"
#include "World/World.h"

// A class whose defaults replicate and tick.
class AReplicatedTestActor : public AActor {
    // Its defaults replicate and can tick. Spawning one therefore derives a simulated-proxy remote
    // role and registers the primary tick.
    DECLARE_OBJECT_CLASS(AReplicatedTestActor, AActor)
public:
    explicit AReplicatedTestActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        bReplicates = true;
        PrimaryActorTick.bCanEverTick = true;
    }
};
IMPLEMENT_OBJECT_CLASS(AReplicatedTestActor, u"/Script/EngineTests", CLF_None) {}

class ActorRecordTest : public ::testing::Test {
protected:
    // Every test gets a freshly started object system and a new game world.
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
    }
    // Unrooting the world before the blocking collection lets everything the test spawned be freed
    // before the next test starts.
    void TearDown() override {
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    UWorld* World = nullptr;
};

TEST_F(ActorRecordTest, NewActorHasTheRecordDefaults) {
    AActor* Actor = World->SpawnActor<AActor>();
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->Role, ROLE_Authority);
    EXPECT_EQ(Actor->RemoteRole, ROLE_None);
    EXPECT_EQ(Actor->NetUpdateFrequency, 100.0f);
    EXPECT_EQ(Actor->NetPriority, 1.0f);
    // That is 15000 squared.
    EXPECT_EQ(Actor->NetCullDistanceSquared, 225000000.0f);
    EXPECT_EQ(Actor->CustomTimeDilation, 1.0f);
    EXPECT_EQ(Actor->InputConsumeOption, ICO_ConsumeBoundKeys);
    EXPECT_EQ(Actor->NetDriverName, FName(u"GameNetDriver"));
    EXPECT_EQ(Actor->DormancyState, DORM_Awake);
    EXPECT_TRUE(Actor->bNetLoadOnClient && Actor->bActorEnableCollision && Actor->bCanBeDamaged);
    EXPECT_TRUE(Actor->bFindCameraComponentWhenViewTarget && Actor->bRelevantForNetworkReplays);
    EXPECT_TRUE(Actor->bAllowReceiveTickEventOnDedicatedServer);
    EXPECT_FALSE(Actor->bReplicates || Actor->bBlockInput || Actor->bHidden);
    EXPECT_FALSE(Actor->LifeSpanTimerHandle.IsValid());
    EXPECT_EQ(Actor->PrimaryActorTick.TickGroup, TG_PrePhysics);
    EXPECT_FALSE(Actor->PrimaryActorTick.bCanEverTick);
    EXPECT_TRUE(Actor->PrimaryActorTick.bStartWithTickEnabled);
    EXPECT_TRUE(Actor->PrimaryActorTick.bAllowTickOnDedicatedServer);
    // An actor that can never tick is not in its level's tick list.
    EXPECT_FALSE(Actor->PrimaryActorTick.IsTickFunctionRegistered());
}

// Reflection must describe each flag at its own bit: a wrong location would make saved maps and
// script read another flag.
TEST_F(ActorRecordTest, ReflectedFlagsReadTheirOwnBits) {
    AActor* Actor = World->SpawnActor<AActor>();
    UClass* Class = AActor::StaticClass();
    EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
    for (const TCHAR* Name : {u"bHidden", u"bReplicates", u"bTearOff", u"bNetLoadOnClient", u"bCanBeDamaged",
                              u"bPendingKillPending", u"bIgnoresOriginShifting", u"bAllowReceiveTickEventOnDedicatedServer"}) {
        UProperty* Property = Class->FindPropertyNamed(FName(Name));
        ASSERT_NE(Property, nullptr) << "missing";
        // All eight flags are cleared before each import. A count of exactly one afterwards then
        // proves the import wrote this property's bit and no neighbour's.
        Actor->bHidden = false;
        Actor->bReplicates = false;
        Actor->bTearOff = false;
        Actor->bNetLoadOnClient = false;
        Actor->bCanBeDamaged = false;
        Actor->bPendingKillPending = false;
        Actor->bIgnoresOriginShifting = false;
        Actor->bAllowReceiveTickEventOnDedicatedServer = false;
        // ImportText writes "True" at the property's offset inside the actor, the same path saved
        // data and script take.
        Property->ImportText(u"True", reinterpret_cast<uint8*>(Actor) + Property->Offset, 0, Actor);
        // The int32 cast on the first term makes the whole sum integer arithmetic over the bool
        // fields.
        const int32 SetCount = int32(Actor->bHidden) + Actor->bReplicates + Actor->bTearOff + Actor->bNetLoadOnClient +
                               Actor->bCanBeDamaged + Actor->bPendingKillPending + Actor->bIgnoresOriginShifting +
                               Actor->bAllowReceiveTickEventOnDedicatedServer;
        EXPECT_EQ(SetCount, 1);
    }
    // OnEndPlay is reflected but DormancyState is not, so a lookup for it finds nothing.
    EXPECT_NE(Class->FindPropertyNamed(FName(u"OnEndPlay")), nullptr);
    EXPECT_EQ(Class->FindPropertyNamed(FName(u"DormancyState")), nullptr);
}

TEST_F(ActorRecordTest, ReplicatingClassGetsSimulatedProxyRemoteRoleAndRegistersItsTick) {
    AActor* Actor = World->SpawnActor<AReplicatedTestActor>();
    EXPECT_EQ(Actor->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_TRUE(Actor->PrimaryActorTick.IsTickFunctionRegistered());
    EXPECT_TRUE(Actor->IsActorTickEnabled());
    EXPECT_EQ(Actor->PrimaryActorTick.Target, Actor);
    // The actor can tick, so disabling is accepted here, unlike the non-ticking case.
    Actor->SetActorTickEnabled(false);
    EXPECT_FALSE(Actor->IsActorTickEnabled());
    // The default object stays out of every tick list.
    EXPECT_FALSE(AReplicatedTestActor::StaticClass()->GetDefaultObject<AActor>()->PrimaryActorTick.IsTickFunctionRegistered());
    // Destruction takes the actor out of ticking before garbage collection frees it.
    EXPECT_TRUE(Actor->Destroy());
    EXPECT_FALSE(Actor->PrimaryActorTick.IsTickFunctionRegistered());
}

TEST_F(ActorRecordTest, WorldLevelAndSettingsQueries) {
    AActor* Actor = World->SpawnActor<AActor>();
    EXPECT_EQ(Actor->GetWorld(), World);
    EXPECT_TRUE(Actor->IsInLevel(World->PersistentLevel));
    EXPECT_TRUE(Actor->IsInPersistentLevel());
    EXPECT_EQ(Actor->GetWorldSettings(), World->GetWorldSettings());
    EXPECT_EQ(Actor->ResolveTimerManager(), &World->GetTimerManager());
    // The class default object has no world. An actor made directly in the transient package has
    // neither a world nor a timer manager.
    EXPECT_EQ(AActor::StaticClass()->GetDefaultObject<AActor>()->GetWorld(), nullptr);
    AActor* Outside = NewObject<AActor>(GetTransientPackageObject());
    EXPECT_EQ(Outside->GetWorld(), nullptr);
    EXPECT_EQ(Outside->ResolveTimerManager(), nullptr);
}

TEST_F(ActorRecordTest, TagsHidingAndTickEnabling) {
    AActor* Actor = World->SpawnActor<AActor>();
    // The None tag never matches, even when it is in the list. "Door" with number 2 is a different
    // name from "Door".
    Actor->Tags.Add(FName());
    Actor->Tags.Add(FName(u"Door"));
    EXPECT_FALSE(Actor->ActorHasTag(FName()));
    EXPECT_TRUE(Actor->ActorHasTag(FName(u"Door")));
    EXPECT_FALSE(Actor->ActorHasTag(FName(u"Door", 2)));

    Actor->SetActorHiddenInGame(true);
    EXPECT_TRUE(Actor->bHidden);
    // Hiding an actor that is already hidden leaves it hidden.
    Actor->SetActorHiddenInGame(true);
    EXPECT_TRUE(Actor->bHidden);

    // An actor that can never tick keeps its record's initial enabled bit.
    Actor->SetActorTickEnabled(false);
    EXPECT_TRUE(Actor->IsActorTickEnabled());
}
