// The immediate RHI command list: how the rendering thread talks to the back end. Without an
// RHI thread every command executes on the back end at once (bypass); the mode is latched once
// per frame so that a frame never mixes the two. Rendering thread (or game thread when
// rendering is not threaded).
#pragma once

#include "CoreTypes.h"

class FRHICommandListImmediate {
public:
    // Fixes, for the frame that begins, whether commands bypass recording.
    void LatchBypass();
    bool Bypass() const { return bLatchedBypass; }
    void PushEvent(const TCHAR* Name);
    void PopEvent();
    void BeginFrame();
    void EndFrame();
    void Tick(float DeltaTime);

private:
    bool bLatchedBypass = true;
};

struct FRHICommandListExecutor {
    static FRHICommandListImmediate& GetImmediateCommandList();
};
