// The scene viewport's input: what each widget event records, what the client hears of it, and
// the reply that goes back to the UI application.
#include "Engine/VovirSceneViewport.h"

#include "Actors/Controller.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Framework/Application/VovirApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "Input/KeyCodeMapper.h"
#include "Misc/App.h"
#include "Widgets/SViewport.h"
#include "World/World.h"

#include <cmath>

namespace VovirSceneViewportDetail {

// Any other button maps to EKeys::Invalid, which callers still record and forward like a real key.
FKey MouseButtonKey(EMouseButtons::Type Button) {
    switch (Button) {
        case EMouseButtons::Left: return EKeys::LeftMouseButton;
        case EMouseButtons::Middle: return EKeys::MiddleMouseButton;
        case EMouseButtons::Right: return EKeys::RightMouseButton;
        case EMouseButtons::Thumb01: return EKeys::ThumbMouseButton;
        case EMouseButtons::Thumb02: return EKeys::ThumbMouseButton2;
        default: return EKeys::Invalid;
    }
}

// The first local player's controller; null when the client has no world or no such player.
AController* FirstLocalController(const UGameViewportClient& Client) {
    for (ULocalPlayer* Player : Client.GetLocalPlayers()) {
        // Players are tried in order, and those without a controller are skipped.
        if (Player && Player->GetController()) return Player->GetController();
    }
    return nullptr;
}

// Null before the UI application exists, so every caller checks for it.
FVovirApplication* Application() { return FVovirApplication::IsInitialized() ? &FVovirApplication::Get() : nullptr; }

} // namespace VovirSceneViewportDetail

using namespace VovirSceneViewportDetail;

FVovirSceneViewport::FVovirSceneViewport(UGameViewportClient* InClient, const TSharedPtr<SViewport>& InWidget,
                                         const TSharedPtr<FGenericWindow>& InWindow)
    : ViewportClient(InClient), ViewportWidget(InWidget), Window(InWindow) {
    // Platform key codes become keys through the key table and its code mapper; nothing else in
    // a game run builds them before the first key arrives.
    EKeys::BuildKeyTable();
    // The game's own window, hosted by the UI.
    bUIHosted = true;
    // (-1,-1) is the same "not over the viewport" value that OnMouseLeave sets.
    MousePosition = FIntPoint(-1, -1);
}

// A zero or negative size keeps the old size but still applies the mode. For example
// ResizeFrame(0,0,Fullscreen) changes only the mode. If the window has gone, only the cached
// fields change.
void FVovirSceneViewport::ResizeFrame(int32 Width, int32 Height, EWindowMode::Type Mode) {
    if (Width > 0 && Height > 0) {
        SizeX = Width;
        SizeY = Height;
        SizeXY = FIntPoint(Width, Height);
    }
    WindowMode = Mode;
    // Fullscreen and WindowedFullscreen both count as fullscreen.
    bFullscreen = Mode != EWindowMode::Windowed && Mode != EWindowMode::WindowedMirror;
    bHasWindow = HasWindow();
    const TSharedPtr<FGenericWindow> Target = Window.Pin();
    if (!Target) return;
    if (Target->GetWindowMode() != Mode) Target->SetWindowMode(Mode);
    if (Mode == EWindowMode::Windowed || Mode == EWindowMode::WindowedMirror) {
        const FGenericWindowDefinition& Definition = Target->GetDefinition();
        // Windowed modes are reshaped at the position stored in the window's definition.
        Target->ReshapeWindow(int32(Definition.XPosition), int32(Definition.YPosition), SizeX, SizeY);
    }
}

bool FVovirSceneViewport::HasMouseCapture() const {
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    FVovirApplication* const App = Application();
    // False when the widget has gone or the application is not initialized.
    return Widget && App && App->HasMouseCapture(*Widget);
}

bool FVovirSceneViewport::HasFocus() const {
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    FVovirApplication* const App = Application();
    // Compares the focused widget and this widget by identity.
    return Widget && App && App->GetKeyboardFocusedWidget().Get() == Widget.Get();
}

bool FVovirSceneViewport::IsForegroundWindow() const {
    const TSharedPtr<FGenericWindow> Target = Window.Pin();
    return ViewportWidget.IsValid() && Target && Target->IsForegroundWindow();
}

