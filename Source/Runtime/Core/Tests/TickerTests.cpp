// The core ticker: when callbacks run, how they repeat, and adding and removing while ticking.
#include "Containers/Ticker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ticks a private ticker with a fixed delta and records on which ticks a callback ran.
class TickerTest : public testing::Test {
protected:
    // Ticks Count times with Delta; returns the numbers (1-based, counted over the test) of
    // the ticks in which Runs grew.
    std::vector<int32> TickTimes(int32 Count, float Delta, const int32& Runs) {
        std::vector<int32> Ticks;
        for (int32 Index = 0; Index < Count; ++Index) {
            // Runs is a counter that the callbacks raise through a reference. Comparing it before
            // and after the tick shows whether anything ran in that tick.
            const int32 Before = Runs;
            Ticker.Tick(Delta);
            // TickNumber lives in the fixture, so numbering carries on across calls. After ten
            // earlier ticks, the next call's first tick is 11.
            ++TickNumber;
            if (Runs != Before) Ticks.push_back(TickNumber);
        }
        return Ticks;
    }

    // A ticker per test, so no entries carry over between tests.
    FCoreTicker Ticker;
    int32 TickNumber = 0;
};

// With delay 2 and 0.5 per tick, ticker time reaches 2.0 at tick 4. A repeating entry is next due
// at 4.0, which is tick 8. With delay 1 and 0.75 per tick, the first run is at tick 2 (1.5) and
// the next due time is 2.5, reached at tick 4 (3.0).
TEST_F(TickerTest, DelayCountsTickerTimeAndRepeatsFromTheRunningTick) {
    struct FCase {
        float Delay;
        float Delta;
        bool bRepeat;
        std::vector<int32> RunTicks;
    };
    const FCase Cases[] = {
        {2.0f, 0.5f, true, {4, 8}},
        {2.0f, 0.5f, false, {4}},
        {0.0f, 0.5f, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Late by 0.5 s on the first run; the next run is one delay after that tick, not after
        // the planned time, so runs do not bunch up.
        {1.0f, 0.75f, true, {2, 4, 6, 8}},
    };
    for (const FCase& Case : Cases) {
        // A fresh ticker for each case, so entries from earlier cases cannot run.
        FCoreTicker LocalTicker;
        int32 Runs = 0;
        float SeenDelta = 0.0f;
        // Captured by value. The callback's return value decides whether its entry is scheduled
        // again.
        const bool bRepeat = Case.bRepeat;
        LocalTicker.Add(FTickerDelegate::CreateLambda([&Runs, &SeenDelta, bRepeat](float Delta) {
                            ++Runs;
                            SeenDelta = Delta;
                            return bRepeat;
                        }),
                        Case.Delay);
        std::vector<int32> Ticks;
        for (int32 Tick = 1; Tick <= 8; ++Tick) {
            const int32 Before = Runs;
            LocalTicker.Tick(Case.Delta);
            if (Runs != Before) Ticks.push_back(Tick);
        }
        EXPECT_EQ(Ticks, Case.RunTicks) << "delay " << Case.Delay << " delta " << Case.Delta;
        // Each callback receives that tick's Delta, not the time since it was added.
        EXPECT_EQ(SeenDelta, Case.Delta);
    }
}

TEST_F(TickerTest, TicksWithoutEntriesDoNotAdvanceTheClock) {
    int32 Runs = 0;
    // Ten ticks with no entries. The entry added next is due 1.5 s later. Tick 11 brings 1.0 s and
    // tick 12 brings 2.0 s, so it runs at 12 and, returning false, not at 13.
    TickTimes(10, 1.0f, Runs);
    Ticker.Add(FTickerDelegate::CreateLambda([&Runs](float) {
                   ++Runs;
                   return false;
               }),
               1.5f);
    EXPECT_EQ(TickTimes(3, 1.0f, Runs), (std::vector<int32>{12}));
}

TEST_F(TickerTest, CallbackRemovingItselfIsNotScheduledAgain) {
    int32 Runs = 0;
    FDelegateHandle Handle;
    // [&] captures Handle by reference, so the callback sees the value that Add assigns after it
    // returns. The callback returns true, yet Remove during its own run keeps it from running
    // again.
    Handle = Ticker.Add(FTickerDelegate::CreateLambda([&](float) {
                            ++Runs;
                            Ticker.Remove(Handle);
                            return true;
                        }),
                        0.0f);
    EXPECT_EQ(TickTimes(3, 0.1f, Runs), (std::vector<int32>{1}));
}

TEST_F(TickerTest, EntryAddedDuringATickWithDelayZeroRunsInThatTick) {
    int32 InnerRuns = 0;
    int32 OuterRuns = 0;
    // The outer callback adds the inner one with delay 0 while the tick is running. The inner one
    // runs in that same tick, but only once. The outer one returns false, so the second tick runs
    // only the inner one.
    Ticker.Add(FTickerDelegate::CreateLambda([&](float) {
                   ++OuterRuns;
                   Ticker.Add(FTickerDelegate::CreateLambda([&InnerRuns](float) {
                                  ++InnerRuns;
                                  return true;
                              }),
                              0.0f);
                   return false;
               }),
               0.0f);
    Ticker.Tick(0.1f);
    EXPECT_EQ(OuterRuns, 1);
    EXPECT_EQ(InnerRuns, 1);
    Ticker.Tick(0.1f);
    EXPECT_EQ(InnerRuns, 2) << "and it runs at most once per tick";
}

TEST_F(TickerTest, RemovingASharedHandleRemovesEveryEntry) {
    int32 SharedRuns = 0;
    int32 OtherRuns = 0;
    const FTickerDelegate Shared = FTickerDelegate::CreateLambda([&SharedRuns](float) {
        ++SharedRuns;
        return true;
    });
    // Adding one delegate twice gives the delegate's own handle both times, so First and Second
    // are equal.
    const FDelegateHandle First = Ticker.Add(Shared, 0.0f);
    const FDelegateHandle Second = Ticker.Add(Shared, 5.0f);
    Ticker.Add(FTickerDelegate::CreateLambda([&OtherRuns](float) {
                   ++OtherRuns;
                   return true;
               }),
               0.0f);
    EXPECT_EQ(First, Second);
    EXPECT_EQ(First, Shared.GetHandle());
    // After one tick of 1.0 s, only the entry with delay 0 has run. The one with delay 5 is still
    // waiting.
    Ticker.Tick(1.0f);
    EXPECT_EQ(SharedRuns, 1);
    // Both entries are waiting: the one that ran and the one not yet due.
    Ticker.Remove(First);
    // Both shared entries would be due after 10 s, but neither runs. The other entry ran in both
    // ticks, so OtherRuns is 2.
    Ticker.Tick(10.0f);
    EXPECT_EQ(SharedRuns, 1);
    EXPECT_EQ(OtherRuns, 2);
}

TEST_F(TickerTest, UnboundCallbackGivesTheEmptyHandleAndIsDropped) {
    // An unbound delegate gives the empty handle. The bound entry added after it still runs in
    // ticks 1 and 2.
    EXPECT_EQ(Ticker.Add(FTickerDelegate(), 0.0f), FDelegateHandle());
    int32 Runs = 0;
    Ticker.Add(FTickerDelegate::CreateLambda([&Runs](float) {
                   ++Runs;
                   return true;
               }),
               0.0f);
    EXPECT_EQ(TickTimes(2, 1.0f, Runs), (std::vector<int32>{1, 2}));
}

TEST_F(TickerTest, HandledOrderReversesFromTickToTick) {
    std::vector<int32> Order;
    for (int32 Id = 1; Id <= 3; ++Id) {
        Ticker.Add(FTickerDelegate::CreateLambda([&Order, Id](float) {
                       Order.push_back(Id);
                       return true;
                   }),
                   0.0f);
    }
    // Added in the order 1, 2, 3, the entries run 3, 2, 1 in the first tick and 1, 2, 3 in the
    // second.
    Ticker.Tick(0.1f);
    Ticker.Tick(0.1f);
    EXPECT_EQ(Order, (std::vector<int32>{3, 2, 1, 1, 2, 3}));
}

class FCountingObject : public FTickingObject {
public:
    // Registers with delay 0 on the given ticker. Tick returns true to keep running, and Ticks
    // refers to the test's counter.
    FCountingObject(FCoreTicker& InTicker, int32& InTicks) : FTickingObject(0.0f, InTicker), Ticks(InTicks) {}
    bool Tick(float) override {
        ++Ticks;
        return true;
    }

private:
    int32& Ticks;
};

TEST_F(TickerTest, TickingObjectTicksForItsLifetime) {
    int32 Ticks = 0;
    {
        FCountingObject Object(Ticker, Ticks);
        Ticker.Tick(0.1f);
        Ticker.Tick(0.1f);
    }
    // The object was destroyed when its scope ended. This third tick leaves the count at 2.
    Ticker.Tick(0.1f);
    EXPECT_EQ(Ticks, 2);
}

// Both calls must return the same address.
TEST(CoreTickerTest, GetReturnsOneInstance) { EXPECT_EQ(&FCoreTicker::Get(), &FCoreTicker::Get()); }

} // namespace
