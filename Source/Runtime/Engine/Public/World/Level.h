// ULevel: a collection of actors a world loads, shows and ticks as one. Its first actor is the
// world settings actor of a persistent level. The level does the per-level work the world orders
// (components, network actors, actor initialisation, sorting) and keeps the level's tick list.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Object.h"
#include "World/URL.h"

class AActor;
class FTickTaskLevel;
class UWorld;

class ULevel : public UObject {
    DECLARE_OBJECT_CLASS(ULevel, UObject)
public:
    // Frees the tick list (its functions become unregistered).
    ~ULevel() override;

    // Makes the level's tick list when it has none; the level owns it from then on.
    void EnsureTickList();

    // Starts a new level opened with InURL.
    void Initialize(const FURL& InURL);

    // Registers the components of every actor (the world's scene and physics see them from now
    // on). bRerunConstructionScripts is passed on to the actors.
    void UpdateLevelComponents(bool bRerunConstructionScripts);
    // Unregisters them again.
    void ClearLevelComponents();
    bool AreComponentsCurrentlyRegistered() const { return bAreComponentsCurrentlyRegistered; }

    // Prepares the actors that take part in networking for play.
    void InitializeNetworkActors();
    // Runs each actor's initialisation for play once (actors initialised already are skipped).
    void RouteActorInitialize();
    // Compacts the actor list (destroyed actors leave null slots) keeping the first actor in
    // place, and resets the index of the first network-relevant actor.
    void SortActorList();

    // The actors of the level, the world settings actor first in a persistent level; destroyed
    // actors leave null entries until the list is sorted.
    TArray<AActor*> Actors;
    // The world the level belongs to while it is part of one; not owned.
    UWorld* OwningWorld = nullptr;
    // The address the level was opened with.
    FURL URL;
    // The tick functions registered with this level; null until EnsureTickList.
    FTickTaskLevel* TickTaskLevel = nullptr;
    // Index in Actors of the first actor that may be relevant to the network.
    int32 iFirstNetRelevantActor = 0;
    // Set while the level is added to its world; only visible levels tick.
    bool bIsVisible = false;

private:
    bool bAreComponentsCurrentlyRegistered = false;
};
