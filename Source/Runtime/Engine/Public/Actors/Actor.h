// AActor: an object placed in a level of a world. Only the life cycle the world drives is here so
// far: initialisation for play, begin play and destruction, and the level that holds the actor.
// Components, ticking, networking and movement come with the actor's own header work.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "UObject/Object.h"

class ULevel;
class UWorld;
class AWorldSettings;

// Why an actor's play ends.
namespace EEndPlayReason {
enum Type : uint8 { Destroyed = 0, LevelTransition = 1, EndPlayInEditor = 2, RemovedFromWorld = 3, Quit = 4 };
}

class AActor : public UObject {
    DECLARE_OBJECT_CLASS(AActor, UObject)
public:
    // The level the actor was spawned into or loaded with (its outer), or null.
    ULevel* GetLevel() const;
    // The owning world of the actor's level; null outside a level or for a level without world.
    UWorld* GetWorld() const override;
    AWorldSettings* GetWorldSettings() const;

    // Steps the level runs once per actor when the world initialises its actors for play; an
    // override calls its super first.
    virtual void PreInitializeComponents() {}
    virtual void PostInitializeComponents() { bActorInitialized = true; }
    bool IsActorInitialized() const { return bActorInitialized; }

    // The actor's start of play, once; an override calls its super first.
    virtual void BeginPlay() { bActorHasBegunPlay = true; }
    bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
    // The actor's end of play; an override calls its super last.
    virtual void EndPlay(EEndPlayReason::Type Reason) { bActorHasBegunPlay = false; }
    // Ends play of an actor that was initialised for play (others never began it).
    void RouteEndPlay(EEndPlayReason::Type Reason) {
        if (bActorInitialized) EndPlay(Reason);
    }

    // Takes the actor out of its world (UWorld::DestroyActor); false when it had no world or was
    // being destroyed already.
    bool Destroy();
    // Set once destruction has started: the actor no longer counts as part of its world.
    bool IsPendingKillPending() const { return bActorIsBeingDestroyed || IsPendingKill(); }
    // Called by the world while the actor is being removed, before it leaves the actor list.
    virtual void Destroyed() {}

private:
    friend class UWorld;
    bool bActorInitialized = false;
    bool bActorHasBegunPlay = false;
    bool bActorIsBeingDestroyed = false;
};
