// FFeedbackContext: the output device through which long operations talk to the user. It
// collects warnings and errors (a commandlet prints them as a summary), answers yes/no questions
// and reports progress. Progress comes from a stack of scoped slow tasks (Misc/ScopedSlowTask.h):
// nested tasks subdivide the current frame of the task around them, and the overall fraction of
// the outermost task reaches ProgressReported at most every 0.2 seconds unless forced. Slow
// tasks and progress are game-thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/OutputDevice.h"
#include "Templates/SharedPointer.h"

class FText;
class FScopedSlowTask;

// Supplies the text a feedback context puts before every line it prints (for example the file
// and line being processed).
class FContextSupplier {
public:
    virtual ~FContextSupplier() = default;
    virtual FString GetContext() = 0;
};

// The open scoped slow tasks of one feedback context, outermost first.
class FSlowTaskStack : public TArray<FScopedSlowTask*> {
public:
    // The overall fraction done of the task at Index, folding in every task nested inside it;
    // 0 for an index beyond the last task.
    float GetProgressFraction(int32 Index) const;
};

class FFeedbackContext : public FOutputDevice {
public:
    FFeedbackContext();
    // Destroys the tasks still open through BeginSlowTask, innermost first.
    ~FFeedbackContext() override;
    FFeedbackContext(const FFeedbackContext&) = delete;
    FFeedbackContext& operator=(const FFeedbackContext&) = delete;

    // Asks a yes/no question; true for yes. This base asks nobody and answers no.
    virtual bool YesNo(const FText& Question);
    // Whether the user asked to cancel the running slow task; nobody can here.
    virtual bool ReceivedUserCancel() { return false; }
    // Opens the progress dialog. This base shows nothing and only sets GIsSlowTaskActive.
    virtual void StartSlowTask(const FText& Task, bool bShowCancelButton);
    // Closes the progress dialog; this base clears GIsSlowTaskActive.
    virtual void FinalizeSlowTask();
    // The outermost task's overall fraction (0 to 1) and message; this base shows nothing.
    virtual void ProgressReported(float TotalProgressInterp, FText DisplayMessage);
    virtual FContextSupplier* GetContext() const { return nullptr; }
    // This base keeps no context.
    virtual void SetContext(FContextSupplier* InSupplier) { (void)InSupplier; }

    // Reports progress through ProgressReported, unless not forced and no more than 0.2 seconds
    // have passed since the last report of the process.
    void RequestUpdateUI(bool bForceUpdate = false);

    // The older interface, whose tasks live on the heap: Begin opens a task of no work of its
    // own (with a dialog when asked), End closes the last one (nothing when none is open).
    void BeginSlowTask(const FText& Task, bool bShowProgressDialog, bool bShowCancelButton = false);
    // Sets the last legacy task to Numerator of Denominator units done; ignored without a legacy
    // task or with a Denominator that is not positive.
    void UpdateProgress(int32 Numerator, int32 Denominator);
    // As UpdateProgress when both numbers are positive, then the message of the current frame.
    void StatusUpdate(int32 Numerator, int32 Denominator, const FText& StatusText);
    void EndSlowTask();

    FSlowTaskStack& GetScopeStack() { return *ScopeStack; }

    // Lines the run reported; filled by devices that collect them.
    TArray<FString> Warnings;
    TArray<FString> Errors;
    // Whether warnings count as errors.
    bool bTreatWarningsAsErrors = false;

private:
    TSharedRef<FSlowTaskStack> ScopeStack;
    TArray<FScopedSlowTask*> LegacyTasks;
};
