/*
 * Tests that FWorkerThreadPool runs added works on its threads in the order they were queued, that
 * RetractWork takes back only queued work, that Destroy abandons queued work once and waits for
 * running work, and that pool threads carry numbered names. FWorkLog holds each FLoggedWork inside
 * DoWork until the test releases its id, so the test decides how many threads are busy at any
 * moment. FPool creates the pool with a set thread count and deletes it at scope end.
 */
#include "HAL/PlatformTLS.h"
#include "Misc/WorkerThreadPool.h"
#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
// Records which works started, in order, and holds each running work until it is released.
struct FWorkLog {
    // The mutex guards all three containers, and Changed is signalled on every start and every
    // release.
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<int> Started;
    std::set<int> Released;
    std::vector<std::string> ThreadNames;

    // The thread name is read before locking. The id and name are then recorded, and the pool
    // thread blocks until Release is called with the same id.
    void Start(int Id) {
        char Name[64] = {};
        StandInGetThreadName(FPlatformTLS::GetCurrentThreadId(), Name, sizeof(Name));
        std::unique_lock<std::mutex> Lock(Mutex);
        Started.push_back(Id);
        ThreadNames.push_back(Name);
        Changed.notify_all();
        Changed.wait(Lock, [&] { return Released.count(Id) != 0; });
    }
    void Release(int Id) {
        std::lock_guard<std::mutex> Lock(Mutex);
        Released.insert(Id);
        Changed.notify_all();
    }
    // Waits at most ten seconds for at least Count starts. A failed ASSERT here returns from this
    // helper, not from the test.
    void WaitForStarts(size_t Count) {
        std::unique_lock<std::mutex> Lock(Mutex);
        ASSERT_TRUE(Changed.wait_for(Lock, std::chrono::seconds(10), [&] { return Started.size() >= Count; }));
    }
    size_t NumStarted() {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Started.size();
    }
};

// Done is counted only after the log lets DoWork go, and Abandon counts separately, so a test can
// tell the two paths apart.
struct FLoggedWork : IPoolWork {
    FLoggedWork(FWorkLog& InLog, int InId) : Log(InLog), Id(InId) {}
    void DoWork() override {
        Log.Start(Id);
        ++Done;
    }
    void Abandon() override { ++Abandoned; }
    FWorkLog& Log;
    int Id;
    std::atomic<int> Done{0};
    std::atomic<int> Abandoned{0};
};

struct FPool {
    // The result of Create is checked as an expectation. The pool is deleted at scope end, after
    // the test has called Destroy.
    explicit FPool(uint32 NumThreads) : Pool(FWorkerThreadPool::Allocate()) { EXPECT_TRUE(Pool->Create(NumThreads)); }
    ~FPool() { delete Pool; }
    FWorkerThreadPool* operator->() { return Pool; }
    FWorkerThreadPool* Pool;
};

// Each work's id equals its index in the vector.
std::vector<std::unique_ptr<FLoggedWork>> MakeWorks(FWorkLog& Log, int Count) {
    std::vector<std::unique_ptr<FLoggedWork>> Works;
    for (int i = 0; i < Count; ++i) Works.push_back(std::make_unique<FLoggedWork>(Log, i));
    return Works;
}
} // namespace

TEST(WorkerThreadPool, TwoThreadsRunFiveWorksOldestQueuedFirst) {
    FPool Pool(2);
    FWorkLog Log;
    auto Works = MakeWorks(Log, 5);
    for (auto& Work : Works) Pool->AddWork(Work.get());

    Log.WaitForStarts(2);
    // The pause shows that no third work starts while both threads are blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Log.NumStarted(), 2u);
    EXPECT_EQ(std::set<int>(Log.Started.begin(), Log.Started.end()), (std::set<int>{0, 1}));
    for (int Next = 2; Next < 5; ++Next) {
        // Releasing work Next - 2 frees a thread, which must pick the oldest queued work. For
        // example, releasing 0 starts 2 as the third entry.
        Log.Release(Next - 2);
        Log.WaitForStarts(size_t(Next) + 1);
        EXPECT_EQ(Log.Started[Next], Next);
    }
    // The last two works are released so that Destroy does not wait on them.
    Log.Release(3);
    Log.Release(4);
    Pool->Destroy();
    for (auto& Work : Works) {
        EXPECT_EQ(Work->Done.load(), 1);
        EXPECT_EQ(Work->Abandoned.load(), 0);
    }
}

