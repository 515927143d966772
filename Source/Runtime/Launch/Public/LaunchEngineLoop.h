// The engine loop and the process entry around it. The entry (WinMain) runs RunEngine inside
// the crash guards; RunEngine drives the one engine-loop object GMainEngineLoop through
// pre-initialisation, initialisation, the frame loop until GExitRequested, and exit. Everything
// here runs on the main thread, which becomes the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "IEngineLoop.h"
#include "ModuleDescriptor.h"
#include "Misc/OutputDevice.h"

class FPendingCleanupObjects;
class FWindowsConsoleOutputDevice;

// ---- Run flags (plain bytes written on the main thread; other threads only read them) ----
// Ends the frame loop; the core's exit request (FPlatformMisc::RequestExit) sets it too.
extern bool& GExitRequested;
// The kind of run, decided by pre-initialisation: a regular client, or a commandlet (which may
// also count as client and server as its class says).
extern bool GRunsAsClient;
extern bool GRunsAsServer;
extern bool& GRunsCommandlet;
// Whether the executable's own name contains "-cmd".
extern bool GRunsAsConsoleExecutable;
// Whether this process holds the first-instance mutex (true until the check says otherwise).
extern bool GIsFirstProcessInstance;
// Whether RunEngine runs inside the inner crash filter (off with "noinnerexception").
extern bool GUseInnerCrashFilter;
// Whether a crash goes to the external report client (off with "useautoreporter").
extern bool& GCrashToReportClient;
// True while the guarded run is under way.
extern bool& GInsideGuardedRun;
// The crash-dump file name, 1024 units with the terminator.
extern TCHAR (&GCrashDumpFileName)[1024];

// ---- Frame state ----
// Incremented by each frame's begin-frame render command; starts at 1.
extern uint32 GRenderFrameNumber;
// The game thread's frame count, incremented once per tick.
extern uint64& GGameFrameCount;
// Running averages of the frame time (milliseconds) and rate, for the frame-rate display.
extern float GFrameTimeAverageMs;
extern float GFrameRateAverage;

// ---- Devices ----
// The console-window device made by pre-initialisation (null outside the engine's life).
extern FWindowsConsoleOutputDevice* GConsoleDevice;
// The standard-output log device, when one was added ("stdout", or any run that is not a
// regular client).
extern FOutputDevice* GStandardOutputDevice;

// The engine loop. One instance, GMainEngineLoop.
class FEngineLoop : public IEngineLoop {
public:
    // Brings the process from the argument string (the command line without the executable's
    // name) to the point where the engine object can be made, or runs a commandlet to its end.
    // Answers 0 on success, -1 when the command line cannot be stored, 1 on any other failure
    // (or the commandlet's result).
    int32 PreInit(const TCHAR* CmdLine);
    // Creates and initialises GEngine and loads the "PostEngineInit" modules. 0 on success; 1
    // (with GExitRequested set) when those modules fail.
    int32 Init() override;
    // One frame.
    void Tick() override;
    // Deletes the frame's pending clean-up list, releasing what was queued in it.
    void ReleasePendingCleanupList() override;
    // Takes the engine down in a fixed order; safe after a failed PreInit or Init.
    void Exit();

    // The middle stretch of PreInit: error and feedback devices, crash-dump path, ini files, log
    // time mode, the "PostConfigInit" modules, head-mounted displays, network modules, and the
    // notification that starts the object system. False when modules of the phase fail.
    bool InitApplicationServices();
    // The engine's service modules of start-up; always true.
    bool LoadStartupServiceModules();
    // Sets FApp's clock to now.
    static void StartClock();

private:
    // Objects whose render-side release waits for the end of the current frame; replaced every
    // frame, deleted by Exit.
    FPendingCleanupObjects* PendingCleanupObjects = nullptr;
};

extern FEngineLoop GMainEngineLoop;

