// How an actor takes damage (scaled for point and radial events, told to its events) and how it
// makes noise through the one process-wide noise handler.
#include "Actors/Actor.h"
#include "Actors/ActorDamageEvents.h"

#include "Actors/Pawn.h"
#include "Components/PrimitiveComponent.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/World.h"

#include <cfloat>

namespace {

// Parameter blocks of the damage events, laid out as their signatures list the arguments.
struct FTakeAnyDamageParams {
    AActor* DamagedActor;
    float Damage;
    const UObject* DamageType;
    AController* InstigatedBy;
    AActor* DamageCauser;
};
struct FTakePointDamageParams {
    AActor* DamagedActor;
    float Damage;
    AController* InstigatedBy;
    FVector HitLocation;
    UPrimitiveComponent* HitComponent;
    FName BoneName;
    FVector ShotFromDirection;
    const UObject* DamageType;
    AActor* DamageCauser;
};

// The class default of the event's damage type, or of the plain damage type when the event names
// none (or names a class that is not one).
const UObject* ResolveDamageType(const FDamageEvent& Event) {
    UClass* const Plain = FindEngineClass(u"UDamageType");
    UClass* Chosen = Plain;
    if (Event.DamageTypeClass && Plain && Event.DamageTypeClass->IsChildOf(Plain)) Chosen = Event.DamageTypeClass;
    return Chosen ? Chosen->GetDefaultObject<UObject>() : nullptr;
}

AActor::FNoiseHandler& NoiseHandler() {
    static AActor::FNoiseHandler Handler = AActor::FNoiseHandler::CreateStatic(&AActor::DefaultNoiseHandler);
    return Handler;
}

} // namespace

float FRadialDamageParams::FalloffScaleAt(float Distance) const {
    const float Inner = FMath::Max(InnerRadius, 0.0f);
    const float Outer = FMath::Max(OuterRadius, Inner);
    const float D = FMath::Max(Distance, 0.0f);
    if (D >= Outer) return 0.0f;
    if (DamageFalloff != 0.0f && D > Inner) return FMath::Pow(1.0f - (D - Inner) / (Outer - Inner), DamageFalloff);
    return 1.0f;
}

float AActor::TakeDamage(float DamageAmount, const FDamageEvent& DamageEvent, AController* EventInstigator, AActor* DamageCauser) {
    const UObject* const DamageType = ResolveDamageType(DamageEvent);
    float ActualDamage = DamageAmount;

    if (DamageEvent.IsOfType(FPointDamageEvent::ClassID)) {
        const FPointDamageEvent& Point = static_cast<const FPointDamageEvent&>(DamageEvent);
        ActualDamage = ScalePointDamage(DamageAmount, Point, EventInstigator, DamageCauser);
        if (ActualDamage != 0.0f) {
            FTakePointDamageParams Params{this,
                                          ActualDamage,
                                          EventInstigator,
                                          Point.HitInfo.ImpactPoint,
                                          Point.HitInfo.GetComponent(),
                                          Point.HitInfo.BoneName,
                                          Point.ShotDirection,
                                          DamageType,
                                          DamageCauser};
            OnTakePointDamage.InvokeAll(&Params);
            // The hit component's own damage reception joins here once components take damage.
        }
    } else if (DamageEvent.IsOfType(FRadialDamageEvent::ClassID)) {
        const FRadialDamageEvent& Radial = static_cast<const FRadialDamageEvent&>(DamageEvent);
        ActualDamage = ScaleRadialDamage(DamageAmount, Radial, EventInstigator, DamageCauser);
    }

    if (ActualDamage != 0.0f) {
        FTakeAnyDamageParams Params{this, ActualDamage, DamageType, EventInstigator, DamageCauser};
        OnTakeAnyDamage.InvokeAll(&Params);
        // The instigating controller's instigated-damage notification joins here once controllers
        // carry it.
    }
    return ActualDamage;
}

float AActor::ScaleRadialDamage(float DamageAmount, const FRadialDamageEvent& DamageEvent, AController*, AActor*) {
    float ClosestDistSq = FLT_MAX;
    for (const FHitResult& Hit : DamageEvent.ComponentHits) {
        const float DistSq = (FVector(Hit.ImpactPoint) - DamageEvent.Origin).SizeSquared();
        ClosestDistSq = FMath::Min(ClosestDistSq, DistSq);
    }
    const float Scale = DamageEvent.Params.FalloffScaleAt(FMath::Sqrt(ClosestDistSq));
    const float Minimum = DamageEvent.Params.MinimumDamage;
    return (DamageAmount - Minimum) * FMath::Max(Scale, 0.0f) + Minimum;
}

void AActor::MakeNoise(float Loudness, APawn* NoiseInstigator, FVector NoiseLocation) {
    if (!NoiseInstigator) NoiseInstigator = Instigator;
    if (GetActorNetMode() == NM_Client || !NoiseInstigator) return;
    const bool bZero = NoiseLocation.X == 0.0f && NoiseLocation.Y == 0.0f && NoiseLocation.Z == 0.0f;
    const FVector Where = bZero ? K2_GetActorLocation() : NoiseLocation;
    NoiseHandler().ExecuteIfBound(this, Loudness, NoiseInstigator, Where);
}

void AActor::SetNoiseHandler(const FNoiseHandler& NewHandler) {
    if (!NewHandler.IsBound() || &NewHandler == &NoiseHandler()) return;
    NoiseHandler() = NewHandler;
}

void AActor::DefaultNoiseHandler(AActor* NoiseMaker, float Loudness, APawn* NoiseInstigator, const FVector& NoiseLocation) {
    // The pawn's noise emitter component (or its controller's) hears of the noise once pawns
    // carry one; until then a noise reaches only handlers installed in place of this one.
    (void)NoiseMaker;
    (void)Loudness;
    (void)NoiseInstigator;
    (void)NoiseLocation;
}
