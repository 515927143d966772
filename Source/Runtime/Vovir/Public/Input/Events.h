// The input events the UI application routes to widgets. Keys travel as the platform's codes:
// the key table lives above the UI, so the widget that hands a key on to the game turns the codes
// into a key. Events are values, made for one routing and not kept.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "Input/FocusCause.h"
#include "Math/Vector2D.h"

class FInputEvent {
public:
    FInputEvent() = default;
    FInputEvent(const FModifierKeysState& InModifierKeys, int32 InUserIndex, bool bInIsRepeat)
        : ModifierKeys(InModifierKeys), UserIndex(InUserIndex), bIsRepeat(bInIsRepeat) {}

    const FModifierKeysState& GetModifierKeys() const { return ModifierKeys; }
    // 0 to 7; keyboard and mouse are user 0.
    int32 GetUserIndex() const { return UserIndex; }
    bool IsRepeat() const { return bIsRepeat; }

private:
    FModifierKeysState ModifierKeys;
    int32 UserIndex = 0;
    bool bIsRepeat = false;
};

// A key went down or up: the platform's virtual-key code (side-specific for the modifier keys)
// and the character the key makes, 0 when it makes none.
class FKeyEvent : public FInputEvent {
public:
    FKeyEvent(int32 InKeyCode, uint32 InCharacterCode, const FModifierKeysState& InModifierKeys, int32 InUserIndex, bool bInIsRepeat)
        : FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat), KeyCode(InKeyCode), CharacterCode(InCharacterCode) {}

    int32 GetKeyCode() const { return KeyCode; }
    uint32 GetCharacterCode() const { return CharacterCode; }

private:
    int32 KeyCode = 0;
    uint32 CharacterCode = 0;
};

// A character was typed.
class FCharacterEvent : public FInputEvent {
public:
    FCharacterEvent(TCHAR InCharacter, const FModifierKeysState& InModifierKeys, int32 InUserIndex, bool bInIsRepeat)
        : FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat), Character(InCharacter) {}

    TCHAR GetCharacter() const { return Character; }

private:
    TCHAR Character = 0;
};

// The mouse (pointer index CursorPointerIndex) moved, pressed or let go a button, or turned its
// wheel. Positions and deltas are in screen pixels; the wheel delta is in notches.
class FPointerEvent : public FInputEvent {
public:
    static constexpr uint32 CursorPointerIndex = 10;

    FPointerEvent() = default;
    FPointerEvent(const FVector2D& InScreenSpacePosition, const FVector2D& InCursorDelta, uint32 InPressedButtons,
                  EMouseButtons::Type InEffectingButton, float InWheelDelta, const FModifierKeysState& InModifierKeys)
        : FInputEvent(InModifierKeys, 0, false), ScreenSpacePosition(InScreenSpacePosition), CursorDelta(InCursorDelta),
          PressedButtons(InPressedButtons), EffectingButton(InEffectingButton), WheelDelta(InWheelDelta) {}

    const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
    const FVector2D& GetCursorDelta() const { return CursorDelta; }
    bool IsMouseButtonDown(EMouseButtons::Type Button) const { return (PressedButtons & (1u << uint32(Button))) != 0; }
    // The button that went down or up; EMouseButtons::Invalid for moves and the wheel.
    EMouseButtons::Type GetEffectingButton() const { return EffectingButton; }
    float GetWheelDelta() const { return WheelDelta; }
    uint32 GetPointerIndex() const { return CursorPointerIndex; }

private:
    FVector2D ScreenSpacePosition{0.0f, 0.0f};
    FVector2D CursorDelta{0.0f, 0.0f};
    // One bit per EMouseButtons value.
    uint32 PressedButtons = 0;
    EMouseButtons::Type EffectingButton = EMouseButtons::Invalid;
    float WheelDelta = 0.0f;
};

class FFocusEvent {
public:
    explicit FFocusEvent(EFocusCause InCause) : Cause(InCause) {}
    EFocusCause GetCause() const { return Cause; }

private:
    EFocusCause Cause;
};
