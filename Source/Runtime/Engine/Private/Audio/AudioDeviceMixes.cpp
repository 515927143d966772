// The audio device's sound classes, sound mixes and reverb choice.
#include "Audio/AudioDevice.h"

#include "Audio/AudioEffectsManager.h"
#include "Audio/SoundClass.h"
#include "Audio/SoundMix.h"
#include "Audio/WavePlayback.h"
#include "Misc/App.h"

#include <algorithm>

namespace {

// Walks the class tree depth first, folding each tracked class's parent into it: volume and pitch
// multiply, and the UI and music flags are inherited once set. An untracked class changes nothing
// but passes its nearest tracked ancestor on. Each class is combined before its children, so the
// factors build up: volumes 0.5, 0.8 and 1.0 down a chain become 0.5, 0.4 and 0.4.
void CombineWithParent(TMap<USoundClass*, FSoundClassProperties>& States, USoundClass* Class, const FSoundClassProperties* Parent) {
    FSoundClassProperties* Own = States.Find(Class);
    if (Own && Parent) {
        Own->Volume *= Parent->Volume;
        Own->Pitch *= Parent->Pitch;
        Own->bIsUISound |= Parent->bIsUISound;
        Own->bIsMusic |= Parent->bIsMusic;
    }
    for (USoundClass* Child : Class->ChildClasses) {
        if (Child) CombineWithParent(States, Child, Own ? Own : Parent);
    }
}

void AdjustClass(TMap<USoundClass*, FSoundClassProperties>& States, USoundClass* Class, const FSoundClassAdjuster& Adjuster,
                 float Weight, bool bWithChildren) {
    // Blends the adjuster toward no change by Weight: weight 0 gives 1, weight 1 gives the
    // adjuster, and weight 0.5 with adjuster 0.2 gives 0.6.
    auto Lerp1 = [Weight](float Value) { return Weight * Value + 1.0f - Weight; };
    if (FSoundClassProperties* Properties = States.Find(Class)) {
        Properties->Volume *= Lerp1(Adjuster.VolumeAdjuster);
        Properties->Pitch *= Lerp1(Adjuster.PitchAdjuster);
        Properties->VoiceCenterChannelVolume *= Lerp1(Adjuster.VoiceCenterChannelVolumeAdjuster);
    }
    if (!bWithChildren) return;
    for (USoundClass* Child : Class->ChildClasses) {
        if (Child) AdjustClass(States, Child, Adjuster, Weight, true);
    }
}

}  // namespace

// Keeps each class in one parent's list: a null or already listed child is ignored, and a child
// moving from another parent is removed there first.
void USoundClass::AddChildClass(USoundClass* Child) {
    if (!Child || ChildClasses.Contains(Child)) return;
    if (Child->ParentClass) Child->ParentClass->ChildClasses.Remove(Child);
    ChildClasses.Add(Child);
    Child->ParentClass = this;
}

// The walk stops at the first class already tracked or at the root. New entries hold defaults
// until RecomputeClassProperties fills them.
void FAudioDevice::AddSoundClass(USoundClass* SoundClass) {
    // A class's parents join with it: its properties are combined down from them.
    for (USoundClass* Class = SoundClass; Class && !ClassStates.Contains(Class); Class = Class->ParentClass) {
        ClassStates.Add(Class, FSoundClassProperties());
    }
}

void FAudioDevice::RemoveSoundClass(USoundClass* SoundClass) { ClassStates.Remove(SoundClass); }

const FSoundClassProperties* FAudioDevice::GetSoundClassCurrentProperties(USoundClass* SoundClass) const {
    return ClassStates.Find(SoundClass);
}

