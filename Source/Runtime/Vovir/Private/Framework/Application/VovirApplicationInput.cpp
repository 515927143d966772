// Input routing of the UI application: the platform's messages become widget events, keys to the
// keyboard focus and pointer events to the captor or the widget under the cursor, and each
// handler's reply is carried out before the next event.
#include "Framework/Application/VovirApplication.h"

#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "GenericPlatform/ICursor.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Widgets/SWidget.h"
#include "Win32Window.h"

#include <cmath>

namespace VovirApplicationInputDetail {
// Maps a button to its bit in PressedMouseButtons: button 2 gives 1 << 2, which is 4; Invalid and
// anything past it give 0, so they never change the mask.
uint32 ButtonBit(EMouseButtons::Type Button) { return Button < EMouseButtons::Invalid ? 1u << uint32(Button) : 0u; }
} // namespace VovirApplicationInputDetail

void FVovirApplication::RegisterGameViewport(const TSharedRef<SWidget>& Widget, const TSharedRef<FGenericWindow>& Window) {
    // A different widget replaces the current one only after the old one has given up capture and
    // focus through UnregisterGameViewport; registering the same widget again skips that.
    if (GameViewport.Pin() && GameViewport.Pin() != TSharedPtr<SWidget>(Widget)) UnregisterGameViewport();
    GameViewport = Widget;
    GameViewportWindow = Window;
    // Windows are created with their client area where the definition puts it; moves and sizes
    // keep it current from then on.
    const FGenericWindowDefinition& Definition = Window->GetDefinition();
    GameViewportGeometry.AbsolutePosition = FVector2D(Definition.XPosition, Definition.YPosition);
    GameViewportGeometry.Size = FVector2D(Definition.Width, Definition.Height);
    // The cursor counts as outside until the next move, so that move sends OnMouseEnter if it
    // lands on the viewport.
    bCursorOverGameViewport = false;
    // Registering hands the keyboard focus straight to the viewport widget.
    SetKeyboardFocus(Widget, EFocusCause::SetDirectly);
}

void FVovirApplication::UnregisterGameViewport() {
    const TSharedPtr<SWidget> Widget = GameViewport.Pin();
    // Capture and focus are given up only when the viewport widget holds them; the mouse lock is
    // left as it is.
    if (Widget && MouseCaptor.Pin() == Widget) ReleaseMouseCapture();
    if (Widget && KeyboardFocus.Pin() == Widget) ClearKeyboardFocus(EFocusCause::SetDirectly);
    GameViewport.Reset();
    GameViewportWindow.Reset();
    bCursorOverGameViewport = false;
}

// Only the game viewport widget has a window; any other widget gets null, which keeps it from
// capturing or locking the mouse.
TSharedPtr<FGenericWindow> FVovirApplication::FindWidgetWindow(const SWidget& Widget) const {
    return GameViewport.Pin().Get() == &Widget ? GameViewportWindow.Pin() : nullptr;
}

// Any widget other than the game viewport gets a default FGeometry.
FGeometry FVovirApplication::GetWidgetGeometry(const SWidget& Widget) const {
    return GameViewport.Pin().Get() == &Widget ? GameViewportGeometry : FGeometry();
}

void FVovirApplication::SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause) {
    const TSharedPtr<SWidget> Old = KeyboardFocus.Pin();
    // Setting the widget that already has the focus sends no events.
    if (Old == Widget) return;
    // The new focus is stored before the old widget hears of its loss, so a handler that asks
    // about the focus sees the new holder.
    KeyboardFocus = Widget;
    if (Old) Old->OnFocusLost(FFocusEvent(Cause));
    // The loss may have moved the focus on again; only a widget that still holds it hears of it.
    if (Widget && KeyboardFocus.Pin() == Widget) ProcessReply(Widget->OnFocusReceived(GetWidgetGeometry(*Widget), FFocusEvent(Cause)));
}

// Clears the captor before telling it, then frees the platform capture and leaves high-precision
// mode; without a platform application the old captor is not told.
void FVovirApplication::ReleaseMouseCapture() {
    const TSharedPtr<SWidget> Captor = MouseCaptor.Pin();
    MouseCaptor.Reset();
    if (!PlatformApplication) return;
    PlatformApplication->SetCapture(nullptr);
    if (PlatformApplication->IsUsingHighPrecisionMouseMode()) PlatformApplication->SetHighPrecisionMouseMode(false, nullptr);
    if (Captor) Captor->OnMouseCaptureLost();
}

