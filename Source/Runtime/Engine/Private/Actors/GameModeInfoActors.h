// The game information actors the game mode and its companions spawn for themselves (session,
// game state, player states): anywhere, whatever blocks there, and never saved with the level.
#pragma once

#include "World/ActorSpawnOptions.h"
#include "World/World.h"

inline AActor* SpawnGameInfoActor(UWorld* World, UClass* Class, APawn* Instigator, AActor* Owner = nullptr) {
    if (!World || !Class) return nullptr;
    FActorSpawnOptions Options;
    Options.Owner = Owner;
    Options.Instigator = Instigator;
    Options.bNoCollisionFail = 1;
    Options.NewObjectFlags = EObjectFlags(RF_Transactional | RF_Transient);
    return World->SpawnActor(Class, nullptr, nullptr, Options);
}
