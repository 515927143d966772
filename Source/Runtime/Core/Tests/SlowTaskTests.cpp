// Progress of nested slow tasks as the feedback context reports it, the progress dialog, and the
// older begin/end interface.
#include "Misc/FeedbackContext.h"
#include "Misc/ScopedSlowTask.h"

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Internationalization/Text.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace SlowTaskTests {

// Feedback context that counts dialog starts and finalizations while still calling the base
// methods, so the scope stack and GIsSlowTaskActive behave as usual, and records each progress
// report with its message as text.
class FRecordingContext : public FFeedbackContext {
public:
    struct FReport {
        float Fraction;
        FString Message;
    };
    std::vector<FReport> Reports;
    int32 DialogsStarted = 0;
    int32 DialogsFinalized = 0;

    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
    void StartSlowTask(const FText& Task, bool bShowCancelButton) override {
        ++DialogsStarted;
        FFeedbackContext::StartSlowTask(Task, bShowCancelButton);
    }
    void FinalizeSlowTask() override {
        ++DialogsFinalized;
        FFeedbackContext::FinalizeSlowTask();
    }
    void ProgressReported(float Fraction, FText Message) override { Reports.push_back({Fraction, Message.ToString()}); }
};

// Wraps UTF-16 text as FText for task and frame messages.
FText Text(const char16_t* Chars) { return FText::FromString(FString(Chars)); }

TEST(SlowTaskTest, NestedTasksSubdivideTheCurrentFrame) {
    FRecordingContext Context;
    FScopedSlowTask Outer(4.0f, Text(u"Outer"), &Context);
    Outer.EnterProgressFrame(1.0f);
    Outer.EnterProgressFrame(1.0f);
    {
        FScopedSlowTask Inner(2.0f, Text(u"Inner"), &Context);
        Inner.EnterProgressFrame(1.0f);
        Inner.EnterProgressFrame(1.0f);
        ASSERT_EQ(Context.GetScopeStack().Num(), 2);
        // The outer has completed 1 of 4 units and its current frame covers 1 more; the inner is
        // halfway, so 0.25 + 0.25 × 0.5 = 0.375.
        EXPECT_FLOAT_EQ(Context.GetScopeStack().GetProgressFraction(0), 0.375f);
        EXPECT_FLOAT_EQ(Context.GetScopeStack().GetProgressFraction(1), 0.5f);
        // A depth past the stack's top reports zero.
        EXPECT_EQ(Context.GetScopeStack().GetProgressFraction(2), 0.0f);
    }
    // Closing the inner task completed the outer's second frame.
    ASSERT_EQ(Context.GetScopeStack().Num(), 1);
    EXPECT_FLOAT_EQ(Outer.CompletedWork, 2.0f);
    EXPECT_FLOAT_EQ(Context.GetScopeStack().GetProgressFraction(0), 0.5f);

    // A frame never claims more than remains.
    Outer.EnterProgressFrame(10.0f);
    // Completed work is 2 of 4, so the requested frame of 10 is cut to the 2 units left.
    EXPECT_FLOAT_EQ(Outer.CurrentFrameScope, 2.0f);
}

TEST(SlowTaskTest, TaskOfNoWorkIsOneUnitThatNestedTasksFill) {
    FRecordingContext Context;
    FScopedSlowTask Outer(0.0f, Text(u"Outer"), &Context);
    // A total of zero becomes one unit.
    EXPECT_FLOAT_EQ(Outer.TotalAmount, 1.0f);
    FScopedSlowTask Inner(2.0f, FText(), &Context);
    Inner.EnterProgressFrame(1.0f);
    Inner.EnterProgressFrame(1.0f);
    // The outer entered no frame, yet the inner's half is reported as half of the outer's single
    // unit.
    EXPECT_FLOAT_EQ(Context.GetScopeStack().GetProgressFraction(0), 0.5f);
}

TEST(SlowTaskTest, OutermostFramesForceReportsAndOthersAreRateLimited) {
    FRecordingContext Context;
    FScopedSlowTask Outer(2.0f, Text(u"Loading"), &Context);
    Outer.EnterProgressFrame(1.0f);
    // The first frame of the outermost task reports at once, with the progress before that frame
    // (0) and the task's own message.
    ASSERT_EQ(Context.Reports.size(), 1u);
    EXPECT_EQ(Context.Reports[0].Fraction, 0.0f);
    EXPECT_EQ(Context.Reports[0].Message, FString(u"Loading"));

    {
        FScopedSlowTask Inner(2.0f, Text(u"Inner"), &Context);
        // Neither outermost nor owner of a dialog: not forced, and the last report was just now.
        Inner.EnterProgressFrame(1.0f);
        Context.RequestUpdateUI(false);
        EXPECT_EQ(Context.Reports.size(), 1u);
    }
    // The outer task, outermost again, reports at once; a frame message replaces its own.
    Outer.EnterProgressFrame(1.0f, Text(u"Second half"));
    // One more report came in between; the outer's second frame begins after 1 of 2 units, giving
    // 0.5.
    ASSERT_EQ(Context.Reports.size(), 3u);
    EXPECT_FLOAT_EQ(Context.Reports[2].Fraction, 0.5f);
    EXPECT_EQ(Context.Reports[2].Message, FString(u"Second half"));
}

TEST(SlowTaskTest, DialogIsOpenedOnceAndClosedByItsOwner) {
    FRecordingContext Context;
    ASSERT_FALSE(GIsSlowTaskActive);
    {
        FScopedSlowTask Outer(1.0f, Text(u"Outer"), &Context);
        // The outermost task opens the dialog and so owns it.
        EXPECT_TRUE(Outer.MakeDialog());
        EXPECT_TRUE(GIsSlowTaskActive);
        {
            FScopedSlowTask Inner(1.0f, Text(u"Inner"), &Context);
            // With a dialog already open the inner reports success without opening one, so it will
            // finalize nothing.
            EXPECT_TRUE(Inner.MakeDialog());
            EXPECT_FALSE(Inner.bCreatedDialog);
        }
        EXPECT_EQ(Context.DialogsStarted, 1);
        EXPECT_EQ(Context.DialogsFinalized, 0);
    }
    // Only the owner's destruction finalized the dialog and cleared GIsSlowTaskActive.
    EXPECT_EQ(Context.DialogsFinalized, 1);
    EXPECT_FALSE(GIsSlowTaskActive);

    GIsRunningCommandlet = true;
    {
        FScopedSlowTask Task(1.0f, FText(), &Context);
        // No dialog is made while running a commandlet.
        EXPECT_FALSE(Task.MakeDialog());
    }
    GIsRunningCommandlet = false;
    GIsLoadingPlayInEditorWorld = true;
    {
        FScopedSlowTask Task(1.0f, FText(), &Context);
        // While a play-in-editor world loads, the dialog opens only when the second argument is
        // true; that open is the second start counted below.
        EXPECT_FALSE(Task.MakeDialog(false, false));
        EXPECT_TRUE(Task.MakeDialog(false, true));
    }
    GIsLoadingPlayInEditorWorld = false;
    EXPECT_EQ(Context.DialogsStarted, 2);
    EXPECT_FALSE(GIsSlowTaskActive);
}

TEST(SlowTaskTest, TasksWithoutContextOrOffTheGameThreadAreDisabled) {
    FRecordingContext Context;
    FScopedSlowTask Orphan(1.0f, FText(), nullptr);
    // A task with no context is disabled; its frame and dialog calls below do nothing.
    EXPECT_FALSE(Orphan.bEnabled);
    Orphan.EnterProgressFrame(1.0f);
    EXPECT_FALSE(Orphan.MakeDialog());

    const bool bKnownBefore = GGameThreadKnown;
    const uint32 GameThreadBefore = GGameThreadIdentifier;
    // Marks this thread as the game thread so the worker below is not; both globals are restored
    // after the join.
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    bool bEnabledOnWorker = true;
    std::thread Worker([&Context, &bEnabledOnWorker]() {
        FScopedSlowTask Task(1.0f, FText(), &Context);
        bEnabledOnWorker = Task.bEnabled;
    });
    Worker.join();
    GGameThreadKnown = bKnownBefore;
    GGameThreadIdentifier = GameThreadBefore;
    EXPECT_FALSE(bEnabledOnWorker);
    // The worker's disabled task never joined the context's scope stack.
    EXPECT_EQ(Context.GetScopeStack().Num(), 0);
}

TEST(SlowTaskTest, LegacyTasksFollowBeginUpdateAndEnd) {
    FRecordingContext Context;
    // Ending with no task open is tolerated.
    Context.EndSlowTask();
    Context.BeginSlowTask(Text(u"Legacy"), false);
    ASSERT_EQ(Context.GetScopeStack().Num(), 1);
    // The legacy begin pushes a scoped task that the context holds.
    FScopedSlowTask& Task = *Context.GetScopeStack()[0];
    Context.UpdateProgress(1, 4);
    // Progress of 1 of 4 sets a total of 4 with 1 unit done and a frame covering the remaining 3,
    // whose own progress is zero.
    EXPECT_FLOAT_EQ(Context.GetScopeStack().GetProgressFraction(0), 0.25f + 0.75f * 0.0f);
    EXPECT_FLOAT_EQ(Task.CurrentFrameScope, 3.0f);

    Context.StatusUpdate(0, 10, Text(u"Only the message"));
    EXPECT_FLOAT_EQ(Task.TotalAmount, 4.0f);
    // This status update changed only the frame message; the total stays 4.
    EXPECT_EQ(Task.FrameMessage.ToString(), FString(u"Only the message"));

    // A task of no units would make the fraction undefined.
    Context.UpdateProgress(0, 0);
    EXPECT_FLOAT_EQ(Task.TotalAmount, 4.0f);

    // The nested legacy task asks for a dialog; as the one that opened it, its end finalizes it
    // and leaves only the first task on the stack.
    Context.BeginSlowTask(Text(u"Nested"), true);
    EXPECT_EQ(Context.DialogsStarted, 1);
    Context.EndSlowTask();
    EXPECT_EQ(Context.DialogsFinalized, 1);
    EXPECT_EQ(Context.GetScopeStack().Num(), 1);
    // The context closes what is still open when it goes.
}

} // namespace SlowTaskTests