FModifierKeysState FVovirApplication::GetModifierKeys() const {
    return PlatformApplication ? PlatformApplication->GetModifierKeys() : FModifierKeysState();
}

FVector2D FVovirApplication::GetCursorPos() const {
    return PlatformApplication && PlatformApplication->Cursor ? PlatformApplication->Cursor->GetPosition() : FVector2D(0.0f, 0.0f);
}

void FVovirApplication::SetCursorPos(const FVector2D& Position) {
    if (PlatformApplication && PlatformApplication->Cursor) PlatformApplication->Cursor->SetPosition(int32(Position.X), int32(Position.Y));
    LastCursorPosition = Position;
}

// Carries out a reply in a fixed order: release the mouse, take capture, move the cursor, lock or
// unlock it, then change the focus. A reply that both releases and captures therefore ends with
// the new captor holding the mouse.
void FVovirApplication::ProcessReply(const FVovirReply& Reply) {
    if (!PlatformApplication) return;
    if (Reply.ShouldReleaseMouse()) ReleaseMouseCapture();
    if (const TSharedPtr<SWidget> Captor = Reply.GetMouseCaptor()) {
        const TSharedPtr<FGenericWindow> Window = FindWidgetWindow(*Captor);
        // A widget outside every window cannot hold the mouse.
        if (Window) {
            // Only a change of captor tells the previous one that it lost capture; capturing again
            // with the same widget just renews the platform capture.
            if (MouseCaptor.Pin() != Captor) {
                const TSharedPtr<SWidget> Previous = MouseCaptor.Pin();
                MouseCaptor = Captor;
                if (Previous) Previous->OnMouseCaptureLost();
            }
            PlatformApplication->SetCapture(Window);
            if (Reply.ShouldUseHighPrecisionMouse()) PlatformApplication->SetHighPrecisionMouseMode(true, Window);
        }
    }
    if (Reply.HasRequestedMousePos()) SetCursorPos(FVector2D(float(Reply.GetRequestedMouseX()), float(Reply.GetRequestedMouseY())));
    if (const TSharedPtr<SWidget> LockWidget = Reply.GetMouseLockWidget()) {
        if (PlatformApplication->Cursor && FindWidgetWindow(*LockWidget)) {
            const FGeometry Geometry = GetWidgetGeometry(*LockWidget);
            // Left and top to the nearest pixel, right and bottom truncated: never wider than the widget.
            RECT Bounds;
            // For a position of 10.6 and a width of 100.7, the bounds run from 11 to LONG(111.3),
            // which is 111.
            Bounds.left = LONG(std::lround(Geometry.AbsolutePosition.X));
            Bounds.top = LONG(std::lround(Geometry.AbsolutePosition.Y));
            Bounds.right = LONG(Geometry.AbsolutePosition.X + Geometry.Size.X);
            Bounds.bottom = LONG(Geometry.AbsolutePosition.Y + Geometry.Size.Y);
            PlatformApplication->Cursor->Lock(&Bounds);
            bMouseLocked = true;
        }
    } else if (Reply.ShouldReleaseMouseLock() && bMouseLocked) {
        if (PlatformApplication->Cursor) PlatformApplication->Cursor->Lock(nullptr);
        bMouseLocked = false;
    }
    // Setting the focus wins over releasing it; a set request without a recipient changes nothing.
    if (Reply.ShouldSetUserFocus()) {
        if (const TSharedPtr<SWidget> Recipient = Reply.GetUserFocusRecipient()) SetKeyboardFocus(Recipient, Reply.GetFocusCause());
    } else if (Reply.ShouldReleaseUserFocus()) {
        ClearKeyboardFocus(Reply.GetFocusCause());
    }
}

// A captor receives every pointer event wherever the cursor is; otherwise only the viewport under
// the cursor does, else no widget does.
TSharedPtr<SWidget> FVovirApplication::PointerTarget(const FVector2D& Position) const {
    if (const TSharedPtr<SWidget> Captor = MouseCaptor.Pin()) return Captor;
    const TSharedPtr<SWidget> Viewport = GameViewport.Pin();
    return Viewport && GameViewportGeometry.IsUnderLocation(Position) ? Viewport : nullptr;
}

