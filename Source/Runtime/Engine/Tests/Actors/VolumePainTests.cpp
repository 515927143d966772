// The pain-causing volume: entry pain, the repeating pain timer and when it stops, damage per
// tick, pawns in another physics volume, non-damageable actors and the reset of bPainCausing.
#include "../Components/ShapeTestWorld.h"

#include "Actors/PainCausingVolume.h"
#include "Actors/Pawn.h"
#include "Components/BrushComponent.h"
#include "Components/SphereComponent.h"
#include "Physics/PhysicsSettings.h"
#include "Registrations/EngineClasses.h"
#include "Misc/CoreGlobals.h"
#include "Tick/TimerManager.h"
#include "UObject/NativeClass.h"

#include <vector>

// A pawn with a sphere root that notes the damage it takes.
class ADamageNotingPawn : public APawn {
    DECLARE_OBJECT_CLASS(ADamageNotingPawn, APawn)
public:
    // The sphere becomes the root so that Enter and Leave can hand it to the brush as the
    // overlapping component and give it a physics volume.
    explicit ADamageNotingPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
        Sphere = Initializer.CreateDefaultSubobject<USphereComponent>(this, FName(u"Sphere"));
        AssignRootComponent(Sphere);
    }
    // Records each hit in arrival order, along with the last damage type and causer, and hands the
    // amount back unchanged; the tests read the Damage vector to count pain ticks and check their
    // size.
    float TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator, AActor* DamageCauser) override {
        Damage.push_back(DamageAmount);
        LastDamageType = DamageEvent.DamageTypeClass;
        LastCauser = DamageCauser;
        return DamageAmount;
    }
    USphereComponent* Sphere = nullptr;
    std::vector<float> Damage;
    UClass* LastDamageType = nullptr;
    AActor* LastCauser = nullptr;
};
IMPLEMENT_OBJECT_CLASS(ADamageNotingPawn, u"/Script/EngineTests", CLF_None) {}

namespace {

// Each test starts with a fresh pain volume and one pawn outside it, with the timers already
// ticked once at zero seconds.
class PainVolumeTest : public ShapeWorldTest {
protected:
    void SetUp() override {
        ShapeWorldTest::SetUp();
        Volume = World->SpawnActor<APainCausingVolume>();
        // Post-initialization runs here only when spawning left the volume uninitialized, so it
        // never runs twice.
        if (!Volume->IsActorInitialized()) Volume->PostInitializeComponents();
        Pawn = World->SpawnActor<ADamageNotingPawn>();
        // Entries happen between frames, after this frame's timers ran.
        Advance(0.0f);
    }
    // Resolved through the volume so the tests read the same manager that holds its pain timer.
    FTimerManager& Timers() { return *Volume->ResolveTimerManager(); }
    void Advance(float Seconds) {
        // Bumping the frame counter first makes each call a new frame before the timers tick by
        // Seconds.
        ++GFrameCounter;
        Timers().Tick(Seconds);
    }
    // The pawn overlaps the volume's brush and the volume becomes its physics volume, as moving
    // into the brush does.
    void Enter(ADamageNotingPawn* Who) {
        // The overlap comes first and the physics-volume change second; entry pain is already
        // recorded once Enter returns.
        Volume->BrushComponent->BeginComponentOverlap(FOverlapInfo(Who->Sphere), false);
        Who->Sphere->AssignPhysicsVolume(Volume, true);
    }
    void Leave(ADamageNotingPawn* Who) {
        Volume->BrushComponent->EndOverlapWith(FOverlapInfo(Who->Sphere), false);
        // The overlap ends and the sphere goes back to the world's default physics volume, after
        // which the next pain tick hurts nobody and the timer is cleared.
        Who->Sphere->AssignPhysicsVolume(World->GetDefaultPhysicsVolume(), true);
    }

    APainCausingVolume* Volume = nullptr;
    ADamageNotingPawn* Pawn = nullptr;
};

} // namespace

// With the defaults each hit is 1.0. Counting from entry, 0.9 s gives no tick, 1.1 s gives the
// second hit and 2.1 s the third; once the pawn leaves, another second adds nothing and the timer
// no longer exists.
TEST_F(PainVolumeTest, HurtsOnEntryThenEveryIntervalUntilThePawnLeaves) {
    Enter(Pawn);
    EXPECT_EQ(Pawn->Damage, (std::vector<float>{1.0f}));
    EXPECT_EQ(Pawn->LastCauser, Volume);
    EXPECT_EQ(Pawn->LastDamageType, FindEngineClass(u"UDamageType"));
    EXPECT_TRUE(Timers().IsTimerActive(Volume->GetPainTimer()));

    Advance(0.9f);
    EXPECT_EQ(Pawn->Damage.size(), 1u);
    Advance(0.2f);
    EXPECT_EQ(Pawn->Damage.size(), 2u);
    Advance(1.0f);
    EXPECT_EQ(Pawn->Damage, (std::vector<float>{1.0f, 1.0f, 1.0f}));

    Leave(Pawn);
    Advance(1.0f);
    EXPECT_EQ(Pawn->Damage.size(), 3u);
    EXPECT_FALSE(Timers().TimerExists(Volume->GetPainTimer()));

    // A later entry arms the timer again.
    Enter(Pawn);
    EXPECT_EQ(Pawn->Sphere->GetPhysicsVolume(), Volume);
    EXPECT_EQ(Pawn->Damage.size(), 4u);
    EXPECT_TRUE(Timers().IsTimerActive(Volume->GetPainTimer()));
}

