/*
 * Decides, once per frame for each owner, how often that owner's skinned mesh components update
 * and evaluate animation. Components register under their owning actor, or under themselves when
 * unowned, and share one heap tracker kept in a static map until their last one unregisters. Each
 * decision gathers rendering, distance and root motion facts across the tracked components. It
 * then picks trailing mode, which skips frames by a per-tracker phase and catches up later, or
 * look-ahead mode, which advances the pose early and waits for real time. The alphas report the
 * frame's position between updates.
 */
#include "Animation/AnimUpdateRateTracker.h"

#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Components/SkinnedMeshComponent.h"
#include "Containers/Map.h"
#include "HAL/PlatformMisc.h"
#include "Math/Color.h"
#include "Misc/CoreGlobals.h"
#include "World/World.h"

#include <cmath>

namespace {

// The map lives in a function-local static so it exists on first use. It holds trackers created by
// RegisterUpdateRateTracker and deleted by UnregisterUpdateRateTracker.
TMap<const UObject*, FAnimUpdateRateTracker*>& UpdateRateTrackers() {
    static TMap<const UObject*, FAnimUpdateRateTracker*> Trackers;
    return Trackers;
}

// Hands out phases so that different owners skip different frames.
uint8 GNextFrameOffset = 0;

// Keyed by owner, so every component of one actor shares a tracker; an unowned component gets its
// own.
const UObject* TrackerKey(const USkinnedMeshComponent& Component) {
    return Component.GetOwner() ? static_cast<const UObject*>(Component.GetOwner()) : &Component;
}

// Seconds of look-ahead per skipped frame: one frame at 30 frames a second.
constexpr float LookAheadSecondsPerRate = 1.0f / 30.0f;

// Player-controlled means the owner's Instigator has a controller that is a player controller; any
// missing link in that chain gives false.
bool IsPlayerControlled(const USkinnedMeshComponent& Component) {
    const AActor* Owner = Component.GetOwner();
    const APawn* Instigator = Owner ? Owner->Instigator : nullptr;
    const AController* Controller = Instigator ? Instigator->GetController() : nullptr;
    return Controller && Controller->IsA(APlayerController::StaticClass());
}

} // namespace

// Returns the shared tracker, creating it on the first registration for the key.
FAnimUpdateRateTracker* RegisterUpdateRateTracker(USkinnedMeshComponent& Component) {
    const UObject* Key = TrackerKey(Component);
    FAnimUpdateRateTracker*& Tracker = UpdateRateTrackers().FindOrAdd(Key);
    if (!Tracker) Tracker = new FAnimUpdateRateTracker();
    Tracker->TrackedComponents.Add(&Component);
    return Tracker;
}

// An unknown key is ignored. The tracker is deleted along with its last component, so pointers
// obtained from Register or Find must not be kept past that.
void UnregisterUpdateRateTracker(USkinnedMeshComponent& Component) {
    const UObject* Key = TrackerKey(Component);
    FAnimUpdateRateTracker** Found = UpdateRateTrackers().Find(Key);
    if (!Found) return;
    FAnimUpdateRateTracker* Tracker = *Found;
    Tracker->TrackedComponents.Remove(&Component);
    if (Tracker->TrackedComponents.Num() == 0) {
        UpdateRateTrackers().Remove(Key);
        delete Tracker;
    }
}

FAnimUpdateRateTracker* FindUpdateRateTracker(const UObject* Key) {
    FAnimUpdateRateTracker** Found = UpdateRateTrackers().Find(Key);
    return Found ? *Found : nullptr;
}

void FAnimUpdateRateTracker::TickUpdateRateTracker(USkinnedMeshComponent& Component, float DeltaTime, bool bNeedsValidRootMotion) {
    // Every tracked component ticks the same tracker, but the frame check lets only the first tick
    // in a frame make the decision.
    const uint32 Frame = uint32(GFrameCounter % 0xFFFFFFFFull);
    if (Frame == LastDecisionFrame) return;
    LastDecisionFrame = Frame;
    DecideUpdateRates(DeltaTime, bNeedsValidRootMotion);
}

