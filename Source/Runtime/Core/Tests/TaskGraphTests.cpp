/*
 * Exercises the task graph: start-up and shutdown, thread identities, per-thread queues and their
 * order, prerequisites and held tasks, waits from every kind of thread, and a mode without worker
 * threads. Most tests use a fixture that starts the graph and attaches the test thread as the game
 * thread, while tests needing exactly one worker start and shut the graph down themselves. Tasks
 * are launched with LaunchTask and awaited either with WaitForEvents, during which named threads
 * run their own queues, or with WaitWithLimit, which fails after a time instead of hanging.
 * FHangWatchdog guards the tests where a lost wake-up would block forever.
 */
#include "Async/ParallelFor.h"
#include "Async/TaskGraphInterfaces.h"
#include "Containers/String.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "TaskGraphTestHelpers.h"
#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Blocks the calling task until Open() (or fails the test after a while).
class FGate {
public:
    void Open() { bOpen = true; }
    // Spins with yields until Open and returns false after 30 s, so a lost Open frees the worker
    // instead of holding it forever.
    bool WaitOpen() {
        const auto Deadline = std::chrono::steady_clock::now() + 30s;
        while (!bOpen) {
            if (std::chrono::steady_clock::now() > Deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    std::atomic<bool> bOpen{false};
};

// Waits on an event with a time limit, so a lost completion fails instead of hanging.
bool WaitWithLimit(const FTaskGraphEventArray& Events, uint32 Milliseconds = 30000) {
    // The event goes back to the pool whether the wait succeeded or timed out.
    FEvent* const Event = FPlatformProcess::GetSyncEventFromPool(true);
    GetTaskGraph()->TriggerWhenComplete(Event, Events);
    const bool bDone = Event->Wait(Milliseconds);
    FPlatformProcess::ReturnSyncEventToPool(Event);
    return bDone;
}

using TaskGraphThreadsTest = FTaskGraphFixture;

TEST(TaskGraphStartupTest, WorkerCountFollowsRequestAndPlatformLimit) {
    EXPECT_EQ(GetTaskGraph(), nullptr);
    // A request of 16 reveals the platform limit, which bounds the loop below.
    StartupTaskGraph(16);
    const int32 PlatformWorkers = GetTaskGraph()->GetWorkerCount();
    ShutdownTaskGraph();
    EXPECT_EQ(GetTaskGraph(), nullptr);
    ASSERT_GE(PlatformWorkers, 1);
    ASSERT_LE(PlatformWorkers, 4);
    // 0 and 1 still give one worker; larger requests are cut to what the platform allows.
    for (int32 Requested : {0, 1, 2, 3, 4, 5, 8, 100}) {
        StartupTaskGraph(Requested);
        // With 4 workers allowed, for example, 0 gives max(1, 0) = 1, 3 gives 3 and 100 gives 4.
        const int32 Expected = std::max(1, std::min(Requested, PlatformWorkers));
        EXPECT_EQ(GetTaskGraph()->GetWorkerCount(), Expected) << "requested " << Requested;
        ShutdownTaskGraph();
    }
}

TEST(TaskGraphStartupTest, RepeatedStartAndShutdownWithWorkInFlight) {
    FHangWatchdog Watchdog("start-up and shutdown");
    for (int32 Round = 0; Round < 40; ++Round) {
        StartupTaskGraph(8);
        GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
        std::atomic<int32> Ran{0};
        FTaskGraphEventArray Events;
        // 20 tasks are in flight when the round's wait starts, and all must have run before
        // shutdown.
        for (int32 Index = 0; Index < 20; ++Index) Events.Add(LaunchTask(ENamedThreads::AnyThread, [&Ran](int32) { ++Ran; }));
        GetTaskGraph()->WaitForEvents(Events);
        EXPECT_EQ(Ran.load(), 20);
        ShutdownTaskGraph();
    }
    EXPECT_EQ(GetTaskGraph(), nullptr);
}

TEST(TaskGraphStartupTest, ShutdownRightAfterStartupEndsTheWorkers) {
    // The workers may not have entered their loops yet when shutdown asks them to quit.
    FHangWatchdog Watchdog("immediate shutdown");
    for (int32 Round = 0; Round < 50; ++Round) {
        StartupTaskGraph(8);
        ShutdownTaskGraph();
    }
}

TEST_F(TaskGraphThreadsTest, CurrentThreadValues) {
    FTaskGraph* const Graph = GetTaskGraph();
    EXPECT_EQ(Graph->GetCurrentThread(), ENamedThreads::GameThread + ENamedThreads::LocalQueue);
    EXPECT_EQ(Graph->GetCurrentThread(), 0x101);

    int32 Unattached = 0;
    // A thread that was never attached reads -1.
    std::thread([&] { Unattached = Graph->GetCurrentThread(); }).join();
    EXPECT_EQ(Unattached, -1);

    std::atomic<int32> OnWorker{-2};
    std::atomic<int32> Passed{-2};
    FTaskGraphEventArray Events = MakeEventArray({LaunchTask(ENamedThreads::AnyThread, [&](int32 CurrentThread) {
        OnWorker = GetTaskGraph()->GetCurrentThread();
        Passed = CurrentThread;
    })});
    Graph->WaitForEvents(Events);
    // Workers come after the three named threads.
    EXPECT_GE(OnWorker.load(), 3);
    EXPECT_LT(OnWorker.load(), 3 + Graph->GetWorkerCount());
    // The value handed to the task is the worker's own current-thread value.
    EXPECT_EQ(Passed.load(), OnWorker.load());
}

TEST_F(TaskGraphThreadsTest, WorkersAreNamedThreadsWithTheirStacks) {
    FTaskGraph* const Graph = GetTaskGraph();
    const int32 NumWorkers = Graph->GetWorkerCount();
    // Every task holds its worker until all have started, so each runs on a different one.
    std::atomic<int32> Started{0};
    std::mutex Mutex;
    std::set<std::u16string> Names;
    std::vector<size_t> StackSizes;
    FTaskGraphEventArray Events;
    for (int32 Index = 0; Index < NumWorkers; ++Index) {
        Events.Add(LaunchTask(ENamedThreads::AnyThread, [&, NumWorkers](int32) {
            ++Started;
            const auto Deadline = std::chrono::steady_clock::now() + 30s;
            while (Started.load() < NumWorkers && std::chrono::steady_clock::now() < Deadline) std::this_thread::yield();
            pthread_attr_t Attr;
            size_t StackSize = 0;
            // The stack size is read from the running thread's attributes; it stays 0 if that
            // fails, which the bounds below then reject.
            if (pthread_getattr_np(pthread_self(), &Attr) == 0) {
                pthread_attr_getstacksize(&Attr, &StackSize);
                pthread_attr_destroy(&Attr);
            }
            std::lock_guard<std::mutex> Lock(Mutex);
            Names.insert(std::u16string(*FRunnableThread::GetRunnableThread()->GetThreadName()));
            StackSizes.push_back(StackSize);
        }));
    }
    ASSERT_TRUE(WaitWithLimit(Events));
    std::set<std::u16string> Expected;
    // Names are "TaskGraphThread " plus one digit, which covers at most 10 workers; the start-up
    // test bounds the count at 4.
    for (int32 Index = 0; Index < NumWorkers; ++Index) Expected.insert(u"TaskGraphThread " + std::u16string(1, char16_t(u'0' + Index)));
    EXPECT_EQ(Names, Expected);
    // 256 KB as the stand-in grants it (sanitizer builds scale stacks up).
    const size_t Granted = StandInEffectiveStackSize(262144);
    // The C library may hand a new thread a cached stack of an ended thread up to four times the
    // size asked for, and reports that stack's size.
    for (size_t StackSize : StackSizes) {
        EXPECT_GE(StackSize, Granted);
        EXPECT_LE(StackSize, 4 * Granted);
    }
}

TEST_F(TaskGraphThreadsTest, GameThreadTasksRunOnlyWhenItProcessesThatQueue) {
    FTaskGraph* const Graph = GetTaskGraph();
    const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
    std::vector<int32> Order;
    uint32 RanOn = 0;
    int32 MainCurrent = -2;
    int32 LocalCurrent = -2;
    // Queued from another thread, so they travel through the incoming queues.
    std::thread([&] {
        LaunchTask(ENamedThreads::GameThread, [&](int32 CurrentThread) {
            Order.push_back(1);
            RanOn = FPlatformTLS::GetCurrentThreadId();
            MainCurrent = CurrentThread;
        });
        LaunchTask(ENamedThreads::GameThread | ENamedThreads::LocalQueue, [&](int32 CurrentThread) {
            Order.push_back(2);
            LocalCurrent = CurrentThread;
        });
    }).join();
    // Nothing runs on its own, because game-thread tasks wait until the game thread processes.
    EXPECT_TRUE(Order.empty());
    EXPECT_FALSE(Graph->IsProcessingTasks(ENamedThreads::GameThread));

    // Processing the main queue leaves the local-queue task waiting.
    Graph->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_EQ(Order, std::vector<int32>({1}));
    EXPECT_EQ(RanOn, GameThreadId);
    EXPECT_EQ(MainCurrent, ENamedThreads::GameThread);

    Graph->ProcessUntilIdle(ENamedThreads::GameThread | ENamedThreads::LocalQueue);
    EXPECT_EQ(Order, std::vector<int32>({1, 2}));
    // 0x101 is the game thread's local-queue value, as CurrentThreadValues checks.
    EXPECT_EQ(LocalCurrent, 0x101);
}

TEST_F(TaskGraphThreadsTest, NamedThreadRunsItsTasksInQueueingOrder) {
    FTaskGraph* const Graph = GetTaskGraph();
    constexpr int32 NumTasks = 10000;
    std::vector<int32> Order;
    Order.reserve(NumTasks * 2);
    bool bProcessingSeen = false;
    // Queued by the game thread to itself: kept in its private queue.
    for (int32 Index = 0; Index < NumTasks; ++Index) {
        LaunchTask(ENamedThreads::GameThread, [&, Index](int32) {
            Order.push_back(Index);
            // Records that IsProcessingTasks is true while the loop runs a task.
            bProcessingSeen = GetTaskGraph()->IsProcessingTasks(ENamedThreads::GameThread);
        });
    }
    // And from another thread, arriving through the incoming queue.
    std::thread([&] {
        for (int32 Index = NumTasks; Index < 2 * NumTasks; ++Index) {
            LaunchTask(ENamedThreads::GameThread, [&, Index](int32) { Order.push_back(Index); });
        }
    }).join();
    Graph->ProcessUntilIdle(ENamedThreads::GameThread);
    ASSERT_EQ(Order.size(), size_t(2 * NumTasks));
    // The game thread's own tasks come first and the incoming ones after them, each group in
    // queueing order.
    for (int32 Index = 0; Index < 2 * NumTasks; ++Index) ASSERT_EQ(Order[Index], Index);
    EXPECT_TRUE(bProcessingSeen);
    EXPECT_FALSE(Graph->IsProcessingTasks(ENamedThreads::GameThread));
}

TEST(TaskGraphOrderTest, AnyThreadTasksStartOldestFirst) {
    // One worker, held by a gate while the batch is queued, then sorts the whole batch.
    StartupTaskGraph(1);
    FTaskGraph* const Graph = GetTaskGraph();
    Graph->AttachCurrentThread(ENamedThreads::GameThread);
    ASSERT_EQ(Graph->GetWorkerCount(), 1);
    FGate Gate;
    std::atomic<bool> bHeld{false};
    FTaskGraphEventArray Events;
    // This task holds the single worker until the gate opens.
    Events.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) {
        bHeld = true;
        Gate.WaitOpen();
    }));
    while (!bHeld) std::this_thread::yield();
    std::vector<int32> Order;
    // All 300 are queued while the worker is held, so the order they run in is the queue's order
    // alone.
    for (int32 Index = 0; Index < 300; ++Index) {
        Events.Add(LaunchTask(ENamedThreads::AnyThread, [&Order, Index](int32) { Order.push_back(Index); }));
    }
    Gate.Open();
    ASSERT_TRUE(WaitWithLimit(Events));
    ASSERT_EQ(Order.size(), 300u);
    for (int32 Index = 0; Index < 300; ++Index) ASSERT_EQ(Order[Index], Index);
    // No fixture is used here, so the test shuts the graph down itself.
    ShutdownTaskGraph();
}

