/*
 * Registers the camera modifier and shake classes, then implements shakes as sets of sine
 * oscillators scaled by a blend weight. The shake modifier owns a list of playing shakes.
 * AddCameraShake creates a shake and starts it. ModifyView, called each frame, advances every
 * shake, adds its offsets to the view and removes shakes that have finished. Removing a shake
 * either ends it at once or starts a blend-out that ModifyView later completes.
 */
#include "Camera/CameraShake.h"

#include "Camera/CameraTypes.h"
#include "Math/MathUtility.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

IMPLEMENT_OBJECT_CLASS(UCameraModifier, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Priority", &UCameraModifier::Priority);
    Builder.Property(u"bExclusive", FW_BIT_FIELD(UCameraModifier, bExclusive));
    Builder.Property(u"bDisabled", FW_BIT_FIELD(UCameraModifier, bDisabled));
}

IMPLEMENT_OBJECT_CLASS(UCameraShake, u"/Script/Engine", CLF_None) {
    Builder.Property(u"OscillationDuration", &UCameraShake::OscillationDuration);
    Builder.Property(u"OscillationBlendInTime", &UCameraShake::OscillationBlendInTime);
    Builder.Property(u"OscillationBlendOutTime", &UCameraShake::OscillationBlendOutTime);
    Builder.Property(u"ShakeScale", &UCameraShake::ShakeScale);
}

// The playing shakes are reflected so the collector keeps them alive with the modifier.
IMPLEMENT_OBJECT_CLASS_EX(UCameraModifier_CameraShake, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Camera") {
    Builder.Property(u"ActiveShakes", &UCameraModifier_CameraShake::ActiveShakes);
}

// A pure sine with no phase. For example, Frequency 2 at Time 0.125 gives sin(π/2) = 1, which
// returns the full Amplitude.
float FShakeOscillator::Evaluate(float Time) const {
    if (Amplitude == 0.0f) return 0.0f;
    float Sine, Cosine;
    FMath::SinCos(2.0f * PI * Frequency * Time, Sine, Cosine);
    return Amplitude * Sine;
}

void UCameraShake::PlayShake(float Scale, ECameraAnimPlaySpace InPlaySpace, const FRotator& UserRotation) {
    ShakeScale = Scale;
    PlaySpace = InPlaySpace;
    UserPlaySpaceRotation = UserRotation;
    ElapsedTime = 0.0f;
    // A value of -1 means no stop blend-out is in progress.
    StopBlendOutTimeLeft = -1.0f;
    bFinished = false;
}

float UCameraShake::GetCurrentWeight() const {
    if (bFinished) return 0.0f;
    float Weight = 1.0f;
    // For example, with a blend-in of 0.5 s and 0.25 s elapsed, the weight is 0.5.
    if (OscillationBlendInTime > 0.0f && ElapsedTime < OscillationBlendInTime) Weight = ElapsedTime / OscillationBlendInTime;
    if (OscillationBlendOutTime > 0.0f) {
        // A stop's blend out, else the one that ends a timed shake.
        float TimeLeft = StopBlendOutTimeLeft;
        // For example, with a duration of 2 s, a blend-out of 0.5 s and 1.8 s elapsed, 0.2 s is
        // left, giving a weight of 0.4.
        if (TimeLeft < 0.0f && OscillationDuration > 0.0f) TimeLeft = OscillationDuration - ElapsedTime;
        if (TimeLeft >= 0.0f && TimeLeft < OscillationBlendOutTime) Weight *= TimeLeft / OscillationBlendOutTime;
    }
    return FMath::Clamp(Weight, 0.0f, 1.0f);
}

