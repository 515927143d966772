// The timer manager: arming, the manager's clock and the frame it was ticked in, catch-up calls
// of late looping timers, pausing, and callbacks that change timers (their own too) while Tick
// runs them.
#include "Tick/TimerManager.h"

#include "Misc/CoreGlobals.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

class TimerManagerTest : public ::testing::Test {
protected:
    // A new frame: timers armed from now until the next Tick wait in the pending list.
    void NextFrame() { ++GFrameCounter; }
    // Ticks this frame so that timers armed afterwards count from the current clock.
    void TickNow(float Delta = 0.0f) { Timers.Tick(Delta); }

    // The lambda captures Count by reference, so the int must outlive every timer armed with this
    // delegate.
    FTimerDelegate Counter(int32& Count) {
        return FTimerDelegate::CreateLambda([&Count] { ++Count; });
    }

    // One manager per test; handle values come from a counter shared with any other manager, as
    // the second test checks.
    FTimerManager Timers;
};

TEST_F(TimerManagerTest, HandlesWithoutATimerAnswerNothingAndChangeNothing) {
    const FTimerHandle Invalid;
    FTimerHandle Ended;
    int32 Calls = 0;
    Timers.SetTimer(Ended, Counter(Calls), 1.0f, false);
    Timers.ClearTimer(Ended);
    // For a handle that was never armed and for one whose timer was cleared, queries answer false
    // or -1, and pause, unpause and clear do nothing.
    for (const FTimerHandle Handle : {Invalid, Ended}) {
        EXPECT_FALSE(Timers.TimerExists(Handle));
        EXPECT_FALSE(Timers.IsTimerActive(Handle));
        EXPECT_FALSE(Timers.IsTimerPaused(Handle));
        EXPECT_EQ(Timers.GetTimerRate(Handle), -1.0f);
        EXPECT_EQ(Timers.GetTimerRemaining(Handle), -1.0f);
        EXPECT_EQ(Timers.GetTimerElapsed(Handle), -1.0f);
        Timers.PauseTimer(Handle);
        Timers.UnPauseTimer(Handle);
        Timers.ClearTimer(Handle);
    }
    // The cleared timer does not fire later either.
    Timers.Tick(5.0f);
    EXPECT_EQ(Calls, 0);
    EXPECT_TRUE(Ended.IsValid()) << "ending a timer leaves the caller's handle as it was";
}

TEST_F(TimerManagerTest, HandlesComeFromOneCounterAndRateZeroEndsTheTimerKeepingTheHandle) {
    FTimerHandle First, Second;
    int32 Calls = 0;
    Timers.SetTimer(First, Counter(Calls), 1.0f, false);
    FTimerManager Other;
    Other.SetTimer(Second, Counter(Calls), 1.0f, false);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(Second.Handle, First.Handle + 1) << "managers share the counter";

    const FTimerHandle Before = First;
    // Rate 0 ends the armed timer, but the handle keeps its value, so it can be re-armed below.
    Timers.SetTimer(First, Counter(Calls), 0.0f, true);
    EXPECT_EQ(First, Before);
    EXPECT_FALSE(Timers.TimerExists(First));
    // Re-arming through a handle with a value reuses it.
    Timers.SetTimer(First, Counter(Calls), 2.0f, false);
    EXPECT_EQ(First, Before);
    // The reused handle now reports the new rate.
    EXPECT_EQ(Timers.GetTimerRate(First), 2.0f);
}

TEST_F(TimerManagerTest, ATimerArmedBeforeTheFramesTickCountsFromTheClockThatTickReaches) {
    NextFrame();
    FTimerHandle Handle;
    int32 Calls = 0;
    // Rate 4, not looping, first delay 2: remaining starts at 2, and elapsed is rate minus
    // remaining, 4 - 2 = 2.
    Timers.SetTimer(Handle, Counter(Calls), 4.0f, false, 2.0f);
    EXPECT_TRUE(Timers.TimerExists(Handle));
    EXPECT_TRUE(Timers.IsTimerActive(Handle));
    EXPECT_FALSE(Timers.IsTimerPaused(Handle));
    EXPECT_EQ(Timers.GetTimerRemaining(Handle), 2.0f);
    EXPECT_EQ(Timers.GetTimerElapsed(Handle), 2.0f);

    // This Tick belongs to the arming frame; it starts the pending timer at the clock it reaches.
    Timers.Tick(0.5f);
    EXPECT_EQ(Timers.GetTimerRemaining(Handle), 2.0f) << "the arming frame's delta does not count";
    NextFrame();
    Timers.Tick(0.5f);
    EXPECT_EQ(Timers.GetTimerRemaining(Handle), 1.5f);
    EXPECT_EQ(Timers.GetTimerElapsed(Handle), 2.5f);
    NextFrame();
    // Remaining reaches exactly 0 here; a timer fires only once the clock is strictly past its due
    // time.
    Timers.Tick(1.5f);
    EXPECT_EQ(Calls, 0) << "due exactly now waits";
    NextFrame();
    // Any positive delta then fires it, and as a one-shot it is removed.
    Timers.Tick(0.001f);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Timers.TimerExists(Handle));
}

