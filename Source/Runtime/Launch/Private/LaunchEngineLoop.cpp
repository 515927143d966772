// Engine pre-initialisation: from a bare argument string to a process in which the engine
// object can be made (or a commandlet has run).
#include "LaunchEngineLoop.h"

#include "Async/TaskGraphInterfaces.h"
#include "ContentStreaming.h"
#include "Engine/Engine.h"
#include "Engine/ScalabilitySink.h"
#include "Framework/Application/VovirApplication.h"
#include "HAL/ConsoleManager.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Internationalization/Internationalization.h"
#include "LaunchStartupDetail.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/AutomationTest.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ProjectDictionary.h"
#include "Misc/ScopedSlowTask.h"
#include "Misc/WorkerThreadPool.h"
#include "Physics/PhysicsEngine.h"
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectArray.h"
#include "Windows/WindowsConsoleOutputDevice.h"
#include "Windows/WindowsPlatformSplash.h"

DEFINE_LOG_CATEGORY_STATIC(LogInit, Log, All);

FEngineLoop GMainEngineLoop;
FWindowsConsoleOutputDevice* GConsoleDevice = nullptr;
bool& GRunsCommandlet = GIsRunningCommandlet;

bool StackPlatformFileLayers(const TCHAR* CmdLine) {
    // Bottom to top: archives of packaged content first, so that the read cache serves them too;
    // the diagnostic layer last, so that it sees every call.
    static const TCHAR* const LayerNames[] = {u"PakFile", u"CachedReadFile", u"SandboxFile", u"LogFile"};
    FPlatformFileManager& Manager = FPlatformFileManager::Get();
    IPlatformFile* const OriginalTop = &Manager.GetPlatformFile();
    for (const TCHAR* Name : LayerNames) {
        IPlatformFile* const CurrentTop = &Manager.GetPlatformFile();
        IPlatformFile* const Layer = Manager.FindPlatformFile(Name);
        if (Layer && Layer->ShouldBeUsed(CurrentTop, CmdLine) && Layer->Initialize(CurrentTop, CmdLine)) {
            Manager.SetPlatformFile(*Layer);
        }
    }
    return &Manager.GetPlatformFile() != OriginalTop;
}

namespace LaunchEngineLoopDetail {

// Workers of the global pool: one core is the game thread's; more than four rarely pay off
// for the pool's long jobs.
int32 NumberOfWorkerPoolThreads() { return FMath::Clamp(FPlatformMisc::NumberOfCores() - 1, 1, 4); }

// Drops the first token of the stored command line (a game name or project file the user put
// first) and answers the token that follows it.
FString RemoveFirstCommandLineToken() {
    const TCHAR* Cursor = FCommandLine::Get();
    FParseHelpers::Token(Cursor, false);
    while (*Cursor == u' ' || *Cursor == u'\t') ++Cursor;
    const FString Rest(Cursor);
    FCommandLine::Set(*Rest);
    const TCHAR* Next = *Rest;
    FString Token = FParseHelpers::Token(Next, false);
    Token.TrimLeading();
    return Token;
}

// Loads the packages of [Engine.StartupPackages] (unless "NoLoadStartupPackages"); false when
// one of them fails to load.
bool LoadStartupPackages() {
    if (FParseHelpers::HasParam(FCommandLine::Get(), u"NoLoadStartupPackages")) return true;
    TArray<FString> Names;
    FStartupPackages::GetNames(Names, GEngineIni, false);
    bool bAllLoaded = true;
    int32 Outstanding = Names.Num();
    for (const FString& Name : Names) {
        LoadPackageAsync(Name, FAsyncLoadCallback::CreateLambda([&bAllLoaded, &Outstanding](const FName& PackageName, UPackage* Package,
                                                                                              EPackageLoadResult) {
            if (!Package) {
                FW_LOG(LogInit, Error, u"Failed to load the start-up package %s", *PackageName.ToString());
                bAllLoaded = false;
            }
            --Outstanding;
        }));
    }
    while (Outstanding > 0 && ProcessAsyncLoading(false, false, 0.0f) != EAsyncStepResult::Done) {
    }
    return bAllLoaded && Outstanding == 0;
}

// Placeholder: a regular client's UI application gets the key table, the core UI style and the
// engine's font services here once they exist.
void LoadUserInterfaceStyleAndFonts() {}

// Placeholder: the start-up movie player starts here, once there is one and a UI renderer to hand
// the UI application to; it plays while the rest of start-up loads.
void StartStartupMoviePlayer() {}

// The progress scope of pre-initialisation closes on every path out of it.
struct FPreInitProgress {
    FScopedSlowTask Task{100.0f, FText::CreateLocalizedLiteral(u"Initializing...", u"EngineLoop", u"EngineLoop_Initializing")};
};

} // namespace LaunchEngineLoopDetail

