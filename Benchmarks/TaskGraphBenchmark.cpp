// The task graph against a plain pool of standard threads sharing one mutex-guarded queue, and
// ParallelFor against the same loop run serially, each pair in the same run.
//
// TaskDispatch: one million empty tasks queued from the game thread to any thread and waited
// for. "Tracked" tasks each have a completion event and are waited for through WaitForEvents;
// "FireAndForget" tasks have none and count down to one event, as the standard pool does. The
// pool has as many threads as the task graph has workers. Counters: nanoseconds per task for
// each side and engine / pool (below 1 means the task graph is faster).
//
// ParallelFor: 10 million floats, each put through a few arithmetic operations. "Chunked" hands
// out 1000 indices of 10000 floats each, "PerElement" one index per float. Counters: the serial
// and parallel milliseconds, the speed-up, the threads the task graph uses (workers + the
// caller) and the speed-up per thread (1.0 is perfect scaling).
#include "Async/ParallelFor.h"
#include "Async/TaskGraphInterfaces.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

constexpr int32 NumDispatchTasks = 1000000;

double SecondsSince(FClock::time_point Start) { return std::chrono::duration<double>(FClock::now() - Start).count(); }

// The obvious alternative: worker threads taking std::function jobs from one locked queue.
class FStdThreadPool {
public:
    explicit FStdThreadPool(int32 NumThreads) {
        for (int32 Index = 0; Index < NumThreads; ++Index) {
            Threads.emplace_back([this] {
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
            });
        }
    }
    ~FStdThreadPool() {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            bStop = true;
        }
        WorkReady.notify_all();
        for (std::thread& Thread : Threads) Thread.join();
    }
    void Add(std::function<void()> Job) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Jobs.push_back(std::move(Job));
        }
        WorkReady.notify_one();
    }

private:
    std::mutex Mutex;
    std::condition_variable WorkReady;
    std::deque<std::function<void()>> Jobs;
    bool bStop = false;
    std::vector<std::thread> Threads;
};

class FEmptyTask {
public:
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32, const FTaskGraphEventRef&) {}
};

// Counts down; the last one triggers the event.
class FCountdownTask {
public:
    static constexpr bool bFireAndForget = true;
    FCountdownTask(std::atomic<int32>* InRemaining, FEvent* InDone) : Remaining(InRemaining), Done(InDone) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32, const FTaskGraphEventRef&) {
        if (Remaining->fetch_sub(1) == 1) Done->Trigger();
    }

private:
    std::atomic<int32>* Remaining;
    FEvent* Done;
};

double RunTracked() {
    const FClock::time_point Start = FClock::now();
    FTaskGraphEventArray Events;
    for (int32 Index = 0; Index < NumDispatchTasks; ++Index) {
        Events.Add(TGraphTask<FEmptyTask>::CreateTask().ConstructAndDispatchWhenReady());
    }
    GetTaskGraph()->WaitForEvents(Events);
    return SecondsSince(Start);
}

double RunFireAndForget() {
    FEvent* const Done = FPlatformProcess::GetSyncEventFromPool(true);
    std::atomic<int32> Remaining{NumDispatchTasks};
    const FClock::time_point Start = FClock::now();
    for (int32 Index = 0; Index < NumDispatchTasks; ++Index) {
        TGraphTask<FCountdownTask>::CreateTask().ConstructAndDispatchWhenReady(&Remaining, Done);
    }
    Done->Wait();
    const double Seconds = SecondsSince(Start);
    FPlatformProcess::ReturnSyncEventToPool(Done);
    return Seconds;
}

double RunStdPool(FStdThreadPool& Pool) {
    std::mutex DoneMutex;
    std::condition_variable DoneCondition;
    bool bDone = false;
    std::atomic<int32> Remaining{NumDispatchTasks};
    const FClock::time_point Start = FClock::now();
    for (int32 Index = 0; Index < NumDispatchTasks; ++Index) {
        Pool.Add([&] {
            if (Remaining.fetch_sub(1) == 1) {
                std::lock_guard<std::mutex> Lock(DoneMutex);
                bDone = true;
                DoneCondition.notify_one();
            }
        });
    }
    std::unique_lock<std::mutex> Lock(DoneMutex);
    DoneCondition.wait(Lock, [&] { return bDone; });
    return SecondsSince(Start);
}

template <double (*RunEngine)()>
void BM_TaskDispatch(benchmark::State& State) {
    FStdThreadPool Pool(GetTaskGraph()->GetWorkerCount());
    double EngineSeconds = 0.0;
    double PoolSeconds = 0.0;
    for (auto _ : State) {
        EngineSeconds += RunEngine();
        PoolSeconds += RunStdPool(Pool);
    }
    const double Tasks = double(State.iterations()) * NumDispatchTasks;
    State.counters["engine_ns_per_task"] = EngineSeconds * 1e9 / Tasks;
    State.counters["pool_ns_per_task"] = PoolSeconds * 1e9 / Tasks;
    State.counters["engine_vs_pool"] = EngineSeconds / PoolSeconds;
}
BENCHMARK_TEMPLATE(BM_TaskDispatch, RunTracked)->Name("TaskDispatch/Tracked")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_TaskDispatch, RunFireAndForget)->Name("TaskDispatch/FireAndForget")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int32 NumFloats = 10000000;

FORCEINLINE float Shade(float Value) { return std::sqrt(Value * Value + 1.0f) * 0.5f + Value / (Value + 3.0f) - 0.25f * Value; }

void BM_ParallelFor(benchmark::State& State) {
    const int32 FloatsPerIndex = int32(State.range(0));
    const int32 NumIndices = NumFloats / FloatsPerIndex;
    std::vector<float> Input(NumFloats);
    std::vector<float> Output(NumFloats);
    for (int32 Index = 0; Index < NumFloats; ++Index) Input[Index] = float(Index % 1000) * 0.01f;
    const float* const In = Input.data();
    float* const Out = Output.data();
    auto Body = [In, Out, FloatsPerIndex](int32 Index) {
        const int32 First = Index * FloatsPerIndex;
        for (int32 Float = First; Float < First + FloatsPerIndex; ++Float) Out[Float] = Shade(In[Float]);
    };
    double SerialSeconds = 0.0;
    double ParallelSeconds = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        ParallelFor(NumIndices, Body, true);
        SerialSeconds += SecondsSince(Start);
        benchmark::DoNotOptimize(Out[NumFloats - 1]);
        Start = FClock::now();
        ParallelFor(NumIndices, Body);
        ParallelSeconds += SecondsSince(Start);
        benchmark::DoNotOptimize(Out[NumFloats - 1]);
    }
    const double Iterations = double(State.iterations());
    const double Threads = double(GetTaskGraph()->GetWorkerCount() + 1);
    State.counters["serial_ms"] = SerialSeconds * 1e3 / Iterations;
    State.counters["parallel_ms"] = ParallelSeconds * 1e3 / Iterations;
    State.counters["speedup"] = SerialSeconds / ParallelSeconds;
    State.counters["threads_used"] = Threads;
    State.counters["speedup_per_thread"] = SerialSeconds / ParallelSeconds / Threads;
}
BENCHMARK(BM_ParallelFor)->Name("ParallelFor/Chunked")->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ParallelFor)->Name("ParallelFor/PerElement")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // As engine start-up does: the core count as the requested thread count, then the game
    // thread attaches.
    StartupTaskGraph(int32(std::thread::hardware_concurrency()));
    GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownTaskGraph();
    return 0;
}