TEST_F(TaskGraphThreadsTest, ManyProducersAndConsumersLoseNothing) {
    FHangWatchdog Watchdog("many producers");
    constexpr int32 NumProducers = 4;
    constexpr int32 PerProducer = 20000;
    std::atomic<int64> Sum{0};
    std::atomic<int32> GameThreadRuns{0};
    std::vector<std::thread> Producers;
    std::vector<FTaskGraphEventArray> Arrays(NumProducers);
    for (int32 Producer = 0; Producer < NumProducers; ++Producer) {
        Producers.emplace_back([&, Producer] {
            for (int32 Index = 0; Index < PerProducer; ++Index) {
                // Mostly any-thread work, some for the game thread, which is busy waiting below.
                const bool bGame = Index % 16 == 0;
                Arrays[Producer].Add(LaunchTask(bGame ? int32(ENamedThreads::GameThread) : int32(ENamedThreads::AnyThread),
                                                [&, Index, bGame](int32) {
                                                    Sum += Index;
                                                    if (bGame) ++GameThreadRuns;
                                                }));
            }
        });
    }
    // The producers are joined first, so every array is complete before it is read.
    for (std::thread& Producer : Producers) Producer.join();
    // The game thread runs its own share of the tasks from inside this wait.
    for (const FTaskGraphEventArray& Events : Arrays) GetTaskGraph()->WaitForEvents(Events);
    // Each producer adds 0 through 19999, which is 19999 * 20000 / 2 = 199990000, so four
    // producers give 799960000.
    EXPECT_EQ(Sum.load(), int64(NumProducers) * PerProducer * (PerProducer - 1) / 2);
    // Every 16th index, 1250 per producer, ran on the game thread, which makes 5000 in all.
    EXPECT_EQ(GameThreadRuns.load(), NumProducers * PerProducer / 16);
}

