// The engine's console command handler: the chain a console line walks through the object
// system, the allocator and the engine's own command words to the console variables, and the
// commands deferred to the next frame.
#include "Engine/Engine.h"

#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/ConsoleManager.h"
#include "HAL/MemoryBase.h"
#include "HAL/PlatformMisc.h"
#include "Math/MathUtility.h"
#include "Misc/CommandLine.h"
#include "Misc/CString.h"
#include "Misc/EngineVersion.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Serialization/AsyncLoading.h"
#include "Tick/TickTaskManager.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/World.h"
#include "ContentStreaming.h"

namespace EngineCommandsDetail {

// The viewport client every STAT command runs for: the game viewport at the first console line,
// replaced by programmatic stat execution. Weak: the client may be collected before the engine.
FWeakObjectPtr& StatViewportClient() {
    static FWeakObjectPtr Client;
    return Client;
}
bool bStatViewportClientCaptured = false;

// "CE <function> <args>": the function runs on every level script actor of the world, console
// flag or not.
void CallOnLevelScripts(UWorld* World, const TCHAR* Cmd, FOutputDevice& Ar) {
    if (!World) return;
    for (ULevel* Level : World->GetLevels()) {
        if (Level && Level->LevelScriptActor) Level->LevelScriptActor->CallFunctionByNameWithArguments(Cmd, Ar, nullptr, true);
    }
}

void SetGamma(UEngine& Engine, const TCHAR* Cmd) {
    const FString Argument = FParseHelpers::Token(Cmd, false);
    if (Argument.IsEmpty()) {
        Engine.DisplayGamma = 2.2f;
        return;
    }
    const float Requested = FCString::Atof(*Argument);
    // A value that does not compare as at least 0.5 (not a number included) gives the minimum.
    Engine.DisplayGamma = Requested >= 0.5f ? FMath::Min(Requested, 5.0f) : 0.5f;
}

// The movie capture STARTMOVIECAPTURE and STOPMOVIECAPTURE drive; this program has none, so no
// capture is ever active.
bool DriveMovieCapture(bool /*bStart*/) { return false; }

// The scalability settings receive "SCALABILITY <args>" once the scalability system exists.
void PassToScalability(const TCHAR* /*Cmd*/, FOutputDevice& /*Ar*/) {}

// The audio device and head-mounted display take their commands here once they have any.
bool ExecDeviceCommands(UWorld* /*InWorld*/, const TCHAR* /*Cmd*/, FOutputDevice& /*Ar*/) { return false; }

} // namespace EngineCommandsDetail

FString UEngine::GameVersionLine() {
    return FString::Printf(u"GameVersion Branch: %s, Configuration: %s, Version: %s, CommandLine: %s", u"++depot+VT4-Releases+4.8",
                           FGenericPlatformMisc::GetBuildConfigurationName(EBuildConfigurations::Shipping), *GEngineVersion.ToString(),
                           FCommandLine::Get());
}

UGameViewportClient* UEngine::GetStatViewportClient() {
    return static_cast<UGameViewportClient*>(EngineCommandsDetail::StatViewportClient().Get());
}

void UEngine::SetStatViewportClient(UGameViewportClient* ViewportClient) {
    EngineCommandsDetail::bStatViewportClientCaptured = true;
    EngineCommandsDetail::StatViewportClient() = FWeakObjectPtr(ViewportClient);
}

bool UEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    using namespace EngineCommandsDetail;
    if (!bStatViewportClientCaptured) {
        bStatViewportClientCaptured = true;
        StatViewportClient() = FWeakObjectPtr(GameViewport);
    }
    if (UObject::ExecObjectCommand(Cmd, Ar)) return true;
    if (GAllocator && GAllocator->Exec(InWorld, Cmd, Ar)) return true;
    if (ExecDeviceCommands(InWorld, Cmd, Ar)) return true;

    // An engine word's answer is final: a word it declines is not offered further.
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"FLUSHLOG")) {
        FLogRedirector::Get().FlushBufferedLines();
        FLogRedirector::Get().Flush();
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"GAMEVER") || FParseHelpers::MatchCommand(Cursor, u"GAMEVERSION")) {
        const FString Line = GameVersionLine();
        Ar.Log(*Line);
        FPlatformMisc::ClipboardCopy(*Line);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"STAT")) return HandleEngineStatCommand(InWorld, GetStatViewportClient(), Cursor);
    if (bStartWithMatineeCapture) {
        if (FParseHelpers::MatchCommand(Cursor, u"STARTMOVIECAPTURE")) return DriveMovieCapture(true);
        if (FParseHelpers::MatchCommand(Cursor, u"STOPMOVIECAPTURE")) return DriveMovieCapture(false);
    }
    if (FParseHelpers::MatchCommand(Cursor, u"CRACKURL")) return ExecCrackURL(Cursor, Ar);
    if (FParseHelpers::MatchCommand(Cursor, u"DEFER")) {
        DeferredCommands.Add(FString(Cursor));
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"OPEN")) return ExecOpen(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"STREAMMAP")) return ExecStreamMap(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"SERVERTRAVEL")) return ExecServerTravel(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"SAY")) return ExecSay(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"DISCONNECT")) return ExecDisconnect(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"RECONNECT")) return ExecReconnect(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"TRAVEL")) return ExecTravel(Cursor, Ar, InWorld);
    if (FParseHelpers::MatchCommand(Cursor, u"CE")) {
        CallOnLevelScripts(InWorld, Cursor, Ar);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"GAMMA")) {
        SetGamma(*this, Cursor);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"SCALABILITY")) {
        PassToScalability(Cursor, Ar);
        return true;
    }

    if (FConsoleManager::Get().ProcessUserConsoleInput(Cmd, Ar, InWorld)) return true;
    // The streaming managers have no commands of their own yet.

    if (FParseHelpers::MatchCommand(Cursor, u"DUMPTICKS")) {
        const bool bEnabledOnly = FParseHelpers::MatchCommand(Cursor, u"ENABLED");
        const bool bDisabledOnly = !bEnabledOnly && FParseHelpers::MatchCommand(Cursor, u"DISABLED");
        FTickTaskManagerInterface::Get().DumpTickFunctions(Ar, InWorld, !bDisabledOnly, !bEnabledOnly);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"CANCELASYNCLOAD")) {
        CancelAsyncLoading();
        return true;
    }
    return false;
}

void UEngine::TickDeferredCommands() {
    const int32 Count = DeferredCommands.Num();
    for (int32 Index = 0; Index < Count; ++Index) {
        // Copied: a command may defer others, which may move the array.
        const FString Command = DeferredCommands[Index];
        ULocalPlayer* Player = nullptr;
        for (const FWorldContext* Context : GetWorldContexts()) {
            if (Context->OwningGameInstance && Context->OwningGameInstance->GetNumLocalPlayers() > 0) {
                Player = Context->OwningGameInstance->GetLocalPlayers()[0];
                break;
            }
        }
        // The player's own commands first; the rest reach the engine in the player's world, as
        // a line typed into that player's console would.
        UWorld* const World = Player ? Player->GetWorld() : GWorld;
        if (Player && Player->Exec(World, *Command, FLogRedirector::Get())) continue;
        Exec(World, *Command, FLogRedirector::Get());
    }
    DeferredCommands.RemoveAt(0, Count);
}
