// The pieces of pre-initialisation that live in their own files: commandlet recognition and
// runs, start-up module loading, and the steps that call into subsystems the engine loop does
// not own. Launch module only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class UClass;

namespace LaunchStartupDetail {

// The command-line token that may name a commandlet.
struct FCommandletToken {
    FString Token;
    // The command line names a commandlet explicitly (a token ending in "Commandlet", or a
    // switch "run=").
    bool bExplicit = false;
    // Token is non-empty and not a switch.
    bool HasToken() const { return !Token.IsEmpty() && !Token.StartsWith(u"-"); }
};

// Stage 1: the first token, or the first explicit commandlet token.
FCommandletToken ChooseCommandletToken(const TCHAR* CmdLine);
// Stage 2: the "run=<Name>" form becomes "<Name>Commandlet".
void ApplyRunForm(FCommandletToken& Commandlet);
// Stage 3: sets GRunsAsClient, GRunsAsServer and GRunsCommandlet.
void DecideRunKind(FCommandletToken& Commandlet);
// Stage 4a, for a regular client once every class is registered: fatal when the first argument
// is the short name of a commandlet class.
void CheckForMisspeltCommandlet(const FCommandletToken& Commandlet);
// Stage 4b: runs the commandlet; its answer is pre-initialisation's.
int32 RunCommandlet(const FCommandletToken& Commandlet);

// Module loading of start-up (the loads named by the engine loop itself).
void LoadCoreObjectModule();
void LoadEngineModules();

// Loads the project file into the project manager; false when it cannot be loaded.
bool LoadProjectFile(const FString& ProjectFilePath);

// The part of the shut-down pre-initialisation also runs when an exit came before the engine.
void PreExitShutdown();
void SetOnScreenMessages(bool bEnabled);
// The engine class that "engine-ini:/Script/Engine.Engine.GameEngine" names, which must derive
// from BaseClass; fatal when it does not exist or does not derive from it.
UClass* LoadEngineClassFromIni(UClass* BaseClass);

} // namespace LaunchStartupDetail
