// UGameEngine: the engine object of a game run. Handles the exit command words.
#pragma once

#include "Engine/Engine.h"

class UGameEngine : public UEngine {
    DECLARE_OBJECT_CLASS(UGameEngine, UEngine)
public:
    void Init(IEngineLoop* InEngineLoop) override;
    void Tick(float DeltaSeconds, bool bIdleMode) override;
    // "EXIT" and "QUIT" (an optional word after them is ignored): "Closing by request" to Ar,
    // then a normal exit request. Everything else goes to UEngine::Exec.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    // Gameplay time a frame may not exceed; 0 or less: no clamp.
    float MaxDeltaTime = 0.0f;
};
