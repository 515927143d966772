/*
 * Generic fallbacks for platform queries: the engine mode name, exit requests, fatal I/O
 * reporting, debug output, build configuration names and call-stack line formatting. The machine
 * id is read from the platform's stored-value area under a fixed store and section. When it is
 * missing or cannot be parsed, a new one is created and written back, and the result is cached in
 * GMachineId for later calls. The account id comes from the same store and section under another
 * key. The MAC helpers turn the platform's raw address bytes into lowercase hex, and the hashed
 * form runs that hex text through MD5.
 */
#include "GenericPlatform/GenericPlatformMisc.h"

#include "Containers/String.h"
#include "HAL/DebugOutput.h"
#include "HAL/PlatformMisc.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"
#include "Misc/SecureHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const TCHAR* FGenericPlatformMisc::GetEngineModeName() { return GIsRunningCommandlet ? TEXT("Commandlet") : TEXT("Game"); }

// A forced exit aborts at once and never sets bRequestingExit; otherwise only that flag is raised.
void FGenericPlatformMisc::RequestExit(bool Force) {
    if (Force) {
        std::abort();
    }
    bRequestingExit = true;
}

void FGenericPlatformMisc::HandleIOFailure(const TCHAR* Filename) {
    LowLevelFatalError("Runtime/Core/Private/GenericPlatform/GenericPlatformMisc", 265, TEXT("I/O failure operating on '%s'"),
                       Filename ? Filename : TEXT("Unknown file"));
}

void FGenericPlatformMisc::LowLevelOutputDebugString(const TCHAR* Message) { PlatformDebugOutput(Message); }

namespace {

const TCHAR* const IdentifierStore = u"Cinder Games";
const TCHAR* const IdentifierSection = u"Vortan Engine/Identifiers";

// Not locked: asked for during start-up on the game thread.
FGuid GMachineId;

} // namespace

FGuid FGenericPlatformMisc::GetMachineId() {
    // An invalid GMachineId means nothing is cached yet, which includes the case after a failed
    // write below, so the next call tries the store again.
    if (!GMachineId.IsValid()) {
        FString Stored;
        FGuid Parsed;
        if (FPlatformMisc::GetStoredValue(IdentifierStore, IdentifierSection, u"MachineId", Stored) &&
            FGuid::Parse(Stored, Parsed) && Parsed.IsValid()) {
            GMachineId = Parsed;
        } else {
            FPlatformMisc::CreateGuid(GMachineId);
            if (!FPlatformMisc::SetStoredValue(IdentifierStore, IdentifierSection, u"MachineId",
                                               GMachineId.ToString(EGuidFormats::Digits))) {
                // A new id that could not be stored is not kept, so this call returns an invalid
                // id rather than one that a later run could not read back.
                GMachineId.Invalidate();
            }
        }
    }
    return GMachineId;
}

FString FGenericPlatformMisc::GetAccountId() {
    FString AccountId;
    // The store's result is not checked: a missing value leaves AccountId empty.
    FPlatformMisc::GetStoredValue(IdentifierStore, IdentifierSection, u"AccountId", AccountId);
    return AccountId;
}

FString FGenericPlatformMisc::GetMacAddressString() {
    const TArray<uint8> Address = FPlatformMisc::GetMacAddress();
    FString Result;
    // Each byte becomes two lowercase digits with no separators, so six bytes give twelve
    // characters and an empty address gives an empty string.
    for (const uint8 Byte : Address) Result += FString::Printf(u"%02x", uint32(Byte));
    return Result;
}

FString FGenericPlatformMisc::GetHashedMacAddressString() {
    const FString Text = GetMacAddressString();
    TArray<uint8> Bytes;
    // Hex digits are ASCII, so narrowing each character to one byte keeps the text unchanged.
    for (int32 Index = 0; Index < Text.Len(); ++Index) Bytes.Add(uint8(Text[Index]));
    uint8 Digest[16];
    FMD5 Hash;
    Hash.Update(Bytes.GetData(), Bytes.Num());
    Hash.Final(Digest);
    FString Result;
    // The 16-byte digest becomes 32 lowercase hex characters.
    for (const uint8 Byte : Digest) Result += FString::Printf(u"%02x", uint32(Byte));
    return Result;
}

const TCHAR* FGenericPlatformMisc::GetBuildConfigurationName(EBuildConfigurations::Type Configuration) {
    switch (Configuration) {
    case EBuildConfigurations::Debug: return u"Debug";
    case EBuildConfigurations::DebugGame: return u"DebugGame";
    case EBuildConfigurations::Development: return u"Development";
    case EBuildConfigurations::Shipping: return u"Shipping";
    case EBuildConfigurations::Test: return u"Test";
    default: return u"Unknown";
    }
}

// Appends one frame's text to the string already in Output and returns whether a function name was
// known, whether or not the text fit. For example, module "C:/bin/Game.exe" with function Tick
// gives "Game.exe!Tick {0x00000000004010a0} + 16 bytes [Tick.cpp:42]".
bool FGenericPlatformMisc::FormatSymbolLine(const FProgramCounterSymbolInfo& Info, ANSICHAR* Output, uint32 OutputSize) {
    if (!Output || OutputSize == 0) return false;
    // The frame's line is built apart, so a full output buffer only cuts the line.
    ANSICHAR Line[1024];
    const ANSICHAR* ModuleFile = Info.ModuleName;
    // Only the part after the last slash or backslash is kept.
    for (const ANSICHAR* Char = Info.ModuleName; *Char; ++Char) {
        if (*Char == '\\' || *Char == '/') ModuleFile = Char + 1;
    }
    int Used = std::snprintf(Line, sizeof(Line), "%s", ModuleFile);
    const bool bHasFunction = Info.FunctionName[0] != 0;
    // snprintf returns the length it wanted, so once a part is cut, Used reaches the buffer size
    // and every later part is skipped.
    if (bHasFunction && Used < int(sizeof(Line))) {
        Used += std::snprintf(Line + Used, sizeof(Line) - Used, "!%s", Info.FunctionName);
    }
    if (Used < int(sizeof(Line))) {
        Used += std::snprintf(Line + Used, sizeof(Line) - Used, " {0x%016llx} + %i bytes",
                              static_cast<unsigned long long>(Info.ProgramCounter), int(Info.SymbolDisplacement));
    }
    if (Info.Filename[0] != 0 && Info.LineNumber > 0 && Used < int(sizeof(Line))) {
        ANSICHAR FilePart[64];
        // The file part has its own 64-byte buffer, so a long file name is already cut here before
        // it joins the line.
        std::snprintf(FilePart, sizeof(FilePart), " [%s:%i]", Info.Filename, int(Info.LineNumber));
        std::snprintf(Line + Used, sizeof(Line) - Used, "%s", FilePart);
    }
    const std::size_t Existing = strnlen(Output, OutputSize);
    // When the existing text and its terminator fill Output, Output is left unchanged.
    if (Existing + 1 >= OutputSize) return bHasFunction;
    std::snprintf(Output + Existing, OutputSize - Existing, "%s", Line);
    return bHasFunction;
}
