// Process entry and the guarded main of the engine.
#pragma once

#include "CoreTypes.h"

// Runs the engine with the given command line (without the executable's own name): stores the
// command line, prepares the fatal-error history, installs the console feedback device as the
// warning device, attaches the output devices and creates the console manager. Returns the
// process exit code. A fatal error
// inside ends the process with exit code 3 and the message on standard error.
int32 GuardedMain(const TCHAR* CmdLine);
