// Ticking 100,000 looping timers of mixed rates for 1,000 frames of 1/60 s: the timer manager
// against a std::priority_queue of due times that fires the same callbacks by the same catch-up
// rule. Both sides arm their timers outside the timed region.
#include "BenchmarkRatios.h"

#include "Tick/TimerManager.h"

#include <functional>
#include <queue>
#include <vector>

namespace {

constexpr int32 NumTimers = 100000;
constexpr int32 NumFrames = 1000;
constexpr float FrameDelta = 1.0f / 60.0f;

// Rates from 0.25 s to 5 s and first delays spread over a second, so that every frame fires
// about a thousand timers and no two neighbours fall due together.
float RateOf(int32 Index) { return 0.25f * float(1 + Index % 20); }
float FirstDelayOf(int32 Index) { return float((Index * 7919) % 1000) / 1000.0f; }

void TickManager(benchmark::State& State) {
    int64 Fired = 0;
    for (auto _ : State) {
        State.PauseTiming();
        {
            FTimerManager Timers;
            Timers.Tick(0.0f);
            for (int32 Index = 0; Index < NumTimers; ++Index) {
                FTimerHandle Handle;
                Timers.SetTimer(Handle, FTimerDelegate::CreateLambda([&Fired] { ++Fired; }), RateOf(Index), true,
                                FirstDelayOf(Index));
            }
            State.ResumeTiming();
            for (int32 Frame = 0; Frame < NumFrames; ++Frame) Timers.Tick(FrameDelta);
            State.PauseTiming();
        }
        State.ResumeTiming();
    }
    State.counters["fired"] = double(Fired) / double(State.iterations());
}

void TickPriorityQueue(benchmark::State& State) {
    struct FDue {
        double Time;
        int32 Index;
        bool operator>(const FDue& Other) const { return Time > Other.Time; }
    };
    int64 Fired = 0;
    for (auto _ : State) {
        State.PauseTiming();
        {
            std::vector<std::function<void()>> Callbacks;
            std::vector<float> Rates;
            std::priority_queue<FDue, std::vector<FDue>, std::greater<FDue>> Queue;
            Callbacks.reserve(NumTimers);
            Rates.reserve(NumTimers);
            for (int32 Index = 0; Index < NumTimers; ++Index) {
                Callbacks.emplace_back([&Fired] { ++Fired; });
                Rates.push_back(RateOf(Index));
                Queue.push(FDue{double(FirstDelayOf(Index)), Index});
            }
            double Clock = 0.0;
            State.ResumeTiming();
            for (int32 Frame = 0; Frame < NumFrames; ++Frame) {
                Clock += double(FrameDelta);
                while (!Queue.empty() && Queue.top().Time < Clock) {
                    FDue Due = Queue.top();
                    Queue.pop();
                    const float Rate = Rates[Due.Index];
                    const int32 Calls = 1 + int32(float((Clock - Due.Time) / double(Rate)));
                    for (int32 Call = 0; Call < Calls; ++Call) Callbacks[Due.Index]();
                    Due.Time += double(float(Calls) * Rate);
                    Queue.push(Due);
                }
            }
            State.PauseTiming();
        }
        State.ResumeTiming();
    }
    State.counters["fired"] = double(Fired) / double(State.iterations());
}

BENCHMARK(TickManager)->Name("Tick100kTimers1000Frames/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(TickPriorityQueue)->Name("Tick100kTimers1000Frames/Std")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, "Engine", "Std", ERatioTime::Fastest);
}
