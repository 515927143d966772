#include "World/WorldSettings.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "World/Level.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(AWorldSettings, u"/Script/Engine", CLF_None, CASTCLASS_None, u"game") {
    Builder.Property(u"bEnableNavigationSystem", &AWorldSettings::bEnableNavigationSystem);
    Builder.Property(u"DefaultGameMode", &AWorldSettings::DefaultGameMode);
    Builder.Property(u"bWorldGravitySet", &AWorldSettings::bWorldGravitySet);
    Builder.Property(u"bGlobalGravitySet", &AWorldSettings::bGlobalGravitySet);
    Builder.Property(u"WorldGravityZ", &AWorldSettings::WorldGravityZ);
    Builder.Property(u"GlobalGravityZ", &AWorldSettings::GlobalGravityZ);
    Builder.Property(u"TimeDilation", &AWorldSettings::TimeDilation);
    Builder.Property(u"MatineeTimeDilation", &AWorldSettings::MatineeTimeDilation);
    Builder.Property(u"DemoPlayTimeDilation", &AWorldSettings::DemoPlayTimeDilation);
    Builder.Property(u"Pauser", &AWorldSettings::Pauser);
    Builder.Property(u"bHighPriorityLoading", &AWorldSettings::bHighPriorityLoading);
    Builder.Property(u"bHighPriorityLoadingLocal", &AWorldSettings::bHighPriorityLoadingLocal);
}

void AWorldSettings::NotifyBeginPlay() {
    UWorld* World = GetWorld();
    if (!World || World->bBegunPlay) return;
    // Taken before the first begin-play: actors spawned by a begin-play begin play on their own.
    TArray<AActor*> Playing;
    for (ULevel* Level : World->Levels) {
        if (!Level) continue;
        for (AActor* Actor : Level->Actors) {
            if (Actor) Playing.Add(Actor);
        }
    }
    for (AActor* Actor : Playing) {
        if (!Actor->IsPendingKillPending() && !Actor->HasActorBegunPlay()) Actor->BeginPlay();
    }
    World->bBegunPlay = true;
}

void AWorldSettings::NotifyMatchStarted() {
    if (UWorld* World = GetWorld()) World->bMatchStarted = true;
}

float AWorldSettings::GetGravityZ() {
    // Recomputed on every call until something sets bWorldGravitySet.
    if (!bWorldGravitySet) {
        UWorld* World = GetWorld();
        WorldGravityZ = bGlobalGravitySet ? GlobalGravityZ : (World ? World->GetSettingsGravityZ() : 0.0f);
    }
    return WorldGravityZ;
}
