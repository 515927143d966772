// The set of streaming managers (textures, audio) that stream content in and out as the view
// moves. No streaming manager is part of this program yet, so the set only tracks its own
// life: it is made at pre-initialisation and shut down at exit. Game thread.
#pragma once

#include "CoreTypes.h"

struct FStreamingManagerSet {
    // The set, made on the first call.
    static FStreamingManagerSet& Get();
    static bool HasShutdown();
    // Returns once no streaming request is outstanding (or the time limit has passed; 0: none).
    void BlockTillAllRequestsFinished(float TimeLimit = 0.0f);
    // Shuts every manager down; Get afterwards is a programming error.
    static void Shutdown();
    int32 NumOutstandingRequests() const { return 0; }
};