TEST_F(TimerManagerTest, ATimerArmedAfterTheFramesTickCountsFromNowAndDoesNotFireWhenExactlyDue) {
    NextFrame();
    // This frame's Tick runs first, so the timers below count from clock 3.0 straight away.
    TickNow(3.0f);
    FTimerHandle One, Two;
    int32 Calls = 0;
    Timers.SetTimer(One, Counter(Calls), 1.0f, false);
    // One is due at 4.0; Two, with first delay 1.5, is due at 4.5.
    Timers.SetTimer(Two, Counter(Calls), 1.0f, false, 1.5f);
    NextFrame();
    // At clock 4.0, One is exactly due and does not fire, and Two has 0.5 left.
    Timers.Tick(1.0f);
    EXPECT_EQ(Calls, 0);
    EXPECT_TRUE(Timers.IsTimerActive(One));
    EXPECT_TRUE(Timers.IsTimerActive(Two));
    EXPECT_EQ(Timers.GetTimerRemaining(One), 0.0f);
    EXPECT_EQ(Timers.GetTimerRemaining(Two), 0.5f);
    NextFrame();
    // At clock 4.25, One fires and is gone; Two, with 0.25 left, does not.
    Timers.Tick(0.25f);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Timers.TimerExists(One));
}

TEST_F(TimerManagerTest, ALateLoopingTimerMakesEveryCatchUpCallInOneTick) {
    struct FCase {
        float ClockAfter;
        int32 Calls;
        float Remaining;
    };
    // Armed at clock 0 with rate 1 and first delay 10. At 12.5: calls = 1 + floor((12.5 - 10) / 1)
    // = 3, next due 13, 0.5 left. At 12.0: 1 + floor(2 / 1) = 3, next due 13, 1.0 left, so
    // catch-up counts a due instant equal to the clock. At 10.5: 1 + 0 = 1, next due 11.
    for (const FCase Case : {FCase{12.5f, 3, 0.5f}, FCase{12.0f, 3, 1.0f}, FCase{10.5f, 1, 0.5f}}) {
        FTimerManager Manager;
        // A fresh manager, ticked once so the timer counts from clock 0 instead of waiting as
        // pending.
        Manager.Tick(0.0f);
        FTimerHandle Handle;
        int32 Calls = 0;
        Manager.SetTimer(Handle, Counter(Calls), 1.0f, true, 10.0f);
        Manager.Tick(Case.ClockAfter);
        EXPECT_EQ(Calls, Case.Calls) << Case.ClockAfter;
        EXPECT_EQ(Manager.GetTimerRemaining(Handle), Case.Remaining) << "next due 13.0 or 11.0, clock " << Case.ClockAfter;
        EXPECT_TRUE(Manager.IsTimerActive(Handle));
    }
}

TEST_F(TimerManagerTest, ALateOneShotFiresOnceAndIsGone) {
    TickNow();
    FTimerHandle Handle;
    int32 Calls = 0;
    Timers.SetTimer(Handle, Counter(Calls), 0.1f, false);
    // Far past its due time, but a one-shot makes a single call.
    Timers.Tick(100.0f);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Timers.TimerExists(Handle));
}

