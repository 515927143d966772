// Process entry and the guarded main of the engine.
#pragma once

#include "CoreTypes.h"

// Runs the engine with the given command line (without the executable's own name).
// Returns the process exit code.
int32 GuardedMain(const TCHAR* CmdLine);