// Capture, lock and focus requests only add to CurrentReply, which reaches the UI application when
// an event handler returns it. Each handler resets CurrentReply at its start, so a request made
// outside a handler is replaced by the next handler's reply.
void FVovirSceneViewport::CaptureMouse(bool bCapture) {
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    if (!bCapture) CurrentReply.ReleaseMouseCapture();
    else if (Widget) CurrentReply.CaptureMouseHighPrecision(Widget.ToSharedRef());
}

void FVovirSceneViewport::LockMouseToViewport(bool bLock) {
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    if (!bLock) CurrentReply.ReleaseMouseLock();
    else if (Widget) CurrentReply.LockMouseTo(Widget.ToSharedRef());
}

// Returns true only when focus was requested and the widget still exists. Clearing focus, or
// asking for it without a widget, returns false.
bool FVovirSceneViewport::SetUserFocus(bool bFocus) {
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    if (bFocus && Widget) {
        CurrentReply.SetUserFocus(Widget.ToSharedRef(), EFocusCause::SetDirectly, true);
        return true;
    }
    if (!bFocus) CurrentReply.ClearUserFocus(EFocusCause::SetDirectly, true);
    return false;
}

bool FVovirSceneViewport::KeyState(const FKey& Key) const {
    // Keys never seen read as up.
    const bool* State = KeyStates.Find(Key);
    return State && *State;
}

void FVovirSceneViewport::RememberCursorPosition() {
    if (FVovirApplication* const App = Application()) {
        const FVector2D Position = App->GetCursorPos();
        SavedCursorPosition = FIntPoint(int32(Position.X), int32(Position.Y));
    }
}

// Calls that do not change the visibility are ignored. Hiding saves the cursor position. Showing
// queues a move back to that saved position and then saves the current position again.
void FVovirSceneViewport::ShowCursor(bool bVisible) {
    if (bVisible == bCursorVisible) return;
    if (!bVisible) {
        RememberCursorPosition();
        bCursorVisible = false;
        return;
    }
    CurrentReply.SetMousePos(SavedCursorPosition.X, SavedCursorPosition.Y);
    RememberCursorPosition();
    bCursorVisible = true;
}

void FVovirSceneViewport::SetMouse(int32 X, int32 Y) {
    // X and Y are local to the viewport and are converted with the geometry cached at the last
    // pointer event.
    const FVector2D Absolute = CachedGeometry.LocalToAbsolute(FVector2D(float(X), float(Y)));
    if (FVovirApplication* const App = Application()) App->SetCursorPos(Absolute);
    MousePosition = FIntPoint(X, Y);
}

// With no client or a zero size, events are still recorded in the key states but never reach the
// client.
bool FVovirSceneViewport::CanForward() const { return ViewportClient && SizeX != 0 && SizeY != 0; }

void FVovirSceneViewport::CacheCursorPosition(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
    // Halves round up, as pixel centres do.
    MousePosition = FIntPoint(int32(std::floor(Local.X + 0.5f)), int32(std::floor(Local.Y + 0.5f)));
    // Kept so that SetMouse can turn local positions back into screen positions.
    CachedGeometry = MyGeometry;
}

void FVovirSceneViewport::RecordModifierKeys(const FModifierKeysState& Modifiers) {
    // Add overwrites each entry, so the modifier states always follow the latest mouse event.
    KeyStates.Add(EKeys::LeftAlt, Modifiers.IsLeftAltDown());
    KeyStates.Add(EKeys::RightAlt, Modifiers.IsRightAltDown());
    KeyStates.Add(EKeys::LeftControl, Modifiers.IsLeftControlDown());
    KeyStates.Add(EKeys::RightControl, Modifiers.IsRightControlDown());
    KeyStates.Add(EKeys::LeftShift, Modifiers.IsLeftShiftDown());
    KeyStates.Add(EKeys::RightShift, Modifiers.IsRightShiftDown());
}

