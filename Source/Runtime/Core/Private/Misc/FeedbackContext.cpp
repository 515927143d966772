/*
 * Tracks nested slow tasks on a per-context stack, folds them into one progress fraction, and
 * throttles how often that fraction reaches the user interface. A scoped task pushes itself on
 * construction when it has a context and is on the game thread. EnterProgressFrame advances its
 * work, and its destructor removes it and completes the enclosing task's frame. BeginSlowTask,
 * UpdateProgress and EndSlowTask drive heap tasks held in LegacyTasks on the same stack. The
 * throttle's timestamps are shared by every context.
 */
#include "Misc/FeedbackContext.h"

#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"
#include "Misc/ScopedSlowTask.h"

namespace FeedbackContextDetail {

// Progress reports reach the user interface at most this often unless forced.
constexpr double ReportIntervalSeconds = 0.2;

// Of the whole process: several contexts still share one screen. Game thread only.
double LastReportTime = 0.0;
// Lets the first report only stamp the time, so an unforced update waits a full interval.
bool bReportedBefore = false;

// The message a task shows: its frame's, else its own.
const FText& ShownMessage(const FScopedSlowTask& Task) {
    return Task.FrameMessage.IsEmpty() ? Task.DefaultMessage : Task.FrameMessage;
}

} // namespace FeedbackContextDetail

// ---- FSlowTaskStack ----

float FSlowTaskStack::GetProgressFraction(int32 Index) const {
    // Works from the innermost task outward; each task's fraction is its completed work plus its
    // current frame scaled by the fraction inside it. For example, with inner 1 of 4 done, inner =
    // 0.25, and with outer 4 of 10 done and a frame of 2, outer = (4 + 2 * 0.25) / 10 = 0.45.
    float Fraction = 0.0f;
    for (int32 TaskIndex = Num() - 1; TaskIndex >= Index && TaskIndex >= 0; --TaskIndex) {
        const FScopedSlowTask& Task = *(*this)[TaskIndex];
        Fraction = (Task.CompletedWork + Task.CurrentFrameScope * Fraction) / Task.TotalAmount;
    }
    return Fraction;
}

// ---- FFeedbackContext ----

FFeedbackContext::FFeedbackContext() : ScopeStack(MakeShared<FSlowTaskStack>()) {}

FFeedbackContext::~FFeedbackContext() {
    // Tasks unwind innermost first, as scoped tasks do.
    while (LegacyTasks.Num() > 0) EndSlowTask();
}

bool FFeedbackContext::YesNo(const FText& Question) {
    (void)Question;
    // The default answer is always no.
    return false;
}

void FFeedbackContext::StartSlowTask(const FText& Task, bool bShowCancelButton) {
    (void)Task;
    (void)bShowCancelButton;
    // Only raises the global flag; MakeDialog relies on it to record that a dialog was created.
    GIsSlowTaskActive = true;
}

void FFeedbackContext::FinalizeSlowTask() { GIsSlowTaskActive = false; }

void FFeedbackContext::ProgressReported(float TotalProgressInterp, FText DisplayMessage) {
    (void)TotalProgressInterp;
    (void)DisplayMessage;
}

void FFeedbackContext::RequestUpdateUI(bool bForceUpdate) {
    using namespace FeedbackContextDetail;
    const double Now = FPlatformTime::Seconds();
    if (!bReportedBefore) {
        bReportedBefore = true;
        LastReportTime = Now;
    }
    // Unforced updates pass only once strictly more than 0.2 seconds have gone by.
    if (!bForceUpdate && Now - LastReportTime <= ReportIntervalSeconds) return;
    LastReportTime = Now;

    if (ScopeStack->Num() == 0) return;
    // Reports the whole stack's fraction with the outermost task's message.
    ProgressReported(ScopeStack->GetProgressFraction(0), ShownMessage(*(*ScopeStack)[0]));
}

void FFeedbackContext::BeginSlowTask(const FText& Task, bool bShowProgressDialog, bool bShowCancelButton) {
    // Zero work becomes one unit in the constructor, so this task's progress comes entirely from
    // what UpdateProgress sets.
    FScopedSlowTask* NewTask = new FScopedSlowTask(0.0f, Task, this);
    if (bShowProgressDialog) NewTask->MakeDialog(bShowCancelButton, false);
    LegacyTasks.Add(NewTask);
}

