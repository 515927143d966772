// APhysicsVolume: a volume whose space the scene components inside it are told about (their
// physics volume): it gives what is inside a terminal velocity and fluid friction, and may be
// water. Where volumes overlap, the one of highest Priority wins. A volume lists itself with its
// world once initialised and leaves the list at its end of play or destruction. Game thread only.
#pragma once

#include "Actors/Volume.h"

class USceneComponent;

class APhysicsVolume : public AVolume {
    DECLARE_OBJECT_CLASS(APhysicsVolume, AVolume)
public:
    // Overlaps everything dynamic; rarely updated over the network but always relevant; the
    // speed and friction defaults come from the physics settings.
    explicit APhysicsVolume(const FObjectInitializer& Initializer);

    // Joins the world's physics-volume list.
    void PostInitializeComponents() override;
    // Both leave the world's physics-volume list.
    void EndPlay(EEndPlayReason::Type Reason) override;
    void Destroyed() override;

    // The world's gravity along Z (cm/s^2); 0 without a world.
    virtual float GetVolumeGravityZ() const;
    // An actor's component entered or is leaving this volume; empty here.
    virtual void ActorEnteredVolume(AActor* Other) {}
    virtual void ActorLeavingVolume(AActor* Other) {}
    // With bPhysicsOnContact (or a root that is not a primitive) anything counts as inside;
    // otherwise whether Component's location lies within the brush's collision.
    virtual bool IsComponentInside(const USceneComponent* Component) const;

    // Speed limit of falling bodies inside (cm/s).
    float TerminalVelocity = 4000.0f;
    // Decides between overlapping volumes; higher wins.
    int32 Priority = 0;
    float FluidFriction = 0.3f;
    uint32 bWaterVolume : 1 = 0;
    // Touching the volume counts as being in it.
    uint32 bPhysicsOnContact : 1 = 0;

private:
    void LeaveWorldList();
};

// The world's fallback volume.
class ADefaultPhysicsVolume : public APhysicsVolume {
    DECLARE_OBJECT_CLASS(ADefaultPhysicsVolume, APhysicsVolume)
public:
    explicit ADefaultPhysicsVolume(const FObjectInitializer& Initializer) : APhysicsVolume(Initializer) { Priority = -1000000; }
};