TEST_F(TaskGraphThreadsTest, ReturnRequestedFromAnotherThreadIsNeverLost) {
    // A return requested while the thread is on its way to sleep must still wake it.
    // Each round hands over between two threads several times; on a loaded machine a round can
    // take a scheduler slice or two, so the watchdog allows for far more than a lost wake-up.
    constexpr int32 Rounds = 4000;
    FTaskGraph* const Graph = GetTaskGraph();
    std::atomic<int32> Round{0};
    std::atomic<int32> Returned{0};
    FHangWatchdog Watchdog("return request race", 180);
    // The named thread attaches itself; each round it waits for the main thread to open the round
    // and then runs one processing loop.
    std::thread Named([&] {
        Graph->AttachCurrentThread(ENamedThreads::RHIThread);
        for (int32 Index = 0; Index < Rounds; ++Index) {
            while (Round.load() <= Index) std::this_thread::yield();
            // Each loop should end only through the request made for its own round.
            Graph->ProcessUntilReturn(ENamedThreads::RHIThread);
            ++Returned;
        }
    });
    for (int32 Index = 0; Index < Rounds; ++Index) {
        ++Round;
        // The loop clears requests made before it started, so ask only once it is seen
        // processing; that request must end the loop (else the watchdog reports the hang).
        while (!Graph->IsProcessingTasks(ENamedThreads::RHIThread)) std::this_thread::yield();
        Graph->RequestReturn(ENamedThreads::RHIThread);
        while (Returned.load() <= Index) std::this_thread::yield();
    }
    Named.join();
}

