// How an actor takes damage: point damage through its scaling hook and events, radial damage
// falling off with the distance to the nearest hit, plain damage, and noise reaching the handler.
#include "ActorTestWorld.h"

#include "Actors/ActorDamageEvents.h"
#include "Actors/Pawn.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

#include <string>
#include <vector>

// Scales point damage by PointScale and notes what its damage events carried.
class ADamageJournalActor : public AActor {
    DECLARE_OBJECT_CLASS(ADamageJournalActor, AActor)
public:
    explicit ADamageJournalActor(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    // Point damage passes through this hook before any event, so PointScale 0 removes it entirely.
    float ScalePointDamage(float DamageAmount, const FPointDamageEvent&, AController*, AActor*) override { return DamageAmount * PointScale; }
    void OnAnyDamage(AActor* DamagedActor, float Damage, const UObject* DamageType) {
        Journal.push_back("any " + std::to_string(int(Damage)));
        LastDamageType = DamageType;
    }
    void OnPointDamage(AActor* DamagedActor, float Damage) { Journal.push_back("point " + std::to_string(int(Damage))); }
    float PointScale = 1.0f;
    std::vector<std::string> Journal;
    const UObject* LastDamageType = nullptr;
};
IMPLEMENT_OBJECT_CLASS(ADamageJournalActor, u"/Script/EngineTests", CLF_None) {
    // Registered by name with named parameters, so the FName bindings in SpawnListening can find
    // the function and call it.
    Builder.Function<&ADamageJournalActor::OnAnyDamage>(u"OnAnyDamage", FNF_None, u"DamagedActor", u"Damage", u"DamageType");
    Builder.Function<&ADamageJournalActor::OnPointDamage>(u"OnPointDamage", FNF_None, u"DamagedActor", u"Damage");
}

namespace {

class ActorDamageTest : public ActorWorldTest {
protected:
    ADamageJournalActor* SpawnListening() {
        ADamageJournalActor* Actor = World->SpawnActor<ADamageJournalActor>();
        // Both delegates call back into the same actor, which writes into one journal in call
        // order.
        Actor->OnTakeAnyDamage.InvocationList.Add(FScriptBinding(Actor, FName(u"OnAnyDamage")));
        Actor->OnTakePointDamage.InvocationList.Add(FScriptBinding(Actor, FName(u"OnPointDamage")));
        return Actor;
    }
    static FRadialDamageEvent Blast(float Minimum, float Inner, float Outer) {
        FRadialDamageEvent Event;
        Event.Params.MinimumDamage = Minimum;
        Event.Params.InnerRadius = Inner;
        Event.Params.OuterRadius = Outer;
        return Event;
    }
    // Only the impact point is set; the radial falloff test below reads nothing else.
    static FHitResult HitAt(const FVector& Point) {
        FHitResult Hit;
        Hit.ImpactPoint = Point;
        return Hit;
    }
};

} // namespace

TEST_F(ActorDamageTest, PointDamageIsScaledAndToldToBothEventsWithThePlainDamageType) {
    ADamageJournalActor* Actor = SpawnListening();
    Actor->PointScale = 0.5f;
    // The event carries no damage type class; the check below finds a UDamageType object in its
    // place.
    const FPointDamageEvent Event(40.0f, FHitResult(), FVector(1, 0, 0), nullptr);
    EXPECT_EQ(Actor->TakeDamage(40.0f, Event, nullptr, nullptr), 20.0f);
    // 40 * 0.5 = 20, told first to the point event and then to the any-damage event.
    EXPECT_EQ(Actor->Journal, (std::vector<std::string>{"point 20", "any 20"}));
    UClass* const DamageType = FindEngineClass(u"UDamageType");
    ASSERT_NE(Actor->LastDamageType, nullptr);
    EXPECT_EQ(Actor->LastDamageType->GetClass(), DamageType);

    // Scaled to nothing: no event at all.
    Actor->Journal.clear();
    Actor->PointScale = 0.0f;
    // A scale of zero gives 0 damage, and neither event fires.
    EXPECT_EQ(Actor->TakeDamage(40.0f, Event, nullptr, nullptr), 0.0f);
    EXPECT_TRUE(Actor->Journal.empty());
}

TEST_F(ActorDamageTest, PlainDamageIsTakenWholeWithoutAnInstigator) {
    ADamageJournalActor* Actor = SpawnListening();
    // The whole 7 is taken with no instigator or causer, and only the any-damage event fires.
    EXPECT_EQ(Actor->TakeDamage(7.0f, FDamageEvent(), nullptr, nullptr), 7.0f);
    EXPECT_EQ(Actor->Journal, (std::vector<std::string>{"any 7"}));
}

TEST_F(ActorDamageTest, RadialDamageFallsOffWithTheNearestHit) {
    struct FCase {
        std::vector<FVector> Hits;
        float Expected;
    };
    // Linear falloff between 100 and 500 down to a minimum of 5; no hit means infinitely far.
    const FCase Cases[] = {
        {{}, 5.0f},
        {{FVector(0, 0, 0)}, 50.0f},
        {{FVector(300, 0, 0)}, 5.0f + 45.0f * 0.5f},
        {{FVector(600, 0, 0), FVector(0, 300, 0)}, 5.0f + 45.0f * 0.5f},
        {{FVector(500, 0, 0)}, 5.0f},
    };
    for (const FCase& Case : Cases) {
        // A fresh actor for each case, so nothing carries over between cases.
        ADamageJournalActor* Actor = SpawnListening();
        FRadialDamageEvent Event = Blast(5.0f, 100.0f, 500.0f);
        for (const FVector& Point : Case.Hits) Event.ComponentHits.Add(HitAt(Point));
        // Base damage is 50. A hit at 300 lies halfway between 100 and 500, so 5 + 45 * 0.5 =
        // 27.5.
        EXPECT_FLOAT_EQ(Actor->TakeDamage(50.0f, Event, nullptr, nullptr), Case.Expected) << Case.Hits.size();
    }
}

TEST_F(ActorDamageTest, FalloffIsFullInsideZeroOutsideAndShapedBetween) {
    FRadialDamageParams Params;
    Params.InnerRadius = 100.0f;
    Params.OuterRadius = 300.0f;
    Params.DamageFalloff = 2.0f;
    EXPECT_EQ(Params.FalloffScaleAt(50.0f), 1.0f);
    // At 200 the distance is halfway from 100 to 300, and 0.5 raised to the falloff of 2 gives
    // 0.25.
    EXPECT_FLOAT_EQ(Params.FalloffScaleAt(200.0f), 0.25f);
    EXPECT_EQ(Params.FalloffScaleAt(300.0f), 0.0f);
    Params.DamageFalloff = 0.0f;
    // With falloff 0 the scale is full anywhere short of the outer radius.
    EXPECT_EQ(Params.FalloffScaleAt(299.0f), 1.0f);
}

namespace {
struct FHeardNoise {
    AActor* Maker = nullptr;
    float Loudness = 0.0f;
    FVector Location = FVector(0, 0, 0);
    int32 Count = 0;
};
// A file-scope record, because the static callback has no object of its own to write into.
FHeardNoise GHeard;
void RecordNoise(AActor* Maker, float Loudness, APawn*, const FVector& Location) {
    GHeard.Maker = Maker;
    GHeard.Loudness = Loudness;
    GHeard.Location = Location;
    ++GHeard.Count;
}
} // namespace

TEST_F(ActorDamageTest, NoiseNeedsAnInstigatorAndDefaultsToTheActorsLocation) {
    AActor::SetNoiseHandler(AActor::FNoiseHandler::CreateStatic(&RecordNoise));
    // An unbound handler does not replace RecordNoise, as the counts below show.
    AActor::SetNoiseHandler(AActor::FNoiseHandler());
    GHeard = FHeardNoise();
    AActor* Maker = SpawnPlaced(FVector(10, 20, 30));
    APawn* Pawn = World->SpawnActor<APawn>();

    // Neither the actor nor the call names an instigator, so the noise is dropped.
    Maker->MakeNoise(1.0f, nullptr, FVector(0, 0, 0));
    EXPECT_EQ(GHeard.Count, 0);

    Maker->Instigator = Pawn;
    // A zero location stands for the actor's own location, (10, 20, 30).
    Maker->MakeNoise(0.5f, nullptr, FVector(0, 0, 0));
    EXPECT_EQ(GHeard.Count, 1);
    EXPECT_EQ(GHeard.Maker, Maker);
    EXPECT_EQ(GHeard.Loudness, 0.5f);
    EXPECT_EQ(GHeard.Location, FVector(10, 20, 30));
    // A non-zero location is passed through as given.
    Maker->MakeNoise(1.0f, Pawn, FVector(1, 0, 0));
    EXPECT_EQ(GHeard.Location, FVector(1, 0, 0));

    // Puts back the default handler so that later tests do not report noise here.
    AActor::SetNoiseHandler(AActor::FNoiseHandler::CreateStatic(&AActor::DefaultNoiseHandler));
}
