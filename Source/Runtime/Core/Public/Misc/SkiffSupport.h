// Whether this engine runs as the separately installed Skiff build: decided once per process
// by the switch "skiff" or the marker file "Engine/Build/Skiff.txt" below the root directory.
#pragma once

#include "CoreTypes.h"

class FString;

struct FSkiffSupport {
    // The answer of the first call, kept for the process: the command line given to later
    // calls is ignored. Start-up thread first; any thread afterwards.
    static bool IsSkiff(const TCHAR* CmdLine);
    // The same rule uncached, for the root directory given.
    static bool IsSkiffBuild(const TCHAR* CmdLine, const FString& RootDir);
};
