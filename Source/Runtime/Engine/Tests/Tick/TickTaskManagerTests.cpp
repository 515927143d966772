// The tick task manager driven the way a world's tick drives it: frames of groups over levels
// with registered functions, prerequisites, functions registered while the frame runs, pause
// frames, worker ticks, the dump and the test-tick commands.
#include "Tick/TickTaskManager.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Exec.h"
#include "Misc/OutputDevice.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "World/Level.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs its lambda once per process through a function-local static, so every later test reuses the
// same object system and game-thread identity. The game thread id comes from whichever thread runs
// the first test. The result is true only if the transient package exists.
void StartObjectSystemOnce() {
    // As engine start-up does; the object system makes the transient package.
    static const bool bStarted = [] {
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        return GetTransientPackageObject() != nullptr;
    }();
    ASSERT_TRUE(bStarted);
}

// Casts each TCHAR to char one at a time, so only ASCII text comes out unchanged; the dump lines
// compared below are plain ASCII.
std::string Narrow(const FString& Text) {
    std::string Out;
    for (const TCHAR* Cursor = *Text; *Cursor; ++Cursor) Out += char(*Cursor);
    return Out;
}

// Keeps each line the dump writes as its own string, in order, and ignores verbosity and category,
// so a test can compare the whole output against an expected list.
class FCaptureOutput : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Narrow(FString(Text))); }
    std::vector<std::string> Lines;
};

// What ran, in order: name, the group being released when it ran, and its thread.
struct FRun {
    std::string Name;
    // The fixture's CurrentGroup at the moment of the run, so a function that a prerequisite
    // pulled into a later group shows that later group here.
    int32 Group;
    // The CurrentThread value ExecuteTick received; tests compare it with
    // ENamedThreads::GameThread to tell game-thread runs from worker runs.
    int32 Thread;
};

class TickTaskManagerTest;

// Records each run; OnTick (game thread only) may act on the frame.
struct FRecordingTick : public FTickFunction {
    // Marks the function able to tick and sets the group it asks for; the group it actually runs
    // in (ActualTickGroup) can differ once prerequisites or registration during a frame move it.
    FRecordingTick(TickTaskManagerTest* InTest, const char* InName, ETickingGroup InGroup) : Test(InTest), Name(InName) {
        bCanEverTick = true;
        TickGroup = InGroup;
    }
    void ExecuteTick(float, ELevelTick, int32 CurrentThread, const FTaskGraphEventRef&) override;
    // Returns the name, widened char by char, as the function's label; the dump lines checked
    // below print this text.
    FString DiagnosticMessage() override {
        FString Result;
        for (char Character : Name) Result += TCHAR(Character);
        return Result;
    }
    TickTaskManagerTest* Test;
    std::string Name;
    // Empty by default, in which case ExecuteTick only records; when set, it runs after the record
    // is pushed and after RunsMutex is released.
    std::function<void()> OnTick;
};

class TickTaskManagerTest : public ::testing::Test {
protected:
    // Each test gets a fresh task graph with the calling thread attached as the game thread, and a
    // fresh visible level with its own tick list; Levels holds only that level, and every frame
    // runs over it.
    void SetUp() override {
        StartObjectSystemOnce();
        StartupTaskGraph(8);
        GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
        // SetUp and TearDown both set the core-count override to 0, so a test that overrides it
        // with 8 or 2 does not carry that value into the next test.
        Manager().OverrideCoreCount(0);
        Level = NewObject<ULevel>(GetTransientPackageObject(), ULevel::StaticClass(), FName(), RF_NoFlags);
        Level->EnsureTickList();
        Level->bIsVisible = true;
        Levels.Add(Level);
    }
    void TearDown() override {
        // TearDown runs after the test body returns, so the test's tick functions are already
        // destroyed here; then the level is deleted, then the task graph shuts down.
        delete Level;
        ShutdownTaskGraph();
        Manager().OverrideCoreCount(0);
    }

