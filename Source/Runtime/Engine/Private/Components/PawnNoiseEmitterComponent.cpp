// Remembered noises of a pawn, and their forward to the actor noise report.
#include "Components/PawnNoiseEmitterComponent.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Components/SceneComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UPawnNoiseEmitterComponent, u"/Script/Engine", CLF_None) {
    using U = UPawnNoiseEmitterComponent;
    Builder.Property(u"bAIPerceptionSystemCompatibilityMode", &U::bAIPerceptionSystemCompatibilityMode);
    Builder.Property(u"LastRemoteNoisePosition", &U::LastRemoteNoisePosition);
    Builder.Property(u"NoiseLifetime", &U::NoiseLifetime);
    Builder.Property(u"LastRemoteNoiseVolume", &U::LastRemoteNoiseVolume);
    Builder.Property(u"LastRemoteNoiseTime", &U::LastRemoteNoiseTime);
    Builder.Property(u"LastLocalNoiseVolume", &U::LastLocalNoiseVolume);
    Builder.Property(u"LastLocalNoiseTime", &U::LastLocalNoiseTime);
    Builder.Function<&U::MakeNoise>(u"MakeNoise", FNF_None, u"NoiseMaker", u"Loudness", u"NoiseLocation");
}

namespace {

// Set while a noise is forwarded: the actor noise report calls back into the emitters of the
// instigator, and that nested call must not record or forward the noise again. Shared by every
// emitter; game thread only.
bool GForwardingNoise = false;

// The actor noise report belongs to the actor; it joins here once actors carry it.
void ReportNoiseOfActor(AActor& NoiseMaker, float Loudness, APawn* NoiseInstigator, const FVector& NoiseLocation) {
    (void)NoiseMaker;
    (void)Loudness;
    (void)NoiseInstigator;
    (void)NoiseLocation;
}

APawn* ListeningPawn(AActor* Owner) {
    if (Owner->IsA<APawn>()) return static_cast<APawn*>(Owner);
    if (Owner->IsA<AController>() && !Owner->IsPendingKill()) return static_cast<AController*>(Owner)->GetPawn();
    return nullptr;
}

// The pawn's simple collision radius: its root's bounding cylinder.
float CollisionRadiusOf(const APawn& Pawn) {
    float Radius = 0.0f, HalfHeight = 0.0f;
    if (Pawn.RootComponent != nullptr) Pawn.RootComponent->ComputeBoundingCylinder(Radius, HalfHeight);
    return Radius;
}

} // namespace

UPawnNoiseEmitterComponent::UPawnNoiseEmitterComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
    PrimaryComponentTick.bCanEverTick = false;
}

void UPawnNoiseEmitterComponent::MakeNoise(AActor* NoiseMaker, float Loudness, FVector NoiseLocation) {
    if (GForwardingNoise) return;
    if (NoiseMaker == nullptr || Loudness <= 0.0f || GetOwner() == nullptr) return;
    APawn* const Pawn = ListeningPawn(GetOwner());
    if (Pawn == nullptr || Pawn->IsPendingKill() || Pawn->GetController() == nullptr) return;

    const UWorld* const MyWorld = GetWorld();
    const float Now = MyWorld != nullptr ? MyWorld->GetTimeSeconds() : 0.0f;
    const FVector PawnLocation = Pawn->RootComponent != nullptr ? Pawn->RootComponent->GetComponentLocation() : FVector::ZeroVector;
    const float Radius = CollisionRadiusOf(*Pawn);
    if (NoiseMaker != Pawn && FVector::DistSquared(PawnLocation, NoiseLocation) > Radius * Radius) {
        if (Now - LastRemoteNoiseTime > NoiseLifetime || Loudness >= LastRemoteNoiseVolume) {
            LastRemoteNoiseVolume = Loudness;
            LastRemoteNoisePosition = NoiseLocation;
            LastRemoteNoiseTime = Now;
        }
    } else if (Now - LastLocalNoiseTime > NoiseLifetime || Loudness >= LastLocalNoiseVolume) {
        LastLocalNoiseVolume = Loudness;
        LastLocalNoiseTime = Now;
    }

    if (bAIPerceptionSystemCompatibilityMode) {
        // Cleared again after the forward, so that a report that never calls back does not
        // swallow the next, unrelated noise.
        GForwardingNoise = true;
        ReportNoiseOfActor(*NoiseMaker, Loudness, Pawn, NoiseLocation);
        GForwardingNoise = false;
    }
}
