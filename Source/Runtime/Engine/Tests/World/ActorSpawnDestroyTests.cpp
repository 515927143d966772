// Actors entering a world through SpawnActor (refusals and their log lines, templates, level
// choice, deferred construction, actors destroyed while they initialise) and leaving it through
// DestroyActor (refusals in game worlds, one notification, owner lists, the level slot, and
// destruction in the middle of a frame).
#include "../Engine/EngineTestFixture.h"

#include "Actors/Actor.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/ActorSpawnOptions.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

#include <limits>
#include <string>
#include <vector>

// Test actor that counts its constructions, Destroyed calls and ticks. It can destroy itself after
// its components register, or destroy Victim (which may be itself) on each tick, so destruction
// can be driven both during spawning and during a frame.
class ASpawnProbe : public AActor {
    DECLARE_OBJECT_CLASS(ASpawnProbe, AActor)
public:
    explicit ASpawnProbe(const FObjectInitializer& Initializer) : AActor(Initializer) { PrimaryActorTick.bCanEverTick = true; }
    void OnConstructed() override { ++Constructions; }
    void Destroyed() override { ++DestroyedCalls; }
    void AfterAllComponentsRegistered() override {
        // This runs inside spawning, so a probe seeded from a template with this flag set is
        // destroyed before SpawnActor returns.
        if (bDestroyWhileRegistering) Destroy();
    }
    void PerFrameTick(float) override {
        ++Ticks;
        // Destroy is called on every tick while Victim is set; nothing here clears Victim.
        if (Victim) Victim->Destroy();
    }
    int32 Value = 0;
    int32 Constructions = 0;
    int32 DestroyedCalls = 0;
    int32 Ticks = 0;
    bool bDestroyWhileRegistering = false;
    AActor* Victim = nullptr;
};
// Value and bDestroyWhileRegistering are registered as properties, and the template tests expect
// both to carry over from a template to the new actor.
IMPLEMENT_OBJECT_CLASS(ASpawnProbe, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Value", &ASpawnProbe::Value);
    Builder.Property(u"bDestroyWhileRegistering", &ASpawnProbe::bDestroyWhileRegistering);
}

class AAbstractSpawnProbe : public AActor {
    DECLARE_OBJECT_CLASS(AAbstractSpawnProbe, AActor)
};
// CLF_Abstract is what makes SpawnActor refuse this class in the refusal cases.
IMPLEMENT_OBJECT_CLASS(AAbstractSpawnProbe, u"/Script/EngineTests", CLF_Abstract) {}

class ADeprecatedSpawnProbe : public AActor {
    DECLARE_OBJECT_CLASS(ADeprecatedSpawnProbe, AActor)
};
// CLF_Deprecated is what makes SpawnActor refuse this class in the refusal cases.
IMPLEMENT_OBJECT_CLASS(ADeprecatedSpawnProbe, u"/Script/EngineTests", CLF_Deprecated) {}

namespace {

// Collects every log line written while it lives. It adds itself to the log redirector on
// construction and removes itself on destruction, so a test scopes one around the call whose
// message it checks.
struct FLogLines : FOutputDevice {
    FLogLines() { FLogRedirector::Get().AddDevice(this); }
    ~FLogLines() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.emplace_back(Text); }
    // Matches substrings, so an expected text can be a fragment, such as the opening of a message
    // whose numbers vary.
    bool Holds(const std::u16string& Text) const {
        for (const std::u16string& Line : Lines) {
            if (Line.find(Text) != std::u16string::npos) return true;
        }
        return false;
    }
    std::vector<std::u16string> Lines;
};

class ActorSpawnDestroyTest : public ::testing::Test {
protected:
    // Each test gets a fresh game world. The spawn handler records every actor the world
    // announces, so a test can check that refused spawns announce nothing.
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        SpawnedHandle = World->AddOnActorSpawnedHandler(
            UWorld::FOnActorSpawned::FDelegate::CreateLambda([this](AActor* Actor) { Announced.push_back(Actor); }));
    }
    void TearDown() override {
        World->RemoveOnActorSpawnedHandler(SpawnedHandle);
        World->RemoveFromRoot();
        // The world is unrooted first so that this collection can free it along with the actors
        // the test spawned.
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    ASpawnProbe* Spawn(const FActorSpawnOptions& Options = FActorSpawnOptions(), const FVector* Location = nullptr,
                       const FRotator* Rotation = nullptr) {
        return static_cast<ASpawnProbe*>(World->SpawnActor(ASpawnProbe::StaticClass(), Location, Rotation, Options));
    }
    UWorld* World = nullptr;
    FDelegateHandle SpawnedHandle;
    std::vector<AActor*> Announced;
};

