// One frame of the game: begin-frame and end-frame commands around the engine's tick, the RHI's
// tick, idling in the background and keeping the rendering thread at most one frame behind.
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Framework/Application/VovirApplication.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Misc/CString.h"
#include "Misc/LogRedirector.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "RenderingThread.h"
#include "UObject/Linker.h"
#include "Windows/WindowsApplication.h"

uint32 GRenderFrameNumber = 1;
uint64& GGameFrameCount = GFrameCounter;
float GFrameTimeAverageMs = 0.0f;
float GFrameRateAverage = 0.0f;

namespace EngineLoopTickDetail {

int32 GOneFrameThreadLag = 1;

// Registered before main so that ini values and console input find them.
struct FFrameConsoleVariables {
    FFrameConsoleVariables() {
        FConsoleManager::Get().RegisterIntVariableRef(
            u"r.OneFrameThreadLag", &GOneFrameThreadLag,
            u"Whether to allow the rendering thread to lag one frame behind the game thread (0: disabled, otherwise enabled)", 0);
    }
} GFrameConsoleVariables;

double GLastFrameTimeMeasurement = 0.0;

// The two fences of the frame end: with a one-frame lag allowed, a frame waits for the previous
// frame's fence, so the rendering thread may still work on frame N while the game thread runs
// frame N+1, never further behind.
struct FFrameEndFence {
    FRenderCommandFence Fences[2];
    int32 Index = 0;

    void Sync(bool bAllowOneFrameThreadLag) {
        Fences[Index].BeginFence();
        FTaskGraph* TaskGraph = GetTaskGraph();
        const bool bProcessGameThreadTasks = !TaskGraph->IsProcessingTasks(ENamedThreads::GameThread);
        // Game-thread tasks run at least once a frame.
        if (bProcessGameThreadTasks) TaskGraph->ProcessUntilIdle(ENamedThreads::GameThread);
        if (bAllowOneFrameThreadLag) Index = (Index + 1) % 2;
        Fences[Index].Wait(bProcessGameThreadTasks);
    }
};

FFrameEndFence& GetFrameEndFence() {
    static FFrameEndFence Fence;
    return Fence;
}

} // namespace EngineLoopTickDetail

bool ShouldIdleInBackground() {
    // Core owns the variable (HAL/CoreConsoleVariables.h).
    static IConsoleVariable* const IdleVariable = FConsoleManager::Get().FindConsoleVariable(u"t.IdleWhenNotForeground");
    if (!IdleVariable || IdleVariable->GetInt() == 0) return false;
    if (FPlatformProcess::IsThisApplicationForeground()) return false;
    // A world whose always-loaded levels are still streaming in would keep working; the engine
    // has no world contexts here, so nothing keeps it busy.
    return true;
}

void UpdateFrameTimeAverage() {
    using namespace EngineLoopTickDetail;
    const double Now = FPlatformTime::Seconds();
    const float FrameMs = float((Now - GLastFrameTimeMeasurement) * 1000.0);
    GFrameTimeAverageMs = 0.75f * GFrameTimeAverageMs + 0.25f * FrameMs;
    GFrameRateAverage = 1000.0f / GFrameTimeAverageMs;
    GLastFrameTimeMeasurement = Now;
}

