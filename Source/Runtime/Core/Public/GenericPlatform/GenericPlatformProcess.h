// Process services every platform shares: the pools of synchronisation events, the naming of
// module files and the shader directories.
#pragma once

#include "CoreTypes.h"

class FEvent;

struct FGenericPlatformProcess {
    // An event of that kind from its pool, or a new one (FPlatformProcess::CreateSynchEvent) when
    // the pool is empty; null only when no event can be made. A manual-reset event comes out not
    // signalled; an auto-reset one in the state it was returned in. The caller holds it until it
    // gives it back with ReturnSyncEventToPool. Any thread.
    static FEvent* GetSyncEventFromPool(bool bIsManualReset = false);
    // Puts an event back (a manual-reset event is reset first). Null is ignored. Any thread.
    static void ReturnSyncEventToPool(FEvent* Event);
    // The text module file names start with (before the executable's name part): none.
    static const TCHAR* GetModulePrefix() { return TEXT(""); }
    // The engine's shader source directory, "<engine dir>/Shaders". Computed on the first call
    // and kept for the process's life. Game thread (the cache is not locked).
    static const TCHAR* ShaderDir();
    // Deletes the shader working directory with everything in it; nothing when it is missing.
    static void CleanShaderWorkingDir();
};
