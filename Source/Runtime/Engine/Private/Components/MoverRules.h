// Rules that the movers without a pawn share (projectile and interp-to movement): the sub-step
// length, a one-move extra option, and the world-limit test (kill height and world bounds) with
// the owner's reactions. Game thread only.
#pragma once

#include "CoreTypes.h"

class USceneComponent;

namespace MoverRules {

// Shortest tick or sub-step simulated, in seconds.
constexpr float MinTickTime = 0.0002f;

// The next sub-step: at most MaxStep and at most half of what remains, except that the last
// allowed iteration takes the whole remainder; never below MinTickTime.
float SubStepLength(float RemainingTime, int32 Iterations, float MaxStep, int32 MaxIterations);

// Adds options to a MoveFlags word for one move and restores it afterwards.
struct FScopedExtraMoveFlags {
    FScopedExtraMoveFlags(uint32& InFlags, uint32 Extra) : Flags(InFlags), Saved(InFlags) { Flags |= Extra; }
    ~FScopedExtraMoveFlags() { Flags = Saved; }
    FScopedExtraMoveFlags(const FScopedExtraMoveFlags&) = delete;
    FScopedExtraMoveFlags& operator=(const FScopedExtraMoveFlags&) = delete;
    uint32& Flags;
    uint32 Saved;
};

enum class EResult {
    // Go on moving (also when the world switches its bounds checks off).
    Inside,
    // No updated component or no owner: nothing to move.
    NoMover,
    // Below the kill height; the owner was told it fell out of the world.
    FellOutOfWorld,
    // The registered component's bounds left the world box; the owner was told and its collision
    // switched off. The mover stops itself.
    OutsideWorldBounds,
};

// Half the edge of the world box every registered mover's bounds must stay in.
constexpr float WorldBoxHalfExtent = 1048576.0f;

EResult CheckWorldLimits(USceneComponent* UpdatedComponent);

} // namespace MoverRules