TEST_F(ActorSpawnDestroyTest, RefusalsReturnNullChangeNothingAndSayWhy) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    // A live SpawnProbe that serves as the template for the Actor class case, where the template's
    // class does not match the spawn class.
    ASpawnProbe* Template = Spawn();
    const FVector NaNLocation(NaN, 0.0f, 0.0f), InfLocation(0.0f, Inf, 0.0f);
    const FRotator NaNRotation(0.0f, NaN, 0.0f);
    struct FCase {
        UClass* Class;
        const FVector* Location;
        const FRotator* Rotation;
        AActor* Template;
        uint8 WorldState; // 1: construction script running, 2: tearing down
        std::u16string Expected;
    };
    const FCase Cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, u"SpawnActor failed because no class was specified"},
        {ADeprecatedSpawnProbe::StaticClass(), nullptr, nullptr, nullptr, 0, u"class DeprecatedSpawnProbe is deprecated"},
        {AAbstractSpawnProbe::StaticClass(), nullptr, nullptr, nullptr, 0, u"class AbstractSpawnProbe is abstract"},
        {ULevel::StaticClass(), nullptr, nullptr, nullptr, 0, u"because Level is not an actor class"},
        {AActor::StaticClass(), nullptr, nullptr, Template, 0, u"template class (SpawnProbe) does not match spawn class (Actor)"},
        {ASpawnProbe::StaticClass(), nullptr, nullptr, nullptr, 1, u"because we are running a ConstructionScript (SpawnProbe)"},
        {ASpawnProbe::StaticClass(), nullptr, nullptr, nullptr, 2, u"in the process of tearing down the world"},
        {ASpawnProbe::StaticClass(), &NaNLocation, nullptr, nullptr, 0, u"because the given location ("},
        {ASpawnProbe::StaticClass(), &InfLocation, nullptr, nullptr, 0, u"because the given location ("},
        {ASpawnProbe::StaticClass(), nullptr, &NaNRotation, nullptr, 0, u"because the given rotation ("},
    };
    // Counted after the template spawn, so any actor that a refused case added would show as a
    // difference at the end.
    const int32 ActorsBefore = World->CurrentLevel->Actors.Num();
    Announced.clear();
    for (const FCase& Case : Cases) {
        FLogLines Log;
        // Both flags are set for every case, so each case sees only its own world state. They are
        // cleared after the loop so that the spawn below is not refused.
        World->bRunningConstructionScript = Case.WorldState == 1;
        World->bTearingDown = Case.WorldState == 2;
        FActorSpawnOptions Options;
        Options.Template = Case.Template;
        EXPECT_EQ(World->SpawnActor(Case.Class, Case.Location, Case.Rotation, Options), nullptr);
        // On failure, the expected text is narrowed to chars for the gtest message.
        EXPECT_TRUE(Log.Holds(Case.Expected)) << std::string(Case.Expected.begin(), Case.Expected.end());
    }
    World->bRunningConstructionScript = 0;
    World->bTearingDown = false;
    EXPECT_EQ(World->CurrentLevel->Actors.Num(), ActorsBefore);
    EXPECT_TRUE(Announced.empty());

    // Allowed inside a construction script only when asked for.
    World->bRunningConstructionScript = 1;
    FActorSpawnOptions Allowed;
    Allowed.bAllowInConstructionScript = true;
    // bAllowInConstructionScript lifts the refusal that the construction-script case above
    // produced.
    EXPECT_NE(Spawn(Allowed), nullptr);
    World->bRunningConstructionScript = 0;
}

TEST_F(ActorSpawnDestroyTest, AForcedForeignTemplateSkipsTheWorldStateAndTransformChecks) {
    AActor* Template = World->SpawnActor<AActor>();
    World->bTearingDown = true;
    const FVector NaNLocation(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    FActorSpawnOptions Options;
    Options.Template = Template;
    Options.bForceSpawn = true;
    // With bForceSpawn, the spawn succeeds even though the world is tearing down, the location is
    // NaN and the template's class does not match.
    ASpawnProbe* Actor = Spawn(Options, &NaNLocation);
    World->bTearingDown = false;
    ASSERT_NE(Actor, nullptr);
    EXPECT_TRUE(Actor->IsA(ASpawnProbe::StaticClass()));
    // A template of a class above the spawned one cannot seed it: the class defaults do.
    EXPECT_EQ(Actor->Value, 0);
}

TEST_F(ActorSpawnDestroyTest, TheTemplateSeedsTheNewActorAndANameClashIsRefused) {
    ASpawnProbe* Template = Spawn();
    Template->Value = 7;
    FActorSpawnOptions Options;
    Options.Template = Template;
    Options.Name = FName(u"Crate");
    ASpawnProbe* Copy = Spawn(Options);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Value, 7);
    EXPECT_EQ(Copy->GetFName(), FName(u"Crate"));
    // The copy is announced to the spawn handler like any other spawn.
    EXPECT_EQ(Announced.back(), Copy);

    // The live actor keeps its state and its single slot in the level.
    Copy->Value = 9;
    FLogLines Log;
    // The same name and template a second time is refused, because an object named Crate now
    // exists.
    EXPECT_EQ(Spawn(Options), nullptr);
    EXPECT_TRUE(Log.Holds(u"an object named Crate already exists"));
    EXPECT_EQ(Copy->Value, 9);
    // Copy is still the level's last entry, so the refused spawn added no slot.
    EXPECT_EQ(World->CurrentLevel->Actors.Find(Copy), World->CurrentLevel->Actors.Num() - 1);
}

