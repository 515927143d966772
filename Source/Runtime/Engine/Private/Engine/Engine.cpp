#include "Engine/Engine.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Modules/ModuleManager.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "Math/MathUtility.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

DEFINE_LOG_CATEGORY_STATIC(LogEngine, Log, All);

UEngine* GEngine = nullptr;
bool GIsDemoMode = false;
bool GAreScreenMessagesEnabled = true;

IMPLEMENT_OBJECT_CLASS(UEngine, u"/Script/Engine", CLF_Abstract | CLF_Config) {
    Builder.Property(u"TimeBetweenPurgingPendingKillObjects", &UEngine::TimeBetweenPurgingPendingKillObjects, CPF_Config);
    Builder.Property(u"bUseFixedFrameRate", &UEngine::bUseFixedFrameRate, CPF_Config);
    Builder.Property(u"FixedFrameRate", &UEngine::FixedFrameRate, CPF_Config);
    Builder.Property(u"bSmoothFrameRate", &UEngine::bSmoothFrameRate, CPF_Config);
    Builder.Property(u"MinSmoothedFrameRate", &UEngine::MinSmoothedFrameRate, CPF_Config);
    Builder.Property(u"MaxSmoothedFrameRate", &UEngine::MaxSmoothedFrameRate, CPF_Config);
}

IMPLEMENT_MODULE(FDefaultModuleImpl, Engine);

namespace EngineDetail {

// "t.MaxFPS": read through its value every frame.
IConsoleVariable* MaxFPSVariable() {
    static IConsoleVariable* const Variable =
        FConsoleManager::Get().RegisterFloatVariable(u"t.MaxFPS", 0.0f, u"Caps FPS to the given value.  Set to <= 0 to be uncapped.", 0);
    return Variable;
}
// Registered before main, like every console variable, so that ini values find it.
struct FEngineConsoleVariables {
    FEngineConsoleVariables() { MaxFPSVariable(); }
} GEngineConsoleVariables;

bool FixedTimeStepRequested() {
    static const bool bRequested = FParseHelpers::HasParam(FCommandLine::Get(), u"UseFixedTimeStep");
    return bRequested;
}

} // namespace EngineDetail

void UEngine::ParseCommandline() {
    const TCHAR* CmdLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CmdLine, u"nosound")) bUseSound = false;
    if (FParseHelpers::HasParam(CmdLine, u"noailogging")) bDisableAILogging = true;
    if (FParseHelpers::HasParam(CmdLine, u"enableailogging")) bDisableAILogging = false;
}

void UEngine::Init(IEngineLoop* InEngineLoop) {
    EngineLoop = InEngineLoop;
    // The engine object lives for the whole run; nothing else references it.
    AddToRoot();
    LoadConfig();
}

void UEngine::UpdateTimeAndHandleMaxTickRate() {
    if (!bTimeInitialised) {
        bTimeInitialised = true;
        LastRealTime = FPlatformTime::Seconds() - 0.0001;
    }
    FApp::LastTime = FApp::CurrentTime;
    if (EngineDetail::FixedTimeStepRequested() || bUseFixedFrameRate) {
        bWasFixedStepping = true;
        const float Step = EngineDetail::FixedTimeStepRequested() ? float(FApp::FixedDeltaTime) : 1.0f / FixedFrameRate;
        LastRealTime = FApp::CurrentTime;
        FApp::DeltaTime = double(Step);
        FApp::CurrentTime += FApp::DeltaTime;
        return;
    }
    FApp::CurrentTime = FPlatformTime::Seconds();
    if (bWasFixedStepping) {
        // Measured from the last fixed step, not from a real time that is long stale.
        LastRealTime = FApp::CurrentTime - FApp::DeltaTime;
        bWasFixedStepping = false;
    }
    float MeasuredDelta = float(FApp::CurrentTime - LastRealTime);
    checkf(MeasuredDelta >= 0.0f, u"Detected negative delta time");
    UpdateFrameTimeAverage(MeasuredDelta, true);
    const float TickRateCap = GetMaxTickRate(MeasuredDelta, true);
    if (TickRateCap > 0.0f) {
        const float WaitSeconds = 1.0f / TickRateCap - MeasuredDelta;
        if (WaitSeconds > 0.0f) {
            const double WaitUntil = FApp::CurrentTime + double(WaitSeconds);
            // Sleep most of the wait; the system may oversleep by a little, so the last two
            // milliseconds are spent yielding.
            if (WaitSeconds > 0.005f) FPlatformProcess::Sleep(WaitSeconds - 0.002f);
            while (FPlatformTime::Seconds() < WaitUntil) FPlatformProcess::Sleep(0.0f);
            FApp::CurrentTime = FPlatformTime::Seconds();
        }
    }
    FApp::DeltaTime = FApp::CurrentTime - LastRealTime;
    checkf(FApp::DeltaTime >= 0.0, u"Detected negative delta time");
    LastRealTime = FApp::CurrentTime;
}

