// FVovirApplication: the UI application, the one object that owns the platform application and
// receives its messages. It exists in regular game runs from pre-initialisation to exit. The one
// widget it routes input to is the registered game viewport, which fills its window's client
// area: keys and characters go to the keyboard-focused widget, pointer events to the mouse captor
// or else to the widget under the cursor, and every reply is carried out as soon as its handler
// returns. A frame's platform tick polls the input devices and delivers the window messages
// deferred to it, and the UI tick ticks the platform application. Game thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "Input/FocusCause.h"
#include "Layout/Geometry.h"
#include "Templates/SharedPointer.h"

class FGenericApplication;
class FGenericWindow;
class FModifierKeysState;
class FPointerEvent;
class FVovirReply;
class SWidget;

class FVovirApplication : public FApplicationMessageHandler {
public:
    // Makes the application over the platform's application; nothing when it exists.
    static void Create();
    static bool IsInitialized();
    // The application; fatal before Create.
    static FVovirApplication& Get();
    // Shuts the platform application down and destroys the application; nothing without one.
    static void Shutdown();

    // Input of the frame: game devices are polled and deferred window messages delivered.
    void PollGameDeviceState(float DeltaTime);
    // Tells the widgets that received pointer input that the frame's input is complete.
    void FinishedInputThisFrame();
    // The UI frame: ticks the platform application.
    void Tick(float DeltaTime);

    FGenericApplication* GetPlatformApplication() const { return PlatformApplication; }

    // ---- The game viewport ----
    // Widget fills the client area of Window (its geometry follows the window's moves and
    // sizes) and takes the keyboard focus. One at a time: a new registration replaces the old.
    void RegisterGameViewport(const TSharedRef<SWidget>& Widget, const TSharedRef<FGenericWindow>& Window);
    void UnregisterGameViewport();
    // Null when none is registered or it is gone.
    TSharedPtr<SWidget> GetGameViewportWidget() const { return GameViewport.Pin(); }
    // The window of a registered widget; null for any other widget.
    TSharedPtr<FGenericWindow> FindWidgetWindow(const SWidget& Widget) const;
    // Where the widget lies on the screen; an empty geometry for an unknown widget.
    FGeometry GetWidgetGeometry(const SWidget& Widget) const;

    // ---- Focus, capture and the cursor ----
    TSharedPtr<SWidget> GetKeyboardFocusedWidget() const { return KeyboardFocus.Pin(); }
    // The focus moves at once: the old widget hears of the loss, the new one of the gain, and
    // the new one's reply is carried out. Null clears the focus.
    void SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause);
    void ClearKeyboardFocus(EFocusCause Cause) { SetKeyboardFocus(nullptr, Cause); }
    TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor.Pin(); }
    bool HasMouseCapture(const SWidget& Widget) const { return MouseCaptor.Pin().Get() == &Widget; }
    // Drops the capture (and the raw mouse mode it may have asked for); the captor is told.
    void ReleaseMouseCapture();
    FModifierKeysState GetModifierKeys() const;
    // Screen pixels; (0, 0) without a platform cursor.
    FVector2D GetCursorPos() const;
    void SetCursorPos(const FVector2D& Position);
    // Carries out a widget's reply.
    void ProcessReply(const FVovirReply& Reply);

    // ---- The platform's messages ----
    bool ShouldProcessUserInput(const TSharedPtr<FGenericWindow>& PlatformWindow) const override { return true; }
    bool OnKeyChar(const TCHAR Character, const bool IsRepeat) override;
    bool OnKeyDown(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) override;
    bool OnKeyUp(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) override;
    bool OnMouseDown(const TSharedPtr<FGenericWindow>& Window, const EMouseButtons::Type Button) override;
    bool OnMouseUp(const EMouseButtons::Type Button) override;
    bool OnMouseDoubleClick(const TSharedPtr<FGenericWindow>& Window, const EMouseButtons::Type Button) override;
    bool OnMouseWheel(const float Delta) override;
    bool OnMouseMove() override;
    bool OnRawMouseMove(const int32 X, const int32 Y) override;
    bool OnSizeChanged(const TSharedRef<FGenericWindow>& Window, const int32 Width, const int32 Height, bool bWasMinimized) override;
    void OnMovedWindow(const TSharedRef<FGenericWindow>& Window, const int32 X, const int32 Y) override;
    bool OnWindowActivationChanged(const TSharedRef<FGenericWindow>& Window, const EWindowActivation::Type ActivationType) override;
    bool OnApplicationActivationChanged(const bool IsActive) override;

private:
    FVovirApplication() = default;
    // The widget a pointer event at Position goes to: the captor, else the game viewport when
    // the position is over it.
    TSharedPtr<SWidget> PointerTarget(const FVector2D& Position) const;
    FPointerEvent MakePointerEvent(const FVector2D& Position, const FVector2D& Delta, EMouseButtons::Type Button, float WheelDelta) const;
    // Tells the game viewport the cursor came in or went out when that changed.
    void UpdateCursorOver(const FVector2D& Position);
    // The pointer event went to Widget: it hears of the frame's end.
    void NotePointerInput(const TSharedPtr<SWidget>& Widget);

    FGenericApplication* PlatformApplication = nullptr;
    TWeakPtr<SWidget> GameViewport;
    TWeakPtr<FGenericWindow> GameViewportWindow;
    FGeometry GameViewportGeometry;
    TWeakPtr<SWidget> KeyboardFocus;
    TWeakPtr<SWidget> MouseCaptor;
    TWeakPtr<SWidget> PointerInputReceiver;
    FVector2D LastCursorPosition{0.0f, 0.0f};
    // One bit per EMouseButtons value.
    uint32 PressedMouseButtons = 0;
    bool bCursorOverGameViewport = false;
    bool bMouseLocked = false;
};