// Each entry is reset to its class's own Properties before combining starts from every parentless
// class. The reset must come first: combining and ApplyClassAdjusters multiply in place, so
// without it the factors would compound on every call.
void FAudioDevice::RecomputeClassProperties() {
    TArray<USoundClass*> Classes;
    ClassStates.GenerateKeyArray(Classes);
    for (USoundClass* Class : Classes) ClassStates.FindChecked(Class) = Class->Properties;
    for (USoundClass* Class : Classes) {
        if (!Class->ParentClass) CombineWithParent(ClassStates, Class, nullptr);
    }
}

void FAudioDevice::ApplyClassAdjusters(USoundMix* Mix, float Weight) {
    for (const FSoundClassAdjuster& Adjuster : Mix->SoundClassEffects) {
        if (!Adjuster.SoundClassObject || !ClassStates.Contains(Adjuster.SoundClassObject)) continue;
        AdjustClass(ClassStates, Adjuster.SoundClassObject, Adjuster, Weight, Adjuster.bApplyToChildren);
    }
}

const FSoundMixState* FAudioDevice::GetSoundMixState(const USoundMix* Mix) const {
    return MixStates.Find(const_cast<USoundMix*>(Mix));
}

// Lays out the timeline from now: wait InitialDelay, fade in over FadeInTime, hold for Duration,
// then fade out over FadeOutTime. At time 10 with 1, 2, 5 and 3 seconds, the stamps are 11, 13, 18
// and 21.
void FAudioDevice::BeginSoundMix(USoundMix* Mix, FSoundMixState& State) {
    const double Now = FApp::CurrentTime;
    State.BeginTime = Now;
    State.FadeInBegin = Now + Mix->InitialDelay;
    State.FadeInEnd = State.FadeInBegin + Mix->FadeInTime;
    State.FadeOutBegin = -1.0;
    State.MixEnd = -1.0;
    // A negative Duration leaves FadeOutBegin and MixEnd at -1, meaning no timed end: the mix
    // holds until it is released.
    if (Mix->Duration >= 0.0f) {
        State.FadeOutBegin = State.FadeInEnd + Mix->Duration;
        State.MixEnd = State.FadeOutBegin + Mix->FadeOutTime;
    }
    State.Level = 0.0f;
    if (EffectsUnit) EffectsUnit->SetMixSettings(Mix);
}

// A mix with no fade-out stamp returns unchanged, and so does one still waiting or rising.
void FAudioDevice::RetriggerSoundMix(USoundMix* Mix, FSoundMixState& State) {
    if (State.FadeOutBegin < 0.0) return;
    const double Now = FApp::CurrentTime;
    if (State.Phase == FSoundMixState::Falling) {
        // Turns around from the level reached, as if it had been rising all along.
        State.FadeInBegin = Now - State.Level * Mix->FadeInTime;
        // Level 0.4 with FadeInTime 2 at time 20 puts the fade-in at 19.2 to 21.2, so the next
        // tick reads 0.4 and keeps climbing.
        State.FadeInEnd = State.FadeInBegin + Mix->FadeInTime;
        State.FadeOutBegin = -1.0;
        State.MixEnd = -1.0;
        if (Mix->Duration >= 0.0f) {
            State.FadeOutBegin = State.FadeInEnd + Mix->Duration;
            State.MixEnd = State.FadeOutBegin + Mix->FadeOutTime;
        }
        if (EffectsUnit) EffectsUnit->SetMixSettings(Mix);
    } else if (State.Phase == FSoundMixState::Holding) {
        // A holding mix's timed end only ever moves later, and a negative Duration counts as zero.
        // FadeOutBegin 18, time 16 and Duration 5 give 21.
        const double NewFadeOut = std::max(Now, Now + double(Mix->Duration));
        if (NewFadeOut > State.FadeOutBegin) {
            State.FadeOutBegin = NewFadeOut;
            State.MixEnd = NewFadeOut + Mix->FadeOutTime;
        }
    }
}