// A rendering-style named thread: attaches, processes until a return task stops it.
class FNamedTestThread : public FRunnable {
public:
    explicit FNamedTestThread(int32 InThread) : Thread(InThread) {}
    uint32 Run() override {
        GetTaskGraph()->AttachCurrentThread(Thread);
        // NativeId is stored before bAttached, so a thread that sees bAttached also sees the id.
        NativeId = FPlatformTLS::GetCurrentThreadId();
        bAttached = true;
        // Blocks until a FReturnTask queued to Thread ends the loop.
        GetTaskGraph()->ProcessUntilReturn(Thread);
        return 0;
    }
    const int32 Thread;
    std::atomic<uint32> NativeId{0};
    std::atomic<bool> bAttached{false};
};

TEST_F(TaskGraphThreadsTest, RenderAndRhiThreadsAttachAndProcessTheirQueues) {
    FHangWatchdog Watchdog("named threads");
    for (int32 Named : {int32(ENamedThreads::RenderThread), int32(ENamedThreads::RHIThread)}) {
        FNamedTestThread Runnable(Named);
        FRunnableThread* const Thread = FRunnableThread::Create(&Runnable, TEXT("NamedTestThread"));
        ASSERT_NE(Thread, nullptr);
        while (!Runnable.bAttached) std::this_thread::yield();

        std::atomic<uint32> MainOn{0};
        std::atomic<int32> MainCurrent{-2};
        std::atomic<bool> bLocalRan{false};
        std::atomic<bool> bLocalRanBeforeProcessing{false};
        // The local queue runs only when its thread processes it, here from inside a main task.
        FTaskGraphEventRef Local = LaunchTask(Named | ENamedThreads::LocalQueue, [&](int32 CurrentThread) {
            bLocalRan = CurrentThread == (Named | ENamedThreads::LocalQueue);
        });
        FTaskGraphEventRef Main = LaunchTask(Named, [&](int32 CurrentThread) {
            MainOn = FPlatformTLS::GetCurrentThreadId();
            MainCurrent = CurrentThread;
            // Records whether the local task ran before this main task processed the local queue;
            // it must not have.
            bLocalRanBeforeProcessing = bLocalRan.load();
            GetTaskGraph()->ProcessUntilIdle(CurrentThread | ENamedThreads::LocalQueue);
        });
        ASSERT_TRUE(WaitWithLimit(MakeEventArray({Main, Local})));
        EXPECT_EQ(MainOn.load(), Runnable.NativeId.load());
        EXPECT_EQ(MainCurrent.load(), Named);
        EXPECT_FALSE(bLocalRanBeforeProcessing.load());
        EXPECT_TRUE(bLocalRan.load());

        // The return task ends the thread's loop, so Run returns and the thread can be joined and
        // deleted.
        TGraphTask<FReturnTask>::CreateTask().ConstructAndDispatchWhenReady(Named);
        Thread->WaitForCompletion();
        delete Thread;
    }
}

using TaskGraphEventsTest = FTaskGraphFixture;

TEST_F(TaskGraphEventsTest, TaskWaitsForEveryPrerequisite) {
    FTaskGraphEventRef First = FTaskGraphEvent::Create();
    FTaskGraphEventRef Second = FTaskGraphEvent::Create();
    std::atomic<int32> Runs{0};
    const FTaskGraphEventArray Prerequisites = MakeEventArray({First, Second});
    FTaskGraphEventRef Done = LaunchTask(ENamedThreads::AnyThread, [&](int32) { ++Runs; }, &Prerequisites);
    EXPECT_FALSE(First->IsComplete());

    First->DispatchSubsequents();
    EXPECT_TRUE(First->IsComplete());
    // The sleep gives a task that starts too early time to run before the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Runs.load(), 0);
    EXPECT_FALSE(Done->IsComplete());

    Second->DispatchSubsequents();
    ASSERT_TRUE(WaitWithLimit(MakeEventArray({Done})));
    EXPECT_EQ(Runs.load(), 1);
    // A complete event takes no subsequents.
    EXPECT_FALSE(Second->AddSubsequent(nullptr));
}

TEST_F(TaskGraphEventsTest, CompletePrerequisitesLetSetupQueueTheTask) {
    FTaskGraphEventRef Complete = FTaskGraphEvent::Create();
    Complete->DispatchSubsequents();
    // The same complete event is listed twice as a prerequisite.
    const FTaskGraphEventArray Prerequisites = MakeEventArray({Complete, Complete});
    bool bRan = false;
    // Queued to the game thread by its own set-up, run by the next processing.
    LaunchTask(ENamedThreads::GameThread, [&](int32) { bRan = true; }, &Prerequisites);
    // The task was queued by its own set-up and runs in this processing call.
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_TRUE(bRan);
}

