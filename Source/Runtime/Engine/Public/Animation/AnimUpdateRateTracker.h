// Animation update-rate optimisation: skinned mesh components of one owner share one record that
// decides once per frame whether their animation advances and their pose is evaluated this
// frame, so a character's body, head and clothes skip the same frames. Far, unseen or
// non-player-controlled meshes tick less often, either trailing (catching up the skipped time on
// the next update) or looking ahead (ticking ahead and interpolating toward the result).
// Game thread only; the record map and the phase counter are not locked.
#pragma once

#include "Containers/Array.h"

class UObject;
class USkinnedMeshComponent;

namespace EUpdateRateMode {
enum Type : int32 { Trailing = 0, LookAhead = 1 };
} // namespace EUpdateRateMode

struct FAnimUpdateRateTracker {
    // A record starts trailing, so the first switch to look-ahead discards no offset of its own.
    EUpdateRateMode::Type UpdateMode = EUpdateRateMode::Trailing;
    int32 UpdateRate = 1;
    int32 EvaluationRate = 1;
    bool bInterpolateSkippedFrames = false;
    bool bSkipUpdate = false;
    bool bSkipEvaluation = false;
    // Seconds the animation runs ahead of (positive) or behind (negative) game time.
    float TickedPoseOffestTime = 0.0f;
    // Seconds added to the next animation advance.
    float AdditionalTime = 0.0f;
    float LastDeltaTime = 0.0f;
    uint32 LastDecisionFrame = 0;
    uint8 FrameOffset = 0;
    // Not owned.
    TArray<USkinnedMeshComponent*> TrackedComponents;

    // Runs the decision when Component is the first of the record's components to tick this frame.
    void TickUpdateRateTracker(USkinnedMeshComponent& Component, float DeltaTime, bool bNeedsValidRootMotion);
    void DecideUpdateRates(float DeltaTime, bool bNeedsValidRootMotion);
    void ChooseUpdateRates(float DeltaTime, bool bRecentlyRendered, float MaxDistanceFactor, bool bPlayingRootMotion,
                           bool bUsingRootMotionFromEverything);
    void SetTrailingMode(float DeltaTime, uint8 InFrameOffset, int32 NewUpdateRate, int32 NewEvaluationRate, bool bInterpolate);
    void EnterLookAheadMode(float DeltaTime, uint8 InFrameOffset, float LookAheadAmount);
    // How far interpolation moves toward the newest evaluated pose this frame, 0 to 1.
    float GetBlendAlpha() const;
    // The weight of root motion taken this frame: 1 when trailing.
    float GetRootMotionAlpha() const;
};

// The shared record of Component's owner (or of Component without one), created on first use;
// Component joins its tracked list. Not owned by the caller.
FAnimUpdateRateTracker* RegisterUpdateRateTracker(USkinnedMeshComponent& Component);
// Component leaves its record; the record is deleted when it tracks nobody.
void UnregisterUpdateRateTracker(USkinnedMeshComponent& Component);
// The record of Key (an owner actor or an ownerless component), or null.
FAnimUpdateRateTracker* FindUpdateRateTracker(const UObject* Key);