// A click that brings the focus back must not lose the modifiers held while the game was away.
void FVovirSceneViewport::ReplayModifierKeys(const FModifierKeysState& Modifiers) {
    // Only held modifiers are sent, as presses for controller 0, and no matching release is sent.
    if (!CanForward()) return;
    const struct {
        bool bDown;
        const FKey& Key;
    } Modifier[] = {
        {Modifiers.IsLeftAltDown(), EKeys::LeftAlt},         {Modifiers.IsRightAltDown(), EKeys::RightAlt},
        {Modifiers.IsLeftControlDown(), EKeys::LeftControl}, {Modifiers.IsRightControlDown(), EKeys::RightControl},
        {Modifiers.IsLeftShiftDown(), EKeys::LeftShift},     {Modifiers.IsRightShiftDown(), EKeys::RightShift},
    };
    for (const auto& Entry : Modifier) {
        if (Entry.bDown) ViewportClient->InputKey(this, 0, Entry.Key, IE_Pressed, 1.0f, false);
    }
}

// Records the button and modifiers, forwards the press, and then decides on capture. Permanent and
// WhileButtonDown capture on any button, while WhileRightButtonDown captures only on the right
// button. A left click under WhileRightButtonDown is therefore forwarded without capture. Nothing
// is captured while the client blocks input.
FVovirReply FVovirSceneViewport::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CurrentReply = FVovirReply::Handled().SetPreventThrottling(true);
    const FKey Button = MouseButtonKey(MouseEvent.GetEffectingButton());
    KeyStates.Add(Button, true);
    RecordModifierKeys(MouseEvent.GetModifierKeys());
    CacheCursorPosition(MyGeometry, MouseEvent);
    if (CanForward()) {
        // Modifiers are replayed before the click itself, so the client sees them already held
        // when the click arrives.
        if (!HasFocus()) {
            if (FVovirApplication* const App = Application()) ReplayModifierKeys(App->GetModifierKeys());
        }
        if (!ViewportClient->InputKey(this, MouseEvent.GetUserIndex(), Button, IE_Pressed, 1.0f, false)) {
            // Replacing the reply drops the throttling flag set above.
            CurrentReply = FVovirReply::Unhandled();
        }
        const EMouseCapturePolicy Policy = GetMouseCapturePolicy();
        const bool bCaptures = !ViewportClient->IsInputBlocked() &&
                               (Policy == EMouseCapturePolicy::Permanent || Policy == EMouseCapturePolicy::WhileButtonDown ||
                                (Policy == EMouseCapturePolicy::WhileRightButtonDown && Button == EKeys::RightMouseButton));
        const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
        if (bCaptures && Widget) {
            const TSharedRef<SViewport> WidgetRef = Widget.ToSharedRef();
            CurrentReply.SetUserFocus(WidgetRef, EFocusCause::SetDirectly, true);
            const UWorld* const World = ViewportClient->GetWorld();
            AController* const Controller = World && World->IsGameWorld() ? FirstLocalController(*ViewportClient) : nullptr;
            if (Controller) {
                // In a game world with a controller, the mouse is captured and locked. High
                // precision is added only when the cursor is hidden, either for the capture or
                // because the controller shows none.
                CurrentReply.CaptureMouse(WidgetRef).LockMouseTo(WidgetRef);
                const bool bShown = Controller->ShouldShowMouseCursor();
                if (HideCursorDuringCapture() && bShown) {
                    bCursorHiddenForCapture = true;
                    const FVector2D& Screen = MouseEvent.GetScreenSpacePosition();
                    // The screen position is truncated and kept so that the button release can put
                    // the cursor back there.
                    CursorPositionBeforeCapture = FIntPoint(int32(Screen.X), int32(Screen.Y));
                }
                if (bCursorHiddenForCapture || !bShown) CurrentReply.CaptureMouseHighPrecision(WidgetRef);
            } else {
                CurrentReply.CaptureMouseHighPrecision(WidgetRef);
            }
        }
    }
    // Set again because the reply may have been replaced by Unhandled.
    CurrentReply.SetPreventThrottling(true);
    return CurrentReply;
}