void FAnimUpdateRateTracker::DecideUpdateRates(float DeltaTime, bool bNeedsValidRootMotion) {
    if (TrackedComponents.Num() == 0) return;
    // The first component's world time sets the window: anything rendered within the last second
    // counts as recently rendered.
    const UWorld* World = TrackedComponents[0]->GetWorld();
    const float RecentTime = (World ? World->GetTimeSeconds() : 0.0f) - 1.0f;
    bool bRecentlyRendered = false;
    float MaxDistance = 0.0f;
    bool bPlayingRootMotion = false;
    bool bFromEverything = true;
    // Combines the components: any recent render, the largest distance factor, any montage root
    // motion, and root motion from everything only if all of them use it.
    for (const USkinnedMeshComponent* Component : TrackedComponents) {
        bRecentlyRendered |= Component->LastRenderTime > RecentTime;
        MaxDistance = FMath::Max(MaxDistance, Component->MaxDistanceFactor);
        bPlayingRootMotion |= Component->IsPlayingMontageRootMotion();
        bFromEverything &= Component->IsRootMotionFromEverything();
    }
    // Montage root motion counts only when the caller needs valid root motion.
    ChooseUpdateRates(DeltaTime, bRecentlyRendered, MaxDistance, bNeedsValidRootMotion && bPlayingRootMotion, bFromEverything);
}

void FAnimUpdateRateTracker::ChooseUpdateRates(float DeltaTime, bool bRecentlyRendered, float MaxDistanceFactor,
                                               bool bPlayingRootMotion, bool bUsingRootMotionFromEverything) {
    const bool bPlayerControlled = TrackedComponents.Num() > 0 && IsPlayerControlled(*TrackedComponents[0]);
    // 0 means unassigned. Each tracker takes the next value of the shared counter, so different
    // owners skip different frames.
    if (FrameOffset == 0) FrameOffset = ++GNextFrameOffset;
    // Unseen for a second: player-controlled owners still update every frame, while others update
    // and evaluate every fourth frame.
    if (!bRecentlyRendered) {
        SetTrailingMode(DeltaTime, FrameOffset, bPlayerControlled ? 1 : 4, 4, false);
        return;
    }
    // A player's pawn, or montage root motion not covered by root motion from everything, needs
    // every frame.
    if (bPlayerControlled || (bPlayingRootMotion && !bUsingRootMotionFromEverything)) {
        SetTrailingMode(DeltaTime, FrameOffset, 1, 1, false);
        return;
    }
    // A distance factor above 0.4 updates every frame, above 0.2 every second frame, otherwise
    // every third, so 0.3 gives 2. With root motion from everything and a rate above 1, look-ahead
    // runs rate x 1/30 s ahead, e.g. 2/30 s for rate 2.
    const int32 Rate = MaxDistanceFactor > 0.4f ? 1 : (MaxDistanceFactor > 0.2f ? 2 : 3);
    if (bUsingRootMotionFromEverything && Rate > 1) {
        EnterLookAheadMode(DeltaTime, FrameOffset, float(Rate) * LookAheadSecondsPerRate);
    } else {
        SetTrailingMode(DeltaTime, FrameOffset, Rate, Rate, true);
    }
}

