// FConsoleFeedbackDevice: the feedback context of a process whose user sits at a console.
// Errors, warnings and display lines are printed on standard output; every line is also passed
// on to the log redirector (unless this device is registered there itself). Questions are
// asked on standard output and answered on standard input. Start-up installs it as the
// WarningOutputDevice. Takes no lock of its own.
#pragma once

#include "CoreTypes.h"
#include "Misc/FeedbackContext.h"

class FConsoleFeedbackDevice : public FFeedbackContext {
public:
    // Error, Warning and Display lines go to standard output as "[<context> : ]<log line>" (a
    // Warning in the error form when warnings count as errors); a commandlet also collects them
    // in Errors or Warnings. Every line then goes to the log redirector when this device is not
    // registered there, and to the auxiliary device.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // Prints the question and " (Y/N): ". True without reading when the process is not a
    // client, runs "UNATTENDED" or runs automation tests (it then prints "Y"), or when standard
    // input is closed; otherwise true exactly when the answer line starts with 'Y' or 'y'.
    bool YesNo(const FText& Question) override;
    // Supplies a prefix for printed lines; null for none. (GetContext keeps answering null.)
    void SetContext(FContextSupplier* InSupplier) override { Context = InSupplier; }

    FContextSupplier* Context = nullptr;
    // Receives every line too when set.
    FOutputDevice* AuxiliaryDevice = nullptr;
};

// The process's console feedback device, made on the first call.
FConsoleFeedbackDevice* GetConsoleFeedbackDevice();