TEST_F(ActorSpawnDestroyTest, TheTargetLevelWinsOverTheOwnersLevelWhichWinsOverTheCurrentLevel) {
    ULevel* Streamed = NewObject<ULevel>(World, ULevel::StaticClass(), FName(u"Streamed"));
    Streamed->OwningWorld = World;
    World->Levels.Add(Streamed);
    FActorSpawnOptions InStreamed;
    InStreamed.TargetLevel = Streamed;
    ASpawnProbe* Owner = Spawn(InStreamed);
    ASSERT_NE(Owner, nullptr);
    EXPECT_EQ(Owner->GetLevel(), Streamed);
    // A spawn into the streamed level still joins the world's network actor list.
    EXPECT_TRUE(World->NetActorList.Contains(Owner));

    FActorSpawnOptions Owned;
    Owned.Owner = Owner;
    // With no target level, the child goes to its owner's level, Streamed, rather than the current
    // level.
    ASpawnProbe* Child = Spawn(Owned);
    EXPECT_EQ(Child->GetLevel(), Streamed);
    EXPECT_EQ(Child->GetOwner(), Owner);
    EXPECT_TRUE(Owner->Children.Contains(Child));

    Owned.TargetLevel = World->PersistentLevel;
    // An explicit target level wins over the owner's level.
    EXPECT_EQ(Spawn(Owned)->GetLevel(), World->PersistentLevel);
    EXPECT_EQ(Spawn()->GetLevel(), World->CurrentLevel);
}

TEST_F(ActorSpawnDestroyTest, DeferredConstructionRunsOnceWhenTheCallerFinishesIt) {
    FActorSpawnOptions Options;
    Options.bDelayConstruction = true;
    ASpawnProbe* Actor = Spawn(Options);
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->Constructions, 0);
    EXPECT_FALSE(Actor->bSpawningFinished);
    // Construction is held back until FinishDeferredSpawning. The second call finds construction
    // done and does not repeat it, so the count stays at 1.
    Actor->FinishDeferredSpawning(FTransform());
    Actor->FinishDeferredSpawning(FTransform());
    EXPECT_EQ(Actor->Constructions, 1);
    // A spawn that is not deferred constructs once, inside SpawnActor.
    EXPECT_EQ(Spawn()->Constructions, 1);
}

TEST_F(ActorSpawnDestroyTest, AnActorDestroyedWhileInitialisingIsDroppedUnlessForced) {
    ASpawnProbe* SelfDestroying = Spawn();
    SelfDestroying->bDestroyWhileRegistering = true;
    Announced.clear();
    FActorSpawnOptions Options;
    Options.Template = SelfDestroying;
    // The copy takes bDestroyWhileRegistering from the template and destroys itself while its
    // components register. SpawnActor therefore returns null and announces nothing.
    EXPECT_EQ(Spawn(Options), nullptr);
    EXPECT_TRUE(Announced.empty());
    Options.bForceSpawn = true;
    ASpawnProbe* Forced = Spawn(Options);
    ASSERT_NE(Forced, nullptr);
    // Forced: kept, and its construction still runs, but it stays destroyed.
    EXPECT_TRUE(Forced->IsPendingKill());
    EXPECT_EQ(Forced->Constructions, 1);
    EXPECT_EQ(Announced.back(), Forced);
}