FPointerEvent FVovirApplication::MakePointerEvent(const FVector2D& Position, const FVector2D& Delta, EMouseButtons::Type Button,
                                                  float WheelDelta) const {
    // The event carries the button mask in force when it is made, so a button-down already
    // includes its button and a button-up already lacks it.
    return FPointerEvent(Position, Delta, PressedMouseButtons, Button, WheelDelta, GetModifierKeys());
}

void FVovirApplication::UpdateCursorOver(const FVector2D& Position) {
    const TSharedPtr<SWidget> Viewport = GameViewport.Pin();
    const bool bOver = Viewport && GameViewportGeometry.IsUnderLocation(Position);
    // Enter and leave are sent only when the over state changes.
    if (bOver == bCursorOverGameViewport) return;
    bCursorOverGameViewport = bOver;
    const FPointerEvent Event = MakePointerEvent(Position, FVector2D(0.0f, 0.0f), EMouseButtons::Invalid, 0.0f);
    // Leave is sent only while the viewport widget is still alive.
    if (bOver) Viewport->OnMouseEnter(GameViewportGeometry, Event);
    else if (Viewport) Viewport->OnMouseLeave(Event);
}

// Remembers the latest widget that got pointer input this frame; a null target leaves the earlier
// one in place.
void FVovirApplication::NotePointerInput(const TSharedPtr<SWidget>& Widget) {
    if (Widget) PointerInputReceiver = Widget;
}

// Tells that widget once that the frame's pointer input is over and then forgets it, so a frame
// with no pointer input calls nothing.
void FVovirApplication::FinishedInputThisFrame() {
    const TSharedPtr<SWidget> Receiver = PointerInputReceiver.Pin();
    PointerInputReceiver.Reset();
    if (Receiver) Receiver->OnFinishedPointerInput();
}

