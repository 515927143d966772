// What the engine object knows of the engine loop that drives it.
#pragma once

#include "CoreTypes.h"

class IEngineLoop {
public:
    virtual ~IEngineLoop() = default;
    // Slot order is fixed: Init, Tick, ReleasePendingCleanupList.
    virtual int32 Init() = 0;
    virtual void Tick() = 0;
    // Releases what the current frame queued for clean-up after rendering.
    virtual void ReleasePendingCleanupList() = 0;
};
