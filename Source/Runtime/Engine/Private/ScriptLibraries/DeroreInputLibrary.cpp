/*
 * Script helpers that read modifier state, repeat flags, user and pointer indices, screen
 * positions, cursor and wheel deltas from input events, and that turn key codes and mouse buttons
 * into FKey values. Only CalibrateTilt is registered for script here. Mouse buttons go through one
 * fixed table indexed by EMouseButtons, which both the effecting-button query and the button-down
 * test use. The table order must therefore follow the enum order.
 */
#include "ScriptLibraries/DeroreInputLibrary.h"

#include "Engine/Engine.h"
#include "Input/Events.h"
#include "Input/KeyCodeMapper.h"
#include "Misc/LogRedirector.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UDeroreInputLibrary, u"/Script/Engine", CLF_None) {
    // The key and event structs have no reflected parameter kinds yet; only the command is described.
    Builder.Function<&UDeroreInputLibrary::CalibrateTilt>(u"CalibrateTilt", FNF_ScriptCallable | FNF_Public);
}

namespace {

// The mouse button keys in EMouseButtons order.
const FKey& MouseButtonKey(EMouseButtons::Type Button) {
    // Function-local statics are built once, on the first call. Entry i must be the key for
    // EMouseButtons value i, because Keys[Button] indexes the table directly.
    static const FKey Keys[] = {FKey(u"LeftMouseButton"), FKey(u"MiddleMouseButton"), FKey(u"RightMouseButton"), FKey(u"ThumbMouseButton"),
                                FKey(u"ThumbMouseButton2")};
    static const FKey Invalid;
    // Out-of-range values, including EMouseButtons::Invalid itself, return a default-constructed
    // key and never read past the table.
    return Button >= EMouseButtons::Left && Button < EMouseButtons::Invalid ? Keys[Button] : Invalid;
}

} // namespace

void UDeroreInputLibrary::CalibrateTilt() {
    // Runs the motion calibration console command with no world, sending its output to the log
    // redirector. When no engine exists it does nothing.
    if (GEngine) GEngine->Exec(nullptr, u"CALIBRATEMOTION", FLogRedirector::Get());
}

bool UDeroreInputLibrary::Key_IsKeyboardKey(const FKey& Key) {
    // A keyboard key here is any valid, bindable key that is neither a gamepad key nor a mouse
    // button.
    return Key.IsValid() && Key.IsBindable() && !Key.IsGamepadKey() && !Key.IsMouseButton();
}

bool UDeroreInputLibrary::InputEvent_IsShiftDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsShiftDown(); }
bool UDeroreInputLibrary::InputEvent_IsLeftShiftDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsLeftShiftDown(); }
bool UDeroreInputLibrary::InputEvent_IsRightShiftDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsRightShiftDown(); }
bool UDeroreInputLibrary::InputEvent_IsControlDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsControlDown(); }
bool UDeroreInputLibrary::InputEvent_IsLeftControlDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsLeftControlDown(); }
bool UDeroreInputLibrary::InputEvent_IsRightControlDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsRightControlDown(); }
bool UDeroreInputLibrary::InputEvent_IsAltDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsAltDown(); }
bool UDeroreInputLibrary::InputEvent_IsLeftAltDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsLeftAltDown(); }
bool UDeroreInputLibrary::InputEvent_IsRightAltDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsRightAltDown(); }
bool UDeroreInputLibrary::InputEvent_IsCommandDown(const FInputEvent& Input) { return Input.GetModifierKeys().IsCommandDown(); }
bool UDeroreInputLibrary::InputEvent_IsRepeat(const FInputEvent& Input) { return Input.IsRepeat(); }
int32 UDeroreInputLibrary::GetUserIndex(const FInputEvent& Input) { return Input.GetUserIndex(); }
int32 UDeroreInputLibrary::PointerEvent_GetUserIndex(const FPointerEvent& Input) { return Input.GetUserIndex(); }

FKey UDeroreInputLibrary::GetKey(const FKeyEvent& Input) {
    // Builds the key from the event's key code together with its character code, using the shared
    // key code mapper.
    return FKeyCodeMapper::Get().FindKey(uint32(Input.GetKeyCode()), Input.GetCharacterCode());
}

FVector2D UDeroreInputLibrary::PointerEvent_GetScreenSpacePosition(const FPointerEvent& Input) { return Input.GetScreenSpacePosition(); }
FVector2D UDeroreInputLibrary::PointerEvent_GetCursorDelta(const FPointerEvent& Input) { return Input.GetCursorDelta(); }
// Uses the same key names as MouseButtonKey's table, so an invalid button gives an invalid key.
FKey UDeroreInputLibrary::PointerEvent_GetEffectingButton(const FPointerEvent& Input) { return MouseButtonKey(Input.GetEffectingButton()); }
int32 UDeroreInputLibrary::PointerEvent_GetPointerIndex(const FPointerEvent& Input) { return int32(Input.GetPointerIndex()); }
float UDeroreInputLibrary::PointerEvent_GetWheelDelta(const FPointerEvent& Input) { return Input.GetWheelDelta(); }

bool UDeroreInputLibrary::PointerEvent_IsMouseButtonDown(const FPointerEvent& Input, FKey MouseButton) {
    // Scans every real button for the one whose key equals MouseButton and asks the event about
    // that button only. A key that is not a mouse button matches nothing and yields false.
    for (int32 Button = EMouseButtons::Left; Button < EMouseButtons::Invalid; ++Button) {
        const auto Type = EMouseButtons::Type(Button);
        if (MouseButtonKey(Type) == MouseButton) return Input.IsMouseButtonDown(Type);
    }
    return false;
}
