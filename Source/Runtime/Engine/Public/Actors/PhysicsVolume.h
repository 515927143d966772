// APhysicsVolume: a volume actor whose space the scene components inside it are told about
// (their physics volume). Where volumes overlap, the one of highest Priority wins. A volume
// lists itself with its world once initialised and leaves the list when destroyed. Game thread
// only.
#pragma once

#include "Actors/Actor.h"

class APhysicsVolume : public AActor {
    DECLARE_OBJECT_CLASS(APhysicsVolume, AActor)
public:
    explicit APhysicsVolume(const FObjectInitializer& Initializer) : AActor(Initializer) {}

    // Joins the world's physics-volume list.
    void PostInitializeComponents() override;
    // Leaves the world's physics-volume list.
    void Destroyed() override;

    // An actor's component entered or is leaving this volume; empty here.
    virtual void ActorEnteredVolume(AActor* Other) {}
    virtual void ActorLeavingVolume(AActor* Other) {}

    // Decides between overlapping volumes; higher wins.
    int32 Priority = 0;
    // Touching the volume counts as being in it.
    uint32 bPhysicsOnContact : 1 = 0;
    uint32 bWaterVolume : 1 = 0;
    // Speed limit of falling bodies inside (cm/s).
    float TerminalVelocity = 4000.0f;
    float FluidFriction = 0.3f;
};

// The world's fallback volume.
class ADefaultPhysicsVolume : public APhysicsVolume {
    DECLARE_OBJECT_CLASS(ADefaultPhysicsVolume, APhysicsVolume)
public:
    explicit ADefaultPhysicsVolume(const FObjectInitializer& Initializer) : APhysicsVolume(Initializer) { Priority = -1000000; }
};