// Key events go only to the focused widget; with no focus they count as unhandled.
bool FVovirApplication::OnKeyChar(const TCHAR Character, const bool IsRepeat) {
    const TSharedPtr<SWidget> Target = KeyboardFocus.Pin();
    if (!Target) return false;
    const FVovirReply Reply = Target->OnKeyChar(GetWidgetGeometry(*Target), FCharacterEvent(Character, GetModifierKeys(), 0, IsRepeat));
    ProcessReply(Reply);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnKeyDown(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) {
    const TSharedPtr<SWidget> Target = KeyboardFocus.Pin();
    if (!Target) return false;
    const FVovirReply Reply = Target->OnKeyDown(GetWidgetGeometry(*Target), FKeyEvent(KeyCode, CharacterCode, GetModifierKeys(), 0, IsRepeat));
    ProcessReply(Reply);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnKeyUp(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) {
    const TSharedPtr<SWidget> Target = KeyboardFocus.Pin();
    if (!Target) return false;
    const FVovirReply Reply = Target->OnKeyUp(GetWidgetGeometry(*Target), FKeyEvent(KeyCode, CharacterCode, GetModifierKeys(), 0, IsRepeat));
    ProcessReply(Reply);
    return Reply.IsEventHandled();
}

// The window argument is not used; the target comes from the cursor position alone.
bool FVovirApplication::OnMouseDown(const TSharedPtr<FGenericWindow>&, const EMouseButtons::Type Button) {
    PressedMouseButtons |= VovirApplicationInputDetail::ButtonBit(Button);
    const FVector2D Position = GetCursorPos();
    LastCursorPosition = Position;
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    // A click gives the focus to the widget it lands on before the widget sees it.
    if (KeyboardFocus.Pin() != Target) SetKeyboardFocus(Target, EFocusCause::Mouse);
    const FVovirReply Reply = Target->OnMouseButtonDown(GetWidgetGeometry(*Target), MakePointerEvent(Position, FVector2D(0.0f, 0.0f), Button, 0.0f));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnMouseUp(const EMouseButtons::Type Button) {
    // The bit is cleared even when no widget is under the cursor, so the mask stays right after a
    // release outside the viewport.
    PressedMouseButtons &= ~VovirApplicationInputDetail::ButtonBit(Button);
    const FVector2D Position = GetCursorPos();
    LastCursorPosition = Position;
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    const FVovirReply Reply = Target->OnMouseButtonUp(GetWidgetGeometry(*Target), MakePointerEvent(Position, FVector2D(0.0f, 0.0f), Button, 0.0f));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

// A double click sets its button's bit as a press does, but it leaves LastCursorPosition unchanged
// and moves no focus.
bool FVovirApplication::OnMouseDoubleClick(const TSharedPtr<FGenericWindow>&, const EMouseButtons::Type Button) {
    PressedMouseButtons |= VovirApplicationInputDetail::ButtonBit(Button);
    const FVector2D Position = GetCursorPos();
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    const FVovirReply Reply =
        Target->OnMouseButtonDoubleClick(GetWidgetGeometry(*Target), MakePointerEvent(Position, FVector2D(0.0f, 0.0f), Button, 0.0f));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnMouseWheel(const float Delta) {
    const FVector2D Position = GetCursorPos();
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    const FVovirReply Reply =
        Target->OnMouseWheel(GetWidgetGeometry(*Target), MakePointerEvent(Position, FVector2D(0.0f, 0.0f), EMouseButtons::Invalid, Delta));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnMouseMove() {
    const FVector2D Position = GetCursorPos();
    // The delta is measured from the position recorded by the previous pointer event, button
    // events included.
    const FVector2D Delta(Position.X - LastCursorPosition.X, Position.Y - LastCursorPosition.Y);
    // The platform reports moves that change nothing (a window appearing under the cursor).
    if (Delta.X == 0.0f && Delta.Y == 0.0f && bCursorOverGameViewport == GameViewportGeometry.IsUnderLocation(Position)) return false;
    LastCursorPosition = Position;
    UpdateCursorOver(Position);
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    const FVovirReply Reply = Target->OnMouseMove(GetWidgetGeometry(*Target), MakePointerEvent(Position, Delta, EMouseButtons::Invalid, 0.0f));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

// A raw move carries the device's own X and Y as its delta instead of a cursor difference; a zero
// move is ignored.
bool FVovirApplication::OnRawMouseMove(const int32 X, const int32 Y) {
    if (X == 0 && Y == 0) return false;
    const FVector2D Position = GetCursorPos();
    LastCursorPosition = Position;
    const TSharedPtr<SWidget> Target = PointerTarget(Position);
    if (!Target) return false;
    const FVovirReply Reply =
        Target->OnMouseMove(GetWidgetGeometry(*Target), MakePointerEvent(Position, FVector2D(float(X), float(Y)), EMouseButtons::Invalid, 0.0f));
    ProcessReply(Reply);
    NotePointerInput(Target);
    return Reply.IsEventHandled();
}

bool FVovirApplication::OnSizeChanged(const TSharedRef<FGenericWindow>& Window, const int32 Width, const int32 Height, bool bWasMinimized) {
    // Sizes reported for a minimized window are ignored, and only the viewport's window updates
    // the geometry and answers true.
    if (bWasMinimized || GameViewportWindow.Pin() != TSharedPtr<FGenericWindow>(Window)) return false;
    GameViewportGeometry.Size = FVector2D(float(Width), float(Height));
    return true;
}

void FVovirApplication::OnMovedWindow(const TSharedRef<FGenericWindow>& Window, const int32 X, const int32 Y) {
    if (GameViewportWindow.Pin() != TSharedPtr<FGenericWindow>(Window)) return;
    // The moved window's X and Y become the viewport's absolute position.
    GameViewportGeometry.AbsolutePosition = FVector2D(float(X), float(Y));
}

bool FVovirApplication::OnWindowActivationChanged(const TSharedRef<FGenericWindow>& Window, const EWindowActivation::Type ActivationType) {
    if (GameViewportWindow.Pin() != TSharedPtr<FGenericWindow>(Window)) return false;
    // Losing activation drops capture and focus; gaining it gives the focus back to the viewport
    // widget, or clears the focus if that widget is gone.
    if (ActivationType == EWindowActivation::Deactivate) {
        // Another window takes the keyboard and the mouse.
        ReleaseMouseCapture();
        ClearKeyboardFocus(EFocusCause::WindowActivate);
    } else {
        SetKeyboardFocus(GameViewport.Pin(), EFocusCause::WindowActivate);
    }
    return true;
}

bool FVovirApplication::OnApplicationActivationChanged(const bool IsActive) {
    // Regaining application activation gives no focus back; that is left to window activation.
    if (!IsActive) {
        ReleaseMouseCapture();
        ClearKeyboardFocus(EFocusCause::WindowActivate);
    }
    return true;
}