TEST_F(TaskGraphEventsTest, HeldTaskWaitsForUnlockAndForItsPrerequisites) {
    FTaskGraphEventRef Complete = FTaskGraphEvent::Create();
    Complete->DispatchSubsequents();
    FTaskGraphEventRef Open = FTaskGraphEvent::Create();
    int32 Runs = 0;
    auto Body = [&](int32) { ++Runs; };
    const FTaskGraphEventArray Ready = MakeEventArray({Complete});
    const FTaskGraphEventArray Waiting = MakeEventArray({Open});
    FTaskGraphEventRef ReadyDone, WaitingDone;
    FTaskGraphTask* const ReadyTask = TGraphTask<TTestTask<decltype(Body)>>::CreateTask(&Ready).ConstructAndHold(
        ReadyDone, ENamedThreads::GameThread, decltype(Body)(Body));
    FTaskGraphTask* const WaitingTask = TGraphTask<TTestTask<decltype(Body)>>::CreateTask(&Waiting).ConstructAndHold(
        WaitingDone, ENamedThreads::GameThread, decltype(Body)(Body));
    // Complete prerequisites alone do not queue a held task.
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_EQ(Runs, 0);

    // Unlocking both releases only the task whose prerequisite is complete.
    ReadyTask->Unlock();
    WaitingTask->Unlock();
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(ReadyDone->IsComplete());
    EXPECT_FALSE(WaitingDone->IsComplete());

    Open->DispatchSubsequents();
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_EQ(Runs, 2);
    EXPECT_TRUE(WaitingDone->IsComplete());
}

TEST_F(TaskGraphEventsTest, PrerequisitesCompletingDuringSetupQueueTheTaskOnce) {
    FHangWatchdog Watchdog("racing prerequisites");
    constexpr int32 Rounds = 3000;
    std::atomic<int32> Runs{0};
    FTaskGraphEventArray AllDone;
    for (int32 Round = 0; Round < Rounds; ++Round) {
        FTaskGraphEventRef A = FTaskGraphEvent::Create();
        FTaskGraphEventRef B = FTaskGraphEvent::Create();
        std::atomic<int32> Go{0};
        // Both dispatchers spin on Go, so they fire while LaunchTask may still be registering the
        // prerequisites.
        std::thread DispatchA([&] {
            while (!Go) {
            }
            A->DispatchSubsequents();
        });
        std::thread DispatchB([&] {
            while (!Go) {
            }
            B->DispatchSubsequents();
        });
        const FTaskGraphEventArray Prerequisites = MakeEventArray({A, B});
        Go = 1;
        AllDone.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) { ++Runs; }, &Prerequisites));
        DispatchA.join();
        DispatchB.join();
    }
    GetTaskGraph()->WaitForEvents(AllDone);
    // A task queued twice would show up as an extra run after the wait.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Runs.load(), Rounds);
}

TEST_F(TaskGraphEventsTest, DontCompleteUntilHoldsTheEventOpen) {
    FTaskGraphEventRef ExtraA = FTaskGraphEvent::Create();
    FTaskGraphEventRef ExtraB = FTaskGraphEvent::Create();
    std::atomic<bool> bBodyDone{false};
    FTaskGraphEventRef Done = LaunchTask(ENamedThreads::AnyThread, [&](int32, const FTaskGraphEventRef& MyEvent) {
        // Each call adds an event that Done waits for beyond the end of the body.
        MyEvent->DontCompleteUntil(ExtraA);
        MyEvent->DontCompleteUntil(ExtraB);
        bBodyDone = true;
    });
    std::atomic<bool> bFollowerRan{false};
    const FTaskGraphEventArray AfterDone = MakeEventArray({Done});
    FTaskGraphEventRef Follower = LaunchTask(ENamedThreads::AnyThread, [&](int32) { bFollowerRan = true; }, &AfterDone);

    while (!bBodyDone) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Done->IsComplete());
    // One of the two extra events is not enough: Done stays open and the follower keeps waiting.
    ExtraA->DispatchSubsequents();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Done->IsComplete());
    EXPECT_FALSE(bFollowerRan.load());
    ExtraB->DispatchSubsequents();
    ASSERT_TRUE(WaitWithLimit(MakeEventArray({Follower})));
    EXPECT_TRUE(Done->IsComplete());
    EXPECT_TRUE(bFollowerRan.load());
}

TEST_F(TaskGraphEventsTest, DependentTasksRunAfterTheirPrerequisites) {
    // Layers of tasks, each depending on a few tasks of the layer before it; a task that runs
    // before one of its prerequisites finished records a violation.
    FHangWatchdog Watchdog("task layers");
    constexpr int32 NumLayers = 20;
    constexpr int32 Width = 50;
    std::vector<std::atomic<bool>> Finished(NumLayers * Width);
    std::atomic<int32> Violations{0};
    std::vector<FTaskGraphEventRef> Previous;
    for (int32 Layer = 0; Layer < NumLayers; ++Layer) {
        std::vector<FTaskGraphEventRef> Current;
        for (int32 Column = 0; Column < Width; ++Column) {
            FTaskGraphEventArray Prerequisites;
            std::vector<int32> Needed;
            if (Layer > 0) {
                for (int32 Offset : {0, 7, 13}) {
                    // The offsets wrap around the width, so column 45 depends on columns 45, 2 and
                    // 8 of the previous layer.
                    const int32 Source = (Column + Offset) % Width;
                    Prerequisites.Add(Previous[Source]);
                    Needed.push_back((Layer - 1) * Width + Source);
                }
            }
            const int32 Self = Layer * Width + Column;
            // Every fifth task runs on the game thread, which processes while it waits below.
            const int32 Thread = Column % 5 == 0 ? int32(ENamedThreads::GameThread) : int32(ENamedThreads::AnyThread);
            Current.push_back(LaunchTask(Thread, [&, Needed, Self](int32) {
                for (int32 Index : Needed) {
                    // A prerequisite not yet marked finished counts as a violation.
                    if (!Finished[Index]) ++Violations;
                }
                Finished[Self] = true;
            }, &Prerequisites));
        }
        Previous = Current;
    }
    FTaskGraphEventArray Last;
    for (const FTaskGraphEventRef& Event : Previous) Last.Add(Event);
    GetTaskGraph()->WaitForEvents(Last);
    EXPECT_EQ(Violations.load(), 0);
    // Through offset 0 every task of an earlier layer leads to the last layer, so each of them
    // must be finished.
    for (int32 Index = 0; Index < NumLayers * Width - Width; ++Index) ASSERT_TRUE(Finished[Index]) << Index;
}