TEST_F(TimerManagerTest, PausedTimersKeepTheirRemainingTime) {
    TickNow();
    FTimerHandle Active, Pending;
    int32 Calls = 0;
    Timers.SetTimer(Active, Counter(Calls), 2.0f, false);
    // Paused with 1.5 left; the five ticks that follow change neither remaining nor elapsed.
    Timers.Tick(0.5f);
    Timers.PauseTimer(Active);
    EXPECT_TRUE(Timers.IsTimerPaused(Active));
    EXPECT_FALSE(Timers.IsTimerActive(Active));
    for (int32 Frame = 0; Frame < 5; ++Frame) Timers.Tick(1.0f);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Timers.GetTimerRemaining(Active), 1.5f);
    EXPECT_EQ(Timers.GetTimerElapsed(Active), 0.5f);
    Timers.UnPauseTimer(Active);
    EXPECT_EQ(Timers.GetTimerRemaining(Active), 1.5f) << "unpaused relative to the clock";
    Timers.Tick(1.0f);
    EXPECT_EQ(Calls, 0);
    // After the first tick, 0.5 is left; after the second, the due time is strictly passed.
    Timers.Tick(1.0f);
    EXPECT_EQ(Calls, 1);

    // A pending timer paused and unpaused before the next tick is pending again, same time left.
    NextFrame();
    // Armed in a new frame before that frame's Tick, so it is pending: rate 1, first delay 0.75.
    Timers.SetTimer(Pending, Counter(Calls), 1.0f, false, 0.75f);
    Timers.PauseTimer(Pending);
    EXPECT_EQ(Timers.GetTimerRemaining(Pending), 0.75f);
    Timers.UnPauseTimer(Pending);
    // The Tick in the arming frame only starts the pending timer, so 0.75 remains and the timer
    // does not fire.
    Timers.Tick(5.0f);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Timers.GetTimerRemaining(Pending), 0.75f);
}

TEST_F(TimerManagerTest, ACallbackThatReArmsItsOwnTimerEndsTheOldOneAndTheNewOneWaits) {
    TickNow();
    FTimerHandle Handle;
    int32 Calls = 0;
    // The callback re-arms its own handle as a one-shot of rate 3 while Tick is running the
    // looping timer.
    Timers.SetTimer(Handle, FTimerDelegate::CreateLambda([&] {
                        ++Calls;
                        Timers.SetTimer(Handle, Counter(Calls), 3.0f, false);
                    }),
                    1.0f, true);
    const FTimerHandle Before = Handle;
    NextFrame();
    Timers.Tick(4.5f); // four periods late: the catch-up calls after the re-arm are dropped
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Handle, Before);
    EXPECT_TRUE(Timers.TimerExists(Handle));
    EXPECT_EQ(Timers.GetTimerRate(Handle), 3.0f);
    // 3.0 is left because it counts from clock 4.5, the clock the Tick reached, not from the old
    // due instant.
    EXPECT_EQ(Timers.GetTimerRemaining(Handle), 3.0f);
    NextFrame();
    // Exactly due after 3.0, so no call; the next 0.5 passes the due time.
    Timers.Tick(3.0f);
    EXPECT_EQ(Calls, 1);
    Timers.Tick(0.5f);
    EXPECT_EQ(Calls, 2);
}

TEST_F(TimerManagerTest, ClearingOrPausingTheRunningTimerFromItsCallback) {
    TickNow();
    {
        FTimerHandle Handle;
        int32 Calls = 0;
        Timers.SetTimer(Handle, FTimerDelegate::CreateLambda([&] {
                            ++Calls;
                            Timers.ClearTimer(Handle);
                        }),
                        1.0f, true);
        NextFrame();
        // Due at 1.0 with the clock at 3.5, catch-up would give 1 + floor(2.5) = 3 calls; the
        // clear in the first call stops the rest.
        Timers.Tick(3.5f);
        EXPECT_EQ(Calls, 1) << "the catch-up calls after the clear are dropped";
        EXPECT_FALSE(Timers.TimerExists(Handle));
        Timers.Tick(3.5f);
        EXPECT_EQ(Calls, 1);
    }

    // Pausing from the callback: a one-shot ends, a looping timer is paused already due.
    FTimerHandle OneShot, Looping;
    int32 Calls = 0;
    // Armed after this frame's Ticks, so both count from the current clock and fall due 1.0 later.
    Timers.SetTimer(OneShot, FTimerDelegate::CreateLambda([&] { Timers.PauseTimer(OneShot); }), 1.0f, false);
    Timers.SetTimer(Looping, FTimerDelegate::CreateLambda([&] {
                        ++Calls;
                        Timers.PauseTimer(Looping);
                    }),
                    1.0f, true);
    Timers.Tick(1.5f);
    EXPECT_FALSE(Timers.TimerExists(OneShot));
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(Timers.IsTimerPaused(Looping));
    // Paused while already due: due 1.0 after arming, clock 1.5 after arming, so remaining is 1.0
    // - 1.5 = -0.5.
    EXPECT_EQ(Timers.GetTimerRemaining(Looping), -0.5f);
    // Still overdue when unpaused, so any positive delta fires it again.
    Timers.UnPauseTimer(Looping);
    Timers.Tick(0.001f);
    EXPECT_EQ(Calls, 2);
}

