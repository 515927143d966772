/*
 * Drives gamepad rumble for this controller's local player. ClientPlayForceFeedback and
 * ClientStopForceFeedback add and remove asset-based effects in ActiveForceFeedbackEffects. Each
 * frame, UpdateForceFeedback rebuilds ForceFeedbackValues from zero, lets every active effect add
 * its contribution, raises channels for each entry in DynamicForceFeedbackEffects, and sends the
 * result to the platform device under the local player's ControllerId. Disabled feedback sends
 * zeros instead, and EndPlay sends zeros so the motors stop when the controller leaves play.
 */
#include "Actors/PlayerController.h"

#include "Engine/LocalPlayer.h"
#include "Framework/Application/VovirApplication.h"
#include "GenericPlatform/GenericApplication.h"
#include "Math/MathUtility.h"

namespace {

// The platform's rumble interface, when the UI application and its platform application exist.
IForceFeedbackSystem* PlatformForceFeedback() {
    // Before the UI application exists, every send in this file does nothing.
    if (!FVovirApplication::IsInitialized()) return nullptr;
    FGenericApplication* Platform = FVovirApplication::Get().GetPlatformApplication();
    return Platform ? Platform->GetForceFeedbackSystem() : nullptr;
}

void SendMotorValues(const ULocalPlayer* LocalPlayer, const FForceFeedbackMotorValues& Motors) {
    IForceFeedbackSystem* Device = PlatformForceFeedback();
    if (Device && LocalPlayer) Device->SetChannelValues(LocalPlayer->ControllerId, Motors);
}

// A dynamic effect only raises a channel, never above 1; a channel an asset already drove past
// 1 keeps its value.
void RaiseByIntensity(float& Channel, float Intensity) { Channel = FMath::Clamp(Intensity, Channel, 1.0f); }

// Removing from the middle moves the last entry into the hole: the order of effects does not
// matter, only their maximum does.
void RemoveEffectAt(TArray<FActiveForceFeedbackEffect>& Effects, int32 Index) { Effects.RemoveAtSwap(Index); }

} // namespace

void APlayerController::ClientPlayForceFeedback(UForceFeedbackEffect* Effect, bool bLooping, FName Tag) {
    if (!Effect) return;
    // A named tag replaces every effect already playing under that tag. With a None tag nothing is
    // replaced, so the same effect can run several times at once.
    if (!Tag.IsNone()) {
        // The loop runs backward because RemoveAtSwap moves the last entry into the removed slot;
        // that entry has already been checked, so nothing is skipped.
        for (int32 Index = ActiveForceFeedbackEffects.Num() - 1; Index >= 0; --Index) {
            if (ActiveForceFeedbackEffects[Index].Tag == Tag) RemoveEffectAt(ActiveForceFeedbackEffects, Index);
        }
    }
    ActiveForceFeedbackEffects.Add(FActiveForceFeedbackEffect(Effect, bLooping, Tag));
}

void APlayerController::ClientStopForceFeedback(UForceFeedbackEffect* Effect, FName Tag) {
    // With no effect and no tag, everything stops. Otherwise each given filter must match, and an
    // absent one matches anything: an effect alone stops all its instances under any tag.
    if (!Effect && Tag.IsNone()) {
        ActiveForceFeedbackEffects.Empty();
        return;
    }
    for (int32 Index = ActiveForceFeedbackEffects.Num() - 1; Index >= 0; --Index) {
        const FActiveForceFeedbackEffect& Entry = ActiveForceFeedbackEffects[Index];
        const bool bEffectMatches = !Effect || Entry.ForceFeedbackEffect == Effect;
        const bool bTagMatches = Tag.IsNone() || Entry.Tag == Tag;
        if (bEffectMatches && bTagMatches) RemoveEffectAt(ActiveForceFeedbackEffects, Index);
    }
}

void APlayerController::UpdateForceFeedback(float DeltaTime, bool bGamePaused) {
    // Without a player nothing is sent, so the motors keep whatever values were sent last.
    if (!Player) return;
    // Values start from zero every frame. While paused, effects are neither advanced nor removed,
    // so zeros are sent until play resumes.
    ForceFeedbackValues = FForceFeedbackMotorValues();
    if (!bGamePaused) {
        for (int32 Index = ActiveForceFeedbackEffects.Num() - 1; Index >= 0; --Index) {
            // An effect whose Update returns false is removed; the backward loop keeps this
            // correct with swap removal.
            if (!ActiveForceFeedbackEffects[Index].Update(DeltaTime, ForceFeedbackValues)) {
                RemoveEffectAt(ActiveForceFeedbackEffects, Index);
            }
        }
        for (const auto& Pair : DynamicForceFeedbackEffects) {
            const FDynamicForceFeedbackDetails& Details = Pair.Value;
            if (Details.bAffectsLeftLarge) RaiseByIntensity(ForceFeedbackValues.LeftLarge, Details.Intensity);
            if (Details.bAffectsLeftSmall) RaiseByIntensity(ForceFeedbackValues.LeftSmall, Details.Intensity);
            if (Details.bAffectsRightLarge) RaiseByIntensity(ForceFeedbackValues.RightLarge, Details.Intensity);
            if (Details.bAffectsRightSmall) RaiseByIntensity(ForceFeedbackValues.RightSmall, Details.Intensity);
        }
    }
    SendMotorValues(GetLocalPlayer(), bForceFeedbackEnabled ? ForceFeedbackValues : FForceFeedbackMotorValues());
}

void APlayerController::EndPlay(EEndPlayReason::Type Reason) {
    // The motors are zeroed before the base EndPlay runs, while the local player can still be
    // looked up.
    SendMotorValues(GetLocalPlayer(), FForceFeedbackMotorValues());
    AController::EndPlay(Reason);
}
