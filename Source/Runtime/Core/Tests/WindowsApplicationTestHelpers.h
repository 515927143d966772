// Shared pieces of the Windows application tests: a message handler that records every call as
// a line of text, and a fixture with one application and one shown window (SDL's "offscreen"
// video driver gives a real window without a display).
#pragma once

#include "GenericPlatform/GenericApplication.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsWindow.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowsAppTest {

// Handler that turns each call into one text line in Calls, so tests can compare what was reported
// using ElementsAre. Its public fields decide what the application gets back: whether input is
// processed, whether window actions are allowed, which zone a point lies in and which size limits
// apply.
class FRecordingHandler : public FApplicationMessageHandler {
public:
    // Lines in call order. The list grows until Take empties it.
    std::vector<std::string> Calls;
    bool bProcessInput = true;
    bool bAllowWindowActions = true;
    EWindowZone::Type Zone = EWindowZone::ClientArea;
    FWindowSizeLimits Limits;

    void Record(const std::string& Call) { Calls.push_back(Call); }
    // The calls recorded so far, then forgets them.
    std::vector<std::string> Take() {
        // Copies the list and then clears it, so each Take returns only what happened since the
        // previous one. Tests also call it just to drop the reports of setup steps.
        std::vector<std::string> Result = Calls;
        Calls.clear();
        return Result;
    }

    // When false, hit tests answer client area instead of asking GetWindowZoneAtPoint, as the
    // window procedure tests show.
    bool ShouldProcessUserInput(const TSharedPtr<FGenericWindow>&) const override { return bProcessInput; }
    bool OnKeyChar(const TCHAR Character, const bool IsRepeat) override {
        // The character is printed as its integer code, for example 'k' becomes "Char 107", with "
        // repeat" appended for auto-repeat.
        Record("Char " + std::to_string(int(Character)) + (IsRepeat ? " repeat" : ""));
        return true;
    }
    bool OnKeyDown(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) override {
        Record("KeyDown " + std::to_string(KeyCode) + " " + std::to_string(CharacterCode) + (IsRepeat ? " repeat" : ""));
        return true;
    }
    bool OnKeyUp(const int32 KeyCode, const uint32 CharacterCode, const bool IsRepeat) override {
        Record("KeyUp " + std::to_string(KeyCode) + " " + std::to_string(CharacterCode) + (IsRepeat ? " repeat" : ""));
        return true;
    }
    bool OnMouseDown(const TSharedPtr<FGenericWindow>&, const EMouseButtons::Type Button) override {
        Record("MouseDown " + std::to_string(int(Button)));
        return true;
    }
    bool OnMouseUp(const EMouseButtons::Type Button) override {
        Record("MouseUp " + std::to_string(int(Button)));
        return true;
    }
    bool OnMouseDoubleClick(const TSharedPtr<FGenericWindow>&, const EMouseButtons::Type Button) override {
        Record("DoubleClick " + std::to_string(int(Button)));
        return true;
    }
    bool OnMouseWheel(const float Delta) override {
        char Text[32];
        // Two decimals make a delta of -2 read "Wheel -2.00".
        std::snprintf(Text, sizeof(Text), "Wheel %.2f", Delta);
        Record(Text);
        return true;
    }
    bool OnMouseMove() override {
        Record("MouseMove");
        return true;
    }
    bool OnRawMouseMove(const int32 X, const int32 Y) override {
        Record("RawMouseMove " + std::to_string(X) + " " + std::to_string(Y));
        return true;
    }
    bool OnControllerAnalog(EControllerButton::Type Axis, int32 ControllerId, float Value) override {
        char Text[64];
        // The axis value is printed with four decimals, and snprintf cuts the line at 63
        // characters.
        std::snprintf(Text, sizeof(Text), "Analog %d %d %.4f", int(Axis), int(ControllerId), Value);
        Record(Text);
        return true;
    }
    bool OnControllerButtonPressed(EControllerButton::Type Button, int32 ControllerId, bool IsRepeat) override {
        Record("Pressed " + std::to_string(int(Button)) + " " + std::to_string(ControllerId) + (IsRepeat ? " repeat" : ""));
        return true;
    }
    bool OnControllerButtonReleased(EControllerButton::Type Button, int32 ControllerId, bool IsRepeat) override {
        // Unlike the Pressed line, the Released line leaves out the repeat flag.
        Record("Released " + std::to_string(int(Button)) + " " + std::to_string(ControllerId));
        return true;
    }
    bool OnSizeChanged(const TSharedRef<FGenericWindow>&, const int32 Width, const int32 Height, bool bWasMinimized) override {
        Record("Size " + std::to_string(Width) + " " + std::to_string(Height) + (bWasMinimized ? " minimized" : ""));
        return true;
    }
    // Returns whatever a test stored in Limits; the procedure applies it to WM_GETMINMAXINFO.
    FWindowSizeLimits GetSizeLimitsForWindow(const TSharedRef<FGenericWindow>&) const override { return Limits; }
    void OnMovedWindow(const TSharedRef<FGenericWindow>&, const int32 X, const int32 Y) override {
        Record("Moved " + std::to_string(X) + " " + std::to_string(Y));
    }
    bool OnWindowActivationChanged(const TSharedRef<FGenericWindow>&, const EWindowActivation::Type Type) override {
        Record("Activation " + std::to_string(int(Type)));
        return true;
    }
    bool OnApplicationActivationChanged(const bool IsActive) override {
        Record(std::string("AppActive ") + (IsActive ? "1" : "0"));
        return true;
    }
    bool OnConvertibleModeChanged() override {
        Record("Convertible");
        return true;
    }
    EWindowZone::Type GetWindowZoneAtPoint(const TSharedRef<FGenericWindow>&, const int32, const int32) override {
        return Zone;
    }
    void OnWindowClose(const TSharedRef<FGenericWindow>&) override { Record("Close"); }
    // Every action asked about is recorded, even a refused one. The return value decides whether
    // the application carries the action out.
    bool OnWindowAction(const TSharedRef<FGenericWindow>&, const EWindowAction::Type Action) override {
        Record("Action " + std::to_string(int(Action)));
        return bAllowWindowActions;
    }
};

