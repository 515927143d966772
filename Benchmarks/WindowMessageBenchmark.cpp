// Key messages through the window procedure to the UI's message handler. AtOnce: a WM_KEYDOWN
// sent to the window's procedure and reported at once (the main-loop path). Deferred: the same
// message queued while messages are pumped outside the main loop and reported by the next
// ProcessDeferredEvents, 64 a tick. Both against calling the handler directly (the
// "DirectCallRatio" counter: time per message over the direct call's). Runs on SDL's
// "offscreen" video driver unless another is chosen.
#include "GenericPlatform/GenericApplication.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using FClock = std::chrono::steady_clock;

class FCountingHandler : public FApplicationMessageHandler {
public:
    int64 KeyDowns = 0;
    bool ShouldProcessUserInput(const TSharedPtr<FGenericWindow>&) const override { return true; }
    bool OnKeyDown(const int32 KeyCode, const uint32, const bool) override {
        KeyDowns += KeyCode;
        return true;
    }
};

struct FBenchWindow {
    FWindowsApplication* Application;
    TSharedRef<FCountingHandler> Handler = MakeShared<FCountingHandler>();
    TSharedPtr<FGenericWindow> Window;
    HWND Hwnd = nullptr;

    FBenchWindow() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Application = CreateWindowsApplication();
        Application->SetMessageHandler(Handler);
        TSharedRef<FGenericWindowDefinition> Definition = MakeShared<FGenericWindowDefinition>();
        Definition->Width = 64;
        Definition->Height = 64;
        Window = Application->MakeWindow();
        Application->InitializeWindow(Window.ToSharedRef(), Definition, nullptr, true);
        Hwnd = static_cast<HWND>(Window->GetOSWindowHandle());
    }
    ~FBenchWindow() {
        Window->Destroy();
        Application->DestroyApplication();
        delete Application;
    }
};

// Nanoseconds per message of calling the handler directly, measured once per process.
double DirectCallNs(FCountingHandler& Handler) {
    static double Result = 0.0;
    if (Result == 0.0) {
        constexpr int Count = 1 << 20;
        FApplicationMessageHandler* Target = &Handler;
        const auto Begin = FClock::now();
        for (int Index = 0; Index < Count; ++Index) {
            benchmark::DoNotOptimize(Target);
            Target->OnKeyDown('A', 'A', false);
        }
        benchmark::DoNotOptimize(Handler.KeyDowns);
        Result = std::chrono::duration<double, std::nano>(FClock::now() - Begin).count() / Count;
    }
    return Result;
}

void ReportRatio(benchmark::State& State, FCountingHandler& Handler, FClock::time_point Begin, int64 Messages) {
    const double PerMessage = std::chrono::duration<double, std::nano>(FClock::now() - Begin).count() / double(Messages);
    State.counters["DirectCallRatio"] = PerMessage / DirectCallNs(Handler);
    State.SetItemsProcessed(Messages);
}

void BM_KeyMessage_AtOnce(benchmark::State& State) {
    FBenchWindow Bench;
    int64 Messages = 0;
    const auto Begin = FClock::now();
    for (auto _ : State) {
        SendMessageW(Bench.Hwnd, WM_KEYDOWN, 'A', 0);
        ++Messages;
    }
    ReportRatio(State, *Bench.Handler, Begin, Messages);
}
BENCHMARK(BM_KeyMessage_AtOnce);

void BM_KeyMessage_Deferred(benchmark::State& State) {
    FBenchWindow Bench;
    int64 Messages = 0;
    const auto Begin = FClock::now();
    for (auto _ : State) {
        bPumpingMessagesOutsideMainLoop = true;
        for (int Index = 0; Index < 64; ++Index) SendMessageW(Bench.Hwnd, WM_KEYDOWN, 'A', 0);
        bPumpingMessagesOutsideMainLoop = false;
        Bench.Application->ProcessDeferredEvents(0.0f);
        Messages += 64;
    }
    ReportRatio(State, *Bench.Handler, Begin, Messages);
}
BENCHMARK(BM_KeyMessage_Deferred);

} // namespace

BENCHMARK_MAIN();
