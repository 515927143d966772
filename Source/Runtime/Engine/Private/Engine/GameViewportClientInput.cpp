// Who sees each input event of the game viewport, and how focus and the cursor follow.
#include "Actors/Controller.h"
#include "Engine/Console.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "HAL/ConsoleManager.h"
#include "Misc/CString.h"
#include "Input/InputSettings.h"
#include "Input/Keys.h"

namespace {

// True only for a viewport that is both a Slate viewport and a play-in-editor viewport. Such
// viewports report unhandled axis and character input as handled.
bool IsUIHostedEditorPlay(const FViewport* Viewport) {
    return Viewport && Viewport->IsSlateViewport() && Viewport->IsPlayInEditorViewport();
}

} // namespace

// The controller of the local player that reads ControllerId; null when there is none.
static AController* ControllerFor(const UGameViewportClient& Client, int32 ControllerId) {
    // Returns the first local player with that ControllerId. Entries are dereferenced without a
    // null check, so the list must hold no null players.
    for (ULocalPlayer* Player : Client.GetLocalPlayers()) {
        if (Player->ControllerId == ControllerId) return Player->GetController();
    }
    return nullptr;
}

// The first local player that has a controller; cursor decisions use it for every player.
static AController* FirstPlayerController(const UGameViewportClient& Client) {
    for (ULocalPlayer* Player : Client.GetLocalPlayers()) {
        if (Player->GetController()) return Player->GetController();
    }
    return nullptr;
}

bool UGameViewportClient::InputKey(FViewport* InViewport, int32 ControllerId, const FKey& Key, EInputEvent Event, float AmountDepressed,
                                   bool bGamepad) {
    // Order: blocked input, then Alt+Enter, then the console, then that player's controller; the
    // first that takes the key ends the chain.
    if (IsInputBlocked()) return false;
    const UInputSettings* Settings = UInputSettings::Get();
    // Alt+Enter toggles only on press, and only when the input settings enable it.
    if (Key == EKeys::Enter && Event == IE_Pressed && InViewport && InViewport->IsAltDown() && Settings &&
        Settings->bAltEnterTogglesFullscreen) {
        return ToggleFullscreen();
    }
    if (ViewportConsole && ViewportConsole->HandleKey(ControllerId, Key, Event, AmountDepressed, bGamepad)) return true;
    AController* const Controller = ControllerFor(*this, ControllerId);
    if (Controller && Controller->InputKey(Key, Event, AmountDepressed, bGamepad)) return true;
    // A click nobody wants must not fall through to the window behind the game.
    return Key.IsMouseButton();
}

bool UGameViewportClient::InputAxis(FViewport* InViewport, int32 ControllerId, const FKey& Key, float Delta, float DeltaTime, int32 NumSamples,
                                    bool bGamepad) {
    if (IsInputBlocked()) return false;
    const bool bEditorPlay = IsUIHostedEditorPlay(InViewport);
    // While the console is open during Slate-hosted editor play, axis input is refused before the
    // console or any controller sees it.
    if (bEditorPlay && ViewportConsole && ViewportConsole->IsActive()) return false;
    bool bHandled = ViewportConsole && ViewportConsole->HandleAxis(ControllerId, Key, Delta, DeltaTime, NumSamples, bGamepad);
    if (!bHandled) {
        AController* const Controller = ControllerFor(*this, ControllerId);
        bHandled = Controller && Controller->InputAxis(Key, Delta, DeltaTime, NumSamples, bGamepad);
    }
    // In Slate-hosted editor play, the axis counts as handled even when nobody took it.
    return bHandled || bEditorPlay;
}

bool UGameViewportClient::InputChar(FViewport* InViewport, int32 ControllerId, TCHAR Character) {
    if (IsInputBlocked()) return false;
    FString Text;
    // A zero character reaches the console as an empty string.
    if (Character != 0) Text.AppendChar(Character);
    const bool bHandled = ViewportConsole && ViewportConsole->HandleChar(ControllerId, Text);
    return bHandled || IsUIHostedEditorPlay(InViewport);
}

bool UGameViewportClient::InputTouch(FViewport*, int32 ControllerId, uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation,
                                     uint32 TouchpadIndex) {
    if (IsInputBlocked()) return false;
    // The console sees touches first; the controller gets only those the console did not take, and
    // an untaken touch returns false.
    if (ViewportConsole && ViewportConsole->HandleTouch(ControllerId, Handle, Type, TouchLocation, TouchpadIndex)) return true;
    AController* const Controller = ControllerFor(*this, ControllerId);
    return Controller && Controller->InputTouch(Handle, Type, TouchLocation, TouchpadIndex);
}

bool UGameViewportClient::InputMotion(FViewport*, int32 ControllerId, const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                                      const FVector& Acceleration) {
    if (IsInputBlocked()) return false;
    AController* const Controller = ControllerFor(*this, ControllerId);
    // Motion skips the console and goes straight to the player's controller.
    return Controller && Controller->InputMotion(Tilt, RotationRate, Gravity, Acceleration);
}