// ---- Process entry (Private/Windows) ----
// Runs the engine's whole life for the wide command line (with the executable's path first):
// names the crash dump, strips the executable, pre-initialises, initialises, ticks until an
// exit is requested and exits. Answers PreInit's error when that fails, else Init's.
int32 RunEngine(const TCHAR* CmdLine);
// Takes the named mutex "VortanEngine4"; false when another process holds it, it cannot be made,
// or the command line has "NEVERFIRST".
bool MakeFirstInstanceMutex(const TCHAR* CmdLine);
void ReleaseFirstInstanceMutex();
// The run time's invalid-parameter handler: a fatal error naming what it was given (null texts
// become "Unknown").
void OnInvalidRuntimeParameter(const TCHAR* Expression, const TCHAR* Function, const TCHAR* File, uint32 Line,
                               uintptr_t Reserved);
// After the engine loop has returned: flushes and drops the configuration cache, tears the log
// down and releases the first-instance mutex.
void EngineProcessCleanup();
// Bound by FEngineLoop::Init to FCoreDelegates::OnGameLoopStalled: while no frame runs, nothing
// else frees the back-end resources whose deletion is pending, so unless the RHI thread (which
// frees them itself) runs, they are freed here, on the rendering thread when rendering is
// threaded. Game thread.
void HandleStalledGameLoop();

// ---- Start-up steps (exposed for their tests) ----
// Stacks the platform file layers over the current top of the chain, in the order "PakFile",
// "CachedReadFile", "SandboxFile", "LogFile": each layer that exists, wants to be used with this
// command line and initialises over the current top becomes the new top. Layers that are not
// built are not found and are skipped. Returns whether the top changed. Start-up only, before
// other threads use files.
bool StackPlatformFileLayers(const TCHAR* CmdLine);

// The first token of the command line as a project file ("*.uproject", not a switch): its path
// and its base name as the game name. False (both empty) otherwise.
bool FindProjectArgument(const TCHAR* CmdLine, FString& OutProjectFilePath, FString& OutGameName);
// Settles GGameName and the project file path from the command line. A project file naming
// another game, or an empty game name, is fatal; otherwise true.
bool SetGameNameFromCommandLine(const TCHAR* CmdLine);
// Whether the game name is set: non-empty and not "None".
bool IsGameNameSet();

// The log time mode from "LogTimes" of [LogFiles] and the switches "LOGTIMES", "NOLOGTIMES",
// "LOGTIMESINCESTART" (the first present wins).
void InitLogTimes();
// Makes a new standard-output device (replacing and deleting any previous one) and adds it to
// the log redirector.
void AddStdOutDevice();
// Pre-initialises every module registered under the modular feature "HMD", unless "nohmd" or
// "emulatestereo" is given.
void PreInitHeadMountedDisplays();

// Prints log lines to standard output: Display and more severe ones always, Log ones too when
// bAllowLogVerbosity ("AllowStdOutLogVerbosity"); Verbose ones never.
class FStdOutLogDevice : public FOutputDevice {
public:
    explicit FStdOutLogDevice(bool bInAllowLogVerbosity) : bAllowLogVerbosity(bInAllowLogVerbosity) {}
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    bool AcceptsAnyThread() const override { return true; }
    const bool bAllowLogVerbosity;
};

// Splits the command line into plain tokens and switches (without their leading "-").
void SplitCommandLine(const TCHAR* CmdLine, TArray<FString>& OutTokens, TArray<FString>& OutSwitches);

// The project's modules of the phase, then (only when those loaded) the enabled plugins'.
bool LoadModulesForStartupPhase(EModuleLoadingPhase Phase);
// "PreDefault", then "Default", then "PostDefault", each only after the previous succeeded.
bool LoadPhasedModules();

// Frame helpers of the tick.
// Whether the frame should idle: "t.IdleWhenNotForeground" is set and another program's window
// is in front.
bool ShouldIdleInBackground();
// Folds the time since the previous call into GFrameTimeAverageMs and GFrameRateAverage.
void UpdateFrameTimeAverage();