void UCameraShake::UpdateAndApplyShake(float DeltaTime, FMinimalViewInfo& InOutPOV) {
    if (bFinished) return;
    ElapsedTime += DeltaTime;
    if (StopBlendOutTimeLeft >= 0.0f) {
        StopBlendOutTimeLeft -= DeltaTime;
        if (StopBlendOutTimeLeft <= 0.0f) bFinished = true;
    }
    // A shake with a positive duration ends there; with a zero or negative duration it runs until
    // it is stopped.
    if (OscillationDuration > 0.0f && ElapsedTime >= OscillationDuration) bFinished = true;
    // A shake that finishes this frame applies no offset.
    if (bFinished) return;

    const float Scale = ShakeScale * GetCurrentWeight();
    const FVector LocationOffset(LocX.Evaluate(ElapsedTime), LocY.Evaluate(ElapsedTime), LocZ.Evaluate(ElapsedTime));
    const FRotator RotationOffset(RotPitch.Evaluate(ElapsedTime), RotYaw.Evaluate(ElapsedTime), RotRoll.Evaluate(ElapsedTime));
    // Camera-local offsets turn with the camera; the others with the world or the caller's frame.
    const FRotator Frame = PlaySpace == CAPS_CameraLocal ? InOutPOV.Rotation
                           : PlaySpace == CAPS_UserDefined ? UserPlaySpaceRotation
                                                           : FRotator::ZeroRotator;
    // Only the location offset is turned into the chosen frame; the rotation and FOV offsets are
    // added as they are.
    InOutPOV.Location += Frame.RotateVector(LocationOffset) * Scale;
    InOutPOV.Rotation = InOutPOV.Rotation + RotationOffset * Scale;
    InOutPOV.FOV += FOV.Evaluate(ElapsedTime) * Scale;
}

void UCameraShake::StopShake(bool bImmediately) {
    if (bFinished) return;
    // Without a blend-out time, every stop is immediate.
    if (bImmediately || OscillationBlendOutTime <= 0.0f) {
        bFinished = true;
    } else if (StopBlendOutTimeLeft < 0.0f) {
        StopBlendOutTimeLeft = OscillationBlendOutTime;
    }
}

UCameraShake* UCameraModifier_CameraShake::AddCameraShake(UClass* ShakeClass, float Scale, ECameraAnimPlaySpace PlaySpace,
                                                          const FRotator& UserRotation) {
    // Rejects classes that are not shakes, and any scale that is not positive, including NaN.
    if (!ShakeClass || !ShakeClass->IsChildOf(UCameraShake::StaticClass()) || !(Scale > 0.0f)) return nullptr;
    UCameraShake* Shake = NewObject<UCameraShake>(this, ShakeClass);
    if (!Shake) return nullptr;
    Shake->PlayShake(Scale, PlaySpace, UserRotation);
    ActiveShakes.Add(Shake);
    return Shake;
}

void UCameraModifier_CameraShake::RemoveCameraShake(UCameraShake* Shake, bool bImmediately) {
    if (!Shake || !ActiveShakes.Contains(Shake)) return;
    Shake->StopShake(bImmediately);
    // A shake that is blending out stays in the list until ModifyView sees it finish.
    if (Shake->IsFinished()) ActiveShakes.Remove(Shake);
}

void UCameraModifier_CameraShake::RemoveAllCameraShakesOfClass(UClass* ShakeClass, bool bImmediately) {
    if (!ShakeClass) return;
    // The loop walks backwards because RemoveCameraShake may remove the current entry.
    for (int32 Index = ActiveShakes.Num() - 1; Index >= 0; --Index) {
        UCameraShake* Shake = ActiveShakes[Index];
        if (Shake && Shake->IsA(ShakeClass)) RemoveCameraShake(Shake, bImmediately);
    }
}

void UCameraModifier_CameraShake::RemoveAllCameraShakes(bool bImmediately) {
    for (int32 Index = ActiveShakes.Num() - 1; Index >= 0; --Index) RemoveCameraShake(ActiveShakes[Index], bImmediately);
}

bool UCameraModifier_CameraShake::ModifyView(float DeltaTime, FMinimalViewInfo& InOutPOV) {
    // The index advances only when the shake is kept, because RemoveAt shifts the next entry into
    // the current slot.
    for (int32 Index = 0; Index < ActiveShakes.Num();) {
        UCameraShake* Shake = ActiveShakes[Index];
        if (Shake) Shake->UpdateAndApplyShake(DeltaTime, InOutPOV);
        // Null entries are removed along with the finished shakes.
        if (!Shake || Shake->IsFinished()) {
            ActiveShakes.RemoveAt(Index);
        } else {
            ++Index;
        }
    }
    return false;
}