TEST_F(TaskGraphEventsTest, EventArrayKeepsReferencesBeyondItsInlineRoom) {
    FTaskGraphEventArray Events;
    std::vector<FTaskGraphEventRef> Made;
    for (int32 Index = 0; Index < 9; ++Index) {
        Made.push_back(FTaskGraphEvent::Create());
        Events.Add(Made.back());
    }
    ASSERT_EQ(Events.Num(), 9);
    // The copy and the moved array must both refer to the same events, and the moved-from array is
    // left empty.
    FTaskGraphEventArray Copy(Events);
    FTaskGraphEventArray Moved(std::move(Events));
    EXPECT_EQ(Events.Num(), 0);
    for (int32 Index = 0; Index < 9; ++Index) {
        EXPECT_EQ(Copy[Index].GetReference(), Made[Index].GetReference());
        EXPECT_EQ(Moved[Index].GetReference(), Made[Index].GetReference());
    }
    // Completing them through the copies completes the originals.
    for (int32 Index = 0; Index < 9; ++Index) Copy[Index]->DispatchSubsequents();
    for (const FTaskGraphEventRef& Event : Made) EXPECT_TRUE(Event->IsComplete());
    Made.clear();
    Copy.Empty();
    Moved.Empty();
}

using TaskGraphWaitTest = FTaskGraphFixture;

TEST_F(TaskGraphWaitTest, WaitReturnsAtOnceWhenNothingIsPending) {
    FTaskGraph* const Graph = GetTaskGraph();
    // An empty array returns at once.
    Graph->WaitForEvents(FTaskGraphEventArray());
    FTaskGraphEventRef Complete = FTaskGraphEvent::Create();
    Complete->DispatchSubsequents();
    // Duplicates of a complete event are accepted.
    Graph->WaitForEvents(MakeEventArray({Complete, Complete}));
    // Also from a worker and from an unattached thread, where the wait sleeps on an event.
    FTaskGraphEventRef FromWorker = LaunchTask(ENamedThreads::AnyThread, [Complete](int32) {
        GetTaskGraph()->WaitForEvents(MakeEventArray({Complete}));
    });
    ASSERT_TRUE(WaitWithLimit(MakeEventArray({FromWorker})));
    std::thread([&] { Graph->WaitForEvents(MakeEventArray({Complete})); }).join();
}

TEST_F(TaskGraphWaitTest, GameThreadRunsItsQueueWhileWaiting) {
    FHangWatchdog Watchdog("game thread wait");
    const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
    uint32 RanOn = 0;
    // The game thread queues this to itself, so it runs only while the wait below processes.
    FTaskGraphEventRef OnGame = LaunchTask(ENamedThreads::GameThread, [&](int32) { RanOn = FPlatformTLS::GetCurrentThreadId(); });
    // A worker task that needs another game-thread task before it can finish.
    std::atomic<uint32> InnerOn{0};
    // This worker task blocks on a game-thread task, so the outer wait can end only if the game
    // thread keeps processing inside it.
    FTaskGraphEventRef WorkerWaiting = LaunchTask(ENamedThreads::AnyThread, [&](int32) {
        FTaskGraphEventRef Inner = LaunchTask(ENamedThreads::GameThread, [&](int32) { InnerOn = FPlatformTLS::GetCurrentThreadId(); });
        GetTaskGraph()->WaitForEvents(MakeEventArray({Inner}));
    });
    GetTaskGraph()->WaitForEvents(MakeEventArray({OnGame, WorkerWaiting}));
    EXPECT_EQ(RanOn, GameThreadId);
    EXPECT_EQ(InnerOn.load(), GameThreadId);
    // The processing flag is cleared once the wait returns.
    EXPECT_FALSE(GetTaskGraph()->IsProcessingTasks(ENamedThreads::GameThread));
}

TEST_F(TaskGraphWaitTest, GameThreadTaskWaitingForGameThreadWorkDoesNotHang) {
    // The waiting task already runs inside the game thread's processing of that queue, and the
    // work it waits for can only run there.
    FHangWatchdog Watchdog("nested game thread wait");
    std::vector<int32> Order;
    int32 LoopsAfter = 0;
    FTaskGraphEventRef Outer = LaunchTask(ENamedThreads::GameThread, [&](int32 CurrentThread) {
        Order.push_back(1);
        FTaskGraphEventRef Inner = LaunchTask(ENamedThreads::GameThread, [&](int32) { Order.push_back(2); });
        FTaskGraphEventRef Deeper = LaunchTask(ENamedThreads::AnyThread, [&](int32) {
            FTaskGraphEventRef OnGame = LaunchTask(ENamedThreads::GameThread, [&](int32) { Order.push_back(3); });
            GetTaskGraph()->WaitForEvents(MakeEventArray({OnGame}));
        });
        // Passing CurrentThread makes the wait process the game thread's queue from inside this
        // task; tasks 2 and 3 run there in either order.
        GetTaskGraph()->WaitForEvents(MakeEventArray({Inner, Deeper}), CurrentThread);
        Order.push_back(4);
    });
    // Queued after the outer task: the enclosing processing loop must go on after the nested
    // wait took back its return request.
    LaunchTask(ENamedThreads::GameThread, [&](int32) { ++LoopsAfter; });
    GetTaskGraph()->ProcessUntilIdle(ENamedThreads::GameThread);
    EXPECT_TRUE(Outer->IsComplete());
    ASSERT_EQ(Order.size(), 4u);
    EXPECT_EQ(Order.front(), 1);
    EXPECT_EQ(Order.back(), 4);
    // The later task ran exactly once, in the same outer processing call.
    EXPECT_EQ(LoopsAfter, 1);
}

