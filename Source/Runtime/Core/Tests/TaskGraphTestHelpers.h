// Helpers shared by the task graph and ParallelFor tests: a task type around a callable, event
// arrays from lists, and a watchdog that turns a hang into a failure with a message.
#pragma once

#include "Async/TaskGraphInterfaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// A task body that calls Function(CurrentThread[, MyCompletionGraphEvent]) on Thread.
template <typename FunctionType>
class TTestTask {
public:
    TTestTask(int32 InThread, FunctionType&& InFunction) : Thread(InThread), Function(std::move(InFunction)) {}
    int32 GetDesiredThread() const { return Thread; }
    void DoTask(int32 CurrentThread, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        if constexpr (std::is_invocable_v<FunctionType&, int32, const FTaskGraphEventRef&>) {
            Function(CurrentThread, MyCompletionGraphEvent);
        } else {
            Function(CurrentThread);
        }
    }

private:
    int32 Thread;
    FunctionType Function;
};

template <typename FunctionType>
FTaskGraphEventRef LaunchTask(int32 Thread, FunctionType Function, const FTaskGraphEventArray* Prerequisites = nullptr,
                              int32 CurrentThreadIfKnown = ENamedThreads::AnyThread) {
    return TGraphTask<TTestTask<FunctionType>>::CreateTask(Prerequisites, CurrentThreadIfKnown)
        .ConstructAndDispatchWhenReady(Thread, std::move(Function));
}

inline FTaskGraphEventArray MakeEventArray(std::initializer_list<FTaskGraphEventRef> Events) {
    FTaskGraphEventArray Array;
    for (const FTaskGraphEventRef& Event : Events) Array.Add(Event);
    return Array;
}

// Ends the process with a message when it is still armed after Seconds: a wait that never
// returns is the fault these tests look for, and a hung test program reports nothing.
class FHangWatchdog {
public:
    explicit FHangWatchdog(const char* InWhat, int Seconds = 60) : What(InWhat) {
        Thread = std::thread([this, Seconds] {
            std::unique_lock<std::mutex> Lock(Mutex);
            if (!Condition.wait_for(Lock, std::chrono::seconds(Seconds), [this] { return bDisarmed; })) {
                std::fprintf(stderr, "Hang: %s did not finish\n", What);
                std::fflush(stderr);
                std::_Exit(4);
            }
        });
    }
    ~FHangWatchdog() {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            bDisarmed = true;
        }
        Condition.notify_all();
        Thread.join();
    }

private:
    const char* What;
    std::mutex Mutex;
    std::condition_variable Condition;
    bool bDisarmed = false;
    std::thread Thread;
};

// Starts a task graph (as many workers as the machine allows) with this thread as the game
// thread, and shuts it down after the test.
class FTaskGraphFixture : public ::testing::Test {
protected:
    void SetUp() override { StartTaskGraph(8); }
    void TearDown() override {
        if (GetTaskGraph()) ShutdownTaskGraph();
    }
    static void StartTaskGraph(int32 RequestedThreads) {
        StartupTaskGraph(RequestedThreads);
        GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    }
};
