// ULevel: a collection of actors a world loads, shows and ticks as one. Only what ticking needs
// is here so far: the level's tick list and whether the level is visible in its world.
#pragma once

#include "CoreTypes.h"
#include "UObject/Object.h"

class FTickTaskLevel;

class ULevel : public UObject {
    DECLARE_OBJECT_CLASS(ULevel, UObject)
public:
    // Frees the tick list (its functions become unregistered).
    ~ULevel() override;

    // Makes the level's tick list when it has none; the level owns it from then on.
    void EnsureTickList();

    // The tick functions registered with this level; null until EnsureTickList.
    FTickTaskLevel* TickTaskLevel = nullptr;
    // Set while the level is added to its world; only visible levels tick.
    bool bIsVisible = false;
};
