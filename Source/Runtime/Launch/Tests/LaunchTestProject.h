// Every game run loads the game's project file; the test programs do not live in the game's
// folder, so their runs name the project file (in the source tree) as their first argument.
#pragma once

#include "Containers/String.h"
#include "TestPaths.h"

// The arguments of a run, after the project file.
inline FString WithTestProject(const TCHAR* Arguments) {
    return FString(u"\"") + FString(FwTestPaths::SourceRoot) + u"/Fencewatch/Fencewatch.uproject\" " + Arguments;
}
// A whole command line: the executable's name, the project file, the arguments.
inline FString ExeWithTestProject(const TCHAR* Arguments) { return FString(u"Fencewatch ") + WithTestProject(Arguments); }
