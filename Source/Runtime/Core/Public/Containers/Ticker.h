// Timed callbacks driven by the frame loop's time, independent of worlds and tick functions.
// A callback added with a delay runs once that much ticker time has passed and, while it
// returns true, again one delay after each run (every tick for delay 0). The frame loop ticks
// the core ticker (FCoreTicker::Get) once per frame. Game thread only; nothing here locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"

// Takes the tick's delta time in seconds; returns true to run again one delay later.
using FTickerDelegate = TDelegate<bool(float)>;

struct FCoreTickerEntry {
    // Seconds on the ticker's clock at which the callback is due.
    double FireTime = 0.0;
    // Seconds between runs.
    float Delay = 0.0f;
    FTickerDelegate Delegate;
};

class FCoreTicker {
public:
    // The process-wide core ticker, built on the first call and destroyed at process exit.
    static FCoreTicker& Get();

    FCoreTicker() = default;
    FCoreTicker(const FCoreTicker&) = delete;
    FCoreTicker& operator=(const FCoreTicker&) = delete;

    // Schedules a copy of Delegate to run when Delay seconds of ticker time have passed.
    // Returns the copy's handle, the empty handle when Delegate is unbound. May be called from
    // inside a callback: a new entry with delay 0 then runs in the same tick.
    FDelegateHandle Add(const FTickerDelegate& Delegate, float Delay);
    // Removes every entry whose callback has Handle. Called from inside that callback, it keeps
    // the callback from being scheduled again whatever it returns.
    void Remove(FDelegateHandle Handle);
    // Advances the clock by DeltaTime seconds and runs every callback that is due, each at most
    // once. With no entries the clock does not advance.
    void Tick(float DeltaTime);

private:
    // Sum of the delta times of every tick that had entries.
    double CurrentTime = 0.0;
    // Waiting entries. A tick takes them from the end and moves them to TickedEntries, then the
    // two arrays change places; neither shrinks, so both keep their storage from tick to tick.
    TArray<FCoreTickerEntry> Entries;
    TArray<FCoreTickerEntry> TickedEntries;
    // The entry whose callback is running, taken out of both arrays while it runs.
    FCoreTickerEntry CurrentEntry;
    bool bInTick = false;
    bool bCurrentEntryIsRemoved = false;
};

// Base of objects that tick with a ticker for exactly their own lifetime.
class FTickingObject {
public:
    // Registers Tick with Ticker, first due after Delay seconds.
    explicit FTickingObject(float Delay = 0.0f, FCoreTicker& Ticker = FCoreTicker::Get());
    virtual ~FTickingObject();
    FTickingObject(const FTickingObject&) = delete;
    FTickingObject& operator=(const FTickingObject&) = delete;

    // Called by the ticker with its delta time in seconds; return false to stop ticking.
    virtual bool Tick(float DeltaTime) = 0;

private:
    FCoreTicker& Ticker;
    FDelegateHandle TickHandle;
};
