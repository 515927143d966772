// The rendering real-time clock: seconds of real time as the renderer sees them, advanced once a
// frame by the engine. Effects that must not follow the game's time dilation (mip fades) read it.
// Game thread advances it; the rendering thread reads it.
#pragma once

#include "CoreTypes.h"

class FTimer {
public:
    float GetCurrentTime() const { return CurrentTime; }
    float GetCurrentDeltaTime() const { return DeltaTime; }
    void Tick(float InDeltaTime) {
        DeltaTime = InDeltaTime;
        CurrentTime += InDeltaTime;
    }

private:
    float CurrentTime = 0.0f;
    float DeltaTime = 0.0f;
};

extern FTimer GRenderingRealtimeClock;