void FAudioDevice::PushSoundMixModifier(USoundMix* Mix, bool bIsPassive) {
    if (!Mix) return;
    if (FSoundMixState* State = MixStates.Find(Mix)) {
        RetriggerSoundMix(Mix, *State);
    } else {
        MixStates.Add(Mix, FSoundMixState());
        BeginSoundMix(Mix, MixStates.FindChecked(Mix));
    }
    FSoundMixState& State = MixStates.FindChecked(Mix);
    if (bIsPassive) {
        ++State.PassivePushCount;
    } else {
        ++State.PushCount;
    }
}

void FAudioDevice::PopSoundMixModifier(USoundMix* Mix, bool bIsPassive) {
    FSoundMixState* State = Mix ? MixStates.Find(Mix) : nullptr;
    if (!State) return;
    if (bIsPassive) {
        if (State->PassivePushCount > 0 && --State->PassivePushCount == 0 && State->FadeOutBegin >= 0.0 &&
            State->FadeOutBegin < FApp::CurrentTime) {
            // A passive mix whose timed hold has passed fades out from now.
            State->FadeOutBegin = FApp::CurrentTime;
            // With FadeOutBegin 18 and time 25, the tick would read the mix as expired at once.
            // Moved to 25, a FadeOutTime of 3 gives a full fade ending at 28.
            State->MixEnd = FApp::CurrentTime + Mix->FadeOutTime;
        }
    } else if (State->PushCount > 0) {
        --State->PushCount;
    }
    ReleaseSoundMixIfUnused(Mix);
}

// Returns false when the mix is untracked or has just been dropped. Returns true when it stays,
// either still base or pushed, or left to fade. A mix with no FadeOutTime, or one still waiting,
// is dropped at once; a falling one keeps its stamps.
bool FAudioDevice::ReleaseSoundMixIfUnused(USoundMix* Mix) {
    FSoundMixState* State = MixStates.Find(Mix);
    if (!State) return false;
    if (State->bIsBase || State->PushCount > 0 || State->PassivePushCount > 0) return true;
    const double Now = FApp::CurrentTime;
    if (Mix->FadeOutTime > 0.0f && State->Phase != FSoundMixState::Waiting) {
        if (State->Phase == FSoundMixState::Rising) {
            // Fades out from the level reached rather than from full.
            State->FadeOutBegin = Now - (1.0f - State->Level) * Mix->FadeOutTime;
            // Level 0.7, FadeOutTime 2 and time 30 give a fade from 29.4 to 31.4, which reads 0.7
            // now. The fade-in stamps move before it so the tick sees neither a wait nor a rise.
            State->BeginTime = State->FadeInBegin = State->FadeInEnd = State->FadeOutBegin - 1.0;
            State->MixEnd = State->FadeOutBegin + Mix->FadeOutTime;
            UpdateEQAfterMixEnds(Mix);
        } else if (State->Phase == FSoundMixState::Holding) {
            State->FadeOutBegin = Now;
            State->MixEnd = Now + Mix->FadeOutTime;
            UpdateEQAfterMixEnds(Mix);
        }
        return true;
    }
    DropSoundMix(Mix);
    return false;
}

// Acts only when the ending mix is the one holding the effects unit's EQ. Among the other mixes
// not past Holding, the highest EQPriority wins, and a tie goes to the mix begun first.
void FAudioDevice::UpdateEQAfterMixEnds(USoundMix* Mix) {
    if (!EffectsUnit || EffectsUnit->GetActiveEQMix() != Mix) return;
    USoundMix* Next = nullptr;
    const FSoundMixState* NextState = nullptr;
    for (const auto& Pair : MixStates) {
        if (Pair.Key == Mix || Pair.Value.Phase > FSoundMixState::Holding) continue;
        const bool bBetter = !Next || Pair.Key->EQPriority > Next->EQPriority ||
                             (Pair.Key->EQPriority == Next->EQPriority && Pair.Value.BeginTime < NextState->BeginTime);
        if (bBetter) {
            Next = Pair.Key;
            NextState = &Pair.Value;
        }
    }
    if (Next) {
        // Priority is ignored here because the ending mix is still active and would refuse a
        // lower-priority successor.
        EffectsUnit->SetMixSettings(Next, true);
    } else {
        // With no successor, the EQ fades to its default over the ending mix's FadeOutTime.
        EffectsUnit->ClearMixSettings();
    }
}

