// The engine's constant tables and default records: network control message names, the
// navigation agent defaults, navigation path type identifiers, the show flags the debug drawing
// service starts without, and a few shared texts. All are in place before the entry function and
// never change; any thread may read them.
#pragma once

#include "CoreTypes.h"

struct FNavAgentProperties;
struct FQuat;

// The name of network control message MessageType ("Login" for 5); the empty string for a
// number without a message and for any number outside 0 .. 255. Never null.
const TCHAR* GetNetControlMessageName(int32 MessageType);

// Handed out by pawns and controllers that have no movement component to ask: every capability
// off, radius, height and step height -1 (not set), search height scale 0.5.
const FNavAgentProperties& GetDefaultNavAgentProperties();

// The type identifiers of the navigation path kinds, taken in this order from one process-wide
// counter at start-up, so 1, 2 and 3; zero identifies no path kind.
enum class ENavPathKind : uint8 {
    BackgroundTask,  // paths a navigation data class computes as background tasks
    Base,            // every path, as its constructor stores it
    Locked,          // the path kind with a lock of its own, set after the base constructor
    Count
};
uint32 GetNavPathTypeId(ENavPathKind Kind);

// The show flags the debug drawing service's observed set starts without, by name; null past
// the last one.
const TCHAR* GetInitiallyUnobservedShowFlag(int32 Index);
int32 GetNumInitiallyUnobservedShowFlags();

// The in-game console's prompt, shown before the typed text.
extern const TCHAR* const GConsolePrompt;
// The default context text of curve-table evaluation from script.
extern const TCHAR* const GUnknownContextText;

// A half turn about (1, 0, 1)/sqrt(2): swaps the X and Z axes, between the engine's and the
// physics engine's shape conventions.
const FQuat& GetAxisSwapRotation();
