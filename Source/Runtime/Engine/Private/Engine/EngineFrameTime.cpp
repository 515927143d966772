// The frame's time step: fixed or measured delta, the wait for the maximum tick rate, frame-rate
// smoothing and the delta limit of a standalone game.
#include "Actors/GameMode.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Math/MathUtility.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "UObject/Class.h"
#include "World/World.h"

#include <cstdlib>

namespace EngineFrameTimeDetail {

// The frame-time console variables (Registrations/PhysicsTickFrameTimeConsoleVariables.cpp),
// found once: registration runs before main, the first frame long after.
IConsoleVariable* FindVariable(const TCHAR* Name) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    checkf(Variable != nullptr, u"Console variable %s is not registered", Name);
    return Variable;
}
float MaxFPS() {
    static IConsoleVariable* const Variable = FindVariable(u"t.MaxFPS");
    return Variable->GetFloat();
}
int32 UnsteadyFPS() {
    static IConsoleVariable* const Variable = FindVariable(u"t.UnsteadyFPS");
    return Variable->GetInt();
}
int32 CauseHitches() {
    static IConsoleVariable* const Variable = FindVariable(u"CauseHitches");
    return Variable->GetInt();
}

// A broken platform clock: no frame may go on with time running backwards.
[[noreturn]] void NegativeDelta(const char* File, int Line) {
    LowLevelFatalError(File, Line, u"Detected negative delta time - on AMD systems please install %s",
                       u"the processor vendor's current timer driver");
}

// The run-time library's random integer in [0, 32767], as a fraction of 32767.
float RandomUnit() { return float(std::rand() & 0x7FFF) / 32767.0f; }

} // namespace EngineFrameTimeDetail

void UEngine::UpdateTimeAndFrameRate() {
    if (!bTimeInitialised) {
        bTimeInitialised = true;
        // Never a zero delta on the first frame.
        LastRealTime = FPlatformTime::Seconds() - 0.0001;
    }
    const bool bFixedStep = FixedTimeStepRequested();
    FApp::LastTime = FApp::CurrentTime;
    if (bFixedStep || bUseFixedFrameRate) {
        bWasFixedStepping = true;
        const float Step = bFixedStep ? float(FApp::FixedDeltaTime) : 1.0f / FixedFrameRate;
        LastRealTime = FApp::CurrentTime;
        // The step in single precision: 1/30 is 0.033333335, the same on every machine.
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
    const float MeasuredDelta = float(FApp::CurrentTime - LastRealTime);
    if (MeasuredDelta < 0.0f) EngineFrameTimeDetail::NegativeDelta(__FILE__, __LINE__);
    UpdateFrameTimeAverage(MeasuredDelta, true);
    const FFrameWait Wait = ComputeFrameWait(ComputeMaxTickRate(MeasuredDelta, true), MeasuredDelta);
    if (Wait.WaitSeconds > 0.0f) {
        const double WaitUntil = FApp::CurrentTime + double(Wait.WaitSeconds);
        if (Wait.SleepSeconds > 0.0f) FPlatformProcess::Sleep(Wait.SleepSeconds);
        while (FPlatformTime::Seconds() < WaitUntil) FPlatformProcess::Sleep(0.0f);
        FApp::CurrentTime = FPlatformTime::Seconds();
    }
    FApp::DeltaTime = FApp::CurrentTime - LastRealTime;
    if (FApp::DeltaTime < 0.0) EngineFrameTimeDetail::NegativeDelta(__FILE__, __LINE__);
    LastRealTime = FApp::CurrentTime;
    ClampDeltaTimeOfStandaloneGame();
}

UEngine::FFrameWait UEngine::ComputeFrameWait(float TickRateCap, float MeasuredDelta) {
    FFrameWait Wait;
    if (TickRateCap <= 0.0f) return Wait;
    Wait.WaitSeconds = FMath::Max(1.0f / TickRateCap - MeasuredDelta, 0.0f);
    // The system may oversleep by a scheduler slice, so the last 2 ms are spent yielding; short
    // waits are yielded whole.
    if (Wait.WaitSeconds > 0.005f) Wait.SleepSeconds = Wait.WaitSeconds - 0.002f;
    return Wait;
}

void UEngine::ClampDeltaTimeOfStandaloneGame() {
    if (!IsA<UGameEngine>()) return;
    const UGameEngine* GameEngine = static_cast<const UGameEngine*>(this);
    if (GameEngine->MaxDeltaTime <= 0.0f) return;
    for (const FWorldContext* Context : WorldContexts) {
        if (Context->WorldType != EWorldType::Game || !Context->OwningGameInstance) continue;
        const UWorld* World = Context->World();
        // A remote player's time would fall behind ours if the delta were cut.
        if (World && World->AuthorityGameMode &&
            World->AuthorityGameMode->NumPlayers == Context->OwningGameInstance->GetNumLocalPlayers()) {
            FApp::DeltaTime = FMath::Min(FApp::DeltaTime, double(GameEngine->MaxDeltaTime));
        }
        return;
    }
}

float UEngine::ComputeMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing) {
    float Rate = 0.0f;
    if (bSmoothFrameRate && bAllowFrameRateSmoothing) {
        Rate = 1.0f / AverageFrameTime;
        if (!SmoothedFrameRateRange.LowerBound.IsOpen()) Rate = FMath::Max(Rate, SmoothedFrameRateRange.LowerBound.Value);
        if (!SmoothedFrameRateRange.UpperBound.IsOpen()) Rate = FMath::Min(Rate, SmoothedFrameRateRange.UpperBound.Value);
    }
    if (EngineFrameTimeDetail::CauseHitches() != 0) {
        HitchAccumulator += DeltaTime;
        if (HitchAccumulator > 1.0f) {
            FPlatformProcess::Sleep(0.2f);
            HitchAccumulator = 0.0f;
        }
    }
    if (EngineFrameTimeDetail::UnsteadyFPS() != 0) {
        // A random walk of at most 5 frames per second a frame, within [8, 32].
        float Unsteady = LastUnsteadyRate + (EngineFrameTimeDetail::RandomUnit() * 10.0f - 5.0f);
        if (Unsteady < 8.0f) Unsteady = 8.0f;
        if (Unsteady >= 32.0f) Unsteady = 32.0f;
        LastUnsteadyRate = Unsteady;
        return Unsteady;
    }
    const float MaxFPS = EngineFrameTimeDetail::MaxFPS();
    return MaxFPS > 0.0f ? MaxFPS : Rate;
}

void UEngine::UpdateFrameTimeAverage(float DeltaTime, bool bAllowFrameRateSmoothing) {
    if (!bSmoothFrameRate || !bAllowFrameRateSmoothing) return;
    if (DeltaTime < 0.0f) LowLevelFatalError(__FILE__, __LINE__, u"Negative delta time! Please see %s", u"the engine's support notes");
    // About 300 frames of memory; one long frame counts as 0.2 s at most.
    AverageFrameTime += (FMath::Min(DeltaTime, 0.2f) - AverageFrameTime) * 0.0033333334f;
}
