// FFeedbackContext: an output device that can also ask the user and collects the warnings
// and errors a run reports (a commandlet prints them as a summary). Only what the core's log
// devices need is here; progress reporting belongs with the slow-task services.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/OutputDevice.h"

class FText;

// Supplies the text a feedback context puts before every line it prints (for example the file
// and line being processed).
class FContextSupplier {
public:
    virtual ~FContextSupplier() = default;
    virtual FString GetContext() = 0;
};

class FFeedbackContext : public FOutputDevice {
public:
    // Asks a yes/no question; true for yes. This base asks nobody and answers no.
    virtual bool YesNo(const FText& Question);
    virtual FContextSupplier* GetContext() const { return nullptr; }
    // This base keeps no context.
    virtual void SetContext(FContextSupplier* InSupplier) { (void)InSupplier; }

    // Lines the run reported; filled by devices that collect them.
    TArray<FString> Warnings;
    TArray<FString> Errors;
    // Whether warnings count as errors.
    bool TreatWarningsAsErrors = false;
};
