// The whole engine life as the process entry runs it: pre-initialisation, initialisation,
// frames until the exit command, and exit. Each run is a child process (the engine's start-up
// is once per process).
#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Framework/Application/VovirApplication.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Misc/ConfigCacheIni.h"
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"
#include "Misc/App.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The game's start-up map needs map content, which these runs do not have: their game instance
// starts no map and says when the engine started and shut it down.
class ULoopTestGameInstance : public UGameInstance {
    DECLARE_OBJECT_CLASS(ULoopTestGameInstance, UGameInstance)
public:
    void Start() override { ++Starts; }
    void Shutdown() override {
        ++Shutdowns;
        Super::Shutdown();
    }
    static inline int32 Starts = 0;
    static inline int32 Shutdowns = 0;
};
IMPLEMENT_OBJECT_CLASS(ULoopTestGameInstance, u"/Script/LaunchTest", CLF_None) {}

namespace EngineLoopRunTests {

// Names the game instance class of the runs once the configuration is loaded (without marking it
// changed, so the user's settings files stay as they were).
void UseLoopTestGameInstance() {
    FCoreDelegates::OnInit.AddLambda([] {
        GConfig->Find(GEngineIni, false)
            ->FindOrAdd(u"/Script/EngineSettings.GameMapsSettings")
            .Add(FName(u"GameInstanceClass"), u"/Script/LaunchTest.LoopTestGameInstance");
    });
}

struct FRunRecord {
    int32 Frames = 0;
    int32 FrameOfExitCommand = -1;
    bool bEngineWasRunning = false;
    bool bObjectSystemUp = false;
    bool bStartupLoadOver = false;
    bool bRendererUp = false;
    bool bUserInterfaceUp = false;
    FWeakObjectPtr Garbage;
    int32 FrameGarbageWentAway = -1;
    bool bStalledHandlerBound = false;
    bool bStalledHandlerFreed = false;
};
FRunRecord GRecord;

// A back-end resource that says when it is finally deleted.
bool GStalledLoopResourceDeleted = false;
struct FStalledLoopTestResource : FRHIResource {
    ~FStalledLoopTestResource() override { GStalledLoopResourceDeleted = true; }
};

// What the UI application does when it finds the loop stalled: the resource released meanwhile
// must go although no frame runs to free it. Answers whether it went (and only through the
// handler).
bool StalledLoopFreesPendingDeletes() {
    // The frame's own clean-up command may still be on the rendering thread: let it finish first.
    FRenderCommandFence Drain;
    Drain.BeginFence();
    Drain.Wait();
    GStalledLoopResourceDeleted = false;
    FStalledLoopTestResource* const Resource = new FStalledLoopTestResource;
    Resource->AddRef();
    Resource->Release();
    if (GStalledLoopResourceDeleted) return false;
    FCoreDelegates::OnGameLoopStalled.ExecuteIfBound();
    FRenderCommandFence Done;
    Done.BeginFence();
    Done.Wait();
    return GStalledLoopResourceDeleted;
}

// Runs every frame from the core ticker, as any game code would.
bool OnFrame(float) {
    FRunRecord& R = GRecord;
    ++R.Frames;
    if (R.Frames == 1) {
        R.bEngineWasRunning = GIsRunning && GEngine != nullptr && GEngine->IsA(UGameEngine::StaticClass());
        R.bObjectSystemUp = UObjectInitialized() && GetTransientPackageObject() != nullptr;
        R.bStartupLoadOver = !GIsEngineStartupLoad;
        R.bRendererUp = GIsRHIInitialized && GDynamicRHI != nullptr;
        R.bUserInterfaceUp = FVovirApplication::IsInitialized();
        R.bStalledHandlerBound = FCoreDelegates::OnGameLoopStalled.IsBound();
        R.bStalledHandlerFreed = StalledLoopFreesPendingDeletes();
        // Nothing references this object: the collection the world's tick runs on request must
        // take it (the interval's collections wait for the world to begin play).
        R.Garbage = NewObject<UObject>(GetTransientPackageObject());
        GEngine->RequestGarbageCollection(true);
    }
    if (R.FrameGarbageWentAway < 0 && !R.Garbage.IsValid()) R.FrameGarbageWentAway = R.Frames;
    if (R.Frames == 12) {
        R.FrameOfExitCommand = R.Frames;
        GEngine->DeferredCommands.Add(u"EXIT");
    }
    return true;
}

TEST(EngineLoopRunDeathTest, StartsTicksFramesAndExitsOnTheExitCommand) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TCHAR* const Switches : {u"-NOCONSOLE -nullrhi -UseFixedTimeStep", u"-NOCONSOLE -nullrhi -UseFixedTimeStep -onethread",
                                       u"-NOCONSOLE -nullrhi -UseFixedTimeStep -nothreading"}) {
        EXPECT_EXIT(
            {
                FCoreTicker::Get().Add(FTickerDelegate::CreateStatic(&OnFrame), 0.0f);
                UseLoopTestGameInstance();
                const int32 ErrorLevel = RunEngine(*ExeWithTestProject(Switches));
                const FRunRecord& R = GRecord;
                std::fprintf(stderr,
                             "error=%d frames=%d running=%d objects=%d startupload=%d rhi=%d ui=%d stalled=%d,%d collected=%d "
                             "gamecount=%llu renderframe=%u instance=%d,%d after: running=%d rhi=%d threaded=%d ui=%d\n",
                             int(ErrorLevel), int(R.Frames), int(R.bEngineWasRunning), int(R.bObjectSystemUp),
                             int(R.bStartupLoadOver), int(R.bRendererUp), int(R.bUserInterfaceUp),
                             int(R.bStalledHandlerBound), int(R.bStalledHandlerFreed),
                             int(R.FrameGarbageWentAway > 1 && R.FrameGarbageWentAway < R.FrameOfExitCommand),
                             (unsigned long long)GGameFrameCount, unsigned(GRenderFrameNumber), int(ULoopTestGameInstance::Starts),
                             int(ULoopTestGameInstance::Shutdowns), int(GIsRunning),
                             int(GDynamicRHI != nullptr), int(GIsThreadedRendering), int(FVovirApplication::IsInitialized()));
                EngineProcessCleanup();
                std::exit(ErrorLevel);
            },
            ::testing::ExitedWithCode(0),
            // The exit command is run by the deferred-command step of frame 12, which is the
            // frame's last step: no frame 13. Every frame's begin-frame command ran. The
            // stalled-loop handler is bound once the engine runs. The game instance was started
            // once and shut down once, at exit; the null back end stays after exit.
            "error=0 frames=12 running=1 objects=1 startupload=1 rhi=1 ui=1 stalled=1,1 collected=1 gamecount=12 renderframe=13 "
            "instance=1,1 after: running=0 rhi=1 threaded=0 ui=0\n")
            << "with the command line of the run";
    }
}