    static FTickTaskManager& Manager() { return FTickTaskManager::Get(); }

    // One whole frame: every group in order, each blocking.
    void RunFrame(int32 NumCores = 0) {
        // Bumps GFrameCounter first so the manager sees a new frame, then releases TG_PrePhysics
        // up to the group before TG_NewlySpawned, each with blocking true, so every function of a
        // group has run before the next group is released.
        ++GFrameCounter;
        Manager().BeginFrame(World(), nullptr, Levels, 0.25f, LEVELTICK_All);
        for (int32 Group = TG_PrePhysics; Group < TG_NewlySpawned; ++Group) {
            // Set before RunGroup, so ExecuteTick records which group was being released when a
            // function ran, including functions pulled in from an earlier group.
            CurrentGroup = Group;
            Manager().RunGroup(ETickingGroup(Group), true);
        }
        // Anything FinishFrame runs, such as functions registered during the last group, is
        // recorded as TG_NewlySpawned.
        CurrentGroup = TG_NewlySpawned;
        Manager().FinishFrame();
    }

    // Run names in execution order, used by the position checks.
    std::vector<std::string> Names() const {
        std::vector<std::string> Result;
        for (const FRun& Run : Runs) Result.push_back(Run.Name);
        return Result;
    }
    // First run with that name, or nullptr if it never ran; callers that dereference the result
    // directly assume the function ran.
    const FRun* Find(const std::string& Name) const {
        for (const FRun& Run : Runs) {
            if (Run.Name == Name) return &Run;
        }
        return nullptr;
    }
    // A stand-in world: the manager only uses it as a key.
    UWorld* World() { return reinterpret_cast<UWorld*>(&WorldKey); }

public:
    // These three are public because FRecordingTick::ExecuteTick, outside the fixture, writes
    // them. RunsMutex guards Runs because worker-thread ticks push into it while game-thread ones
    // do too.
    std::mutex RunsMutex;
    std::vector<FRun> Runs;
    int32 CurrentGroup = 0;

protected:
    // Only its address is used, through World(); each fixture instance has its own.
    int32 WorldKey = 0;
    ULevel* Level = nullptr;
    TArray<ULevel*> Levels;
};

// The push is under RunsMutex because worker ticks can run at the same time. OnTick is called
// after the lock is released, so a callback that registers or enables functions does not hold it.
void FRecordingTick::ExecuteTick(float, ELevelTick, int32 CurrentThread, const FTaskGraphEventRef&) {
    {
        std::lock_guard<std::mutex> Lock(Test->RunsMutex);
        Test->Runs.push_back({Name, Test->CurrentGroup, CurrentThread});
    }
    if (OnTick) OnTick();
}

