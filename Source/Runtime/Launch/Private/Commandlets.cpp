// Commandlet recognition and runs: whether this run is the game or one batch job, and the job.
#include "Commandlets/Commandlet.h"
#include "Engine/Engine.h"
#include "HAL/PlatformMisc.h"
#include "LaunchEngineLoop.h"
#include "LaunchStartupDetail.h"
#include "Misc/AssertionMacros.h"
#include "Misc/AutomationTest.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Logging/LogMacros.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Windows/WindowsConsoleOutputDevice.h"

#include <cstdio>

DEFINE_LOG_CATEGORY_STATIC(LogCommandlet, Log, All);

namespace CommandletsDetail {

// Looks a class up by name in any package, giving null when no class of that name is registered
// yet.
UClass* FindClassAnywhere(const FString& Name) {
    return static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *Name));
}

// Adds the suffix unless the name already ends with it in any case: Cook becomes CookCommandlet,
// while cookcommandlet stays as it is.
FString WithCommandletSuffix(const FString& Name) {
    return Name.EndsWith(u"Commandlet", ESearchCase::IgnoreCase) ? Name : Name + u"Commandlet";
}

// The fallback when the command line names no commandlet: a plain client run with the commandlet
// flag cleared.
void RunAsRegularClient() {
    GRunsAsClient = true;
    GRunsAsServer = false;
    GRunsCommandlet = false;
    GIsClient = true;
}

void ShowConsoleUnlessHidden() {
    // "Hidden" is the run's choice of no console at all; here that is a run without a device.
    if (GConsoleDevice) GConsoleDevice->Show(true);
}

} // namespace CommandletsDetail

// Splits the line with FParseHelpers::Token until it yields an empty token; tokens starting with
// '-' become switches without the dash. For Game -run=Cook Map the tokens are Game and Map, and
// the only switch is run=Cook.
void SplitCommandLine(const TCHAR* CmdLine, TArray<FString>& OutTokens, TArray<FString>& OutSwitches) {
    const TCHAR* Cursor = CmdLine;
    for (FString Token = FParseHelpers::Token(Cursor, false); !Token.IsEmpty(); Token = FParseHelpers::Token(Cursor, false)) {
        if (Token.StartsWith(u"-")) {
            OutSwitches.Add(Token.RightChop(1));
        } else {
            OutTokens.Add(Token);
        }
    }
}

