// Process-wide threading state and the questions every subsystem asks of it: whether
// multithreading is on, and whether the caller is the game, loading or rendering thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class FRunnableThread;

// The game thread's native id, and whether start-up has recorded it (set by the entry code).
extern uint32 GGameThreadIdentifier;
extern bool GGameThreadKnown;
// The loading-screen thread's native id while it runs, else 0 (set by that thread).
extern volatile uint32 LoadingScreenThreadId;
// The rendering thread (null when none runs) and its suspend counter (nonzero while suspended);
// owned by the rendering subsystem.
extern FRunnableThread* RenderingThreadObject;
extern volatile int32 RenderingThreadSuspendCount;

// False when the command line holds "nothreading"; decided on the first call after the command
// line is set, then cached. Before the command line is set the answer is true (not cached).
bool SupportsMultithreading();
// True before the game thread's id is recorded; else whether the caller is the game thread or
// the loading-screen thread.
bool IsOnGameThread();
// Whether the caller is the loading-screen thread.
bool IsInLoadingThread();
// True when there is no rendering thread or it is suspended; else whether the caller is it.
bool IsOnRenderThread();

// The live fake threads of "nothreading" runs. Game thread only.
class FFakeThreadRegistry {
public:
    static TArray<FRunnableThread*>& Get();
    // Ticks the single-thread runnable of every registered fake thread that is not suspended,
    // in registration order. The engine loop calls it once per frame.
    static void Tick();
};