TEST_F(TickTaskManagerTest, PrerequisitesOrderFunctionsAndPullThemIntoLaterGroups) {
    // Physics ticks in TG_DuringPhysics. AfterPhysics asks for TG_PrePhysics but waits for
    // Physics, so it can only run in a group after Physics's; the test expects TG_EndPhysics.
    FRecordingTick Physics(this, "Physics", TG_DuringPhysics);
    FRecordingTick AfterPhysics(this, "AfterPhysics", TG_PrePhysics);
    FRecordingTick Early(this, "Early", TG_PrePhysics);
    FRecordingTick Late(this, "Late", TG_PostPhysics);
    // A chain registered against its order: C waits for B waits for A.
    FRecordingTick A(this, "A", TG_PrePhysics), B(this, "B", TG_PrePhysics), C(this, "C", TG_PrePhysics);
    C.AddPrerequisite(Level, B);
    B.AddPrerequisite(Level, A);
    AfterPhysics.AddPrerequisite(Level, Physics);
    // Registered in an order unrelated to the prerequisites (C before B before A), so the A, B, C
    // order checked below comes from the prerequisites, not from registration order.
    for (FTickFunction* Tick : {static_cast<FTickFunction*>(&C), static_cast<FTickFunction*>(&B), static_cast<FTickFunction*>(&Late),
                                static_cast<FTickFunction*>(&AfterPhysics), static_cast<FTickFunction*>(&Physics),
                                static_cast<FTickFunction*>(&Early), static_cast<FTickFunction*>(&A)}) {
        Tick->RegisterTickFunction(Level);
    }
    RunFrame();

    EXPECT_EQ(Physics.ActualTickGroup, TG_DuringPhysics);
    EXPECT_EQ(AfterPhysics.ActualTickGroup, TG_EndPhysics);
    // All seven run in one frame, the pulled and the late ones included.
    ASSERT_EQ(Runs.size(), 7u);
    EXPECT_EQ(Find("Physics")->Group, TG_DuringPhysics);
    EXPECT_EQ(Find("AfterPhysics")->Group, TG_EndPhysics);
    EXPECT_EQ(Find("Late")->Group, TG_PostPhysics);
    const std::vector<std::string> Order = Names();
    auto Position = [&](const char* Name) { return std::find(Order.begin(), Order.end(), Name) - Order.begin(); };
    EXPECT_LT(Position("A"), Position("B"));
    EXPECT_LT(Position("B"), Position("C"));
    // None of these sets bMayRunOnWorker, so every run reports the game thread.
    for (const FRun& Run : Runs) EXPECT_EQ(Run.Thread, ENamedThreads::GameThread) << Run.Name;

    // Every frame again, once each.
    Runs.clear();
    RunFrame();
    EXPECT_EQ(Runs.size(), 7u);
}

TEST_F(TickTaskManagerTest, CyclesAndStalePrerequisitesDoNotStopTicking) {
    FRecordingTick A(this, "A", TG_PrePhysics), B(this, "B", TG_PrePhysics), C(this, "C", TG_PrePhysics);
    // A and B wait for each other; this cycle must not keep either from running, and the count of
    // three below requires both to tick.
    A.AddPrerequisite(Level, B);
    B.AddPrerequisite(Level, A);
    UObject* Owner = NewObject<UObject>(GetTransientPackageObject(), UObject::StaticClass(), FName(), RF_NoFlags);
    FRecordingTick Gone(this, "Gone", TG_PostPhysics);
    // C's prerequisite is tied to Owner, which is deleted before the frame. The test expects the
    // frame to drop that entry, leaving C's prerequisites empty, and C to run in its own group
    // rather than waiting for Gone's later group.
    C.AddPrerequisite(Owner, Gone);
    for (FTickFunction* Tick : {static_cast<FTickFunction*>(&A), static_cast<FTickFunction*>(&B), static_cast<FTickFunction*>(&C)}) {
        Tick->RegisterTickFunction(Level);
    }
    Gone.RegisterTickFunction(Level);
    // Gone is registered but disabled, so it does not run; only A, B and C count.
    Gone.SetTickFunctionEnable(false);
    delete Owner;

    RunFrame();
    EXPECT_EQ(Runs.size(), 3u);
    EXPECT_EQ(C.GetPrerequisites().Num(), 0);
    EXPECT_EQ(Find("C")->Group, TG_PrePhysics);
}

