// Process-wide state of the core: what kind of run this is, the engine's clock and frame
// counter, and the devices and buffers of the fatal-error path. Plain globals: start-up code
// writes them on the main thread, everybody reads them.
#pragma once

#include "CoreTypes.h"
#include "Misc/App.h"
#include "Misc/OutputDevice.h"

class FFeedbackContext;

// ---- The run ----
// True while the engine loop runs.
extern bool GIsRunning;
// Set by FPlatformMisc::RequestExit(false); the engine loop ends its run when it sees it.
extern bool bRequestingExit;
// True when the process is a client (shows and asks the user); set by engine start-up.
extern bool GIsClient;
// Set by the automation test framework while tests run: questions answer themselves.
extern bool AutomationTestsRunning;
// The same flag under the name the automation framework uses: true while a test environment is
// installed.
extern bool& GIsRunningAutomationTest;
// Set while a progress dialog opened for a slow task is up; work that must not start during a
// slow task (automation tests) tests it.
extern bool GIsSlowTaskActive;
// Set by the world code while a play-in-editor world is loaded.
extern bool GIsLoadingPlayInEditorWorld;
// Set for runs that show nothing to the user (no progress dialogs).
extern bool GIsSilent;
// Set by code that knows the run has nobody to answer questions (see IsUnattended).
extern bool GIsUnattended;
// The game's name, at most 63 characters; "Fencewatch" until start-up sets another.
extern TCHAR GGameName[64];

// True when the command line holds the switch "UNATTENDED" (tested once the command line is
// set, then remembered) or GIsUnattended is set.
bool IsUnattended();

// ---- Time ----
// Frames the engine loop has begun; log time prefixes show it modulo 1000.
extern uint64 GFrameCounter;
// FPlatformTime::Seconds() when timing was initialised (static initialisation).
extern double GStartTime;
// The time prefix that devices formatting log lines use; start-up sets it.
extern ELogTimes::Type GLogTimeMode;

// ---- Devices ----
// Ends the process on a fatal error; Serialize never returns. Never null: until the platform
// installs its own, a core device writes the error to standard error, delivers the log's
// waiting lines, flushes its devices and ends the process with exit code 3.
extern FOutputDevice* ErrorOutputDevice;
// Receives warnings shown to the user and the text of dialogs nobody answers; may be null.
extern FFeedbackContext* WarningOutputDevice;
// The process's current feedback context: the warning output device under its other name (the
// automation framework swaps in its own while a test runs). May be null.
extern FFeedbackContext*& GFeedbackContext;
// The console window device of the platform, null until one is created. The device set-up adds
// it to the log redirector unless the command line holds "NOCONSOLE".
extern FOutputDevice* GLogConsole;

// ---- Fatal-error state ----
// Set when an error device starts handling the first fatal error; never cleared. While set,
// ReportAssertionFailure does nothing.
extern bool bCriticalErrorInProgress;
// The text a crash report shows: the last fatal error's description (16383 characters at
// most, always terminated). Written under the error lock by ReportFatalError.
extern TCHAR ErrorHistory[16384];
extern TCHAR ErrorDescription[4096];
