// Render commands against the obvious alternative, each side in the same run.
//
// Commands1M: one million small commands (a lambda that adds its captured value to a sum) sent
// from the game thread to a rendering thread and run there, then waited for. "Engine" enqueues
// render commands to the engine's rendering thread and flushes; "Std" pushes std::function jobs
// into a mutex-guarded deque that one std::thread drains, and waits on a condition variable.
// Counter: nanoseconds per command, enqueue and execution together.
#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "RenderingThread.h"

#include "BenchmarkRatios.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int32 NumCommands = 1000000;

// The rendering thread lives for the whole program: starting it per iteration would measure
// thread creation, not commands.
struct FRenderingThreadScope {
    FRenderingThreadScope() {
        FCommandLine::Set(u"");
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        StartupTaskGraph(2);
        GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
        GUseThreadedRendering = true;
        StartRenderingThread();
    }
    ~FRenderingThreadScope() {
        StopRenderingThread();
        ShutdownTaskGraph();
    }
};

// Written only by the consuming thread of each side; read after the wait.
int64 GEngineSum = 0;

void Commands1M_Engine(benchmark::State& State) {
    static FRenderingThreadScope RenderingThread;
    for (auto _ : State) {
        GEngineSum = 0;
        for (int32 Index = 0; Index < NumCommands; ++Index) {
            EnqueueRenderCommand([Index] { GEngineSum += Index; });
        }
        FlushRenderingCommands();
        benchmark::DoNotOptimize(GEngineSum);
    }
    State.counters["ns/command"] = benchmark::Counter(double(State.iterations()) * NumCommands,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The obvious alternative: one consumer thread, one locked queue of std::function jobs.
class FStdCommandThread {
public:
    FStdCommandThread()
        : Thread([this] {
              for (;;) {
                  std::function<void()> Job;
                  {
                      std::unique_lock<std::mutex> Lock(Mutex);
                      WorkReady.wait(Lock, [this] { return bStop || !Jobs.empty(); });
                      if (Jobs.empty()) return;
                      Job = std::move(Jobs.front());
                      Jobs.pop_front();
                  }
                  Job();
              }
          }) {}
    ~FStdCommandThread() {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            bStop = true;
        }
        WorkReady.notify_one();
        Thread.join();
    }
    void Enqueue(std::function<void()> Job) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Jobs.push_back(std::move(Job));
        }
        WorkReady.notify_one();
    }
    // Returns once every job enqueued before has run.
    void Flush() {
        std::mutex DoneMutex;
        std::condition_variable DoneSignal;
        bool bDone = false;
        Enqueue([&] {
            std::lock_guard<std::mutex> Lock(DoneMutex);
            bDone = true;
            DoneSignal.notify_one();
        });
        std::unique_lock<std::mutex> Lock(DoneMutex);
        DoneSignal.wait(Lock, [&] { return bDone; });
    }

private:
    std::mutex Mutex;
    std::condition_variable WorkReady;
    std::deque<std::function<void()>> Jobs;
    bool bStop = false;
    std::thread Thread;
};

int64 GStdSum = 0;

void Commands1M_Std(benchmark::State& State) {
    static FStdCommandThread CommandThread;
    for (auto _ : State) {
        GStdSum = 0;
        for (int32 Index = 0; Index < NumCommands; ++Index) {
            CommandThread.Enqueue([Index] { GStdSum += Index; });
        }
        CommandThread.Flush();
        benchmark::DoNotOptimize(GStdSum);
    }
    State.counters["ns/command"] = benchmark::Counter(double(State.iterations()) * NumCommands,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Commands1M_Engine)->Name("Commands1M/Engine")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Commands1M_Std)->Name("Commands1M/Std")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Engine", "Std", ERatioTime::Fastest); }