TEST_F(TickTaskManagerTest, FunctionsRegisteredDuringAGroupRunInTheNextReleasedGroup) {
    FRecordingTick Spawner(this, "Spawner", TG_PrePhysics);
    FRecordingTick Spawned(this, "Spawned", TG_PrePhysics);
    FRecordingTick LateSpawner(this, "LateSpawner", TG_PostUpdateWork);
    FRecordingTick LateSpawned(this, "LateSpawned", TG_PrePhysics);
    // Spawner registers Spawned while TG_PrePhysics is running. Spawned asked for that group,
    // which is already under way, so it runs when the next group, TG_StartPhysics, is released.
    Spawner.OnTick = [&] { Spawned.RegisterTickFunction(Level); };
    // LateSpawner runs in TG_PostUpdateWork, the last group the frame loop releases, so the
    // function it registers can only run from FinishFrame, recorded as TG_NewlySpawned.
    LateSpawner.OnTick = [&] { LateSpawned.RegisterTickFunction(Level); };
    Spawner.RegisterTickFunction(Level);
    LateSpawner.RegisterTickFunction(Level);
    RunFrame();

    ASSERT_NE(Find("Spawned"), nullptr);
    EXPECT_EQ(Find("Spawned")->Group, TG_StartPhysics);
    EXPECT_EQ(Spawned.ActualTickGroup, TG_StartPhysics);
    ASSERT_NE(Find("LateSpawned"), nullptr);
    EXPECT_EQ(LateSpawned.ActualTickGroup, TG_NewlySpawned);
    // After FinishFrame, nothing is left waiting in the newly spawned list.
    EXPECT_EQ(Level->TickTaskLevel->GetNumNewlySpawned(), 0);
    // Next frame they are ordinary registered functions in their own groups.
    Runs.clear();
    Spawner.OnTick = nullptr;
    LateSpawner.OnTick = nullptr;
    RunFrame();
    EXPECT_EQ(Find("Spawned")->Group, TG_PrePhysics);
    // Spawner, Spawned, LateSpawner and LateSpawned each run once, with no new registrations since
    // OnTick was cleared.
    EXPECT_EQ(Runs.size(), 4u);
}

TEST_F(TickTaskManagerTest, RunawaySpawningInTheLastGroupStopsAfterItsRounds) {
    // unique_ptr keeps each function's address fixed while the vector grows during the frame.
    std::vector<std::unique_ptr<FRecordingTick>> Spawned;
    // SpawnOne captures itself by reference and each spawned function runs it again, so every
    // spawned function registers one more. The chain only stops where the manager bounds the
    // rounds of newly spawned functions after the last group.
    std::function<void()> SpawnOne = [&] {
        Spawned.push_back(std::make_unique<FRecordingTick>(this, "Spawned", TG_PrePhysics));
        Spawned.back()->OnTick = SpawnOne;
        Spawned.back()->RegisterTickFunction(Level);
    };
    FRecordingTick Root(this, "Root", TG_PostUpdateWork);
    Root.OnTick = SpawnOne;
    Root.RegisterTickFunction(Level);
    RunFrame();
    // The root's spawn, then one per round.
    EXPECT_EQ(Runs.size(), 1u + 101u);
    for (auto& Tick : Spawned) Tick->OnTick = nullptr;
}

TEST_F(TickTaskManagerTest, EnablingMovesFunctionsBetweenSetsAndListsReleaseThem) {
    FTickTaskLevel& List = *Level->TickTaskLevel;
    FRecordingTick Tick(this, "Tick", TG_PrePhysics);
    // Disabling before registration only sets the flag; the list counts nothing until the function
    // is registered.
    Tick.SetTickFunctionEnable(false);
    EXPECT_FALSE(Tick.IsTickFunctionEnabled());
    EXPECT_EQ(List.GetNumDisabled(), 0);

    Tick.RegisterTickFunction(Level);
    // Registered while disabled, it sits in the disabled set, and the frame below runs nothing.
    EXPECT_EQ(List.GetNumDisabled(), 1);
    RunFrame();
    EXPECT_TRUE(Runs.empty());

    // Enabled while a frame runs: also waiting as newly spawned, and runs in the next group.
    FRecordingTick Enabler(this, "Enabler", TG_PrePhysics);
    // The check inside OnTick happens while TG_PrePhysics runs, before the manager takes the
    // function off the newly spawned list.
    Enabler.OnTick = [&] {
        Tick.SetTickFunctionEnable(true);
        EXPECT_EQ(List.GetNumNewlySpawned(), 1);
    };
    Enabler.RegisterTickFunction(Level);
    RunFrame();
    // Tick and Enabler are both in the enabled set after the frame.
    EXPECT_EQ(List.GetNumEnabled(), 2);
    EXPECT_EQ(List.GetNumDisabled(), 0);
    ASSERT_NE(Find("Tick"), nullptr);
    EXPECT_EQ(Find("Tick")->Group, TG_StartPhysics);

    // A freed list leaves its functions unregistered, ready for another level.
    Manager().FreeTickList(Level->TickTaskLevel);
    Level->TickTaskLevel = nullptr;
    EXPECT_FALSE(Tick.IsTickFunctionRegistered());
    Level->EnsureTickList();
    Tick.RegisterTickFunction(Level);
    EXPECT_TRUE(Tick.IsTickFunctionRegistered());
    // Only Tick is in the new list; Enabler belonged to the freed list.
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), 1);
    Enabler.UnRegisterTickFunction();
}