TEST_F(TimerManagerTest, ACallbackMayEndItsOwnTimerAndStillUseWhatItCaptured) {
    TickNow();
    FTimerHandle Handle;
    std::string Seen;
    // The lambda's captures live in the callback instance being called: clearing the timer must
    // not free them under the running call.
    const std::string Message(64, 'x');
    Timers.SetTimer(Handle, FTimerDelegate::CreateLambda([this, &Handle, &Seen, Message] {
                        // Both clears run inside the callback, before Message is read; Seen
                        // matching afterwards shows the captured copy was still valid.
                        Timers.ClearTimersOfObject(nullptr);
                        Timers.ClearTimer(Handle);
                        Seen = Message;
                    }),
                    1.0f, true);
    Timers.Tick(2.0f);
    EXPECT_EQ(Seen, Message);
}

TEST_F(TimerManagerTest, TimersArmedFromACallbackWaitForTheNextTick) {
    TickNow();
    FTimerHandle Outer, Inner;
    int32 InnerCalls = 0;
    // The outer one-shot arms Inner while Tick is running it.
    Timers.SetTimer(Outer, FTimerDelegate::CreateLambda([&] { Timers.SetTimer(Inner, Counter(InnerCalls), 0.5f, false); }),
                    1.0f, false);
    NextFrame();
    // Outer is due at 1.0 and the clock reaches 10.0; Inner, armed from the callback, is not run
    // by this same Tick.
    Timers.Tick(10.0f);
    EXPECT_EQ(InnerCalls, 0);
    EXPECT_EQ(Timers.GetTimerRemaining(Inner), 0.5f) << "counted from the clock the tick reached";
    // 0.5 leaves Inner exactly due, which does not fire; the 0.1 after it passes the due time.
    Timers.Tick(0.5f);
    EXPECT_EQ(InnerCalls, 0);
    Timers.Tick(0.1f);
    EXPECT_EQ(InnerCalls, 1);
}

// Held through MakeShared and bound with CreateSP; Calls counts OnTimer calls.
struct FListener : TSharedFromThis<FListener> {
    int32 Calls = 0;
    void OnTimer() { ++Calls; }
};

TEST_F(TimerManagerTest, TimersOfAnObjectStopWhenItIsGoneOrClearedByObject) {
    TickNow();
    int32 UnboundCalls = 0;
    FTimerHandle Weak, Unbound, Raw, Other;
    {
        TSharedRef<FListener> Listener = MakeShared<FListener>();
        // Bound through the shared pointer, so once Listener goes out of scope the delegate has no
        // object to call.
        Timers.SetTimer(Weak, FTimerDelegate::CreateSP(Listener, &FListener::OnTimer), 1.0f, true);
        Timers.Tick(1.5f);
        EXPECT_EQ(Listener->Calls, 1);
    }
    // Armed unbound (nothing to call), so it keeps looping.
    Timers.SetTimer(Unbound, FTimerDelegate(), 1.0f, true);
    // In this Tick, the looping timer whose object is gone is removed, while Unbound, which has no
    // binding at all, stays.
    Timers.Tick(1.5f);
    EXPECT_FALSE(Timers.TimerExists(Weak)) << "a looping timer stops once its object is gone";
    EXPECT_TRUE(Timers.TimerExists(Unbound));
    EXPECT_EQ(UnboundCalls, 0);

    FListener Owner, Bystander;
    Timers.SetTimer(Raw, FTimerDelegate::CreateRaw(&Owner, &FListener::OnTimer), 1.0f, true);
    Timers.SetTimer(Other, FTimerDelegate::CreateRaw(&Bystander, &FListener::OnTimer), 1.0f, true);
    FTimerHandle Paused, Pending;
    Timers.SetTimer(Paused, FTimerDelegate::CreateRaw(&Owner, &FListener::OnTimer), 1.0f, false);
    // A paused one-shot for Owner.
    Timers.PauseTimer(Paused);
    NextFrame();
    // Pending: armed in a new frame before that frame's Tick.
    Timers.SetTimer(Pending, FTimerDelegate::CreateRaw(&Owner, &FListener::OnTimer), 1.0f, false);
    // Clearing by object removes Owner's active, paused and pending timers alike and leaves
    // Bystander's.
    Timers.ClearTimersOfObject(&Owner);
    for (const FTimerHandle Handle : {Raw, Paused, Pending}) EXPECT_FALSE(Timers.TimerExists(Handle));
    EXPECT_TRUE(Timers.TimerExists(Other));
    // Other was armed at clock 3.0 and is due at 4.0; clock 8.0 gives 1 + floor((8 - 4) / 1) = 5
    // calls.
    Timers.Tick(5.0f);
    EXPECT_EQ(Owner.Calls, 0);
    EXPECT_EQ(Bystander.Calls, 5) << "four periods late";
}