// The SDL window of a native window, found by its title.
inline SDL_Window* FindSdlWindow(const char* Title) {
    // Scans window ids 1 to 1023 and returns the first window whose title matches exactly, or null
    // when none does. The fixture uses it to address SDL events to the test window.
    for (Uint32 Id = 1; Id < 1024; ++Id) {
        SDL_Window* Window = SDL_GetWindowFromID(Id);
        if (Window && std::string(SDL_GetWindowTitle(Window)) == Title) return Window;
    }
    return nullptr;
}

// Gives each test a fresh application with Handler installed and one shown window. SetUp clears
// what creation reported. TearDown destroys every native window before the application, then
// drains the SDL queue.
class FWindowsApplicationTest : public ::testing::Test {
protected:
    FWindowsApplication* Application = nullptr;
    // Created along with the fixture, so tests can set its fields before they send messages.
    TSharedRef<FRecordingHandler> Handler = MakeShared<FRecordingHandler>();
    TSharedPtr<FWindowsWindow> Window;
    HWND Hwnd = nullptr;
    // Stays 0 when no SDL window with the title was found, and events pushed then carry window id
    // 0.
    Uint32 SdlId = 0;

    // A shown window with the given definition (a borderless regular window by default).
    TSharedRef<FWindowsWindow> MakeShownWindow(const TSharedRef<FGenericWindowDefinition>& Definition) {
        // Made through the application, so it is listed among its native windows, which TearDown
        // destroys.
        const TSharedRef<FGenericWindow> Made = Application->MakeWindow();
        Application->InitializeWindow(Made, Definition, nullptr, true);
        // The cast to FWindowsWindow gives access to Show and to the native handle.
        const TSharedRef<FWindowsWindow> Native = StaticCastSharedPtr<FWindowsWindow>(TSharedPtr<FGenericWindow>(Made)).ToSharedRef();
        Native->Show();
        return Native;
    }

    // Position 50,60 and size 320 by 240 with the given title; every other field keeps its
    // default.
    static TSharedRef<FGenericWindowDefinition> Definition(const char16_t* Title) {
        TSharedRef<FGenericWindowDefinition> Definition = MakeShared<FGenericWindowDefinition>();
        Definition->XPosition = 50;
        Definition->YPosition = 60;
        Definition->Width = 320;
        Definition->Height = 240;
        Definition->Title = Title;
        return Definition;
    }