TEST_F(TickTaskManagerTest, PrerequisitesAreAddedOnceAndOnlyBetweenTickableFunctions) {
    FRecordingTick A(this, "A", TG_PrePhysics), B(this, "B", TG_PrePhysics);
    FTickFunction NeverTicks;
    A.AddPrerequisite(Level, B);
    // The duplicate is ignored, as the count of one below shows.
    A.AddPrerequisite(Level, B);
    // NeverTicks is a plain FTickFunction that is not yet registered. The test expects it to be
    // refused as a prerequisite here and, below, refused as a dependent too.
    A.AddPrerequisite(Level, NeverTicks);
    EXPECT_EQ(A.GetPrerequisites().Num(), 1);
    NeverTicks.AddPrerequisite(Level, A);
    EXPECT_EQ(NeverTicks.GetPrerequisites().Num(), 0);
    // Registered counts as able to tick.
    NeverTicks.RegisterTickFunction(Level);
    A.AddPrerequisite(Level, NeverTicks);
    EXPECT_EQ(A.GetPrerequisites().Num(), 2);
    // RemovePrerequisite returns how many entries it removed: 1 the first time, 0 once B is gone.
    EXPECT_EQ(A.RemovePrerequisite(Level, B), 1);
    EXPECT_EQ(A.RemovePrerequisite(Level, B), 0);
    EXPECT_EQ(A.GetPrerequisites().Num(), 1);
}

TEST_F(TickTaskManagerTest, PauseFramesRunOnlyFunctionsThatTickWhenPaused) {
    FRecordingTick Paused(this, "Paused", TG_PostPhysics), Plain(this, "Plain", TG_PrePhysics);
    FRecordingTick Child(this, "Child", TG_PrePhysics), Parent(this, "Parent", TG_PrePhysics);
    Paused.bTickEvenWhenPaused = true;
    Child.bTickEvenWhenPaused = true;
    // Child may tick while paused, but its ParentTickFunction is disabled.
    Child.ParentTickFunction = &Parent;
    Parent.SetTickFunctionEnable(false);
    for (FTickFunction* Tick : {static_cast<FTickFunction*>(&Paused), static_cast<FTickFunction*>(&Plain),
                                static_cast<FTickFunction*>(&Child), static_cast<FTickFunction*>(&Parent)}) {
        Tick->RegisterTickFunction(Level);
    }
    ++GFrameCounter;
    // RunPausedFrame runs a whole paused frame in one call, with no RunGroup or FinishFrame from
    // the test.
    Manager().RunPausedFrame(World(), nullptr, Levels, 0.5f, LEVELTICK_PauseTick);
    // Only Paused runs. Plain lacks bTickEvenWhenPaused, and Child has the flag but does not run
    // while its parent is disabled.
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Name, "Paused");
    EXPECT_EQ(Runs[0].Thread, ENamedThreads::GameThread);
    // Invisible levels do not tick.
    Runs.clear();
    // With bIsVisible false, an ordinary frame skips the level, so none of the four run.
    Level->bIsVisible = false;
    RunFrame();
    EXPECT_TRUE(Runs.empty());
}

