// The console variables and commands that Core owns on behalf of the renderer, networking, the
// log console and the platform layer, so that ini files and the command line can set them before
// any of those modules is loaded. Registered before main; read a value through the returned
// variable, which stays valid for the whole process.
#pragma once

#include "CoreTypes.h"

class FConsoleVariableTable;
class FConsoleCommandTable;

// Core's owned variables.
const FConsoleVariableTable& GetCoreConsoleVariables();
// Core's two commands ("CPUTime.Dump", "TestParallelFor").
const FConsoleCommandTable& GetCoreConsoleCommands();