namespace LaunchStartupDetail {

// The default is the first token of the line, taken whether or not it is a switch. The first plain
// token ending in Commandlet replaces it; failing that, the first switch starting with RUN= does,
// kept with its prefix. Either match marks the choice explicit.
FCommandletToken ChooseCommandletToken(const TCHAR* CmdLine) {
    FCommandletToken Result;
    TArray<FString> Tokens;
    TArray<FString> Switches;
    SplitCommandLine(CmdLine, Tokens, Switches);
    const TCHAR* Cursor = CmdLine;
    Result.Token = FParseHelpers::Token(Cursor, false);
    for (const FString& Token : Tokens) {
        if (Token.EndsWith(u"Commandlet", ESearchCase::IgnoreCase)) {
            Result.Token = Token;
            Result.bExplicit = true;
            break;
        }
    }
    if (!Result.bExplicit) {
        for (const FString& Switch : Switches) {
            if (Switch.StartsWith(u"RUN=", ESearchCase::IgnoreCase)) {
                Result.Token = Switch;
                Result.bExplicit = true;
                break;
            }
        }
    }
    // Leading whitespace is trimmed from whichever token was chosen.
    Result.Token.TrimLeading();
    return Result;
}

// Only an explicit run= form is rewritten: the four prefix characters are dropped and the suffix
// is added, so run=Cook becomes CookCommandlet.
void ApplyRunForm(FCommandletToken& Commandlet) {
    if (Commandlet.bExplicit && Commandlet.Token.StartsWith(u"run=", ESearchCase::IgnoreCase)) {
        Commandlet.Token = CommandletsDetail::WithCommandletSuffix(Commandlet.Token.RightChop(4));
    }
}

// Starts as client, server and commandlet at once. With a token, it keeps that when the token
// already ends in Commandlet, or when a registered class has that name plus the suffix, which is
// then appended; otherwise it falls back to a plain client run. Without a token, a run= form is
// rewritten to its class name and keeps the flags, and anything else becomes a client run.
void DecideRunKind(FCommandletToken& Commandlet) {
    using namespace CommandletsDetail;
    GRunsAsClient = true;
    GRunsAsServer = true;
    GRunsCommandlet = true;
    if (Commandlet.HasToken()) {
        if (Commandlet.Token.EndsWith(u"Commandlet", ESearchCase::IgnoreCase)) return;
        // Only classes registered by now are found; a later one makes the misspelling check fail.
        if (FindClassAnywhere(Commandlet.Token + u"Commandlet")) {
            Commandlet.Token += u"Commandlet";
            return;
        }
        RunAsRegularClient();
        return;
    }
    if (Commandlet.Token.StartsWith(u"run=", ESearchCase::IgnoreCase)) {
        Commandlet.Token = WithCommandletSuffix(Commandlet.Token.RightChop(4));
        return;
    }
    RunAsRegularClient();
}

// Stops the run with a fatal error when the token plus the suffix names a registered class. With
// CookCommandlet registered, a bare Cook is refused, and the message gives the full name.
void CheckForMisspeltCommandlet(const FCommandletToken& Commandlet) {
    if (!Commandlet.HasToken()) return;
    const FString FullName = Commandlet.Token + u"Commandlet";
    if (CommandletsDetail::FindClassAnywhere(FullName)) {
        LowLevelFatalError("Runtime/Launch/Private/LaunchEngineLoop", 1679,
                           u"You probably meant to call a commandlet. Please use the full name %s.", *FullName);
    }
}

// Runs the chosen commandlet. The class must exist and derive from UCommandlet, or the run exits
// with 1. The default object's flags set client and server, an editor commandlet is refused with
// 1, and an engine is made if none exists. Smoke tests then run, and a fresh rooted instance
// parses the command line and returns the result of its Main.
int32 RunCommandlet(const FCommandletToken& Commandlet) {
    using namespace CommandletsDetail;
    UClass* CommandletClass = FindClassAnywhere(Commandlet.Token);
    if (!CommandletClass || !CommandletClass->IsChildOf(UCommandlet::StaticClass())) {
        ShowConsoleUnlessHidden();
        FW_LOG(LogCommandlet, Error, u"%s looked like a commandlet, but no commandlet class of that name exists.", *Commandlet.Token);
        FPlatformMisc::RequestExit(false);
        return 1;
    }
    if (GRunsAsConsoleExecutable) {
        if (GConsoleDevice && GConsoleDevice->IsShown()) FLogRedirector::Get().AddDevice(GConsoleDevice);
        InstallConsoleCtrlHandler();
    } else {
        ShowConsoleUnlessHidden();
    }
    // stdout is made unbuffered, so each line printed reaches the console at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    UCommandlet* Defaults = CommandletClass->GetDefaultObject<UCommandlet>();
    // An exit requested by the time the default object is ready ends the run with 1, before any
    // flag changes.
    if (GExitRequested) return 1;
    GRunsAsClient = Defaults->IsClient;
    GRunsAsServer = Defaults->IsServer;
    GIsClient = GRunsAsClient;
    if (Defaults->IsEditor) {
        FPlatformMisc::RequestExit(false);
        return 1;
    }
    GRunsCommandlet = true;
    if (!Defaults->LogToConsole && GConsoleDevice) FLogRedirector::Get().AddDevice(GConsoleDevice);
    // The frame loop does not run after a commandlet.
    GExitRequested = true;
    Defaults->ParseParms(FCommandLine::Get());

    // An engine is created only when none exists yet. It is of the class named in the
    // configuration, lives in the transient package and is initialised with the main loop.
    if (!GEngine) {
        UClass* EngineClass = LoadEngineClassFromIni(UEngine::StaticClass());
        GEngine = NewObject<UEngine>(GetTransientPackageObject(), EngineClass);
        GEngine->ParseCommandline();
        GEngine->Init(&GMainEngineLoop);
    }
    FAutomationTestFramework::Get().RunSmokeTests();

    // AddToRoot keeps the job from being garbage-collected while Main runs. The job parses the
    // command line itself, as the default object did above.
    UCommandlet* Job = NewObject<UCommandlet>(GetTransientPackageObject(), CommandletClass);
    Job->AddToRoot();
    Job->ParseParms(FCommandLine::Get());
    int32 Result = Job->Main(FCommandLine::Get());
    // With ShowErrorCount set, a Main result of 0 becomes 1 when the feedback context has recorded
    // any error; other results are returned unchanged.
    if (Defaults->ShowErrorCount && Result == 0 && GFeedbackContext && GFeedbackContext->Errors.Num() > 0) Result = 1;
    return Result;
}

} // namespace LaunchStartupDetail