// Sets a console variable for the scope of a test and restores the old value in the destructor. A
// variable that is not registered yet is registered as an int with default 0, so 0 is what gets
// restored.
class FScopedIntVariable {
public:
    FScopedIntVariable(const TCHAR* Name, int32 Value) {
        Variable = FConsoleManager::Get().FindConsoleVariable(Name);
        if (!Variable) Variable = FConsoleManager::Get().RegisterIntVariable(Name, 0, TEXT(""), CF_Default);
        Old = Variable->GetInt();
        Variable->Set(Value, EConsoleSetBy::Console);
    }
    ~FScopedIntVariable() { Variable->Set(Old, EConsoleSetBy::Console); }

private:
    IConsoleVariable* Variable;
    int32 Old;
};

TEST_F(TickTaskManagerTest, WorkerTicksRunOnWorkersOnlyWithEnoughCores) {
    // Turns tick.AllowAsyncComponentTicks on for this test only.
    FScopedIntVariable Async(TEXT("tick.AllowAsyncComponentTicks"), 1);
    constexpr int32 NumWorkerTicks = 64;
    std::vector<std::unique_ptr<FRecordingTick>> Workers;
    FRecordingTick Before(this, "Before", TG_PrePhysics);
    FRecordingTick After(this, "After", TG_PrePhysics);
    std::atomic<int32> Finished{0};
    int32 FinishedWhenAfterRan = -1;
    // Records how many worker callbacks had finished when After ran; After waits for every worker,
    // so it must see all 64.
    After.OnTick = [&] { FinishedWhenAfterRan = Finished.load(); };
    Before.RegisterTickFunction(Level);
    for (int32 Index = 0; Index < NumWorkerTicks; ++Index) {
        Workers.push_back(std::make_unique<FRecordingTick>(this, "Worker", TG_PrePhysics));
        FRecordingTick& Worker = *Workers.back();
        Worker.bMayRunOnWorker = true;
        // Finished is atomic because these callbacks can run on several worker threads at once.
        Worker.OnTick = [&] { ++Finished; };
        // Waits for a game-thread function, and one game-thread function waits for all of them.
        Worker.AddPrerequisite(Level, Before);
        After.AddPrerequisite(Level, Worker);
        Worker.RegisterTickFunction(Level);
    }
    After.RegisterTickFunction(Level);

    // The same registered functions run one frame with 8 cores and one with 2. The test expects
    // all 64 worker functions on worker threads with 8 and none with 2, with Before first and
    // After last in both.
    for (int32 Cores : {8, 2}) {
        SCOPED_TRACE(Cores);
        Manager().OverrideCoreCount(Cores);
        Runs.clear();
        Finished = 0;
        RunFrame();
        ASSERT_EQ(Runs.size(), size_t(NumWorkerTicks + 2));
        EXPECT_EQ(FinishedWhenAfterRan, NumWorkerTicks);
        EXPECT_EQ(Runs.front().Name, "Before");
        EXPECT_EQ(Runs.back().Name, "After");
        EXPECT_EQ(Find("After")->Thread, ENamedThreads::GameThread);
        int32 OnWorkers = 0;
        for (const FRun& Run : Runs) OnWorkers += Run.Thread != ENamedThreads::GameThread ? 1 : 0;
        if (Cores > 2) {
            EXPECT_EQ(OnWorkers, NumWorkerTicks);
        } else {
            EXPECT_EQ(OnWorkers, 0);
        }
    }
}

