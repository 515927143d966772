// UForceFeedbackEffect: gamepad vibration over time, as content. Each channel is a float curve
// over seconds that drives some of the four rumble motors; a player controller plays effects
// through FActiveForceFeedbackEffect entries and sends the combined motor values to the device.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Curves/RuntimeFloatCurve.h"
#include "GenericPlatform/GenericApplication.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"

// Motor strengths, 0 to 1, in the form the platform's rumble interface takes.
using FForceFeedbackMotorValues = FForceFeedbackValues;

struct FForceFeedbackChannelDetails {
    uint32 bAffectsLeftLarge : 1 = 1;
    uint32 bAffectsLeftSmall : 1 = 1;
    uint32 bAffectsRightLarge : 1 = 1;
    uint32 bAffectsRightSmall : 1 = 1;
    FRuntimeFloatCurve Curve;
};
DECLARE_SCRIPT_STRUCT(FForceFeedbackChannelDetails)

class UForceFeedbackEffect : public UObject {
    DECLARE_OBJECT_CLASS(UForceFeedbackEffect, UObject)
public:
    // One channel driving all four motors, with an empty curve.
    explicit UForceFeedbackEffect(const FObjectInitializer& Initializer);

    // Seconds: the latest curve end of all channels, cached once it is above 0. An effect whose
    // curves are all empty answers 0 (and looks again on every call).
    float GetDuration();
    // Raises each motor a channel drives to that channel's value at Time (capped at 1); motors
    // already higher keep their value, so channels and effects combine by maximum.
    void GetValues(float Time, FForceFeedbackMotorValues& Values) const;

    TArray<FForceFeedbackChannelDetails> ChannelDetails;
    float Duration = 0.0f;
};

// One effect a controller is playing.
struct FActiveForceFeedbackEffect {
    FActiveForceFeedbackEffect() = default;
    FActiveForceFeedbackEffect(UForceFeedbackEffect* InEffect, bool bInLooping, FName InTag)
        : ForceFeedbackEffect(InEffect), Tag(InTag), bLooping(bInLooping) {}

    // Advances PlayTime by DeltaTime and merges the effect's values into Values. False (nothing
    // merged) when the effect is missing or has finished; a looping effect wraps its evaluation
    // time into its duration while PlayTime keeps growing.
    bool Update(float DeltaTime, FForceFeedbackMotorValues& Values);

    UForceFeedbackEffect* ForceFeedbackEffect = nullptr;
    // None: not tagged.
    FName Tag;
    bool bLooping = false;
    float PlayTime = 0.0f;
};
DECLARE_SCRIPT_STRUCT(FActiveForceFeedbackEffect)
