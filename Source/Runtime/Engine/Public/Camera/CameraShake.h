// Camera shakes: UCameraShake is both a shake's settings (on its class default object) and one
// playing instance of it; UCameraModifier_CameraShake is the modifier that plays them, and adds
// each one's offset to the view until it has run out. Instances are owned by (outer) the modifier
// that plays them. Game thread only.
#pragma once

#include "Camera/CameraModifier.h"
#include "Containers/Array.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class UClass;

// The space a shake's or camera animation's offsets are expressed in (one byte).
enum ECameraAnimPlaySpace : uint8 {
    // Relative to the camera's own orientation.
    CAPS_CameraLocal = 0,
    CAPS_World = 1,
    // Relative to a rotation the caller gives.
    CAPS_UserDefined = 2,
};

// A sine wave: Amplitude x sin(2 pi x Frequency x t), Frequency in cycles per second.
struct FShakeOscillator {
    float Amplitude = 0.0f;
    float Frequency = 0.0f;

    float Evaluate(float Time) const;
};

class UCameraShake : public UObject {
    DECLARE_OBJECT_CLASS(UCameraShake, UObject)
public:
    // Starts (or restarts) the shake at Scale in PlaySpace (UserRotation for CAPS_UserDefined).
    void PlayShake(float Scale, ECameraAnimPlaySpace PlaySpace, const FRotator& UserRotation);
    // Advances the shake by DeltaTime and adds its weighted offsets to InOutPOV.
    void UpdateAndApplyShake(float DeltaTime, FMinimalViewInfo& InOutPOV);
    // Ends the shake now, or lets it blend out first.
    void StopShake(bool bImmediately);
    bool IsFinished() const { return bFinished; }
    // 0 to 1: the blend-in ramp times the blend-out ramp at the current time.
    float GetCurrentWeight() const;

    // ---- Settings (read from the class default object's copy in the instance) ----
    // Seconds the shake runs; 0 or less runs until stopped.
    float OscillationDuration = 1.0f;
    float OscillationBlendInTime = 0.1f;
    float OscillationBlendOutTime = 0.2f;
    // Degrees.
    FShakeOscillator RotPitch, RotYaw, RotRoll;
    // World units.
    FShakeOscillator LocX, LocY, LocZ;
    // Degrees of field of view.
    FShakeOscillator FOV;

    // ---- Playing state ----
    float ShakeScale = 1.0f;
    ECameraAnimPlaySpace PlaySpace = CAPS_CameraLocal;
    FRotator UserPlaySpaceRotation;
    float ElapsedTime = 0.0f;
    // Seconds left of a blend out that a stop started; negative while none runs.
    float StopBlendOutTimeLeft = -1.0f;
    bool bFinished = true;
};

class UCameraModifier_CameraShake : public UCameraModifier {
    DECLARE_OBJECT_CLASS(UCameraModifier_CameraShake, UCameraModifier)
public:
    // A new playing instance of ShakeClass (a UCameraShake class); null for another class or a
    // scale of 0 or less. The modifier owns the instance until it finishes or is removed.
    UCameraShake* AddCameraShake(UClass* ShakeClass, float Scale, ECameraAnimPlaySpace PlaySpace = CAPS_CameraLocal,
                                 const FRotator& UserRotation = FRotator::ZeroRotator);
    // Stops Shake (at once, or letting it blend out); nothing for null or a shake not playing here.
    void RemoveCameraShake(UCameraShake* Shake, bool bImmediately = true);
    void RemoveAllCameraShakesOfClass(UClass* ShakeClass, bool bImmediately = true);
    void RemoveAllCameraShakes(bool bImmediately = true);
    // Applies every playing shake and drops the finished ones; never ends the pass.
    bool ModifyView(float DeltaTime, FMinimalViewInfo& InOutPOV) override;

    // Playing shakes, in the order they started.
    TArray<UCameraShake*> ActiveShakes;
};
