// UPawnNoiseEmitterComponent: remembers the loudest recent noise a pawn made or heard nearby and
// the loudest recent one made away from it, for AI sensing; it also forwards each noise to the
// actor noise report the AI perception system listens to. Never ticks. Game thread only.
#pragma once

#include "Components/ActorComponent.h"
#include "Math/Vector.h"

class UPawnNoiseEmitterComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UPawnNoiseEmitterComponent, UActorComponent)
public:
    explicit UPawnNoiseEmitterComponent(const FObjectInitializer& Initializer);

    // Records a noise of Loudness at NoiseLocation for the owning pawn (or the pawn of the owning
    // controller). A noise made by the pawn or within its collision radius is local, any other
    // remote; a remembered noise is replaced by a louder one, or by any once older than
    // NoiseLifetime. Ignored without a maker, a loudness above 0, or a live, controlled pawn.
    virtual void MakeNoise(AActor* NoiseMaker, float Loudness, FVector NoiseLocation);

    float LastNoiseVolume(bool bLocal) const { return bLocal ? LastLocalNoiseVolume : LastRemoteNoiseVolume; }
    // World time in seconds.
    float LastNoiseTime(bool bLocal) const { return bLocal ? LastLocalNoiseTime : LastRemoteNoiseTime; }

    // ---- Record ----
    bool bAIPerceptionSystemCompatibilityMode = true;
    FVector LastRemoteNoisePosition = FVector::ZeroVector;
    float NoiseLifetime = 1.0f;  // seconds
    float LastRemoteNoiseVolume = 0.0f;
    float LastRemoteNoiseTime = 0.0f;
    float LastLocalNoiseVolume = 0.0f;
    float LastLocalNoiseTime = 0.0f;
};