float UEngine::GetMaxTickRate(float, bool bAllowFrameRateSmoothing) {
    float Rate = 0.0f;
    if (bSmoothFrameRate && bAllowFrameRateSmoothing && AverageFrameTime > 0.0f) {
        Rate = 1.0f / AverageFrameTime;
        if (MinSmoothedFrameRate > 0.0f) Rate = FMath::Max(Rate, MinSmoothedFrameRate);
        if (MaxSmoothedFrameRate > 0.0f) Rate = FMath::Min(Rate, MaxSmoothedFrameRate);
    }
    const float MaxFPS = EngineDetail::MaxFPSVariable()->GetFloat();
    return MaxFPS > 0.0f ? MaxFPS : Rate;
}

void UEngine::UpdateFrameTimeAverage(float DeltaTime, bool bAllowFrameRateSmoothing) {
    if (!bSmoothFrameRate || !bAllowFrameRateSmoothing) return;
    checkf(DeltaTime >= 0.0f, u"Negative delta time!");
    // About 300 frames of memory; one long frame counts as 0.2 s at most.
    AverageFrameTime += (FMath::Min(DeltaTime, 0.2f) - AverageFrameTime) * 0.0033333334f;
}

void UEngine::TickDeferredCommands() {
    const int32 Count = DeferredCommands.Num();
    for (int32 Index = 0; Index < Count; ++Index) {
        // Copied: a command may defer others, which may move the array.
        const FString Command = DeferredCommands[Index];
        Exec(nullptr, *Command, FLogRedirector::Get());
    }
    DeferredCommands.RemoveAt(0, Count);
}

bool UEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"DEFER")) {
        DeferredCommands.Add(FString(Cursor));
        return true;
    }
    if (FRegisteredExec::StaticExec(InWorld, Cmd, Ar)) return true;
    return FConsoleManager::Get().ProcessUserConsoleInput(Cmd, Ar, InWorld);
}

void UEngine::RequestGarbageCollection(bool bFullPurge) {
    SecondsSincePurge = TimeBetweenPurgingPendingKillObjects + 1.0f;
    bFullPurgePending = bFullPurgePending || bFullPurge;
}

void UEngine::ConditionalCollectGarbage(float DeltaSeconds) {
    const EObjectFlags KeepFlags = EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS);
    if (bFullPurgePending) {
        if (CollectGarbageIfIdle(KeepFlags, true)) {
            bFullPurgePending = false;
            SecondsSincePurge = 0.0f;
        }
        return;
    }
    SecondsSincePurge += DeltaSeconds;
    if (IsPurgePending() || SecondsSincePurge <= TimeBetweenPurgingPendingKillObjects || TimeBetweenPurgingPendingKillObjects <= 0.0f) {
        // A purge spreads the destruction over frames, 2 ms at a time.
        PurgeGarbageIncrementally(true, 0.002f);
    } else if (!IsLoadingAsync() && CollectGarbageIfIdle(KeepFlags, false)) {
        SecondsSincePurge = 0.0f;
    }
}
