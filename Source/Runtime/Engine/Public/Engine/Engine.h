// UEngine: the engine object, the one instance GEngine that owns the run's time, its deferred
// console commands and its garbage collection cadence. The concrete class comes from the ini
// ("/Script/Engine.Engine" GameEngine), normally UGameEngine. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Exec.h"
#include "UObject/Object.h"

class IEngineLoop;
class UWorld;
class FOutputDevice;

class UEngine : public UObject, public FExec {
    DECLARE_OBJECT_CLASS(UEngine, UObject)
public:
    // ---- Start-up and frame (called by the engine loop) ----
    // Reads the switches "nosound", "noailogging" and "enableailogging".
    virtual void ParseCommandline();
    // Loads the configured settings and keeps the loop.
    virtual void Init(IEngineLoop* InEngineLoop);
    // One frame of the engine: DeltaSeconds of game time; bIdleMode while the game is in the
    // background and should do as little as it can.
    virtual void Tick(float DeltaSeconds, bool bIdleMode) {}
    // Before the modules unload at exit.
    virtual void PreExit() {}
    // Advances FApp's clock for the frame: fixed steps with "UseFixedTimeStep" (or
    // bUseFixedFrameRate), else real time, waiting when the frame came sooner than the maximum
    // tick rate allows.
    void UpdateTimeAndHandleMaxTickRate();
    // The frame-rate cap in frames per second, 0 for none: the smoothed rate within
    // SmoothedFrameRate bounds, replaced by "t.MaxFPS" when that is above 0.
    virtual float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing);
    // The running average of frame times used by frame-rate smoothing.
    virtual void UpdateFrameTimeAverage(float DeltaTime, bool bAllowFrameRateSmoothing);
    // Runs the commands DeferredCommands holds now, in order, through Exec (replies to the log),
    // then removes exactly those; commands deferred meanwhile wait for the next frame.
    void TickDeferredCommands();

    // ---- Console commands ----
    // The engine's own command words are few here: unknown words go to the console variables
    // and commands. True when the line was handled.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // ---- Garbage collection ----
    // Makes the next frame collect (with a full purge when bFullPurge).
    void RequestGarbageCollection(bool bFullPurge = false);

    // Command lines to run on the next frame (console command "DEFER", engine services).
    TArray<FString> DeferredCommands;
    // Seconds of game time between two collections; 0 or less: never collect on time.
    float TimeBetweenPurgingPendingKillObjects = 60.0f;
    bool bUseFixedFrameRate = false;
    float FixedFrameRate = 30.0f;
    bool bSmoothFrameRate = true;
    // Bounds of the smoothed frame rate; a bound of 0 or less is open.
    float MinSmoothedFrameRate = 22.0f;
    float MaxSmoothedFrameRate = 62.0f;
    float AverageFrameTime = 0.01f;
    // From the command line.
    bool bUseSound = true;
    bool bDisableAILogging = false;
    // Game time since the last collection.
    float SecondsSincePurge = 0.0f;
    bool bFullPurgePending = false;

protected:
    // The collection step of a frame: a requested full collection, or an incremental purge of
    // 2 ms, or a collection once TimeBetweenPurgingPendingKillObjects has passed.
    void ConditionalCollectGarbage(float DeltaSeconds);

    IEngineLoop* EngineLoop = nullptr;

private:
    double LastRealTime = 0.0;
    bool bTimeInitialised = false;
    bool bWasFixedStepping = false;
};

// The engine object; null before the engine loop creates it.
extern UEngine* GEngine;
// A demo build shows no on-screen messages.
extern bool GIsDemoMode;
// Whether on-screen debug messages are shown; pre-initialisation decides (default true).
extern bool GAreScreenMessagesEnabled;
// The keep flags of the collections a frame asks for: objects with any of them are kept even
// when nothing references them.
inline constexpr uint32 GARBAGE_COLLECTION_KEEPFLAGS = 0x00800804;