TEST_F(TaskGraphWaitTest, NestedWaitInsideProcessUntilReturnKeepsTheLoopRunning) {
    // A named thread in its ProcessUntilReturn loop runs a task that waits: after the wait the
    // loop must keep processing until its own return task.
    FHangWatchdog Watchdog("nested wait in a named thread loop");
    FNamedTestThread Runnable(ENamedThreads::RenderThread);
    FRunnableThread* const Thread = FRunnableThread::Create(&Runnable, TEXT("NamedTestThread"));
    ASSERT_NE(Thread, nullptr);
    while (!Runnable.bAttached) std::this_thread::yield();
    std::atomic<int32> Ran{0};
    FTaskGraphEventRef Waiting = LaunchTask(ENamedThreads::RenderThread, [&](int32 CurrentThread) {
        FTaskGraphEventRef Inner = LaunchTask(ENamedThreads::RenderThread, [&](int32) { ++Ran; });
        FTaskGraphEventRef Any = LaunchTask(ENamedThreads::AnyThread, [&](int32) { ++Ran; });
        // Waits inside the render thread's own loop, while the inner render-thread task needs that
        // same loop.
        GetTaskGraph()->WaitForEvents(MakeEventArray({Inner, Any}));
    });
    ASSERT_TRUE(WaitWithLimit(MakeEventArray({Waiting})));
    std::this_thread::sleep_for(10ms);
    // Still processing: later tasks run.
    FTaskGraphEventRef Later = LaunchTask(ENamedThreads::RenderThread, [&](int32) { ++Ran; });
    ASSERT_TRUE(WaitWithLimit(MakeEventArray({Later})));
    EXPECT_EQ(Ran.load(), 3);
    // The return task ends the loop so the thread can finish.
    TGraphTask<FReturnTask>::CreateTask().ConstructAndDispatchWhenReady(int32(ENamedThreads::RenderThread));
    Thread->WaitForCompletion();
    delete Thread;
}

TEST(TaskGraphWorkerWaitTest, WorkerWaitingForAnyThreadWorkWithOneWorkerDoesNotHang) {
    // With one worker, a task that waits for other any-thread work holds the only thread that
    // could run it unless the wait keeps running work.
    StartupTaskGraph(1);
    GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    ASSERT_EQ(GetTaskGraph()->GetWorkerCount(), 1);
    {
        FHangWatchdog Watchdog("worker wait with one worker");
        std::atomic<int32> Leaves{0};
        // Two levels of waiting tasks, all on the one worker.
        FTaskGraphEventRef Root = LaunchTask(ENamedThreads::AnyThread, [&](int32) {
            FTaskGraphEventArray Children;
            for (int32 Child = 0; Child < 4; ++Child) {
                Children.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) {
                    FTaskGraphEventArray Leaves4;
                    for (int32 Leaf = 0; Leaf < 4; ++Leaf) Leaves4.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) { ++Leaves; }));
                    GetTaskGraph()->WaitForEvents(Leaves4);
                }));
            }
            GetTaskGraph()->WaitForEvents(Children);
        });
        ASSERT_TRUE(WaitWithLimit(MakeEventArray({Root})));
        EXPECT_EQ(Leaves.load(), 16);
    }
    ShutdownTaskGraph();
}

TEST_F(TaskGraphWaitTest, ManyWorkersWaitingAtOnceStillFinish) {
    // More waiting tasks than workers, each waiting for any-thread work of its own.
    FHangWatchdog Watchdog("all workers waiting");
    std::atomic<int32> Inner{0};
    FTaskGraphEventArray Outer;
    for (int32 Index = 0; Index < 32; ++Index) {
        Outer.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) {
            FTaskGraphEventArray Mine;
            for (int32 Sub = 0; Sub < 8; ++Sub) Mine.Add(LaunchTask(ENamedThreads::AnyThread, [&](int32) { ++Inner; }));
            GetTaskGraph()->WaitForEvents(Mine);
        }));
    }
    GetTaskGraph()->WaitForEvents(Outer);
    // 32 outer tasks times 8 inner tasks gives 256.
    EXPECT_EQ(Inner.load(), 32 * 8);
}

