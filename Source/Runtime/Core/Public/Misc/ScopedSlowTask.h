// FScopedSlowTask: one level of progress of a long operation. A task divides its work into units;
// EnterProgressFrame starts the next frame of units, and tasks made inside a frame subdivide it.
// Tasks are destroyed in the reverse order of their construction. Only tasks made on the game
// thread with a feedback context take part (join the context's stack and report); others are
// disabled and do nothing.
#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"

class FFeedbackContext;

class FScopedSlowTask {
public:
    // An amount of 0 counts as one unit, all of it in the first frame, so that tasks nested
    // inside still move the fraction.
    explicit FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(),
                             FFeedbackContext* InContext = GFeedbackContext);
    // Closes the dialog this task opened, leaves the stack, and completes the current frame of
    // the task around it.
    ~FScopedSlowTask();
    FScopedSlowTask(const FScopedSlowTask&) = delete;
    FScopedSlowTask& operator=(const FScopedSlowTask&) = delete;

    // Completes the current frame and starts one of ExpectedWorkThisFrame units (no more than
    // remain), showing Text while it runs.
    void EnterProgressFrame(float ExpectedWorkThisFrame = 1.0f, const FText& Text = FText());

    // Opens the context's progress dialog when none is up. A dialog is allowed only for an
    // enabled task on the game thread, outside silent runs and commandlets, and (unless
    // bAllowInPIE) while no play-in-editor world loads; returns whether it was allowed.
    bool MakeDialog(bool bShowCancelButton = false, bool bAllowInPIE = false);

    FText DefaultMessage;
    FText FrameMessage;
    float TotalAmount;
    // Units done before the current frame.
    float CompletedWork = 0.0f;
    // Units of the current frame.
    float CurrentFrameScope = 0.0f;
    double StartTime;
    bool bEnabled;
    bool bCreatedDialog = false;
    FFeedbackContext* Context;
};
