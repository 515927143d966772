// FPlatformFileManager: remembers the top of the platform file chain. The chain is stacked at
// start-up, before other threads use files, and only grows; a layer that became the top stays
// for the rest of the run.
#pragma once

#include "CoreTypes.h"

class IPlatformFile;

class FPlatformFileManager {
public:
    // The process-wide manager, created on first use.
    static FPlatformFileManager& Get();

    // The top layer; the physical layer until another was set.
    IPlatformFile& GetPlatformFile();
    // Makes the layer the top of the chain, then calls its OnActivated. The layer must live as
    // long as the process.
    void SetPlatformFile(IPlatformFile& NewTopmostPlatformFile);
    // "LogFile" and "CachedReadFile" (compared exactly) are the built-in wrapper layers, one
    // each per process. Any other name is that of a module supplying a layer; null when there is
    // no such module.
    IPlatformFile* FindPlatformFile(const TCHAR* Name);

private:
    IPlatformFile* TopmostPlatformFile = nullptr;
};
