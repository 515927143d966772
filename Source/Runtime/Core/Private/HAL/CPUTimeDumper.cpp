/*
 * A single CPU-time sampler driven by the core ticker. HandleCommand drops any running schedule,
 * then adds one ticker that records the CPU time on every tick and one that clears the samples
 * every Delay seconds. Both callbacks return true, so they keep running until the next command
 * removes them.
 */
#include "HAL/CPUTimeDumper.h"

#include "Misc/Parse.h"

FCPUTimeDumper& FCPUTimeDumper::Get() {
    static FCPUTimeDumper Instance;
    return Instance;
}

FCPUTimeDumper::FCPUTimeDumper()
    : SampleCallback(FTickerDelegate::CreateRaw(this, &FCPUTimeDumper::SampleCPUTime)),
      DumpCallback(FTickerDelegate::CreateRaw(this, &FCPUTimeDumper::DumpCPUTime)) {}

void FCPUTimeDumper::HandleCommand(const TArray<FString>& Args) {
    int32 Delay = 30;
    // An argument without a readable delay= value gives 0, which only stops sampling. With no
    // argument, the default of 30 is used.
    if (Args.Num() > 0 && !FParseHelpers::ValueToInt(*Args[0], TEXT("delay="), Delay)) Delay = 0;

    FCoreTicker& Ticker = FCoreTicker::Get();
    Ticker.Remove(SampleTickerHandle);
    Ticker.Remove(DumpTickerHandle);
    SampleTickerHandle = FDelegateHandle();
    DumpTickerHandle = FDelegateHandle();
    if (Delay == 0) return;

    // The delay is clamped to 10 through 300: for example, delay=5 runs every 10 seconds.
    if (Delay < 10) Delay = 10;
    if (Delay >= 300) Delay = 300;
    SampleTickerHandle = Ticker.Add(SampleCallback, 0.0f);
    DumpTickerHandle = Ticker.Add(DumpCallback, float(Delay));
}

bool FCPUTimeDumper::SampleCPUTime(float DeltaTime) {
    Samples.Add(FPlatformTime::GetCPUTime());
    return true;
}

bool FCPUTimeDumper::DumpCPUTime(float DeltaTime) {
    Samples.Reset();
    return true;
}
