// Adding to the loading thread's list of loaded objects (FObjectThreadContext::LoadedObjects)
// at most once per object, in constant time: a package of N exports would otherwise scan the
// list N times. Current thread only.
#pragma once

#include "CoreTypes.h"

class UObject;

// Appends Object to the current thread's loaded-objects list unless it is already there; the
// list's order is the order of first addition. The list may also be changed directly (drained,
// emptied, trimmed, appended to); the membership record notices and catches up.
void AddLoadedObjectOnce(UObject* Object);
