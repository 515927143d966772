// UDeroreInputLibrary: queries on input keys and on the UI events scripts receive in widget event
// handlers, and the tilt calibration command. Stateless; game thread.
#pragma once

#include "Input/Keys.h"
#include "Internationalization/Text.h"
#include "Math/Vector2D.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"

class FInputEvent;
class FKeyEvent;
class FPointerEvent;

class UDeroreInputLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreInputLibrary, UBlueprintFunctionLibrary)

public:
    // Runs "CALIBRATEMOTION" through the engine's command interface; nothing without an engine.
    static void CalibrateTilt();

    static bool EqualEqual_KeyKey(FKey A, FKey B) { return A.KeyName == B.KeyName; }
    // The key table's display name; an unknown key's name as culture-invariant text.
    static FText Key_GetDisplayName(const FKey& Key) { return Key.GetDisplayName(); }
    // Each false for a key the table does not know.
    static bool Key_IsModifierKey(const FKey& Key) { return Key.IsModifierKey(); }
    static bool Key_IsGamepadKey(const FKey& Key) { return Key.IsGamepadKey(); }
    static bool Key_IsMouseButton(const FKey& Key) { return Key.IsMouseButton(); }
    static bool Key_IsFloatAxis(const FKey& Key) { return Key.IsFloatAxis(); }
    static bool Key_IsVectorAxis(const FKey& Key) { return Key.IsVectorAxis(); }
    // A known, bindable key that is neither a gamepad key nor a mouse button.
    static bool Key_IsKeyboardKey(const FKey& Key);

    static bool InputEvent_IsShiftDown(const FInputEvent& Input);
    static bool InputEvent_IsLeftShiftDown(const FInputEvent& Input);
    static bool InputEvent_IsRightShiftDown(const FInputEvent& Input);
    static bool InputEvent_IsControlDown(const FInputEvent& Input);
    static bool InputEvent_IsLeftControlDown(const FInputEvent& Input);
    static bool InputEvent_IsRightControlDown(const FInputEvent& Input);
    static bool InputEvent_IsAltDown(const FInputEvent& Input);
    static bool InputEvent_IsLeftAltDown(const FInputEvent& Input);
    static bool InputEvent_IsRightAltDown(const FInputEvent& Input);
    static bool InputEvent_IsCommandDown(const FInputEvent& Input);
    static bool InputEvent_IsRepeat(const FInputEvent& Input);
    static int32 GetUserIndex(const FInputEvent& Input);
    static int32 PointerEvent_GetUserIndex(const FPointerEvent& Input);

    // The key of the event's platform key and character codes (the invalid key when unmapped).
    static FKey GetKey(const FKeyEvent& Input);

    static FVector2D PointerEvent_GetScreenSpacePosition(const FPointerEvent& Input);
    static FVector2D PointerEvent_GetCursorDelta(const FPointerEvent& Input);
    // The mouse button that went down or up; the invalid key for moves and the wheel.
    static FKey PointerEvent_GetEffectingButton(const FPointerEvent& Input);
    static int32 PointerEvent_GetPointerIndex(const FPointerEvent& Input);
    static float PointerEvent_GetWheelDelta(const FPointerEvent& Input);
    // Only the mouse produces pointer events here: never a touch.
    static bool PointerEvent_IsTouchEvent(const FPointerEvent&) { return false; }
    // MouseButton is one of the five mouse button keys and is held.
    static bool PointerEvent_IsMouseButtonDown(const FPointerEvent& Input, FKey MouseButton);
};