    void SetUp() override {
        // The handler is set before the window exists, so messages from creation and showing are
        // recorded and then dropped below.
        Application = CreateWindowsApplication();
        Application->SetMessageHandler(Handler);
        Window = MakeShownWindow(Definition(u"FencewatchTestWindow"));
        Hwnd = Window->GetHWnd();
        // ASSERT ends the test here, because every test sends messages to Hwnd.
        ASSERT_NE(Hwnd, nullptr);
        SDL_Window* Sdl = FindSdlWindow("FencewatchTestWindow");
        SdlId = Sdl ? SDL_GetWindowID(Sdl) : 0;
        // Whatever creation and showing reported is not what the tests look at.
        PlatformPumpMessages(true);
        Application->ProcessDeferredEvents(0.0f);
        Handler->Take();
    }

    void TearDown() override {
        // Iterates over a copy of the list, so the loop is not disturbed if Destroy removes
        // entries from it.
        for (const TSharedRef<FWindowsWindow>& Native : TArray<TSharedRef<FWindowsWindow>>(Application->GetNativeWindows())) {
            Native->Destroy();
        }
        // Pumps the destruction messages while the application still exists to handle them.
        PlatformPumpMessages(true);
        Application->DestroyApplication();
        // The fixture owns Application and frees it after DestroyApplication. Window is reset
        // afterwards, dropping the test's last reference.
        delete Application;
        Window.Reset();
        // Input left behind must not reach the next test's window.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // The state follows the type, so a key down is pressed and any other type released. The key
    // code comes from the scancode through SDL's current layout.
    void PushKey(Uint32 Type, SDL_Scancode Scancode, bool bRepeat = false) {
        SDL_Event Event{};
        Event.type = Type;
        Event.key.windowID = SdlId;
        Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        Event.key.repeat = bRepeat ? 1 : 0;
        Event.key.keysym.scancode = Scancode;
        Event.key.keysym.sym = SDL_GetKeyFromScancode(Scancode);
        SDL_PushEvent(&Event);
    }
    void PushText(const char* Text) {
        SDL_Event Event{};
        Event.type = SDL_TEXTINPUT;
        Event.text.windowID = SdlId;
        // snprintf keeps the text within SDL's fixed buffer and always terminates it.
        std::snprintf(Event.text.text, sizeof(Event.text.text), "%s", Text);
        SDL_PushEvent(&Event);
    }
    void PushMotion(int X, int Y, int Dx, int Dy) {
        SDL_Event Event{};
        Event.type = SDL_MOUSEMOTION;
        Event.motion.windowID = SdlId;
        Event.motion.x = X;
        // Absolute position and relative motion are set separately, so raw moves can be checked
        // apart from the pointer position.
        Event.motion.y = Y;
        Event.motion.xrel = Dx;
        Event.motion.yrel = Dy;
        SDL_PushEvent(&Event);
    }
    void PushButton(Uint32 Type, Uint8 Button, Uint8 Clicks = 1) {
        SDL_Event Event{};
        Event.type = Type;
        Event.button.windowID = SdlId;
        Event.button.button = Button;
        Event.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        Event.button.clicks = Clicks;
        // Every pushed button lands at 10,10 in the window.
        Event.button.x = 10;
        Event.button.y = 10;
        SDL_PushEvent(&Event);
    }
    void PushWheel(float Y) {
        SDL_Event Event{};
        Event.type = SDL_MOUSEWHEEL;
        Event.wheel.windowID = SdlId;
        // y takes the integer part and preciseY the full value, so 1.5 gives a y of 1 and a
        // preciseY of 1.5.
        Event.wheel.y = int(Y);
        Event.wheel.preciseY = Y;
        Event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&Event);
    }
    // Data1 and Data2 carry the event's payload, such as a new size or position, for the event
    // kinds that use one.
    void PushWindowEvent(Uint8 Kind, int Data1 = 0, int Data2 = 0) {
        SDL_Event Event{};
        Event.type = SDL_WINDOWEVENT;
        Event.window.windowID = SdlId;
        Event.window.event = Kind;
        Event.window.data1 = Data1;
        Event.window.data2 = Data2;
        SDL_PushEvent(&Event);
    }
    // One frame of the engine: the main-loop pump, then the UI's tick.
    void Frame() {
        // Posted messages are pumped first, then Tick and ProcessDeferredEvents deliver what the
        // pump queued; SetUp uses the same pump-then-process order.
        PlatformPumpMessages(true);
        Application->Tick(0.0f);
        Application->ProcessDeferredEvents(0.0f);
    }
};

} // namespace WindowsAppTest
