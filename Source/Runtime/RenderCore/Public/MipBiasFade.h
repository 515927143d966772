// The mip-bias fade of a texture: when the number of resident mips changes, the texture blends
// from the old count to the new one over time instead of popping. The renderer adds the bias to
// the texture's sampling. Rendering thread.
#pragma once

#include "CoreTypes.h"

// Seconds per mip level of a fade, when the mip count grows and when it shrinks.
struct FMipFadeSettings {
    float FadeInSpeed;
    float FadeOutSpeed;
};
// Entry 0 for ordinary textures, 1 for lightmaps and shadow maps, whose pops are less visible.
enum EMipFadeSettings : int32 {
    MipFade_Normal = 0,
    MipFade_Slow = 1,
    MipFade_NumSettings = 2,
};
extern FMipFadeSettings GMipFadeSettings[MipFade_NumSettings];
// 1 fades; a negative value turns fading off (the engine does so for a while after a level
// changes, so textures arrive at once).
extern float GEnableMipLevelFading;
// A texture not drawn for this many seconds snaps to its new mip count.
extern float GMipLevelFadingAgeThreshold;

// Five floats, all zero at construction (a zero TotalMipCount marks "never retargeted").
struct FMipBiasFade {
    float TotalMipCount = 0.0f;
    // The change of the mip count over the fade (positive when mips were added).
    float MipCountDelta = 0.0f;
    // GRenderingRealtimeClock seconds when the fade started.
    float StartTime = 0.0f;
    // Fraction of the fade per second.
    float MipCountFadingRate = 0.0f;
    // The bias at the start of the fade.
    float BiasOffset = 0.0f;

    // The bias now: BiasOffset at the start of a fade, falling to BiasOffset - MipCountDelta at
    // its end; 0 while fading is off.
    float CurrentMipBias() const;
    // Starts a fade from the current resident count towards TargetMipCount, or resets to
    // ActualMipCount without a fade on first use, when fading is off or when the texture was not
    // drawn recently (LastRenderTime in application seconds). FadeSetting indexes GMipFadeSettings.
    void RetargetMipCount(float ActualMipCount, float TargetMipCount, double LastRenderTime, int32 FadeSetting = MipFade_Normal);
};
