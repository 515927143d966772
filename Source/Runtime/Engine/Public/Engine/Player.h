// UPlayer: what a local player and a network connection have in common, the seat a player
// controller is attached to. Nothing of its own yet.
#pragma once

#include "UObject/Object.h"

class UPlayer : public UObject {
    DECLARE_OBJECT_CLASS(UPlayer, UObject)
};
