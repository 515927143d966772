// The actor's per-frame body, its tick ordering against other actors and components, its
// effective time dilation and its life span (a one-shot timer that destroys it).
#include "Actors/Actor.h"

#include "Components/ActorComponent.h"
#include "Engine/LatentActionManager.h"
#include "World/World.h"
#include "World/WorldSettings.h"

namespace {

// Components that keep an auto-destroying actor alive while they play (particle systems, sounds,
// timelines) answer here once the engine has them; none of the kinds built so far ever plays on.
bool IsComponentStillBusy(const UActorComponent* Component) {
    (void)Component;
    return false;
}

} // namespace

void AActor::PerFrameTick(float DeltaSeconds) {
    // The actor's own latent calls advance with its (dilated) tick; the world's pass skips it then.
    if (UWorld* World = GetWorld()) World->GetLatentActionManager().ProcessLatentActions(this, DeltaSeconds);
    if (!bAutoDestroyWhenFinished) return;
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && IsComponentStillBusy(Component)) return;
    }
    if (IsPendingKillPending()) return;
    if (UWorld* World = GetWorld()) World->DestroyActor(this, false, true);
}

void AActor::SetTickRegistration(bool bRegister, bool bIncludeComponents) {
    if (IsTemplate()) return;
    RegisterPrimaryTick(bRegister);
    if (!bIncludeComponents) return;
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component && Component->IsRegistered()) Component->RegisterComponentTicks(bRegister);
    }
}

void AActor::AddTickPrerequisiteActor(AActor* Other) {
    if (!PrimaryActorTick.bCanEverTick || !Other || !Other->PrimaryActorTick.bCanEverTick) return;
    PrimaryActorTick.AddPrerequisite(Other, Other->PrimaryActorTick);
}

void AActor::AddTickPrerequisiteComponent(UActorComponent* Component) {
    if (!PrimaryActorTick.bCanEverTick || !Component || !Component->PrimaryComponentTick.bCanEverTick) return;
    PrimaryActorTick.AddPrerequisite(Component, Component->PrimaryComponentTick);
}

void AActor::RemoveTickPrerequisiteActor(AActor* Other) {
    if (Other) PrimaryActorTick.RemovePrerequisite(Other, Other->PrimaryActorTick);
}

void AActor::RemoveTickPrerequisiteComponent(UActorComponent* Component) {
    if (Component) PrimaryActorTick.RemovePrerequisite(Component, Component->PrimaryComponentTick);
}

float AActor::GetActorTimeDilation() const {
    const AWorldSettings* Settings = GetWorldSettings();
    if (!Settings) return CustomTimeDilation;
    return Settings->TimeDilation * Settings->MatineeTimeDilation * Settings->DemoPlayTimeDilation * CustomTimeDilation;
}

void AActor::SetLifeSpan(float InLifespan) {
    InitialLifeSpan = InLifespan;
    // Only the copy that decides about the actor's existence may end it.
    if ((Role != ROLE_Authority && !bTearOff) || IsPendingKill()) return;
    FTimerManager* Timers = ResolveTimerManager();
    if (!Timers) return;
    if (InLifespan > 0.0f) {
        // Bound weakly: an actor destroyed some other way never hears from its old timer.
        Timers->SetTimer(LifeSpanTimerHandle, FTimerDelegate::CreateUObject(this, &AActor::OnLifeSpanExpired), InLifespan, false);
    } else {
        Timers->ClearTimer(LifeSpanTimerHandle);
    }
}

float AActor::GetLifeSpan() const {
    const FTimerManager* Timers = ResolveTimerManager();
    if (!Timers || !Timers->TimerExists(LifeSpanTimerHandle)) return -1.0f;
    return Timers->GetTimerRemaining(LifeSpanTimerHandle);
}
