/*
 * Physics volume that damages the pawns inside it on a repeating timer, and optionally once on
 * entry. An entering actor starts the timer. Each tick deals DamagePerSec times PainInterval to
 * each damageable pawn whose root is in this volume, and the timer stops itself once no pawn
 * overlaps. EndPlay clears the timer. bPainCausing is saved after initialisation and restored by
 * Reset.
 */
#include "Actors/PainCausingVolume.h"

#include "Actors/Pawn.h"
#include "Components/BrushComponent.h"
#include "Registrations/EngineClasses.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(APainCausingVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bPainCausing", FW_BIT_FIELD(APainCausingVolume, bPainCausing));
    Builder.Property(u"DamagePerSec", &APainCausingVolume::DamagePerSec);
    Builder.Property(u"PainInterval", &APainCausingVolume::PainInterval);
    Builder.Property(u"bEntryPain", FW_BIT_FIELD(APainCausingVolume, bEntryPain));
    Builder.Property(u"BACKUP_bPainCausing", FW_BIT_FIELD(APainCausingVolume, BACKUP_bPainCausing));
}

namespace {

// Looked up by name on every call; also the fallback damage type.
UClass* PlainDamageType() { return FindEngineClass(u"UDamageType"); }

// The volume a pawn is in: its root's (the component its movement moves).
const APhysicsVolume* PawnPhysicsVolume(const APawn& Pawn) {
    return Pawn.RootComponent ? Pawn.RootComponent->GetPhysicsVolume() : nullptr;
}

} // namespace

APainCausingVolume::APainCausingVolume(const FObjectInitializer& Initializer) : APhysicsVolume(Initializer) {
    DamageType = PlainDamageType();
}

void APainCausingVolume::PostInitializeComponents() {
    APhysicsVolume::PostInitializeComponents();
    BACKUP_bPainCausing = bPainCausing;
}

void APainCausingVolume::Reset() { bPainCausing = BACKUP_bPainCausing; }

// A timer left armed would call into a volume that has left play.
void APainCausingVolume::EndPlay(EEndPlayReason::Type Reason) {
    if (FTimerManager* Timers = ResolveTimerManager()) Timers->ClearTimer(PainTimerHandle);
    APhysicsVolume::EndPlay(Reason);
}

void APainCausingVolume::ActorEnteredVolume(AActor* Other) {
    APhysicsVolume::ActorEnteredVolume(Other);
    if (bPainCausing && bEntryPain && Other && Other->bCanBeDamaged) ApplyPainTo(Other);
    FTimerManager* Timers = ResolveTimerManager();
    // A running timer is left alone, so a second actor entering does not restart the interval. A
    // missing or paused timer is armed again.
    if (!Timers || (Timers->TimerExists(PainTimerHandle) && !Timers->IsTimerPaused(PainTimerHandle))) return;
    Timers->SetTimer(PainTimerHandle, FTimerDelegate::CreateUObject(this, &APainCausingVolume::OnPainTick), PainInterval, true);
}

void APainCausingVolume::OnPainTick() {
    if (!bPainCausing) return;
    TArray<AActor*> Pawns;
    if (BrushComponent) BrushComponent->GetOverlappingActors(Pawns, APawn::StaticClass());
    for (AActor* Other : Pawns) {
        if (!Other || Other->IsPendingKill() || !Other->bCanBeDamaged) continue;
        // A pawn that overlaps the brush but whose root reports a different physics volume is
        // skipped.
        if (PawnPhysicsVolume(*static_cast<APawn*>(Other)) == this) ApplyPainTo(Other);
    }
    // Stopped when no pawn overlaps; the next actor to enter arms it again.
    if (Pawns.Num() == 0) {
        if (FTimerManager* Timers = ResolveTimerManager()) Timers->ClearTimer(PainTimerHandle);
    }
}

void APainCausingVolume::ApplyPainTo(AActor* Other) {
    // Zero, negative or NaN DamagePerSec deals nothing.
    if (!Other || !(DamagePerSec > 0.0f)) return;
    UClass* Plain = PlainDamageType();
    FDamageEvent Event;
    // No damage type, or one outside the plain damage hierarchy, falls back to the plain type.
    // Example: DamagePerSec 10 with PainInterval 0.5 deals 5 per tick.
    Event.DamageTypeClass = DamageType && Plain && DamageType->IsChildOf(Plain) ? DamageType : Plain;
    Other->TakeDamage(DamagePerSec * PainInterval, Event, DamageInstigator, this);
}