void FAnimUpdateRateTracker::SetTrailingMode(float DeltaTime, uint8 InFrameOffset, int32 NewUpdateRate, int32 NewEvaluationRate,
                                             bool bInterpolate) {
    LastDeltaTime = DeltaTime;
    UpdateMode = EUpdateRateMode::Trailing;
    UpdateRate = FMath::Max(NewUpdateRate, 1);
    bInterpolateSkippedFrames = bInterpolate;
    // The evaluation rate is rounded down to a multiple of the update rate, with a minimum of 1:
    // update 2 with evaluation 3 gives 2 x (3/2) = 2.
    EvaluationRate = FMath::Max(UpdateRate * (NewEvaluationRate / UpdateRate), 1);
    AdditionalTime = 0.0f;
    // Phase example: frame 100 with offset 3 gives 103. With rate 2, 103 % 2 is 1, so this frame
    // is skipped.
    const uint32 Phase = uint32((GFrameCounter + InFrameOffset) % 255);
    bSkipUpdate = Phase % uint32(UpdateRate) != 0;
    bSkipEvaluation = Phase % uint32(EvaluationRate) != 0;
    // Skipped frames pile up as a negative offset. Three skipped frames of 0.016 s leave -0.048,
    // and the next update takes 0.048 as AdditionalTime.
    if (bSkipUpdate) {
        TickedPoseOffestTime -= DeltaTime;
    } else if (TickedPoseOffestTime < 0.0f) {
        // The next advance covers every skipped frame.
        AdditionalTime = -TickedPoseOffestTime;
        TickedPoseOffestTime = 0.0f;
    }
}

void FAnimUpdateRateTracker::EnterLookAheadMode(float DeltaTime, uint8 InFrameOffset, float LookAheadAmount) {
    const float OriginalOffset = TickedPoseOffestTime;
    // Coming from trailing mode, any leftover debt is dropped. In look-ahead mode a positive
    // offset is how far the pose is ahead of real time.
    if (UpdateMode == EUpdateRateMode::Trailing) TickedPoseOffestTime = 0.0f;
    UpdateMode = EUpdateRateMode::LookAhead;
    bInterpolateSkippedFrames = true;
    LastDeltaTime = DeltaTime;
    TickedPoseOffestTime -= DeltaTime;
    // Still ahead after this frame's time, so nothing is updated or evaluated.
    if (TickedPoseOffestTime >= 0.0f) {
        AdditionalTime = 0.0f;
        bSkipUpdate = bSkipEvaluation = true;
        return;
    }
    // Jumps by at least LookAheadAmount, or further to clear a larger debt. Example: offset 0
    // minus 0.016 is -0.016, and a look-ahead of 0.0667 makes it 0.0507. The next three frames
    // then skip (0.0347, 0.0187, 0.0027) and the fourth updates again.
    const float Amount = FMath::Max(-TickedPoseOffestTime, LookAheadAmount);
    AdditionalTime = Amount;
    TickedPoseOffestTime += Amount;
    if (TickedPoseOffestTime < 0.0f) {
        FPlatformMisc::LowLevelOutputDebugString(*FString::Printf(u"TPO Time: %.3f | Orig TPO Time: %.3f | DT: %.3f | LookAheadAmount: %.3f\n",
                                                                  TickedPoseOffestTime, OriginalOffset, DeltaTime, Amount));
    }
    bSkipUpdate = bSkipEvaluation = false;
}

float FAnimUpdateRateTracker::GetBlendAlpha() const {
    // Trailing gives 0.25 + 1/(2 x max(rate, 2)): 0.5 for rates 1 and 2, about 0.417 for 3 and
    // 0.375 for 4. Look-ahead gives this frame's share of the remaining gap, e.g. 0.016 / (0.016 +
    // 0.0507), about 0.24.
    if (UpdateMode == EUpdateRateMode::Trailing) return 0.25f + 1.0f / (2.0f * float(FMath::Max(EvaluationRate, 2)));
    if (UpdateMode == EUpdateRateMode::LookAhead) {
        return FMath::Clamp(LastDeltaTime / (LastDeltaTime + TickedPoseOffestTime), 0.0f, 1.0f);
    }
    return 0.0f;
}

float FAnimUpdateRateTracker::GetRootMotionAlpha() const {
    // Outside look-ahead, root motion is taken in full. The ratio matches the blend alpha, except
    // that 0/0 yields 0 instead of NaN.
    if (UpdateMode != EUpdateRateMode::LookAhead) return 1.0f;
    const float Ratio = LastDeltaTime / (LastDeltaTime + TickedPoseOffestTime);
    return std::isnan(Ratio) ? 0.0f : FMath::Clamp(Ratio, 0.0f, 1.0f);
}