TEST(EngineLoopRunDeathTest, AnExitRequestedDuringPreInitialisationSkipsTheFramesAndStillExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* Executable;
        const TCHAR* Arguments;
        int32 bConsoleExecutable;
    };
    // "-cmd" counts only in the executable's own name.
    const FCase Cases[] = {{u"Fencewatch", u"-NOCONSOLE -nullrhi -firstinstall", 0},
                           {u"Fencewatch-Cmd", u"-NOCONSOLE -nullrhi -firstinstall", 1},
                           {u"\"Games/Fence-cmd/Fencewatch\"", u"-NOCONSOLE -nullrhi -firstinstall", 1},
                           {u"Fencewatch", u"-NOCONSOLE -nullrhi -firstinstall -cmd", 0}};
    for (const FCase& Case : Cases) {
        EXPECT_EXIT(
            {
                FCoreTicker::Get().Add(FTickerDelegate::CreateStatic(&OnFrame), 0.0f);
                // A first-install run writes its settings and asks to stop before the engine exists.
                const int32 ErrorLevel = RunEngine(*(FString(Case.Executable) + u" " + WithTestProject(Case.Arguments)));
                std::fprintf(stderr, "error=%d frames=%d exit=%d engine=%d rhi=%d cmd=%d stalled=%d\n", int(ErrorLevel),
                             int(GRecord.Frames), int(GExitRequested), int(GEngine != nullptr), int(GDynamicRHI != nullptr),
                             int(GRunsAsConsoleExecutable), int(FCoreDelegates::OnGameLoopStalled.IsBound()));
                EngineProcessCleanup();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            // Initialisation never ran, so nothing handles a stalled loop; the null back end chosen
            // during pre-initialisation stays.
            "error=1 frames=0 exit=1 engine=0 rhi=1 cmd=" + std::to_string(Case.bConsoleExecutable) + " stalled=0\n");
    }
}

} // namespace EngineLoopRunTests