void FAudioDevice::DropSoundMix(USoundMix* Mix) {
    if (CurrentBaseMix == Mix) CurrentBaseMix = nullptr;
    MixStates.Remove(Mix);
    LastPassiveMixes.Remove(Mix);
    UpdateEQAfterMixEnds(Mix);
}

// Returns false for null or for the current base. The old base loses its flag before it is
// released, so it may fade or drop like any unreferenced mix. A mix that is already tracked
// becomes base without restarting its timeline.
bool FAudioDevice::SetBaseSoundMix(USoundMix* Mix) {
    if (!Mix || Mix == CurrentBaseMix) return false;
    if (USoundMix* Previous = CurrentBaseMix) {
        if (FSoundMixState* State = MixStates.Find(Previous)) State->bIsBase = false;
        CurrentBaseMix = nullptr;
        ReleaseSoundMixIfUnused(Previous);
    }
    if (!MixStates.Contains(Mix)) {
        MixStates.Add(Mix, FSoundMixState());
        BeginSoundMix(Mix, MixStates.FindChecked(Mix));
    }
    MixStates.FindChecked(Mix).bIsBase = true;
    CurrentBaseMix = Mix;
    return true;
}

// Only non-passive pushes are cleared; base and passively held mixes stay. Keys are copied because
// a release can remove entries.
void FAudioDevice::ClearSoundMixModifiers() {
    TArray<USoundMix*> Mixes;
    MixStates.GenerateKeyArray(Mixes);
    for (USoundMix* Mix : Mixes) {
        if (FSoundMixState* State = MixStates.Find(Mix)) State->PushCount = 0;
        ReleaseSoundMixIfUnused(Mix);
    }
}

void FAudioDevice::TickSoundMixes() {
    const double Now = FApp::CurrentTime;
    TArray<USoundMix*> Mixes;
    MixStates.GenerateKeyArray(Mixes);
    for (USoundMix* Mix : Mixes) {
        FSoundMixState& State = MixStates.FindChecked(Mix);
        const bool bUnreferenced = !State.bIsBase && State.PushCount == 0 && State.PassivePushCount == 0;
        if (Now >= State.BeginTime && Now < State.FadeInBegin) {
            State.Phase = FSoundMixState::Waiting;
            State.Level = 0.0f;
        } else if (Now >= State.FadeInBegin && Now < State.FadeInEnd) {
            State.Phase = FSoundMixState::Rising;
            // A fade-in from 11 to 13 gives 0.5 at time 12. A zero FadeInTime makes this range
            // empty, so the division never sees zero.
            State.Level = float((Now - State.FadeInBegin) / (State.FadeInEnd - State.FadeInBegin));
        } else if (!(bUnreferenced && State.FadeOutBegin >= 0.0 && Now >= State.FadeOutBegin)) {
            State.Phase = FSoundMixState::Holding;
            State.Level = 1.0f;
        } else if (Now < State.MixEnd) {
            if (State.Phase != FSoundMixState::Falling) {
                State.Phase = FSoundMixState::Falling;
                UpdateEQAfterMixEnds(Mix);
            }
            State.Level = 1.0f - float((Now - State.FadeOutBegin) / (State.MixEnd - State.FadeOutBegin));
        } else {
            State.Phase = FSoundMixState::Expired;
            State.Level = 0.0f;
        }
        ApplyClassAdjusters(Mix, State.Level);
        if (State.Phase == FSoundMixState::Expired) DropSoundMix(Mix);
    }
}