// Capture ends only once neither the left nor the right button is held. Releasing the middle
// button while the left is still down keeps it. The lock is released only when the client's cursor
// at the mouse position is visible. Without forwarding, the release always happens.
FVovirReply FVovirSceneViewport::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CurrentReply = FVovirReply::Handled();
    const FKey Button = MouseButtonKey(MouseEvent.GetEffectingButton());
    KeyStates.Add(Button, false);
    RecordModifierKeys(MouseEvent.GetModifierKeys());
    CacheCursorPosition(MyGeometry, MouseEvent);
    bool bCursorVisibleNow = true;
    bool bRelease = true;
    if (CanForward()) {
        if (!ViewportClient->InputKey(this, MouseEvent.GetUserIndex(), Button, IE_Released, 1.0f, false)) {
            CurrentReply = FVovirReply::Unhandled();
        }
        const EMouseCapturePolicy Policy = GetMouseCapturePolicy();
        // Queried at the mouse position that was just cached.
        bCursorVisibleNow = ViewportClient->GetCursor(this, GetMouseX(), GetMouseY()) != EMouseCursor::None;
        bRelease = bCursorVisibleNow || Policy == EMouseCapturePolicy::WhileButtonDown ||
                   (Policy == EMouseCapturePolicy::WhileRightButtonDown && Button == EKeys::RightMouseButton);
    }
    // A permanent capture with a hidden cursor outlives the button.
    if (bRelease && !MouseEvent.IsMouseButtonDown(EMouseButtons::Right) && !MouseEvent.IsMouseButtonDown(EMouseButtons::Left)) {
        if (bCursorHiddenForCapture) {
            bCursorHiddenForCapture = false;
            CurrentReply.SetMousePos(CursorPositionBeforeCapture.X, CursorPositionBeforeCapture.Y);
            CursorPositionBeforeCapture = FIntPoint(-1, -1);
        }
        CurrentReply.ReleaseMouseCapture();
        if (bCursorVisibleNow) CurrentReply.ReleaseMouseLock();
    }
    return CurrentReply;
}

// Records the button as down but, unlike a single press, leaves the modifiers and the capture
// alone.
FVovirReply FVovirSceneViewport::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CurrentReply = FVovirReply::Handled();
    const FKey Button = MouseButtonKey(MouseEvent.GetEffectingButton());
    KeyStates.Add(Button, true);
    CacheCursorPosition(MyGeometry, MouseEvent);
    if (CanForward() && !ViewportClient->InputKey(this, MouseEvent.GetUserIndex(), Button, IE_DoubleClick, 1.0f, false)) {
        CurrentReply = FVovirReply::Unhandled();
    }
    return CurrentReply;
}

void FVovirSceneViewport::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CacheCursorPosition(MyGeometry, MouseEvent);
}

void FVovirSceneViewport::OnMouseLeave(const FPointerEvent&) {
    // Resets to (-1,-1) only when a client exists.
    if (ViewportClient) MousePosition = FIntPoint(-1, -1);
}

FVovirReply FVovirSceneViewport::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CurrentReply = FVovirReply::Handled();
    CacheCursorPosition(MyGeometry, MouseEvent);
    // Motion is summed only while this viewport holds the capture. Each event also counts as one
    // sample per axis.
    if (CanForward() && HasMouseCapture()) {
        ++MouseSampleCountX;
        ++MouseSampleCountY;
        // Each sum is truncated on its own, so motion below a pixel per event is lost, as the
        // client's axes expect whole pixels.
        const FVector2D& Delta = MouseEvent.GetCursorDelta();
        MouseDelta.X = int32(float(MouseDelta.X) + Delta.X);
        // The Y sign is flipped relative to the cursor delta.
        MouseDelta.Y = int32(float(MouseDelta.Y) - Delta.Y);
    }
    return CurrentReply;
}

// Sends the summed motion to controller 0 as the MouseX and MouseY axes, with the frame's delta
// time and the sample counts. Both axes are sent whenever either one has samples. The sums and
// counts are reset even when nothing is sent.
void FVovirSceneViewport::FinishPointerInput() {
    if (!ViewportClient) return;
    if (MouseSampleCountX > 0 || MouseSampleCountY > 0) {
        const float DeltaTime = float(FApp::DeltaTime);
        ViewportClient->InputAxis(this, 0, EKeys::MouseX, float(MouseDelta.X), DeltaTime, MouseSampleCountX, false);
        ViewportClient->InputAxis(this, 0, EKeys::MouseY, float(MouseDelta.Y), DeltaTime, MouseSampleCountY, false);
    }
    MouseDelta = FIntPoint(0, 0);
    MouseSampleCountX = 0;
    MouseSampleCountY = 0;
}

