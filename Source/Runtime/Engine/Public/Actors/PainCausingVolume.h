// APainCausingVolume: a physics volume that hurts the pawns inside it: at once on entry (when
// bEntryPain) and then every PainInterval seconds by a repeating timer of the world, armed by the
// first actor to enter and cleared on the first tick that finds no pawn overlapping. A pawn whose
// current physics volume is another one takes no timed pain from this one. Game thread only.
#pragma once

#include "Actors/PhysicsVolume.h"
#include "Tick/TimerManager.h"

class AController;
class UClass;

class APainCausingVolume : public APhysicsVolume {
    DECLARE_OBJECT_CLASS(APainCausingVolume, APhysicsVolume)
public:
    explicit APainCausingVolume(const FObjectInitializer& Initializer);

    // Saves bPainCausing for Reset.
    void PostInitializeComponents() override;
    // Restores bPainCausing as it was at start.
    virtual void Reset();
    void EndPlay(EEndPlayReason::Type Reason) override;
    void ActorEnteredVolume(AActor* Other) override;

    // Hurts every damageable pawn overlapping the volume whose physics volume is this one.
    virtual void OnPainTick();
    // DamagePerSec x PainInterval to Other; nothing when DamagePerSec is not positive.
    virtual void ApplyPainTo(AActor* Other);

    uint32 bPainCausing : 1 = 1;
    float DamagePerSec = 1.0f;
    // A damage-type class; null or another class sends the plain damage type.
    UClass* DamageType = nullptr;
    float PainInterval = 1.0f;  // seconds
    uint32 bEntryPain : 1 = 1;
    uint32 BACKUP_bPainCausing : 1 = 0;
    AController* DamageInstigator = nullptr;

    const FTimerHandle& GetPainTimer() const { return PainTimerHandle; }

private:
    FTimerHandle PainTimerHandle;
};
