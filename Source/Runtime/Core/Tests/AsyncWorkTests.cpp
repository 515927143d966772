#include "Async/AsyncWork.h"
#include "Misc/WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace AsyncWorkTestsDetail {

// Work that records the thread it ran on and, when told to, waits until released.
struct FGatedWork {
    explicit FGatedWork(std::atomic<bool>* InGate = nullptr) : Gate(InGate) {}
    void DoWork() {
        if (Gate) {
            while (!Gate->load()) std::this_thread::yield();
        }
        RanOn = std::this_thread::get_id();
        ++Runs;
    }
    std::atomic<bool>* Gate;
    std::thread::id RanOn;
    int Runs = 0;
};

// A pool with one thread for the length of a test.
struct FOneThreadPool {
    FOneThreadPool() : Pool(FWorkerThreadPool::Allocate()) { Pool->Create(1); }
    ~FOneThreadPool() {
        Pool->Destroy();
        delete Pool;
    }
    FWorkerThreadPool* Pool;
};

} // namespace AsyncWorkTestsDetail

using namespace AsyncWorkTestsDetail;

TEST(AsyncTask, WithoutAPoolTheWorkRunsAtOnceOnTheCallingThread) {
    FAsyncTask<FGatedWork> Task;
    Task.StartBackgroundTask(nullptr);
    EXPECT_TRUE(Task.IsDone());
    EXPECT_EQ(Task.GetTask().Runs, 1);
    EXPECT_EQ(Task.GetTask().RanOn, std::this_thread::get_id());
    // A finished task can be started again.
    Task.StartBackgroundTask(nullptr);
    EXPECT_EQ(Task.GetTask().Runs, 2);
}

TEST(AsyncTask, PooledWorkRunsOnAPoolThreadAndIsDoneOnlyAfterwards) {
    FOneThreadPool Pool;
    std::atomic<bool> Gate{false};
    auto* Task = new FAsyncTask<FGatedWork>(&Gate);
    Task->StartBackgroundTask(Pool.Pool);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Task->IsDone());
    Gate = true;
    while (!Task->IsDone()) std::this_thread::yield();
    EXPECT_EQ(Task->GetTask().Runs, 1);
    EXPECT_NE(Task->GetTask().RanOn, std::this_thread::get_id());
    // Deleting right after IsDone is safe: the worker no longer touches the task.
    delete Task;

    // Reused after a pooled run, then run without a pool: the event goes back to its pool.
    FAsyncTask<FGatedWork> Again;
    Again.StartBackgroundTask(Pool.Pool);
    while (!Again.IsDone()) std::this_thread::yield();
    Again.StartBackgroundTask(nullptr);
    EXPECT_TRUE(Again.IsDone());
    EXPECT_EQ(Again.GetTask().Runs, 2);
}

TEST(AsyncTask, WorkAbandonedByAPoolShuttingDownStillRuns) {
    std::atomic<bool> Gate{false};
    FAsyncTask<FGatedWork> Blocker(&Gate);
    FAsyncTask<FGatedWork> Queued;
    {
        FOneThreadPool Pool;
        Blocker.StartBackgroundTask(Pool.Pool);
        Queued.StartBackgroundTask(Pool.Pool);
        std::thread Release([&Gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Gate = true;
        });
        Pool.Pool->Destroy();
        Release.join();
    }
    EXPECT_TRUE(Blocker.IsDone());
    EXPECT_TRUE(Queued.IsDone());
    EXPECT_EQ(Queued.GetTask().Runs, 1);
}

TEST(AsyncTaskDeathTest, DeletingATaskWhoseWorkIsPendingIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FOneThreadPool Pool;
            std::atomic<bool> Gate{false};
            auto* Task = new FAsyncTask<FGatedWork>(&Gate);
            Task->StartBackgroundTask(Pool.Pool);
            delete Task;
        },
        "deleted before its work was done");
}