TEST_F(TimerManagerTest, FindTimerHandleMatchesScriptCallbacksOnly) {
    // Script delegates with no object, told apart only by function name.
    const FTimerDynamicDelegate Script(nullptr, FName(u"OnTimerFired"));
    const FTimerDynamicDelegate OtherName(nullptr, FName(u"OnOtherTimer"));
    FTimerHandle Native, ScriptHandle;
    Timers.SetTimer(Native, FTimerDelegate(), 1.0f, true);
    // An empty dynamic delegate finds nothing, and the native timer is never matched.
    EXPECT_FALSE(Timers.FindTimerHandle(FTimerDynamicDelegate()).IsValid());
    Timers.SetTimer(ScriptHandle, Script, 1.0f, true);
    EXPECT_EQ(Timers.FindTimerHandle(Script), ScriptHandle);
    EXPECT_FALSE(Timers.FindTimerHandle(OtherName).IsValid());
    // A paused timer is still found.
    Timers.PauseTimer(ScriptHandle);
    EXPECT_EQ(Timers.FindTimerHandle(Script), ScriptHandle);
    Timers.ClearTimer(ScriptHandle);
    // Once cleared, the handle is no longer found.
    EXPECT_FALSE(Timers.FindTimerHandle(Script).IsValid());
}

// Many timers with exactly representable rates, a third cleared and some paused on the way: each
// looping timer fired as often as the catch-up rule says for its own due instants, whatever the
// heap went through.
TEST_F(TimerManagerTest, EveryTimerFiresAsOftenAsItsDueInstantsSayWhateverElseIsRemoved) {
    // Rates are k / 16 for k from 1 to 40 and each frame adds 1 / 16, so every due instant and
    // clock value is exact in float and double, and the counts below can be compared exactly.
    constexpr int32 NumTimers = 2000;
    constexpr int32 NumFrames = 320;
    constexpr double Delta = 1.0 / 16.0;
    // The fixed seed gives the same rates and pause picks on every run.
    std::mt19937 Random(7);
    TickNow();
    TArray<FTimerHandle> Handles;
    TArray<int32> Calls;
    TArray<float> Rates;
    Handles.SetNum(NumTimers);
    Calls.SetNum(NumTimers);
    for (int32 Index = 0; Index < NumTimers; ++Index) {
        Rates.Add(float(1 + Random() % 40) / 16.0f);
        Timers.SetTimer(Handles[Index], Counter(Calls[Index]), Rates[Index], true);
    }
    for (int32 Frame = 1; Frame <= NumFrames; ++Frame) {
        Timers.Tick(float(Delta));
        if (Frame == 100) {
            // Clears indices 0, 3, 6 and so on; the check below skips exactly those.
            for (int32 Index = 0; Index < NumTimers; Index += 3) Timers.ClearTimer(Handles[Index]);
        }
        // Paused and unpaused within one frame: the due instant is unchanged.
        if (Frame % 10 == 0) {
            // The index may belong to a cleared timer, in which case pause and unpause do nothing.
            const int32 Index = int32(Random() % NumTimers);
            Timers.PauseTimer(Handles[Index]);
            Timers.UnPauseTimer(Handles[Index]);
        }
    }
    // Index goes 1, 2, 4, 5, 7, 8 and so on: after an index with remainder 2 it jumps by 2,
    // skipping each multiple of 3.
    for (int32 Index = 1; Index < NumTimers; Index += (Index % 3 == 2) ? 2 : 1) {
        // One timer alone: fires when its due instant is strictly passed, catching up every
        // period up to and including the clock.
        int32 Expected = 0;
        // Armed at clock 0, so the first due instant is one rate later.
        double Due = Rates[Index];
        for (int32 Frame = 1; Frame <= NumFrames; ++Frame) {
            const double Clock = Frame * Delta;
            if (Due < Clock) {
                // Example with rate 3/16: at frame 3 the clock is 3/16, not past due; at frame 4
                // (4/16), count = 1 + floor((1/16) / (3/16)) = 1, and the next due is 6/16.
                const int32 Count = 1 + int32((Clock - Due) / Rates[Index]);
                Expected += Count;
                Due += Count * Rates[Index];
            }
        }
        ASSERT_EQ(Calls[Index], Expected) << "timer " << Index << " rate " << Rates[Index];
        // The final clock is 320 / 16 = 20, so remaining is the last due instant minus 20.
        EXPECT_EQ(Timers.GetTimerRemaining(Handles[Index]), float(Due - NumFrames * Delta));
    }
}

} // namespace
