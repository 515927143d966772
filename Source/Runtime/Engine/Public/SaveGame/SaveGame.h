// USaveGame: the base of objects a game keeps between runs. A game derives a class with the
// properties it wants kept; the gameplay statics write such an object to a slot and read it back
// into a new object of the same class. The base declares no properties. Game thread only.
#pragma once

#include "UObject/Object.h"

class USaveGame : public UObject {
    DECLARE_OBJECT_CLASS(USaveGame, UObject)
public:
    explicit USaveGame(const FObjectInitializer& Initializer) : UObject(Initializer) {}
};