FVovirReply FVovirSceneViewport::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    CurrentReply = FVovirReply::Handled();
    CacheCursorPosition(MyGeometry, MouseEvent);
    if (CanForward()) {
        // A zero wheel delta counts as scrolling up.
        const FKey& Key = MouseEvent.GetWheelDelta() < 0.0f ? EKeys::MouseScrollDown : EKeys::MouseScrollUp;
        // Each wheel event becomes an immediate press and release. The reply stays Handled
        // whatever the client returns.
        ViewportClient->InputKey(this, MouseEvent.GetUserIndex(), Key, IE_Pressed, 1.0f, false);
        ViewportClient->InputKey(this, MouseEvent.GetUserIndex(), Key, IE_Released, 1.0f, false);
    }
    return CurrentReply;
}

FVovirReply FVovirSceneViewport::OnKeyDown(const FGeometry&, const FKeyEvent& InKeyEvent) {
    CurrentReply = FVovirReply::Handled();
    // The key is resolved from both the key code and the character code. The state is recorded
    // even when the event is not forwarded.
    const FKey Key = FKeyCodeMapper::Get().FindKey(uint32(InKeyEvent.GetKeyCode()), InKeyEvent.GetCharacterCode());
    KeyStates.Add(Key, true);
    // Auto-repeats are forwarded as IE_Repeat, and gamepad keys are flagged as such.
    if (CanForward() && !ViewportClient->InputKey(this, InKeyEvent.GetUserIndex(), Key, InKeyEvent.IsRepeat() ? IE_Repeat : IE_Pressed, 1.0f,
                                                  Key.IsGamepadKey())) {
        CurrentReply = FVovirReply::Unhandled();
    }
    return CurrentReply;
}

FVovirReply FVovirSceneViewport::OnKeyUp(const FGeometry&, const FKeyEvent& InKeyEvent) {
    CurrentReply = FVovirReply::Handled();
    const FKey Key = FKeyCodeMapper::Get().FindKey(uint32(InKeyEvent.GetKeyCode()), InKeyEvent.GetCharacterCode());
    KeyStates.Add(Key, false);
    if (CanForward() && !ViewportClient->InputKey(this, InKeyEvent.GetUserIndex(), Key, IE_Released, 1.0f, Key.IsGamepadKey())) {
        CurrentReply = FVovirReply::Unhandled();
    }
    return CurrentReply;
}

FVovirReply FVovirSceneViewport::OnKeyChar(const FGeometry&, const FCharacterEvent& InCharacterEvent) {
    CurrentReply = FVovirReply::Handled();
    // Characters change no key state.
    if (CanForward() && !ViewportClient->InputChar(this, InCharacterEvent.GetUserIndex(), InCharacterEvent.GetCharacter())) {
        CurrentReply = FVovirReply::Unhandled();
    }
    return CurrentReply;
}

FVovirReply FVovirSceneViewport::OnFocusReceived(const FFocusEvent&) {
    CurrentReply = FVovirReply::Handled();
    if (!ViewportClient) return CurrentReply;
    // The client hears of the focus before the foreground check. Outside the foreground window,
    // focus is cleared again in the reply.
    ViewportClient->ReceivedFocus(this);
    if (!IsForegroundWindow()) {
        CurrentReply.ClearUserFocus(EFocusCause::SetDirectly, true);
        return CurrentReply;
    }
    const AController* const Controller = FirstLocalController(*ViewportClient);
    // With no controller, the cursor counts as hidden, so the mouse is captured and locked.
    const bool bCursorShown = Controller && Controller->GetMouseCursor() != EMouseCursor::None;
    const TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
    // Focus captures the mouse for a game that shows no cursor.
    if (!bCursorShown && Widget) {
        // The flag is set here and never cleared in this handler.
        bCaptureMouseOnFocus = true;
        CurrentReply.CaptureMouseHighPrecision(Widget.ToSharedRef()).LockMouseTo(Widget.ToSharedRef());
    }
    return CurrentReply;
}

void FVovirSceneViewport::OnFocusLost(const FFocusEvent&) {
    // Keys let go while the focus was elsewhere never report their release.
    KeyStates.Empty();
    if (ViewportClient) ViewportClient->LostFocus(this);
}

void FVovirSceneViewport::NotifyViewportClosed() {
    // Passes the close request to the client and does nothing without one.
    if (ViewportClient) ViewportClient->CloseRequested(this);
}
