// How closely a 60 frames-per-second cap holds its frame time over 300 light frames (about 1 ms
// of work each). The figures are the errors, reported as counters, not the benchmark's time.
//   Cap60/Engine  UEngine::UpdateTimeAndFrameRate with "t.MaxFPS" 60: a coarse sleep that stops
//                 2 ms early, then yielding until the frame's end.
//   Cap60/Sleep   The obvious alternative: one sleep for the whole rest of the frame.
// Counters: mean_error_ms and worst_error_ms, the mean and largest distance of a frame's delta
// from 1/60 s (the first frame, which starts the clock, is left out).
#include "Engine/GameEngine.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int32 FrameCount = 300;
constexpr double TargetSeconds = 1.0 / 60.0;

void LightFrame() {
    const double End = FPlatformTime::Seconds() + 0.001;
    while (FPlatformTime::Seconds() < End) {
    }
}

UGameEngine* MakeEngine() {
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    FCommandLine::Set(u"");
    InitObjectSystemBase();
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
    UPackage* Transient = CreatePackageObject(nullptr, u"/Engine/Transient");
    Transient->AddToRoot();
    SetTransientPackageObject(Transient);
    UGameEngine* Engine = NewObject<UGameEngine>(Transient);
    Engine->AddToRoot();
    Engine->bSmoothFrameRate = false;
    FConsoleManager::Get().FindConsoleVariable(u"t.MaxFPS")->Set(u"60", EConsoleSetBy::Console);
    return Engine;
}

struct FErrors {
    double Sum = 0.0;
    double Worst = 0.0;
    void Add(double Delta) {
        const double Error = std::abs(Delta - TargetSeconds);
        Sum += Error;
        Worst = Error > Worst ? Error : Worst;
    }
    void Report(benchmark::State& State) const {
        State.counters["mean_error_ms"] = Sum / (FrameCount - 1) * 1000.0;
        State.counters["worst_error_ms"] = Worst * 1000.0;
    }
};

void BM_Cap60_Engine(benchmark::State& State) {
    static UGameEngine* const Engine = MakeEngine();
    for (auto _ : State) {
        FErrors Errors;
        for (int32 Frame = 0; Frame < FrameCount; ++Frame) {
            LightFrame();
            Engine->UpdateTimeAndFrameRate();
            if (Frame > 0) Errors.Add(FApp::DeltaTime);
        }
        Errors.Report(State);
    }
}
BENCHMARK(BM_Cap60_Engine)->Name("Cap60/Engine")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Cap60_Sleep(benchmark::State& State) {
    for (auto _ : State) {
        FErrors Errors;
        double Last = FPlatformTime::Seconds();
        for (int32 Frame = 0; Frame < FrameCount; ++Frame) {
            LightFrame();
            const double Wait = TargetSeconds - (FPlatformTime::Seconds() - Last);
            if (Wait > 0.0) FPlatformProcess::Sleep(float(Wait));
            const double Now = FPlatformTime::Seconds();
            if (Frame > 0) Errors.Add(Now - Last);
            Last = Now;
        }
        Errors.Report(State);
    }
}
BENCHMARK(BM_Cap60_Sleep)->Name("Cap60/Sleep")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