TEST_F(TickTaskManagerTest, WorkerTicksRunAfterTheirPrerequisitesAcrossWavesAndGroups) {
    FScopedIntVariable Async(TEXT("tick.AllowAsyncComponentTicks"), 1);
    Manager().OverrideCoreCount(8);
    // A chain of worker functions in one group, longer than a group's batch has waves, with
    // plenty of independent ones between its links; worker functions of the next group and a
    // game-thread one of the same group wait for links of it. Each link takes a while, so a
    // dependent started too early finds its prerequisite unfinished.
    constexpr int32 ChainLength = 7;
    std::vector<std::unique_ptr<FRecordingTick>> Ticks;
    // Done[i] turns true at the end of link i; a dependent that finds it still false counts a
    // violation.
    std::atomic<bool> Done[ChainLength];
    std::atomic<int32> Violations{0};
    // Each chain iteration adds one link, then 20 free functions, so link i sits at Ticks[i * 21]:
    // link 2 at 42, link 6 at 126. WaitsFor -1 means no prerequisite and no callback.
    auto MakeTick = [&](const std::string& Name, ETickingGroup Group, bool bOnWorker, int32 WaitsFor) -> FRecordingTick& {
        Ticks.push_back(std::make_unique<FRecordingTick>(this, "", Group));
        FRecordingTick& Tick = *Ticks.back();
        Tick.Name = Name;
        Tick.bMayRunOnWorker = bOnWorker;
        if (WaitsFor >= 0) {
            Tick.AddPrerequisite(Level, *Ticks[WaitsFor * 21]);
            Tick.OnTick = [&Done, &Violations, WaitsFor] { Violations += Done[WaitsFor] ? 0 : 1; };
        }
        return Tick;
    };
    for (int32 Index = 0; Index < ChainLength; ++Index) {
        // Link i waits for link i - 1 through MakeTick. Link.OnTick then replaces the callback
        // MakeTick set and checks the same condition itself, which covers link 0 having no
        // prerequisite.
        FRecordingTick& Link = MakeTick("Chain" + std::to_string(Index), TG_PrePhysics, true, Index - 1);
        Link.OnTick = [&Done, &Violations, Index] {
            if (Index > 0 && !Done[Index - 1]) ++Violations;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            Done[Index] = true;
        };
        for (int32 Free = 0; Free < 20; ++Free) MakeTick("Free", TG_PrePhysics, true, -1);
    }
    // Two TG_StartPhysics workers wait for link 1 and for the last link, 6, and a TG_PrePhysics
    // game-thread function waits for link 2; that makes 7 * 21 + 3 = 150 functions in all.
    MakeTick("LaterOnBatch", TG_StartPhysics, true, 1);
    MakeTick("LaterOnTask", TG_StartPhysics, true, ChainLength - 1);
    MakeTick("Game", TG_PrePhysics, false, 2);
    for (auto& Tick : Ticks) Tick->RegisterTickFunction(Level);

    for (int32 Frame = 0; Frame < 2; ++Frame) {
        SCOPED_TRACE(Frame);
        Runs.clear();
        // Done is reset each frame because the same functions run twice; the second frame checks
        // that the ordering still holds after every function has run once.
        for (std::atomic<bool>& Flag : Done) Flag = false;
        ++GFrameCounter;
        Manager().BeginFrame(World(), nullptr, Levels, 0.1f, LEVELTICK_All);
        // The first group is not waited for: the next one's functions must wait for it by themselves.
        Manager().RunGroup(TG_PrePhysics, false);
        for (int32 Group = TG_StartPhysics; Group < TG_NewlySpawned; ++Group) Manager().RunGroup(ETickingGroup(Group), true);
        Manager().FinishFrame();

        EXPECT_EQ(Runs.size(), Ticks.size());
        EXPECT_EQ(Violations.load(), 0);
        // Only the function made with bOnWorker false may report the game thread; every other run
        // must report a worker.
        for (const FRun& Run : Runs) EXPECT_EQ(Run.Thread == ENamedThreads::GameThread, Run.Name == "Game") << Run.Name;
    }
}

