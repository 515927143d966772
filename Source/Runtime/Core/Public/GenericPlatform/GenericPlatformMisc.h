// Platform services every platform shares: defaults whose answers hold everywhere, the
// identifiers of this machine and account, the network address texts, build configuration
// names and the text form of a symbolised stack frame. FPlatformMisc (HAL/PlatformMisc.h)
// derives from it and hides what it does differently. All functions are static.
#pragma once

#include "CoreTypes.h"

class FString;
struct FGuid;
struct FProgramCounterSymbolInfo;

namespace EBuildConfigurations {
enum Type : int32 {
    Unknown = 0,
    Debug = 1,
    DebugGame = 2,
    Development = 3,
    Shipping = 4,
    Test = 5,
};
}

// What the platform's symbol lookup found for one program counter. The names are 8-bit text,
// each at most 1023 characters and terminated; empty when unknown.
struct FProgramCounterSymbolInfo {
    ANSICHAR ModuleName[1024] = {};
    ANSICHAR FunctionName[1024] = {};
    ANSICHAR Filename[1024] = {};
    int32 LineNumber = 0;
    int32 SymbolDisplacement = 0;
    uint64 OffsetInModule = 0;
    uint64 ProgramCounter = 0;
};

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

    // The machine's identifier, kept as the stored value "MachineId" (store "Cinder Games",
    // section "Vortan Engine/Identifiers", 32 hex digits). Read on the first call; when it is
    // missing or not a GUID a new one is made and stored. All zero while it cannot be stored
    // (a later call tries again). Start-up thread: the cache is not locked.
    static FGuid GetMachineId();
    // The stored value "AccountId" beside it, or the empty text.
    static FString GetAccountId();
    // The first network adapter's hardware address as two lower-case hex digits per byte, in
    // order, without separators; empty when there is none.
    static FString GetMacAddressString();
    // The MD5 digest of GetMacAddressString's characters (one byte each) as 32 lower-case hex
    // digits; the digest of no bytes when there is no address.
    static FString GetHashedMacAddressString();
    // "Unknown", "Debug", "DebugGame", "Development", "Shipping" or "Test"; "Unknown" for any
    // other value. Static text.
    static const TCHAR* GetBuildConfigurationName(EBuildConfigurations::Type Configuration);
    // Appends one frame's line to the 8-bit text in Output (OutputSize bytes, terminator
    // included, never written beyond): the module file name without its folder, "!" and the
    // function when known, " {0x<16 hex digits>} + <displacement> bytes", and " [<file>:<line>]"
    // (cut to 63 characters) when file and line are known. Returns whether the function was
    // known; false without writing when Output is null or OutputSize 0.
    static bool FormatSymbolLine(const FProgramCounterSymbolInfo& Info, ANSICHAR* Output, uint32 OutputSize);
};