TEST(WorkerThreadPool, RetractWorkRemovesOnlyWorkStillQueued) {
    FPool Pool(1);
    FWorkLog Log;
    auto Works = MakeWorks(Log, 2);
    Pool->AddWork(Works[0].get());
    Log.WaitForStarts(1);
    Pool->AddWork(Works[1].get());
    // With one thread busy on work 0, work 1 is still queued. Only work 1 can be retracted, and
    // only once.
    EXPECT_FALSE(Pool->RetractWork(Works[0].get())); // already running
    EXPECT_TRUE(Pool->RetractWork(Works[1].get()));
    EXPECT_FALSE(Pool->RetractWork(Works[1].get()));
    Log.Release(0);
    Log.Release(1);
    Pool->Destroy();
    EXPECT_EQ(Works[0]->Done.load(), 1);
    EXPECT_EQ(Works[1]->Done.load(), 0);
    // Retracted work is neither run nor abandoned.
    EXPECT_EQ(Works[1]->Abandoned.load(), 0);
}

TEST(WorkerThreadPool, DestroyAbandonsQueuedWorkOnceAndWaitsForRunningWork) {
    FWorkLog Log;
    auto Works = MakeWorks(Log, 4);
    FWorkerThreadPool* Pool = FWorkerThreadPool::Allocate();
    ASSERT_TRUE(Pool->Create(1));
    for (auto& Work : Works) Pool->AddWork(Work.get());
    Log.WaitForStarts(1);

    // Work 0 is released after 50 ms while Destroy is waiting for it, on this thread.
    std::thread Releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Log.Release(0);
    });
    Pool->Destroy();
    EXPECT_EQ(Works[0]->Done.load(), 1); // Destroy returned only after the running work
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(Works[i]->Abandoned.load(), 1) << i;
        EXPECT_EQ(Works[i]->Done.load(), 0) << i;
    }
    Releaser.join();

    // After Destroy, new work is abandoned at once; Destroy again does nothing.
    FLoggedWork Late(Log, 9);
    // Once the pool is destroyed, AddWork abandons the work at once and nothing is left to
    // retract.
    Pool->AddWork(&Late);
    EXPECT_EQ(Late.Abandoned.load(), 1);
    EXPECT_FALSE(Pool->RetractWork(&Late));
    Pool->Destroy();
    delete Pool;
    // The second Destroy did not abandon the queued works again.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Works[i]->Abandoned.load(), 1) << i;
}

TEST(WorkerThreadPool, ThreadsAreNamedPoolThreadWithConsecutiveNumbers) {
    FPool Pool(3);
    FWorkLog Log;
    auto Works = MakeWorks(Log, 3);
    for (auto& Work : Works) Pool->AddWork(Work.get());
    // All three works block at once, so each recorded name comes from a different thread.
    Log.WaitForStarts(3);
    std::set<int> Numbers;
    for (const std::string& Name : Log.ThreadNames) {
        ASSERT_EQ(Name.rfind("PoolThread ", 0), 0u) << Name;
        // The number follows the 11-character "PoolThread " prefix. Three distinct numbers with a
        // spread of 2 are consecutive.
        Numbers.insert(std::stoi(Name.substr(11)));
    }
    ASSERT_EQ(Numbers.size(), 3u);
    EXPECT_EQ(*Numbers.rbegin() - *Numbers.begin(), 2);
    for (int i = 0; i < 3; ++i) Log.Release(i);
    Pool->Destroy();
}

TEST(WorkerThreadPool, ManyWorksFromManyThreadsAllRunOnce) {
    FPool Pool(4);
    // Runs counts both running and abandoning, so a count of 1 means each work was handled by
    // exactly one of the two paths.
    struct FCountingWork : IPoolWork {
        void DoWork() override { ++Runs; }
        void Abandon() override { ++Runs; }
        std::atomic<int> Runs{0};
    };
    std::vector<FCountingWork> Works(2000);
    std::vector<std::thread> Adders;
    for (int t = 0; t < 4; ++t) {
        Adders.emplace_back([&, t] {
            // Adder t takes indices t, t+4, t+8 and so on, so the four adders cover all 2000 works
            // once.
            for (size_t i = t; i < Works.size(); i += 4) Pool->AddWork(&Works[i]);
        });
    }
    for (auto& Adder : Adders) Adder.join();
    Pool->Destroy();
    for (auto& Work : Works) ASSERT_EQ(Work.Runs.load(), 1);
}