TEST_F(TaskGraphWaitTest, UnattachedThreadSleepsUntilComplete) {
    FTaskGraphEventRef Gate = FTaskGraphEvent::Create();
    const FTaskGraphEventArray AfterGate = MakeEventArray({Gate});
    std::atomic<bool> bRan{false};
    FTaskGraphEventRef Work = LaunchTask(ENamedThreads::AnyThread, [&](int32) { bRan = true; }, &AfterGate);
    std::atomic<bool> bWaitReturned{false};
    std::thread Waiter([&] {
        GetTaskGraph()->WaitForEvents(MakeEventArray({Work}));
        // Records whether the work had run by the time the wait returned.
        bWaitReturned = bRan.load();
    });
    // The gate is still closed, so the waiter must still be asleep.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(bWaitReturned.load());
    Gate->DispatchSubsequents();
    Waiter.join();
    EXPECT_TRUE(bWaitReturned.load());
}

TEST_F(TaskGraphWaitTest, TriggerWhenCompleteTriggersOnceEverythingIsDone) {
    FEvent* const Event = FPlatformProcess::GetSyncEventFromPool(true);
    FTaskGraphEventRef Complete = FTaskGraphEvent::Create();
    Complete->DispatchSubsequents();
    GetTaskGraph()->TriggerWhenComplete(Event, MakeEventArray({Complete}));
    // With complete prerequisites the event is triggered during the call.
    EXPECT_TRUE(Event->Wait(0));
    Event->Reset();

    FTaskGraphEventRef Open = FTaskGraphEvent::Create();
    GetTaskGraph()->TriggerWhenComplete(Event, MakeEventArray({Complete, Open}));
    // A 20 ms wait shows the event stays untriggered while one prerequisite is open.
    EXPECT_FALSE(Event->Wait(20));
    Open->DispatchSubsequents();
    EXPECT_TRUE(Event->Wait(30000));
    FPlatformProcess::ReturnSyncEventToPool(Event);
}

// Runs in a child process started with "-nothreading"; exits 0 when every check holds.
int RunTaskGraphWithoutThreading() {
    // Set before start-up, so the graph starts without worker threads.
    FCommandLine::Set(TEXT("-nothreading"));
    int Failures = 0;
    auto Expect = [&](bool bCondition, const char* What) {
        if (!bCondition) {
            std::fprintf(stderr, "failed: %s\n", What);
            ++Failures;
        }
    };
    StartupTaskGraph(8);
    FTaskGraph* const Graph = GetTaskGraph();
    Graph->AttachCurrentThread(ENamedThreads::GameThread);
    Expect(Graph->GetWorkerCount() == 1, "one worker slot");
    Expect(Graph->GetCurrentThread() == 0x101, "game thread value");

    const uint32 GameThreadId = FPlatformTLS::GetCurrentThreadId();
    std::vector<int32> Order;
    bool bAllOnGame = true;
    FTaskGraphEventArray Events;
    for (int32 Index = 0; Index < 5; ++Index) {
        Events.Add(LaunchTask(ENamedThreads::AnyThread, [&, Index](int32) {
            Order.push_back(Index);
            bAllOnGame = bAllOnGame && FPlatformTLS::GetCurrentThreadId() == GameThreadId;
        }));
    }
    // A game-thread task that waits for more game-thread work inside the processing loop.
    FTaskGraphEventRef Nested = LaunchTask(ENamedThreads::GameThread, [&](int32 CurrentThread) {
        FTaskGraphEventRef Inner = LaunchTask(ENamedThreads::AnyThread, [&](int32) { Order.push_back(10); });
        GetTaskGraph()->WaitForEvents(MakeEventArray({Inner}), CurrentThread);
        Order.push_back(11);
    });
    Events.Add(Nested);
    Graph->WaitForEvents(Events);
    Expect(bAllOnGame, "any-thread tasks ran on the game thread");
    // Any-thread tasks run in queueing order, and the nested task's inner work runs before the
    // nested task resumes.
    Expect(Order == std::vector<int32>({0, 1, 2, 3, 4, 10, 11}), "queueing order with the nested wait");
    for (int32 Index = 0; Index < Events.Num(); ++Index) Expect(Events[Index]->IsComplete(), "events complete");

    // The one worker slot runs on a fake thread that the engine loop ticks; work queued to it
    // runs in the tick, and an idle tick returns at once.
    const int32 FakeWorker = ENamedThreads::GameThread + 1;
    int32 WorkerCurrent = -2;
    FTaskGraphEventRef OnWorker = LaunchTask(FakeWorker, [&](int32 CurrentThread) { WorkerCurrent = CurrentThread; });
    Expect(!OnWorker->IsComplete(), "worker task waits for the tick");
    FFakeThreadRegistry::Tick();
    Expect(OnWorker->IsComplete() && WorkerCurrent == FakeWorker, "worker task ran in the tick");
    FFakeThreadRegistry::Tick();

    std::vector<int32> Indices;
    // Indices is a plain vector, which only works because the loop runs serially.
    ParallelFor(5, [&](int32 Index) { Indices.push_back(Index); });
    Expect(Indices == std::vector<int32>({0, 1, 2, 3, 4}), "ParallelFor runs serially");

    ShutdownTaskGraph();
    Expect(GetTaskGraph() == nullptr, "shut down");
    // The failure count becomes the child's exit code.
    return Failures;
}

TEST(TaskGraphNoThreadingTest, EverythingRunsOnTheGameThread) {
    // The threadsafe style runs the test program again, so the command line and the graph start
    // fresh in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 means that no check failed; each failure is printed to stderr.
    EXPECT_EXIT(std::exit(RunTaskGraphWithoutThreading()), ::testing::ExitedWithCode(0), "");
}

} // namespace
