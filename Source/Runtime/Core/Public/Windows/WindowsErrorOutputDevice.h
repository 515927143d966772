// The error output device of the Windows platform: the end of every fatal error. Inside the
// guarded main it raises a structured exception that the crash handler turns into a report;
// elsewhere it handles the error itself and ends the process with exit code 3. ErrorOutputDevice
// (Misc/CoreGlobals.h) points at the one instance, which exists from static initialisation on
// and is never destroyed (fatal errors can happen while static objects are being destroyed).
#pragma once

#include "Misc/OutputDevice.h"

class FWindowsErrorOutputDevice : public FOutputDevice {
public:
    constexpr FWindowsErrorOutputDevice() = default;

    // Writes Text to standard error, then: inside the guarded main, raises the structured
    // exception with code 1; otherwise HandleError, tears the log down and ends the process
    // with exit code 3. Does not return, except when another thread is already handling a
    // critical error (the caller then waits for that thread to end the process).
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // The first call only (any thread): marks the critical error, stops the run, announces the
    // error, delivers the log's waiting lines, frees the mouse, copies ErrorHistory to the
    // clipboard, launches the auto-reporter when it is used, and announces the shut-down.
    virtual void HandleError();
};
