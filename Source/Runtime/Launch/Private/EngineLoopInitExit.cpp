// Engine initialisation (the engine object is made and started) and exit (the process is taken
// down in a fixed order).
#include "Async/TaskGraphInterfaces.h"
#include "ContentStreaming.h"
#include "Engine/Engine.h"
#include "Framework/Application/VovirApplication.h"
#include "Engine/GameEngine.h"
#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "LaunchEngineLoop.h"
#include "LaunchStartupDetail.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/ScopedSlowTask.h"
#include "Misc/WorkerThreadPool.h"
#include "Modules/ModuleManager.h"
#include "Physics/PhysicsEngine.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UClass* LaunchStartupDetail::LoadEngineClassFromIni(UClass* BaseClass) {
    static const TCHAR* const Reference = u"engine-ini:/Script/Engine.Engine.GameEngine";
    UObject* Outer = nullptr;
    FString Path = Reference;
    UClass* Found = nullptr;
    if (ResolveObjectPath(Outer, Path, false)) {
        Found = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), Outer ? Outer : ANY_PACKAGE, *Path));
    }
    if (!Found || !Found->IsChildOf(BaseClass)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Failed to load the engine class %s (%s) as a %s", Reference, *Path,
                           *BaseClass->GetFName().ToString());
    }
    return Found;
}

void LaunchStartupDetail::SetOnScreenMessages(bool bEnabled) { GAreScreenMessagesEnabled = bEnabled; }

void LaunchStartupDetail::PreExitShutdown() {
    // The derived-data cache, which only pak creation waits for, is not part of this program.
    if (GWorkerThreadPool) {
        GWorkerThreadPool->Destroy();
        delete GWorkerThreadPool;
        GWorkerThreadPool = nullptr;
    }
}

void HandleStalledGameLoop() {
    if (GUseRHIThread) return;
    EnqueueRenderCommand([] { FRHIResource::FlushPendingDeletes(); });
}

void FEngineLoop::StartClock() {
    // The clock of the frame loop runs on the same base as FPlatformTime::Seconds.
    FApp::CurrentTime = FPlatformTime::Seconds();
}

int32 FEngineLoop::Init() {
    FScopedSlowTask Progress(100.0f);
    Progress.EnterProgressFrame(10);
    UClass* EngineClass = LaunchStartupDetail::LoadEngineClassFromIni(UGameEngine::StaticClass());
    GEngine = NewObject<UEngine>(GetTransientPackageObject(), EngineClass);
    GEngine->ParseCommandline();
    StartClock();

    Progress.EnterProgressFrame(60);
    GEngine->Init(this);

    Progress.EnterProgressFrame(30);
    if (!LoadModulesForStartupPhase(EModuleLoadingPhase::PostEngineInit)) {
        GExitRequested = true;
        return 1;
    }
    GIsRunning = true;
    GEngine->StartHardwareSurvey();
    FCoreDelegates::OnGameLoopStalled.BindStatic(&HandleStalledGameLoop);
    return 0;
}

void FEngineLoop::ReleasePendingCleanupList() {
    delete PendingCleanupObjects;
    PendingCleanupObjects = nullptr;
}

void FEngineLoop::Exit() {
    GIsRunning = false;
    // The device itself stays alive (GLogConsole) until the process ends: the log may still
    // write to it, and the redirector keeps a pointer to it.
    GConsoleDevice = nullptr;

    FlushAsyncLoading();
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().WaitForRequests(0.0f, false);
    if (GEngine) {
        GEngine->ShutdownWorlds();
        GEngine->ReleaseEngineServices();
    }
    FVovirApplication::Shutdown();
    LaunchStartupDetail::PreExitShutdown();

    // The rendering thread finishes its commands before it stops; only then may what the last
    // frame queued for clean-up go, and the back end after it.
    StopRenderingThread();
    ReleasePendingCleanupList();
    RHIExit();

    // Every object goes (the object system listens), the engine object with them; then the
    // modules whose classes they were.
    FCoreDelegates::OnExit.Broadcast();
    GEngine = nullptr;
    // The worlds and their physics scenes went with the objects; the physics engine goes last.
    TermPhysicsEngine();
    FModuleManager::Get().UnloadModulesAtShutdown();
    ShutdownTaskGraph();
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Shutdown();
    FAsyncIOSystemBase::Shutdown();
}