int32 FEngineLoop::PreInit(const TCHAR* CmdLine) {
    using namespace LaunchEngineLoopDetail;
    // Before anything is printed.
    if (FParseHelpers::HasParam(CmdLine, u"UTF8Output")) SetStdOutToUtf8();
    FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();

    // The command line and the game it names.
    if (!FCommandLine::Set(CmdLine)) return -1;
    if (!SetGameNameFromCommandLine(CmdLine)) return 1;

    // Lines logged before a device exists wait in the backlog for the devices added later.
    delete GConsoleDevice;
    GConsoleDevice = new FWindowsConsoleOutputDevice();
    GLogConsole = GConsoleDevice;
    FLogRedirector::Get().SetBacklogEnabled(true);
    if (FParseHelpers::HasParam(CmdLine, u"stdout")) AddStdOutDevice();
    FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();

    // A project moved elsewhere is still found by its name.
    if (FPaths::IsProjectFilePathSet() &&
        !FPlatformFileManager::Get().GetPlatformFile().FileExists(*FPaths::GetProjectFilePath())) {
        const FString Found =
            FProjectDictionary::GetDefault().GetRelativeProjectPathForGame(GGameName, FPlatformProcess::BaseDir());
        if (!Found.IsEmpty()) FPaths::SetProjectFilePath(Found);
    }

    // Platform file layers, and the thread that is the game thread from now on.
    StackPlatformFileLayers(CmdLine);
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;

    // Which run this is, and the project file's place.
    LaunchStartupDetail::FCommandletToken Commandlet = LaunchStartupDetail::ChooseCommandletToken(FCommandLine::Get());
    if (IsGameNameSet()) {
        const FString& ProjectPath = FPaths::GetProjectFilePath();
        const bool bProjectToken =
            FPaths::IsProjectFilePathSet() && (Commandlet.Token.Equals(ProjectPath, ESearchCase::IgnoreCase) ||
                                               Commandlet.Token.Equals(FPaths::GetCleanFilename(ProjectPath), ESearchCase::IgnoreCase));
        if (Commandlet.Token.Equals(GGameName, ESearchCase::IgnoreCase) || bProjectToken) {
            Commandlet.Token = RemoveFirstCommandLineToken();
            while (FPaths::GetExtension(Commandlet.Token).Equals(u"uproject", ESearchCase::IgnoreCase)) {
                Commandlet.Token = RemoveFirstCommandLineToken();
            }
            if (bProjectToken) {
                FString Standard = ProjectPath;
                FPaths::MakeStandardFilename(Standard);
                if (Standard != ProjectPath) FPaths::SetProjectFilePath(Standard);
            }
        }
    }
    LaunchStartupDetail::ApplyRunForm(Commandlet);
    if (IsGameNameSet() && !FPaths::IsProjectFilePathSet()) {
        FPaths::SetProjectFilePath(FString::Printf(u"%s%s.%s", *FPaths::GameDir(), GGameName, u"uproject"));
    }

    if (FPaths::IsProjectFilePathSet() && !LaunchStartupDetail::LoadProjectFile(FPaths::GetProjectFilePath())) return 1;

    // The object system, the task graph and its workers, then the engine modules.
    LaunchStartupDetail::LoadCoreObjectModule();
    RegisterScalabilitySink();
    StartupTaskGraph(FPlatformMisc::NumberOfCores());
    GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    if (SupportsMultithreading()) {
        GWorkerThreadPool = FWorkerThreadPool::Allocate();
        checkf(GWorkerThreadPool->Create(uint32(NumberOfWorkerPoolThreads()), 32 * 1024), u"The thread pool could not be started.");
    }
    LaunchStartupDetail::LoadEngineModules();

    if (!InitApplicationServices()) return 1;

    // Settings that console variables carry: renderer settings at the project-settings
    // level, then the console-variable files.
    ApplyConsoleVariablesFromIniSection(u"/Script/Engine.RendererSettings", GEngineIni, 0x3000000u);
    GUseThreadedRendering = FApp::ShouldUseThreading();
    ApplyConsoleVariablesFromIni();
    FPlatformMisc::PlatformInit();
    FPlatformMemory::Init();

    // The console window keeps its settings with the game's.
    GConsoleDevice->SetIniFilename(*GGameIni);
    if (!FPlatformMisc::HandleFirstInstall()) FPlatformMisc::RequestExit(false);

    // Client, server or commandlet; the log backlog ends once the standard output device is in.
    LaunchStartupDetail::DecideRunKind(Commandlet);
    const bool bRegularClient = !GRunsCommandlet;
    if (!GStandardOutputDevice && !bRegularClient) AddStdOutDevice();
    FAsyncIOSystemBase::Get();
    FLogRedirector::Get().SetBacklogEnabled(false);
    InitializeCultureAndLocalization();
    FStreamingManagerSet::Get();

    if (SupportsMultithreading() && bRegularClient && !FParseHelpers::HasParam(FCommandLine::Get(), u"NOSPLASH")) {
        FWindowsPlatformSplash::ShowSplash();
    }
    if (bRegularClient) {
        FVovirApplication::Create();
        LoadUserInterfaceStyleAndFonts();
        StartStartupMoviePlayer();
    }

    FPreInitProgress Progress;
    Progress.Task.EnterProgressFrame(10);
    RHIInit(GRunsCommandlet);
    // The physics engine is process-wide: every world's physics scene is made in it. A failed
    // start is logged and leaves physics off; the run goes on.
    InitPhysicsEngine();

    Progress.Task.EnterProgressFrame(30);
    // Script packages are named after the modules that hold the classes.
    FPackageName::RegisterScriptModuleNames();

    Progress.Task.EnterProgressFrame(5);
    // Completes every class registration queued by the modules loaded so far.
    ProcessNewlyLoadedObjects();

    Progress.Task.EnterProgressFrame(5);
    FModuleManager::Get().StartProcessingNewlyLoadedObjects();
    if (!LoadStartupPackages()) return 1;

    Progress.Task.EnterProgressFrame(10);
    if (!LoadStartupServiceModules()) return 1;

    Progress.Task.EnterProgressFrame(10);
    if (!LoadModulesForStartupPhase(EModuleLoadingPhase::PreLoadingScreen)) return 1;

    Progress.Task.EnterProgressFrame(5);
    if (GUseThreadedRendering) {
        if (GRHISupportsRHIThread) {
            GUseRHIThread = !FParseHelpers::HasParam(FCommandLine::Get(), u"norhithread");
        }
        StartRenderingThread();
    }
    if (!LoadPhasedModules()) return 1;

    // Everything made so far lives for the whole run: it is rooted and never collected.
    RootStartupObjects();
    GUObjectArray.CloseDisregardForGC();
    // From here on a flush of asynchronous loading really waits.
    GIsEngineStartupLoad = false;
    Progress.Task.EnterProgressFrame(5);

    if (!GRunsCommandlet) {
        LaunchStartupDetail::CheckForMisspeltCommandlet(Commandlet);
        if (GExitRequested) {
            if (GEngine) GEngine->ShutdownWorlds();
            LaunchStartupDetail::PreExitShutdown();
            return 1;
        }
        FString MatineeCapture;
        if (FParseHelpers::HasParam(FCommandLine::Get(), u"DUMPMOVIE") ||
            FParseHelpers::ValueToString(FCommandLine::Get(), u"-MATINEESSCAPTURE=", MatineeCapture)) {
            GIsDumpingMovie = -1;
            LaunchStartupDetail::SetOnScreenMessages(false);
        } else {
            LaunchStartupDetail::SetOnScreenMessages(GIsDumpingMovie == 0 && !GIsDemoMode);
        }
        PendingCleanupObjects = nullptr;
        FAutomationTestFramework::Get().RunSmokeTests();
        return 0;
    }
    // A commandlet run: its answer is pre-initialisation's.
    return LaunchStartupDetail::RunCommandlet(Commandlet);
}
