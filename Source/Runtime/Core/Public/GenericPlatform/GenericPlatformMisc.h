// Miscellaneous platform services whose answers hold on every platform; the platform's own
// class (FPlatformMisc) derives from this one and hides what it does differently. All
// functions are static and keep no state.
#pragma once

#include "CoreTypes.h"

class FString;

struct FGenericPlatformMisc {
    // "Win64": the name matched (ignoring case) against the platform lists of plugin and module
    // descriptors.
    static const TCHAR* GetPlatformName() { return TEXT("Win64"); }
    // "PCD3D_SM5": the shader format the platform's shaders are compiled to by default.
    static const TCHAR* GetDefaultShaderFormat() { return TEXT("PCD3D_SM5"); }
    // The graphics adapter brand given when no adapter attached to the desktop is found.
    static const TCHAR* GetGenericGPUBrand() { return TEXT("GenericGPUBrand"); }
    // "Commandlet" while the process runs a commandlet, else "Game".
    static const TCHAR* GetEngineModeName();
    // The name of the locale the process runs in as the Unicode library reports it ("en_US");
    // characters it cannot give as text become '?'.
    static FString GetDefaultLocale();

    // With Force the process ends at once (abort); otherwise the engine's exit request flag is
    // set and the call returns: the engine loop ends its frame loop when it sees the flag.
    static void RequestExit(bool Force);
    // A file operation failed in a way the engine cannot recover from: a fatal error naming the
    // file ("Unknown file" for null). Never returns.
    FW_NORETURN static void HandleIOFailure(const TCHAR* Filename);
    // Hands the text to the debugger output of the system (nothing without a debugger).
    static void LowLevelOutputDebugString(const TCHAR* Message);
};