TEST_F(ActorSpawnDestroyTest, DestroyingTwiceNotifiesOnceAndLeavesANullSlot) {
    ASpawnProbe* Owner = Spawn();
    FActorSpawnOptions Owned;
    Owned.Owner = Owner;
    ASpawnProbe* Actor = Spawn(Owned);
    ULevel* Level = Actor->GetLevel();
    const int32 Slot = Level->Actors.Find(Actor);
    const int32 Length = Level->Actors.Num();

    EXPECT_TRUE(World->DestroyActor(Actor));
    // Repeated destroys still report true, but Destroyed runs only on the first one.
    EXPECT_TRUE(World->DestroyActor(Actor));
    EXPECT_TRUE(Actor->Destroy());
    EXPECT_EQ(Actor->DestroyedCalls, 1);
    EXPECT_TRUE(Actor->IsPendingKill());
    EXPECT_EQ(Level->Actors.Num(), Length);
    // The level's list keeps its length and the actor's slot becomes null, so the indices of the
    // other actors do not shift.
    EXPECT_EQ(Level->Actors[Slot], nullptr);
    EXPECT_FALSE(World->NetActorList.Contains(Actor));
    EXPECT_FALSE(Owner->Children.Contains(Actor));
    EXPECT_EQ(Actor->GetOwner(), nullptr);
    EXPECT_FALSE(Actor->PrimaryActorTick.IsTickFunctionRegistered());
}

TEST_F(ActorSpawnDestroyTest, AGameWorldKeepsItsSettingsAndCopiesItHasNoAuthorityOver) {
    // In a game world the world settings actor cannot be destroyed.
    EXPECT_FALSE(World->DestroyActor(World->GetWorldSettings()));
    EXPECT_FALSE(World->GetWorldSettings()->IsPendingKillPending());

    struct FCase {
        bool bNetTemporary;
        bool bNetForce;
        bool bDestroyed;
    };
    // A simulated-proxy copy is destroyed only when bNetForce is passed or the actor is
    // net-temporary. For example, {false, false, false} expects DestroyActor to return false and
    // the actor to stay live.
    for (const FCase& Case : {FCase{false, false, false}, FCase{false, true, true}, FCase{true, false, true}}) {
        ASpawnProbe* Copy = Spawn();
        Copy->Role = ROLE_SimulatedProxy;
        Copy->bNetTemporary = Case.bNetTemporary;
        // The streamed values name the case on failure.
        EXPECT_EQ(World->DestroyActor(Copy, Case.bNetForce), Case.bDestroyed) << Case.bNetTemporary << Case.bNetForce;
        EXPECT_EQ(Copy->IsPendingKillPending(), Case.bDestroyed);
    }

    // Outside game worlds the settings actor is an actor like any other.
    UWorld* Editor = UWorld::CreateInPackage(EWorldType::Editor, false);
    EXPECT_TRUE(Editor->DestroyActor(Editor->GetWorldSettings()));
    Editor->RemoveFromRoot();
}

TEST_F(ActorSpawnDestroyTest, ActorsDestroyedDuringTheTickStopTickingAtOnce) {
    ASpawnProbe* Killer = Spawn();
    ASpawnProbe* Victim = Spawn();
    ASpawnProbe* Suicide = Spawn();
    Killer->Victim = Victim;
    Suicide->Victim = Suicide;
    ++GFrameCounter;
    World->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Killer->Ticks, 1);
    // The victim ticks at most in the frame it was destroyed, never after.
    const int32 VictimTicks = Victim->Ticks;
    EXPECT_LE(VictimTicks, 1);
    // Suicide destroyed itself during its own tick, so it ticks once and never again.
    EXPECT_EQ(Suicide->Ticks, 1);
    EXPECT_TRUE(Victim->IsPendingKill());
    EXPECT_TRUE(Suicide->IsPendingKill());
    ++GFrameCounter;
    World->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Killer->Ticks, 2);
    // Once destroyed, the victim is not ticked in the next frame.
    EXPECT_EQ(Victim->Ticks, VictimTicks);
    EXPECT_EQ(Suicide->Ticks, 1);
}

TEST_F(ActorSpawnDestroyTest, ThePlacementSearchAcceptsAFreeSpotAsItIs) {
    FVector Location(1.0f, 2.0f, 3.0f);
    // In this world, with no floor or other actors, both a null actor and a spawned probe find the
    // spot free, and Location is left unchanged.
    EXPECT_TRUE(World->FindUnobstructedSpot(nullptr, Location, FRotator(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(World->FindUnobstructedSpot(Spawn(), Location, FRotator(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Location, FVector(1.0f, 2.0f, 3.0f));
    FVector Adjust(5.0f, 5.0f, 5.0f);
    // With nothing blocking, no encroachment is reported and Adjust is zeroed from its starting
    // (5, 5, 5).
    EXPECT_FALSE(World->EncroachingBlockingGeometry(nullptr, Location, FRotator(0.0f, 0.0f, 0.0f), &Adjust));
    EXPECT_TRUE(Adjust.IsZero());
}

} // namespace