namespace EngineLoopTickDetail {

// Console-variable changes reach their listeners before anything of the frame reads them; the
// rendering thread opens its frame.
void BeginFrame() {
    FConsoleManager::Get().CallVariableSinks();
    EnqueueRenderCommand([] {
        FRHICommandListImmediate& Commands = FRHICommandListExecutor::GetImmediateCommandList();
        Commands.LatchBypass();
        ++GRenderFrameNumber;
        TCHAR EventName[32];
        FCString::Sprintf(EventName, u"Frame%d", int32(GRenderFrameNumber));
        Commands.PushEvent(EventName);
        Commands.BeginFrame();
    });
}

// The log file is written through a buffer: flushing the devices a few times a second keeps it
// readable while the game runs (by a person following it, or a test driving the game) at the cost
// of one write per interval, not one per line.
void FlushLogPeriodically() {
    constexpr double FlushIntervalSeconds = 0.2;
    static double LastFlushSeconds = 0.0;
    const double Now = FPlatformTime::Seconds();
    if (Now - LastFlushSeconds < FlushIntervalSeconds) return;
    LastFlushSeconds = Now;
    FLogRedirector::Get().Flush();
}

// Lines logged by other threads are written out, the engine's clock advances (waiting out the
// maximum tick rate); answers the frame's delta time.
float AdvanceFrameTime() {
    FLogRedirector::Get().FlushBufferedLines();
    FlushLogPeriodically();
    GEngine->UpdateTimeAndFrameRate();
    UpdateFrameTimeAverage();
    return float(FApp::DeltaTime);
}

void ResetPerFrameRenderResources() {
    EnqueueRenderCommand([] {
        FDeferredUpdateResource::ResetNeedsUpdate();
        if (!GUseRHIThread) FRHIResource::FlushPendingDeletes();
    });
}

// Window messages come first: they may change whether the application is in the foreground. In
// the background the frame idles; answers whether it does.
bool PumpMessagesAndIdleInBackground() {
    PlatformPumpMessages(true);
    const bool bIdleMode = ShouldIdleInBackground();
    if (bIdleMode) FPlatformProcess::Sleep(0.1f);
    return bIdleMode;
}

// Game devices; answers whether the UI application ticks this frame.
bool PollUserInterfaceInput(float DeltaSeconds, bool bIdleMode) {
    const bool bTickUserInterface = FVovirApplication::IsInitialized() && !bIdleMode;
    if (bTickUserInterface) {
        FVovirApplication::Get().PollGameDeviceState(DeltaSeconds);
        FVovirApplication::Get().FinishedInputThisFrame();
    }
    return bTickUserInterface;
}

// Placeholder: the start-up movie player (which, while it plays, takes the frame's drawing) and
// the shader compiling manager (which finishes compiled shaders for the game thread) tick here
// once they exist; so do the UI replies that local players of a world wait for.
void TickStartupMovieAndShaderCompiling() {}

// The RHI's own tick runs on the rendering thread; objects released this frame wait for its end.
void TickRHIAndCountFrame(float DeltaSeconds, FPendingCleanupObjects*& PendingCleanupObjects,
                          FPendingCleanupObjects*& PreviousCleanupObjects) {
    EnqueueRenderCommand([DeltaSeconds] { FRHICommandListExecutor::GetImmediateCommandList().Tick(DeltaSeconds); });
    ++GGameFrameCount;
    PreviousCleanupObjects = PendingCleanupObjects;
    PendingCleanupObjects = ::GetPendingCleanupObjects();
}

// The rendering thread is at most one frame behind after this; what the previous frame released
// is freed once it is done with it.
void SyncWithRenderingThread(FPendingCleanupObjects* PreviousCleanupObjects) {
    static IConsoleVariable* const OneFrameThreadLagVariable = FConsoleManager::Get().FindConsoleVariable(u"r.OneFrameThreadLag");
    GetFrameEndFence().Sync(OneFrameThreadLagVariable && OneFrameThreadLagVariable->GetInt() != 0);
    delete PreviousCleanupObjects;
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

// Timers, threads faked on this one, and console commands deferred to the end of the frame.
void TickDeferredWork(float DeltaSeconds) {
    FCoreTicker::Get().Tick(DeltaSeconds);
    FFakeThreadRegistry::Tick();
    GEngine->TickDeferredCommands();
}

void EndFrame() {
    EnqueueRenderCommand([] {
        FRHICommandListImmediate& Commands = FRHICommandListExecutor::GetImmediateCommandList();
        Commands.EndFrame();
        Commands.PopEvent();
    });
}

} // namespace EngineLoopTickDetail

void FEngineLoop::Tick() {
    using namespace EngineLoopTickDetail;
    BeginFrame();
    const float DeltaSeconds = AdvanceFrameTime();
    ResetPerFrameRenderResources();
    const bool bIdleMode = PumpMessagesAndIdleInBackground();
    const bool bTickUserInterface = PollUserInterfaceInput(DeltaSeconds, bIdleMode);
    TickStartupMovieAndShaderCompiling();
    GEngine->Tick(DeltaSeconds, bIdleMode);
    if (bTickUserInterface) FVovirApplication::Get().Tick(DeltaSeconds);
    FPendingCleanupObjects* PreviousCleanupObjects = nullptr;
    TickRHIAndCountFrame(DeltaSeconds, PendingCleanupObjects, PreviousCleanupObjects);
    SyncWithRenderingThread(PreviousCleanupObjects);
    TickDeferredWork(DeltaSeconds);
    EndFrame();
    GEngine->PollHardwareSurvey();
}