// Collects the mixes wanted by playbacks from FirstAudible on whose actual volume lies within a
// modifier's thresholds, bounds included. A mix is pushed passively when it starts being wanted
// and popped when it stops, so it gets one push however many playbacks want it.
void FAudioDevice::RefreshPassiveMixes(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible) {
    TArray<USoundMix*> Current;
    for (int32 Index = FirstAudible; Index < Playbacks.Num(); ++Index) {
        const FWavePlayback* Playback = Playbacks[Index];
        if (!Playback->SoundClass) continue;
        const float Volume = Playback->GetActualVolume();
        for (const FPassiveSoundMixModifier& Modifier : Playback->SoundClass->PassiveSoundMixModifiers) {
            if (Modifier.SoundMix && Modifier.MinVolumeThreshold <= Volume && Volume <= Modifier.MaxVolumeThreshold &&
                !Current.Contains(Modifier.SoundMix)) {
                Current.Add(Modifier.SoundMix);
            }
        }
    }
    for (USoundMix* Mix : Current) {
        if (!LastPassiveMixes.Contains(Mix)) PushSoundMixModifier(Mix, true);
    }
    // Copied because a pop can drop the mix, which removes it from LastPassiveMixes during the
    // loop.
    const TArray<USoundMix*> Previous = LastPassiveMixes;
    for (USoundMix* Mix : Previous) {
        if (!Current.Contains(Mix)) PopSoundMixModifier(Mix, true);
    }
    LastPassiveMixes = Current;
}

// Picks the highest Priority; on a tie, the entry met first in map order stays. An empty map
// leaves no top reverb.
void FAudioDevice::RecomputeTopActivatedReverb() {
    bHasTopActivatedReverb = false;
    float TopPriority = 0.0f;
    for (const auto& Pair : ActivatedReverbs) {
        if (!bHasTopActivatedReverb || Pair.Value.Priority > TopPriority) {
            TopActivatedReverb = Pair.Key;
            TopPriority = Pair.Value.Priority;
            bHasTopActivatedReverb = true;
        }
    }
}

// Adds or overwrites the entry for TagName. The top is recomputed only for a new or changed
// priority; other settings need no recompute because the top is read back by tag.
void FAudioDevice::ActivateReverbEffect(UReverbEffect* ReverbEffect, FName TagName, float Priority, float Volume, float FadeTime) {
    FActivatedReverb* Existing = ActivatedReverbs.Find(TagName);
    const bool bPriorityChanged = !Existing || Existing->Priority != Priority;
    FActivatedReverb& Reverb = Existing ? *Existing : (ActivatedReverbs.Add(TagName, FActivatedReverb()), ActivatedReverbs.FindChecked(TagName));
    Reverb.ReverbSettings.bApplyReverb = true;
    Reverb.ReverbSettings.ReverbEffect = ReverbEffect;
    Reverb.ReverbSettings.Volume = Volume;
    Reverb.ReverbSettings.FadeTime = FadeTime;
    Reverb.Priority = Priority;
    if (bPriorityChanged) RecomputeTopActivatedReverb();
}

void FAudioDevice::DeactivateReverbEffect(FName TagName) {
    if (ActivatedReverbs.Remove(TagName) == 0) return;
    if (bHasTopActivatedReverb && TopActivatedReverb == TagName) RecomputeTopActivatedReverb();
}

void FAudioDevice::ApplyListenerReverb(const void* AudioVolume, float VolumePriority, const FReverbSettings& VolumeSettings) {
    if (!EffectsUnit) return;
    const FActivatedReverb* Top = bHasTopActivatedReverb ? ActivatedReverbs.Find(TopActivatedReverb) : nullptr;
    // The activated reverb wins when there is no audio volume or when it outranks the volume; on a
    // tie, the volume wins. A volume priority of 2 against a top priority of 3 uses the activated
    // settings.
    if (Top && (!AudioVolume || VolumePriority < Top->Priority)) {
        EffectsUnit->SetReverbSettings(Top->ReverbSettings);
    } else {
        EffectsUnit->SetReverbSettings(VolumeSettings);
    }
}
