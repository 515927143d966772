/*
 * Fades the reverb and EQ toward new targets over time. Each effect keeps three records: From, a
 * copy of the current values stamped when a change starts; To, the target, stamped with the time
 * it should be reached; and Now, the values in use. The setters move From and To, and TickEffects
 * interpolates Now between them and hands it on. A change made mid-fade therefore starts from
 * wherever the fade had got to.
 */
#include "Audio/AudioEffectsManager.h"

#include "Audio/ReverbEffect.h"
#include "Misc/App.h"

#include <algorithm>

namespace {

float LerpEffect(float From, float To, float Alpha) { return From + (To - From) * Alpha; }

// Moves Now to where Time lies between From's and To's stamps: To once it is reached (or the
// fade has no length), From before the fade starts, else every field lerped by LerpFields.
template <typename TRecord, typename TLerpFields>
void InterpolateRecord(TRecord& Now, const TRecord& From, const TRecord& To, double Time, TLerpFields LerpFields) {
    if (To.Stamp - From.Stamp <= 0.0 || Time >= To.Stamp) {
        Now = To;
    } else if (Time <= From.Stamp) {
        Now = From;
    } else {
        // From stamped 10, To stamped 12 and Time 10.5 give an alpha of 0.25.
        LerpFields(float((Time - From.Stamp) / (To.Stamp - From.Stamp)));
        Now.Stamp = Time;
    }
}

void Interpolate(FAudioReverbEffect& Now, const FAudioReverbEffect& From, const FAudioReverbEffect& To, double Time) {
    InterpolateRecord(Now, From, To, Time, [&](float Alpha) {
        Now.Volume = LerpEffect(From.Volume, To.Volume, Alpha);
        Now.Density = LerpEffect(From.Density, To.Density, Alpha);
        Now.Diffusion = LerpEffect(From.Diffusion, To.Diffusion, Alpha);
        Now.Gain = LerpEffect(From.Gain, To.Gain, Alpha);
        Now.GainHF = LerpEffect(From.GainHF, To.GainHF, Alpha);
        Now.DecayTime = LerpEffect(From.DecayTime, To.DecayTime, Alpha);
        Now.DecayHFRatio = LerpEffect(From.DecayHFRatio, To.DecayHFRatio, Alpha);
        Now.ReflectionsGain = LerpEffect(From.ReflectionsGain, To.ReflectionsGain, Alpha);
        Now.ReflectionsDelay = LerpEffect(From.ReflectionsDelay, To.ReflectionsDelay, Alpha);
        Now.LateGain = LerpEffect(From.LateGain, To.LateGain, Alpha);
        Now.LateDelay = LerpEffect(From.LateDelay, To.LateDelay, Alpha);
        Now.AirAbsorptionGainHF = LerpEffect(From.AirAbsorptionGainHF, To.AirAbsorptionGainHF, Alpha);
        Now.RoomRolloffFactor = LerpEffect(From.RoomRolloffFactor, To.RoomRolloffFactor, Alpha);
    });
}

void Interpolate(FAudioEQEffect& Now, const FAudioEQEffect& From, const FAudioEQEffect& To, double Time) {
    InterpolateRecord(Now, From, To, Time, [&](float Alpha) {
        Now.HFFrequency = LerpEffect(From.HFFrequency, To.HFFrequency, Alpha);
        Now.HFGain = LerpEffect(From.HFGain, To.HFGain, Alpha);
        Now.MFCutoffFrequency = LerpEffect(From.MFCutoffFrequency, To.MFCutoffFrequency, Alpha);
        Now.MFBandwidth = LerpEffect(From.MFBandwidth, To.MFBandwidth, Alpha);
        Now.MFGain = LerpEffect(From.MFGain, To.MFGain, Alpha);
        Now.LFFrequency = LerpEffect(From.LFFrequency, To.LFFrequency, Alpha);
        Now.LFGain = LerpEffect(From.LFGain, To.LFGain, Alpha);
    });
}

}  // namespace

