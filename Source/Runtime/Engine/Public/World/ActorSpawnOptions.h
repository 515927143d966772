// FActorSpawnOptions: what a caller asks of UWorld::SpawnActor beyond the class, location and
// rotation. A plain record filled on the stack; the world reads it only during the call and keeps
// none of its pointers.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class AActor;
class APawn;
class ULevel;

struct FActorSpawnOptions {
    // Name of the new actor; none lets the object system pick a unique one in the level.
    FName Name;
    // Actor whose property values the new one starts from; null: the class default object.
    AActor* Template = nullptr;
    // Owner of the new actor; with no TargetLevel its level receives the actor.
    AActor* Owner = nullptr;
    APawn* Instigator = nullptr;
    // Level the actor is created in; wins over the owner's level and the world's current level.
    ULevel* TargetLevel = nullptr;

    // Spawn where asked even when blocking geometry is there.
    uint32 bNoCollisionFail : 1 = 0;
    // A remote machine owns the actor: its local and remote network roles are exchanged.
    uint32 bOwnedRemotely : 1 = 0;
    // Accept a template of another class (skipping the world-state and transform checks), and
    // keep an actor that was destroyed while it initialised.
    uint32 bForceSpawn : 1 = 0;
    // Stop before construction; the caller completes it with AActor::FinishDeferredSpawning.
    uint32 bDelayConstruction : 1 = 0;
    // Spawning from inside a construction script is refused unless this is set.
    uint32 bAllowInConstructionScript : 1 = 0;

    EObjectFlags NewObjectFlags = RF_Transactional;
};
