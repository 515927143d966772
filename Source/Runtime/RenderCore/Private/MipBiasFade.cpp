/*
 * Eases a texture's mip bias over time when its resident mip count changes, so the shown detail
 * fades instead of popping. RetargetMipCount starts or restarts a fade from the mip count shown at
 * that moment, and CurrentMipBias reads the bias at the present time from the shared realtime
 * clock.
 */
#include "MipBiasFade.h"

#include "Misc/App.h"
#include "RenderTimer.h"

#include <cmath>

FMipFadeSettings GMipFadeSettings[MipFade_NumSettings] = {{0.3f, 0.1f}, {2.0f, 1.0f}};
float GEnableMipLevelFading = 1.0f;
float GMipLevelFadingAgeThreshold = 0.5f;
FTimer GRenderingRealtimeClock;

namespace MipBiasFadeDetail {
constexpr float SmallNumber = 1e-8f;
}

float FMipBiasFade::CurrentMipBias() const {
    float Progress = (GRenderingRealtimeClock.GetCurrentTime() - StartTime) * MipCountFadingRate;
    if (Progress > 1.0f) Progress = 1.0f;
    // Example: 10 actual mips, 8 shown and a target of 10 give a delta and an offset of 2, so the
    // bias goes from 2 at the start to 0 once progress reaches 1.
    return GEnableMipLevelFading >= 0.0f ? BiasOffset - Progress * MipCountDelta : 0.0f;
}

void FMipBiasFade::RetargetMipCount(float ActualMipCount, float TargetMipCount, double LastRenderTime, int32 FadeSetting) {
    using MipBiasFadeDetail::SmallNumber;
    const float Now = GRenderingRealtimeClock.GetCurrentTime();
    // A first call, a texture not drawn for the age threshold (0.5 s by default) or disabled
    // fading snaps straight to the actual count with no bias.
    if (TotalMipCount == 0.0f || FApp::CurrentTime - LastRenderTime >= double(GMipLevelFadingAgeThreshold) || GEnableMipLevelFading < 0.0f) {
        TotalMipCount = ActualMipCount;
        MipCountDelta = 0.0f;
        MipCountFadingRate = 0.0f;
        BiasOffset = 0.0f;
        StartTime = Now;
        return;
    }
    // Already fading towards this target: restarting would make the texture jump back.
    if (std::fabs(TotalMipCount - ActualMipCount) < SmallNumber &&
        std::fabs(TargetMipCount - (TotalMipCount - BiasOffset + MipCountDelta)) < SmallNumber) {
        return;
    }
    float CurrentMipCount = TotalMipCount - CurrentMipBias();
    if (CurrentMipCount < 0.0f) CurrentMipCount = 0.0f;
    if (CurrentMipCount > ActualMipCount) CurrentMipCount = ActualMipCount;

    TotalMipCount = ActualMipCount;
    StartTime = Now;
    MipCountDelta = TargetMipCount - CurrentMipCount;
    if (std::fabs(MipCountDelta) < SmallNumber) {
        MipCountDelta = 0.0f;
        MipCountFadingRate = 0.0f;
        BiasOffset = 0.0f;
        return;
    }
    BiasOffset = ActualMipCount - CurrentMipCount;
    const FMipFadeSettings& Settings = GMipFadeSettings[FadeSetting];
    // The fade lasts |delta| times the speed setting in seconds: with a fade-in setting of 1.0, a
    // delta of 2 takes 2 seconds.
    MipCountFadingRate = MipCountDelta > 0.0f ? 1.0f / (MipCountDelta * Settings.FadeInSpeed) : -1.0f / (MipCountDelta * Settings.FadeOutSpeed);
}
