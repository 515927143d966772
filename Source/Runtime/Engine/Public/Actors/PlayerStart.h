// APlayerStart: a place in a map where a player's pawn may be spawned; the game mode's choice of
// a start looks for actors of this class. APlayerStartPIE is a start placed for playing from the
// editor, which the game mode prefers over every other. Game thread only.
#pragma once

#include "Actors/NavigationObjectBase.h"
#include "UObject/NameTypes.h"

class APlayerStart : public ANavigationObjectBase {
    DECLARE_OBJECT_CLASS(APlayerStart, ANavigationObjectBase)
public:
    // A capsule of radius 40 and half height 92 (a standing player); no tag.
    explicit APlayerStart(const FObjectInitializer& Initializer);

    // Names the start for logins that ask for it by portal.
    FName PlayerStartTag;
};

class APlayerStartPIE : public APlayerStart {
    DECLARE_OBJECT_CLASS(APlayerStartPIE, APlayerStart)
};
