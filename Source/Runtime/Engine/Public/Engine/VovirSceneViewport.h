// FVovirSceneViewport: the game's view inside the game window. It is the engine viewport the game
// viewport client draws into and the viewport interface behind the window's viewport widget: every
// key, character, mouse and focus event that the UI application routes to the widget arrives here,
// is recorded (key states, cursor position, captured mouse motion) and handed to the client, and
// the answer goes back as a reply that may capture, lock or move the mouse or change the focus.
// Captured mouse motion is summed and reaches the client as MouseX and MouseY axes once per frame.
// A headless run has the viewport without a window or widget: the game still plays. Owned by the
// game engine; holds the widget and window weakly and the client by plain pointer (Destroy clears
// it). Game thread only.
#pragma once

#include "Containers/Map.h"
#include "CoreTypes.h"
#include "Engine/Viewport.h"
#include "GenericPlatform/WindowMode.h"
#include "Input/Keys.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Templates/SharedPointer.h"
#include "Widgets/IWidgetViewport.h"

class FGenericWindow;
class SViewport;
class UGameViewportClient;

// When a click captures the mouse for the game.
enum class EMouseCapturePolicy : uint8 { NoCapture = 0, Permanent = 1, WhileButtonDown = 2, WhileRightButtonDown = 3 };

class FVovirSceneViewport : public FViewport, public IWidgetViewport {
public:
    // Client, widget and window may each be null (no client yet, headless).
    FVovirSceneViewport(UGameViewportClient* InClient, const TSharedPtr<SViewport>& InWidget, const TSharedPtr<FGenericWindow>& InWindow);

    // The game window; null in a headless run or once the platform layer has destroyed it.
    TSharedPtr<FGenericWindow> GetWindow() const { return Window.Pin(); }
    bool HasWindow() const { return Window.IsValid(); }

    // Gives the frame the system resolution: the window takes the mode first (a full-screen window
    // is sized by its display), then a windowed window keeps its place and takes the client size
    // Width x Height. A headless frame only records the values. Sizes below 1 keep the old size.
    void ResizeFrame(int32 Width, int32 Height, EWindowMode::Type Mode);

    int32 GetSizeX() const { return SizeX; }
    int32 GetSizeY() const { return SizeY; }
    EWindowMode::Type GetWindowMode() const { return WindowMode; }

    UGameViewportClient* GetClient() const { return ViewportClient; }
    void SetViewportClient(UGameViewportClient* InClient) { ViewportClient = InClient; }
    // The client is gone: no event reaches it from now on.
    void Destroy() { ViewportClient = nullptr; }

    // ---- The engine viewport, as the client and the game see it ----
    bool HasMouseCapture() const override;
    // The viewport's widget holds the keyboard focus.
    bool HasFocus() const override;
    bool IsAltDown() const override { return KeyState(EKeys::LeftAlt) || KeyState(EKeys::RightAlt); }
    // False without a widget or window.
    bool IsForegroundWindow() const;
    // Requests that land in the reply of the event being handled.
    void CaptureMouse(bool bCapture);
    void LockMouseToViewport(bool bLock);
    void ShowCursor(bool bVisible);
    // True when the focus was asked for.
    bool SetUserFocus(bool bFocus);
    // The last known state of a key, mouse button or modifier; false for a key never seen.
    bool KeyState(const FKey& Key) const;
    bool IsCursorVisible() const { return bCursorVisible; }
    // Moves the cursor to (X, Y) of the viewport.
    void SetMouse(int32 X, int32 Y);

    // ---- The viewport widget's interface ----
    FIntPoint GetViewportSize() const override { return FIntPoint(SizeX, SizeY); }
    void TickViewport(const FGeometry& AllottedGeometry, double InCurrentTime, float DeltaTime) override { CachedGeometry = AllottedGeometry; }
    FVovirReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseLeave(const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
    FVovirReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
    FVovirReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
    FVovirReply OnFocusReceived(const FFocusEvent& InFocusEvent) override;
    void OnFocusLost(const FFocusEvent& InFocusEvent) override;
    // Hands the summed captured motion to the client as MouseX and MouseY, then starts a new sum.
    // Without a client the sum is kept.
    void FinishPointerInput() override;
    void NotifyViewportClosed() override;

private:
    // The client sees input only when there is one and the viewport has a size.
    bool CanForward() const;
    void CacheCursorPosition(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
    void RecordModifierKeys(const FModifierKeysState& Modifiers);
    void ReplayModifierKeys(const FModifierKeysState& Modifiers);
    // The client's answers that this platform's client does not vary.
    EMouseCapturePolicy GetMouseCapturePolicy() const { return EMouseCapturePolicy::Permanent; }
    bool HideCursorDuringCapture() const { return false; }
    void RememberCursorPosition();

    UGameViewportClient* ViewportClient = nullptr;
    TWeakPtr<SViewport> ViewportWidget;
    TWeakPtr<FGenericWindow> Window;
    int32 SizeX = 0;
    int32 SizeY = 0;
    EWindowMode::Type WindowMode = EWindowMode::Windowed;

    // The reply of the event being handled; the game's requests while the client handles the
    // event (capture, lock, focus, cursor) land in it.
    FVovirReply CurrentReply = FVovirReply::Handled();
    TMap<FKey, bool> KeyStates;
    FGeometry CachedGeometry;
    FIntPoint SavedCursorPosition{-1, -1};
    FIntPoint CursorPositionBeforeCapture{-1, -1};
    // Captured motion since the last flush: X to the right, Y upward.
    FIntPoint MouseDelta{0, 0};
    int32 MouseSampleCountX = 0;
    int32 MouseSampleCountY = 0;
    bool bCursorVisible = true;
    bool bCaptureMouseOnFocus = true;
    bool bCursorHiddenForCapture = false;
};
