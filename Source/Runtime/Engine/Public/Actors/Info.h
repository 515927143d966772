// AInfo: the base of actors that hold game information rather than stand in the world (game
// mode, world settings, game state). Nothing of its own yet.
#pragma once

#include "Actors/Actor.h"

class AInfo : public AActor {
    DECLARE_OBJECT_CLASS(AInfo, AActor)
};
