// Platform, console and game information for scripts.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Actors/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/CoreGlobals.h"
#include "Misc/EngineVersion.h"
#include "Misc/Parse.h"
#include "World/World.h"

#include <algorithm>

namespace {

APlayerController* ChoosePlayer(UObject* WorldContextObject, APlayerController* SpecificPlayer) {
    // An explicit player wins; otherwise it falls back to player controller 0, which may be null,
    // and then the callers do nothing.
    return SpecificPlayer ? SpecificPlayer : UGameplayStatics::GetPlayerController(WorldContextObject, 0);
}

// Looked up on first use and kept; a variable nobody registered reads as 0.
int32 ReadCachedIntVariable(IConsoleVariable*& Cache, bool& bLookedUp, const TCHAR* Name) {
    // A failed lookup is cached too, so a variable registered after the first call is never seen.
    if (!bLookedUp) {
        Cache = FConsoleManager::Get().FindConsoleVariable(Name);
        bLookedUp = true;
    }
    return Cache ? Cache->GetInt() : 0;
}

} // namespace

void UDeroreSystemLibrary::ExecuteConsoleCommand(UObject* WorldContextObject, const FString& Command, APlayerController* SpecificPlayer) {
    if (APlayerController* Player = ChoosePlayer(WorldContextObject, SpecificPlayer)) Player->ConsoleCommand(Command, true);
}

void UDeroreSystemLibrary::QuitGame(UObject* WorldContextObject, APlayerController* SpecificPlayer, EQuitPreference QuitPreference) {
    APlayerController* Player = ChoosePlayer(WorldContextObject, SpecificPlayer);
    if (!Player) return;
    // Background sends "quit background"; every other preference sends "quit".
    Player->ConsoleCommand(QuitPreference == EQuitPreference::Background ? FString(u"quit background") : FString(u"quit"), true);
}

bool UDeroreSystemLibrary::IsLaunchableURL(const FString& URL) {
    // Only web addresses: any other scheme reaches whatever program the desktop associates with
    // it, and text without a scheme would name a file or a program to run.
    FString Scheme;
    // Empty text or text whose scheme can't be parsed is refused.
    if (URL.IsEmpty() || !FParseHelpers::UrlScheme(*URL, Scheme)) return false;
    // The comparison ignores case, so an HTTP or Https scheme is accepted.
    return Scheme.Equals(u"http", ESearchCase::IgnoreCase) || Scheme.Equals(u"https", ESearchCase::IgnoreCase);
}

bool UDeroreSystemLibrary::LaunchURL(const FString& URL) {
    if (!IsLaunchableURL(URL)) return false;
    // Returns true once the launch is requested; the platform call's outcome is not checked.
    FPlatformProcess::LaunchURL(*URL, u"", nullptr);
    return true;
}

FString UDeroreSystemLibrary::GetGameName() { return FString(GGameName); }

FString UDeroreSystemLibrary::GetEngineVersion() { return GEngineVersion.ToString(EVersionComponent::Branch); }

FString UDeroreSystemLibrary::GetPlatformUserName() {
    FString Name;
    // Keeps only ASCII letters and digits, so "ab.c-1" becomes "abc1". A null name gives an empty
    // string.
    for (const TCHAR* C = FPlatformProcess::UserName(false); C && *C; ++C) {
        if ((*C >= u'0' && *C <= u'9') || (*C >= u'a' && *C <= u'z') || (*C >= u'A' && *C <= u'Z')) Name.AppendChar(*C);
    }
    return Name;
}

int32 UDeroreSystemLibrary::GetRenderingDetailMode() {
    static IConsoleVariable* Variable = nullptr;
    static bool bLookedUp = false;
    // The value is clamped to 0..2, so 5 reads as 2. An unregistered variable reads as 0.
    return std::clamp(ReadCachedIntVariable(Variable, bLookedUp, u"r.DetailMode"), 0, 2);
}

int32 UDeroreSystemLibrary::GetRenderingMaterialQualityLevel() {
    static IConsoleVariable* Variable = nullptr;
    static bool bLookedUp = false;
    // Clamped to 0..1: any value above 1 reads as 1.
    return std::clamp(ReadCachedIntVariable(Variable, bLookedUp, u"r.MaterialQualityLevel"), 0, 1);
}

bool UDeroreSystemLibrary::IsServer(UObject* WorldContextObject) {
    UWorld* World = WorldOfContext(WorldContextObject);
    // Any net mode other than NM_Client counts, not only a dedicated server.
    return World && World->GetNetMode() != NM_Client;
}

bool UDeroreSystemLibrary::IsDedicatedServer(UObject* WorldContextObject) {
    UWorld* World = WorldOfContext(WorldContextObject);
    return World && World->GetNetMode() == NM_DedicatedServer;
}

float UDeroreSystemLibrary::GetGameTimeInSeconds(UObject* WorldContextObject) {
    UWorld* World = WorldOfContext(WorldContextObject);
    // Gives 0 when no world is found.
    return World ? World->GetTimeSeconds() : 0.0f;
}