// Applied to each EQ target that a mix sets. The default target set when clearing is not clamped.
void FAudioEQEffect::ClampValues() {
    auto Frequency = [](float& Value) { Value = std::clamp(Value, 20.0f, 20000.0f); };
    auto Gain = [](float& Value) { Value = std::clamp(Value, 0.126f, 7.94f); };
    Frequency(HFFrequency);
    Gain(HFGain);
    Frequency(MFCutoffFrequency);
    MFBandwidth = std::clamp(MFBandwidth, 0.1f, 2.0f);
    Gain(MFGain);
    Frequency(LFFrequency);
    Gain(LFGain);
}

FAudioEffectsManager::FAudioEffectsManager(FAudioDevice* InDevice) : Device(InDevice) {
    FReverbSettings Silent;
    Silent.Volume = 0.0f;
    Silent.FadeTime = 0.1f;
    // The silent reverb names no effect, which is the active one already: nothing to fade to.
    SetReverbSettings(Silent);
    ClearMixSettings();
}

// Ignored when bApplyReverb is false or the effect is already active, so a new volume or fade time
// for the same effect changes nothing. A null effect fades to a default-constructed record. A fade
// time of 0.5 at time 10 reaches the target at 10.5.
void FAudioEffectsManager::SetReverbSettings(const FReverbSettings& Settings) {
    if (!Settings.bApplyReverb || Settings.ReverbEffect == ActiveReverbEffect) return;
    const double Now = FApp::CurrentTime;
    ReverbFrom = ReverbNow;
    ReverbFrom.Stamp = Now;
    FAudioReverbEffect To;
    if (const UReverbEffect* Effect = Settings.ReverbEffect) {
        To.Density = Effect->Density;
        To.Diffusion = Effect->Diffusion;
        To.Gain = Effect->Gain;
        To.GainHF = Effect->GainHF;
        To.DecayTime = Effect->DecayTime;
        To.DecayHFRatio = Effect->DecayHFRatio;
        To.ReflectionsGain = Effect->ReflectionsGain;
        To.ReflectionsDelay = Effect->ReflectionsDelay;
        To.LateGain = Effect->LateGain;
        To.LateDelay = Effect->LateDelay;
        To.AirAbsorptionGainHF = Effect->AirAbsorptionGainHF;
        To.RoomRolloffFactor = Effect->RoomRolloffFactor;
        To.Volume = Settings.Volume;
    }
    To.Stamp = Now + Settings.FadeTime;
    ReverbTo = To;
    ActiveReverbEffect = Settings.ReverbEffect;
}

void FAudioEffectsManager::SetMixSettings(USoundMix* Mix, bool bIgnorePriority) {
    if (!Mix || Mix == ActiveEQMix) return;
    // Without bIgnorePriority, a mix of equal or lower priority than the active one is refused, so
    // the first of several equal mixes keeps the EQ. A mix without bApplyEQ still becomes active,
    // with the default EQ as its target, and fades over its FadeInTime.
    if (ActiveEQMix && !bIgnorePriority && ActiveEQMix->EQPriority >= Mix->EQPriority) return;
    const double Now = FApp::CurrentTime;
    EQFrom = EQNow;
    EQFrom.Stamp = Now;
    EQTo = Mix->bApplyEQ ? Mix->EQSettings : FAudioEQEffect();
    EQTo.Stamp = Now + Mix->FadeInTime;
    EQTo.ClampValues();
    ActiveEQMix = Mix;
}

// Returns the mix it cleared, or null when none was active. The EQ fades to its default over that
// mix's FadeOutTime.
USoundMix* FAudioEffectsManager::ClearMixSettings() {
    USoundMix* Cleared = ActiveEQMix;
    if (!Cleared) return nullptr;
    const double Now = FApp::CurrentTime;
    EQFrom = EQNow;
    EQFrom.Stamp = Now;
    EQTo = FAudioEQEffect();
    EQTo.Stamp = Now + Cleared->FadeOutTime;
    ActiveEQMix = nullptr;
    return Cleared;
}

// The setters stamp with FApp::CurrentTime, so Now is compared against that clock.
void FAudioEffectsManager::TickEffects(double Now) {
    Interpolate(ReverbNow, ReverbFrom, ReverbTo, Now);
    Interpolate(EQNow, EQFrom, EQTo, Now);
    ApplyReverbParameters(ReverbNow);
    ApplyEQParameters(EQNow);
}