// Only the audio focus flag follows window focus here.
void UGameViewportClient::ReceivedFocus(FViewport*) { bAudioFocused = true; }

void UGameViewportClient::LostFocus(FViewport*) {
    // Keys held while the window loses focus would never see their release.
    for (ULocalPlayer* Player : GetLocalPlayers()) {
        if (AController* Controller = Player->GetController()) Controller->FlushPressedKeys();
    }
    bAudioFocused = false;
}

// Mouse capture counts as focus, so a captured viewport is focused even without keyboard focus.
bool UGameViewportClient::IsFocused(FViewport* InViewport) const {
    return InViewport && (InViewport->HasFocus() || InViewport->HasMouseCapture());
}

bool UGameViewportClient::QueryShowFocus(EFocusCause Cause) const {
    // Never hides the focus indicator, NonPointer hides it only for mouse focus, NavigationOnly
    // shows it only for navigation, and any other rule always shows it.
    switch (RenderFocusRule) {
    case ERenderFocusRule::Never: return false;
    case ERenderFocusRule::NonPointer: return Cause != EFocusCause::Mouse;
    case ERenderFocusRule::NavigationOnly: return Cause == EFocusCause::Navigation;
    default: return true;
    }
}

EMouseCursor::Type UGameViewportClient::GetCursor(FViewport* InViewport, int32 X, int32 Y) const {
    bool bOnTitleBar = false;
    FIntRect WindowRect;
    FIntPoint ClientOrigin;
    // Converts client coordinates to screen coordinates. A point above the client area (Y < 0)
    // that still lies inside the window rectangle counts as title bar; e.g. ClientOrigin.Y 30 and
    // Y -10 give ScreenY 20.
    if (InViewport && InViewport->GetWindowRect(WindowRect, ClientOrigin)) {
        const int32 ScreenX = ClientOrigin.X + X;
        const int32 ScreenY = ClientOrigin.Y + Y;
        const bool bInWindow = ScreenX >= WindowRect.Min.X && ScreenX <= WindowRect.Max.X && ScreenY >= WindowRect.Min.Y &&
                               ScreenY <= WindowRect.Max.Y;
        bOnTitleBar = Y < 0 && bInWindow;
    }
    // The default cursor is used when the viewport is unfocused, the console is open, or a
    // windowed title bar is under the pointer. Otherwise the first controller decides, and with no
    // controller there is no cursor.
    if (!InViewport || (!InViewport->HasMouseCapture() && !InViewport->HasFocus())) return EMouseCursor::Default;
    if (ViewportConsole && ViewportConsole->IsActive()) return EMouseCursor::Default;
    if (!InViewport->IsFullscreen() && bOnTitleBar) return EMouseCursor::Default;
    if (const AController* Controller = FirstPlayerController(*this)) return Controller->GetMouseCursor();
    return EMouseCursor::None;
}

bool UGameViewportClient::RequiresUncapturedAxisInput() const {
    // Uncaptured axis input is wanted only while the viewport has focus and either the console is
    // open or the first controller shows a mouse cursor.
    if (!Viewport || !Viewport->HasFocus()) return false;
    if (ViewportConsole && ViewportConsole->IsActive()) return true;
    const AController* Controller = FirstPlayerController(*this);
    return Controller && Controller->ShouldShowMouseCursor();
}

bool UGameViewportClient::ToggleFullscreen() {
    FConsoleManager& Manager = FConsoleManager::Get();
    const IConsoleVariable* const FullScreenMode = Manager.FindConsoleVariable(u"r.FullScreenMode");
    IConsoleVariable* const Resolution = Manager.FindConsoleVariable(u"r.SetRes");
    // Window modes: 0 full screen, 1 windowed full screen, 2 windowed.
    int32 NewMode = FullScreenMode && FullScreenMode->GetInt() != 0 ? 1 : 0;
    // From full screen the next mode is windowed (2). Otherwise r.FullScreenMode picks 1 when
    // non-zero, and 0 when it is 0 or missing.
    if (Viewport && Viewport->IsFullscreen()) NewMode = 2;
    if (Resolution) {
        // The system resolution keeps its size; only the window mode changes.
        const FString Current = Resolution->GetString();
        // Splits, say, "1280x720w" into 1280 and 720, then rewrites it with the new suffix, e.g.
        // "1280x720f"; with no separator the height becomes 0.
        const TCHAR* Cursor = *Current;
        const int32 Width = FCString::Atoi(Cursor);
        while (*Cursor && *Cursor != u'x' && *Cursor != u'X') ++Cursor;
        const int32 Height = *Cursor ? FCString::Atoi(Cursor + 1) : 0;
        static const TCHAR* const ModeSuffixes[] = {u"f", u"wf", u"w", u"wm"};
        Resolution->Set(*FString::Printf(u"%dx%d%s", Width, Height, ModeSuffixes[NewMode]), EConsoleSetBy::Console);
    }
    // Always reports the key or command as handled, even when r.SetRes does not exist.
    return true;
}
