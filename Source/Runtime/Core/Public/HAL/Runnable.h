// FRunnable: the work object of every long-lived engine thread, started with
// FRunnableThread::Create. Init, Run and Exit run on the new thread in that order.
#pragma once

#include "CoreTypes.h"

// One slice of a runnable's work, for runnables that can also be driven without threads
// ("nothreading"): the engine loop ticks them once per frame on the game thread.
class FSingleThreadRunnable {
public:
    virtual ~FSingleThreadRunnable() {}
    virtual void Tick() = 0;
};

class FRunnable {
public:
    // Runs first on the new thread; false ends the thread at once with exit code 1.
    // FRunnableThread::Create returns only after Init has finished.
    virtual bool Init() { return true; }
    // The thread's work; returns its exit code.
    virtual uint32 Run() = 0;
    // Asks Run to finish early. Called from another thread.
    virtual void Stop() {}
    // Runs on the thread after Run.
    virtual void Exit() {}
    // Non-null when the runnable can be ticked in place of a thread. Not owned by the caller.
    virtual FSingleThreadRunnable* GetSingleThreadInterface() { return nullptr; }
    virtual ~FRunnable() {}
};
