// Starts the object system once per test program, as the engine's start-up does, so the
// deferred registrations of the Engine module are drained into objects.
#pragma once

#include "../../CoreUObject/Tests/ObjectTestHelpers.h"

inline void StartObjectSystemForEngineTests() {
    static const bool bStarted = (ObjectTest::StartObjectSystemForTests(), true);
    (void)bStarted;
}