// Each tick deals DamagePerSec times PainInterval: 10 x 0.5 = 5. At 0.45 s nothing has fired; at
// 0.55 s exactly one tick has.
TEST_F(PainVolumeTest, WithoutEntryPainTheFirstDamageComesOneIntervalLater) {
    Volume->bEntryPain = false;
    Volume->DamagePerSec = 10.0f;
    Volume->PainInterval = 0.5f;
    Enter(Pawn);
    EXPECT_TRUE(Pawn->Damage.empty());
    Advance(0.45f);
    EXPECT_TRUE(Pawn->Damage.empty());
    Advance(0.1f);
    EXPECT_EQ(Pawn->Damage, (std::vector<float>{5.0f}));
}

// Elsewhere is hurt on entry, but once its physics volume is no longer this one the tick at 1.01 s
// skips it while Pawn takes its second hit. Armoured is never hurt, not even on entry.
TEST_F(PainVolumeTest, SparesPawnsInAnotherVolumeAndActorsThatCannotBeDamaged) {
    ADamageNotingPawn* Elsewhere = World->SpawnActor<ADamageNotingPawn>();
    ADamageNotingPawn* Armoured = World->SpawnActor<ADamageNotingPawn>();
    Armoured->bCanBeDamaged = false;
    Enter(Pawn);
    Enter(Elsewhere);
    Enter(Armoured);
    // Elsewhere's current volume is another one (a higher-priority volume, say).
    Elsewhere->Sphere->AssignPhysicsVolume(World->GetDefaultPhysicsVolume(), false);
    EXPECT_TRUE(Armoured->Damage.empty());

    Advance(1.01f);
    EXPECT_EQ(Pawn->Damage.size(), 2u);
    EXPECT_EQ(Elsewhere->Damage.size(), 1u);  // only its entry
    EXPECT_TRUE(Armoured->Damage.empty());
}

// A DamagePerSec of zero deals nothing, not even on entry; restoring the damage while bPainCausing
// is false still deals nothing over two seconds.
TEST_F(PainVolumeTest, NoDamageWhenItDoesNotHurtOrDealsNothing) {
    Volume->DamagePerSec = 0.0f;
    Enter(Pawn);
    Advance(2.5f);
    EXPECT_TRUE(Pawn->Damage.empty());

    Volume->DamagePerSec = 1.0f;
    Volume->bPainCausing = false;
    Advance(2.0f);
    EXPECT_TRUE(Pawn->Damage.empty());
}

TEST_F(PainVolumeTest, ResetRestoresPainCausingAsItWasAtStart) {
    // The backup holds the starting value of bPainCausing, and Reset copies it back.
    EXPECT_TRUE(Volume->BACKUP_bPainCausing);
    Volume->bPainCausing = false;
    Volume->Reset();
    EXPECT_TRUE(Volume->bPainCausing);
}

TEST_F(PainVolumeTest, EndOfPlayClearsThePainTimer) {
    Enter(Pawn);
    ASSERT_TRUE(Timers().TimerExists(Volume->GetPainTimer()));
    // Ending play removes the timer entirely rather than leaving it paused.
    Volume->EndPlay(EEndPlayReason::Destroyed);
    EXPECT_FALSE(Timers().TimerExists(Volume->GetPainTimer()));
}

// A plain physics volume takes terminal velocity and fluid friction from the physics settings and
// uses the OverlapAllDynamic profile on its brush.
TEST_F(ShapeWorldTest, PhysicsVolumeDefaultsComeFromThePhysicsSettings) {
    const APhysicsVolume* Defaults = World->SpawnActor<APhysicsVolume>();
    EXPECT_EQ(Defaults->TerminalVelocity, UPhysicsSettings::Get()->DefaultTerminalVelocity);
    EXPECT_EQ(Defaults->FluidFriction, UPhysicsSettings::Get()->DefaultFluidFriction);
    EXPECT_FALSE(Defaults->bWaterVolume);
    EXPECT_TRUE(Defaults->bAlwaysRelevant);
    EXPECT_FLOAT_EQ(Defaults->NetUpdateFrequency, 0.1f);
    EXPECT_EQ(Defaults->BrushComponent->GetCollisionProfileName(), FName(u"OverlapAllDynamic"));
}

// The sphere sits 10000 units away; with bPhysicsOnContact set, IsComponentInside answers true
// even for this far component.
TEST_F(ShapeWorldTest, PhysicsVolumeOnContactHoldsEveryComponent) {
    APhysicsVolume* Volume = World->SpawnActor<APhysicsVolume>();
    USceneComponent* Far = NewObject<USphereComponent>(World->SpawnActor<AActor>(), USphereComponent::StaticClass());
    Far->SetWorldLocation(FVector(10000, 0, 0));
    EXPECT_FALSE(Volume->IsComponentInside(Far));  // the brush has no body
    Volume->bPhysicsOnContact = true;
    EXPECT_TRUE(Volume->IsComponentInside(Far));
}
