#include "Input/PlayerInput.h"

#include "Input/Keys.h"

#include <cmath>

namespace {

constexpr int32 TouchSlotCount = 11;
// A one-finger stroke is a flick when it is shorter than this (seconds)...
constexpr float FlickMaxSeconds = 0.25f;
// ...and longer than this (pixels).
constexpr float FlickMinPixels = 100.0f;
constexpr float DegreesPerRadian = 180.0f * 0.31830987f;

FVector2D TouchPoint(const FVector& Touch) { return FVector2D(Touch.X, Touch.Y); }

float PixelDistance(const FVector2D& A, const FVector2D& B) {
    return FVector2D(A.X - B.X, A.Y - B.Y).Size();
}

// Y points down on the screen and up in the answer: right 0, up 90, left 180, down 270.
float FlickAngleDegrees(const FVector2D& Stroke) {
    float Degrees = std::atan2(-Stroke.Y, Stroke.X) * DegreesPerRadian;
    Degrees = std::fmod(Degrees, 360.0f);
    return Degrees < 0.0f ? Degrees + 360.0f : Degrees;
}

} // namespace

void FTouchGestureRecognizer::Update(const FVector Touches[11], UPlayerInput* PlayerInput, float DeltaTime) {
    int32 TouchCount = 0;
    for (int32 Slot = 0; Slot < TouchSlotCount; ++Slot) {
        if (Touches[Slot].Z != 0.0f) ++TouchCount;
    }
    if (PreviousTouchCount != 0 || TouchCount != 0) {
        for (int32 Slot = PreviousTouchCount; Slot < TouchCount; ++Slot) AnchorPoints[Slot] = TouchPoint(Touches[Slot]);

        if (TouchCount >= 2) {
            if (float* Pinch = GestureValues.Find(EKeys::Gesture_Pinch)) {
                // Two fingers that came down on one point give no scale to measure against.
                const float Distance = PixelDistance(TouchPoint(Touches[0]), TouchPoint(Touches[1]));
                *Pinch = StartingPinchDistance > 0.0f ? Distance / StartingPinchDistance : 1.0f;
                SendGestureEvent(PlayerInput, EKeys::Gesture_Pinch, false, false);
            } else {
                StartingPinchDistance = PixelDistance(AnchorPoints[0], AnchorPoints[1]);
                GestureValues.Add(EKeys::Gesture_Pinch, 1.0f);
                SendGestureEvent(PlayerInput, EKeys::Gesture_Pinch, true, false);
            }
        } else if (GestureValues.Contains(EKeys::Gesture_Pinch)) {
            // A pinch ends when its fingers lift, so the next one starts afresh from its own
            // distance and its bindings hear it start.
            SendGestureEvent(PlayerInput, EKeys::Gesture_Pinch, false, true);
        }

        if (PreviousTouchCount == 0 && TouchCount == 1) {
            SingleTouchTime = 0.0f;
        } else if (PreviousTouchCount == 1 && TouchCount == 1) {
            SingleTouchTime += DeltaTime;
            LastSingleTouchPosition = TouchPoint(Touches[0]);
        } else if (PreviousTouchCount > 0 && TouchCount == 0 && SingleTouchTime < FlickMaxSeconds) {
            const FVector2D Stroke(LastSingleTouchPosition.X - AnchorPoints[0].X, LastSingleTouchPosition.Y - AnchorPoints[0].Y);
            if (Stroke.Size() > FlickMinPixels) {
                GestureValues.Add(EKeys::Gesture_Flick, FlickAngleDegrees(Stroke));
                SendGestureEvent(PlayerInput, EKeys::Gesture_Flick, true, true);
            }
        }
    }
    PreviousTouchCount = TouchCount;
}

void FTouchGestureRecognizer::SendGestureEvent(UPlayerInput* PlayerInput, const FKey& Gesture, bool bStarted, bool bEnded) {
    const float* Value = GestureValues.Find(Gesture);
    if (!Value) return;
    const EInputEvent Event = bStarted ? IE_Pressed : bEnded ? IE_Released : IE_Repeat;
    if (PlayerInput) PlayerInput->InputGesture(Gesture, Event, *Value);
    if (bEnded) GestureValues.Remove(Gesture);
}

bool UPlayerInput::InputGesture(const FKey& Gesture, EInputEvent Event, float Value) {
    FInputKeyState& State = FindOrAddKeyState(Gesture);
    State.PendingRawValue.X = Value;
    State.RawValue.X = Value;
    State.Value.X = Value;
    State.PendingEvents[Event].Add(NextEventIndex());
    return true;
}
