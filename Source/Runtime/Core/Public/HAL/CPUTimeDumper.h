// FCPUTimeDumper: the "CPUTime.Dump" console command's state. While armed it takes one sample of
// the process's CPU usage every core-ticker tick (every frame) and ends the sampling period
// every Delay seconds; the period's samples are then dropped (nothing is written to the log).
// Game thread only, as the core ticker.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Containers/Ticker.h"
#include "HAL/PlatformTime.h"

class FCPUTimeDumper {
public:
    // The process-wide instance, made on first use and destroyed at exit.
    static FCPUTimeDumper& Get();

    FCPUTimeDumper();
    FCPUTimeDumper(const FCPUTimeDumper&) = delete;
    FCPUTimeDumper& operator=(const FCPUTimeDumper&) = delete;

    // The command: no argument arms a 30-second period; "delay=N" in the first argument arms N
    // seconds clamped to [10, 300], and 0 (or a first argument without "delay=") disarms. Every
    // call removes the previous registrations first, so one pair at most is ever registered.
    void HandleCommand(const TArray<FString>& Args);

    // The ticker callbacks: one sample; the end of a period (the samples are emptied, keeping
    // their storage). Both return true to stay registered.
    bool SampleCPUTime(float DeltaTime);
    bool DumpCPUTime(float DeltaTime);

    const TArray<FCPUTime>& GetSamples() const { return Samples; }
    // Empty while disarmed.
    FDelegateHandle GetSampleTickerHandle() const { return SampleTickerHandle; }
    FDelegateHandle GetDumpTickerHandle() const { return DumpTickerHandle; }

private:
    TArray<FCPUTime> Samples;
    FTickerDelegate SampleCallback;
    FTickerDelegate DumpCallback;
    FDelegateHandle SampleTickerHandle;
    FDelegateHandle DumpTickerHandle;
};