void FFeedbackContext::UpdateProgress(int32 Numerator, int32 Denominator) {
    // A task of no units would make every fraction above it infinite or undefined.
    if (LegacyTasks.Num() == 0 || Denominator <= 0) return;
    FScopedSlowTask& Task = *LegacyTasks.Last();
    Task.TotalAmount = float(Denominator);
    Task.CompletedWork = float(Numerator);
    // For 3 of 10, completed work is 3 and the frame covers the other 7, so a task inside it fills
    // that remainder.
    Task.CurrentFrameScope = float(Denominator - Numerator);
    RequestUpdateUI(false);
}

void FFeedbackContext::StatusUpdate(int32 Numerator, int32 Denominator, const FText& StatusText) {
    if (LegacyTasks.Num() == 0) return;
    // Progress changes only when both counts are positive, but the message always replaces the
    // frame message.
    if (Numerator > 0 && Denominator > 0) UpdateProgress(Numerator, Denominator);
    LegacyTasks.Last()->FrameMessage = StatusText;
    RequestUpdateUI(false);
}

void FFeedbackContext::EndSlowTask() {
    if (LegacyTasks.Num() == 0) return;
    // Deleting the task runs its destructor, which takes it off the scope stack.
    FScopedSlowTask* Task = LegacyTasks.Pop();
    delete Task;
}

// ---- FScopedSlowTask ----

FScopedSlowTask::FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage, FFeedbackContext* InContext)
    : DefaultMessage(InDefaultMessage), TotalAmount(InAmountOfWork), StartTime(FPlatformTime::Seconds()),
      bEnabled(InContext != nullptr && IsOnGameThread()), Context(InContext) {
    // A task of no stated work becomes one unit whose single frame spans it, so its progress is
    // its nested tasks' progress: an inner task at 0.5 shows as 0.5.
    if (TotalAmount == 0.0f) {
        TotalAmount = 1.0f;
        CurrentFrameScope = 1.0f;
    }
    // Only enabled tasks join the stack, and the destructor likewise acts only for them.
    if (bEnabled) Context->GetScopeStack().Add(this);
}

FScopedSlowTask::~FScopedSlowTask() {
    if (!bEnabled) return;
    if (bCreatedDialog) Context->FinalizeSlowTask();
    FSlowTaskStack& Stack = Context->GetScopeStack();
    const int32 Index = Stack.Find(this);
    if (Index != INDEX_NONE) Stack.RemoveAt(Index);

    if (Stack.Num() > 0) {
        // Closing a nested task completes the frame of the task around it.
        FScopedSlowTask& Outer = *Stack.Last();
        Outer.CompletedWork += Outer.CurrentFrameScope;
        const float Remaining = Outer.TotalAmount - Outer.CompletedWork;
        Outer.CurrentFrameScope = Remaining < 0.0f ? Remaining : 0.0f;
        // Forces the report when the outer task owns a dialog or is outermost.
        if (Outer.bEnabled) Outer.Context->RequestUpdateUI(Outer.bCreatedDialog || Stack[0] == &Outer);
    }
}

void FScopedSlowTask::EnterProgressFrame(float ExpectedWorkThisFrame, const FText& Text) {
    CompletedWork += CurrentFrameScope;
    const float Remaining = TotalAmount - CompletedWork;
    // The frame is clamped to the work left. For example, with 10 total and 6 done, asking for 5
    // gives a frame of 4.
    CurrentFrameScope = ExpectedWorkThisFrame < Remaining ? ExpectedWorkThisFrame : Remaining;
    FrameMessage = Text;
    if (bEnabled) {
        FSlowTaskStack& Stack = Context->GetScopeStack();
        Context->RequestUpdateUI(bCreatedDialog || (Stack.Num() > 0 && Stack[0] == this));
    }
}

bool FScopedSlowTask::MakeDialog(bool bShowCancelButton, bool bAllowInPIE) {
    // Returns whether a dialog is allowed, not whether one was made. A dialog is created only when
    // no slow task is already active, so only the first allowed task on the stack gets one.
    const bool bAllowed = bEnabled && !GIsSilent && (bAllowInPIE || !GIsLoadingPlayInEditorWorld) &&
                          !GIsRunningCommandlet && IsOnGameThread();
    if (bAllowed && !GIsSlowTaskActive) {
        Context->StartSlowTask(FeedbackContextDetail::ShownMessage(*this), bShowCancelButton);
        if (GIsSlowTaskActive) bCreatedDialog = true;
    }
    return bAllowed;
}