TEST_F(TickTaskManagerTest, NonBlockingGroupsStillFinishBeforeTheNextBlockingOne) {
    FScopedIntVariable Async(TEXT("tick.AllowAsyncComponentTicks"), 1);
    Manager().OverrideCoreCount(8);
    FRecordingTick Worker(this, "Worker", TG_PrePhysics);
    Worker.bMayRunOnWorker = true;
    std::atomic<bool> bWorkerDone{false};
    Worker.OnTick = [&] { bWorkerDone = true; };
    Worker.RegisterTickFunction(Level);
    ++GFrameCounter;
    Manager().BeginFrame(World(), nullptr, Levels, 0.1f, LEVELTICK_All);
    // TG_PrePhysics is released without waiting. The blocking release of TG_StartPhysics must
    // still return only after the earlier worker function has finished.
    Manager().RunGroup(TG_PrePhysics, false);
    Manager().RunGroup(TG_StartPhysics, true);
    EXPECT_TRUE(bWorkerDone.load());
    Manager().FinishFrame();
}

TEST_F(TickTaskManagerTest, DumpListsTheChosenSetsAndCountsBoth) {
    FRecordingTick On(this, "On", TG_PrePhysics), Off(this, "Off", TG_PrePhysics);
    // On waits for Off, and Off is disabled after registration, so after the frame the list holds
    // one enabled function and one disabled function.
    On.AddPrerequisite(Level, Off);
    On.RegisterTickFunction(Level);
    Off.RegisterTickFunction(Level);
    Off.SetTickFunctionEnable(false);
    RunFrame();

    FCaptureOutput Output;
    // With the third argument false, only the disabled set is listed, but the totals line still
    // counts both sets.
    Manager().DumpTickFunctions(Output, World(), false, true);
    const std::vector<std::string> Expected = {
        "",
        "============================ Tick Functions (Disabled) ============================",
        "Off, Disabled, ActualTickGroup: TG_PrePhysics, Prerequesities: 0",
        "",
        "Total registered tick functions: 2, enabled: 1, disabled: 1.",
        "",
    };
    EXPECT_EQ(Output.Lines, Expected);

    Output.Lines.clear();
    // With it true, both sets are listed, enabled first, and On's line is followed by an indented
    // line that names its prerequisite, Off.
    Manager().DumpTickFunctions(Output, World(), true, true);
    ASSERT_GE(Output.Lines.size(), 5u);
    EXPECT_EQ(Output.Lines[1], "============================ Tick Functions (All) ============================");
    EXPECT_EQ(Output.Lines[2], "On, Enabled, ActualTickGroup: TG_PrePhysics, Prerequesities: 1");
    EXPECT_EQ(Output.Lines[3].rfind("    ", 0), 0u);
    EXPECT_NE(Output.Lines[3].find(", Off"), std::string::npos);
    EXPECT_EQ(Output.Lines[4], "Off, Disabled, ActualTickGroup: TG_PrePhysics, Prerequesities: 0");
    EXPECT_TRUE(FConsoleManager::Get().FindConsoleObject(TEXT("dumpticks")) != nullptr);
}

TEST_F(TickTaskManagerTest, TestTickCommandsKeepOneSetRegisteredWithThePersistentLevel) {
    RunFrame();  // the manager learns the world's levels
    FCaptureOutput Output;
    FConsoleManager& Console = FConsoleManager::Get();
    ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("tick.AddTestTickFunctions"), Output, World()));
    // A second add leaves the count where one add left it.
    ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("tick.AddTestTickFunctions"), Output, World()));
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), 10000);
    ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("tick.AddIndirectTestTickFunctions"), Output, World()));
    // The indirect variant does not change the count either.
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), 10000);
    // They tick, paused or not.
    RunFrame();
    ++GFrameCounter;
    Manager().RunPausedFrame(World(), nullptr, Levels, 0.5f, LEVELTICK_PauseTick);
    // Removing twice is accepted and leaves the level with no enabled functions.
    ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("tick.RemoveTestTickFunctions"), Output, World()));
    ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("tick.RemoveTestTickFunctions"), Output, World()));
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), 0);
}

} // namespace
