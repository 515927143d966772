// Process entry and the guarded main of the engine.
#pragma once

#include "CoreTypes.h"

// Stacks the platform file layers over the current top of the chain, in the order "PakFile",
// "CachedReadFile", "SandboxFile", "LogFile": each layer that exists, wants to be used with this
// command line and initialises over the current top becomes the new top. Layers that are not
// built are not found and are skipped. Returns whether the top changed. Start-up only, before
// other threads use files.
bool StackPlatformFileLayers(const TCHAR* CmdLine);

// Runs the engine with the given command line (without the executable's own name): stores the
// command line, starts the text localisation manager, prepares the fatal-error history, stacks
// the platform file layers, installs the console feedback device as the warning device,
// attaches the output devices, creates the console manager, loads the global configurations
// (GConfig), applies the console variables of the ini files and the log settings, builds the
// named colour table, chooses the culture and loads its localisation resources, and runs the
// smoke tests when they are forced. Returns the process exit code. A fatal error inside ends
// the process with exit code 3 and the message on standard error.
int32 GuardedMain(const TCHAR* CmdLine);

// Writes the changed configuration files and deletes GConfig; the process entry calls it after
// GuardedMain returns.
void EngineExit();
