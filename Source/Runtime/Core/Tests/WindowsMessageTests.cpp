// Input and window events from SDL through the window procedure to the UI's message handler,
// at once from the main-loop pump or deferred to the next tick.
#include "WindowsApplicationTestHelpers.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/App.h"

#include "Win32Threads.h"

#include <atomic>
#include <thread>

using namespace WindowsAppTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
using FWindowsMessageTest = FWindowsApplicationTest;

// Sends one message from another thread, as a thread waiting on the game thread would, while
// the game thread pumps only sent messages.
void SendFromOtherThread(HWND Hwnd, UINT Message, WPARAM WParam, LPARAM LParam) {
    // bDone is atomic because the sender thread sets it while this thread polls it. Pumping keeps
    // running until SendMessageW returns, because the send can only finish once the window's own
    // thread has taken the message in.
    std::atomic<bool> bDone{false};
    std::thread Sender([&] {
        SendMessageW(Hwnd, Message, WParam, LParam);
        bDone = true;
    });
    while (!bDone) PlatformPumpMessages(false);
    // The thread captures bDone by reference, so it is joined before the local goes out of scope.
    Sender.join();
}

// Sets the deferral console variable for the scope of a test. The constructor dereferences the
// lookup at once, so the variable must already be registered. The destructor sets "1" rather than
// the earlier value, so the other tests run with deferral on.
struct FScopedDeferral {
    explicit FScopedDeferral(const TCHAR* Value) {
        FConsoleManager::Get().FindConsoleVariable(TEXT("Vovir.DeferWindowsMessageProcessing"))->Set(Value, EConsoleSetBy::Console);
    }
    ~FScopedDeferral() {
        if (IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(TEXT("Vovir.DeferWindowsMessageProcessing"))) {
            Variable->Set(TEXT("1"), EConsoleSetBy::Console);
        }
    }
};
} // namespace

// One Frame hands every pushed SDL event to the handler, in the order the events were pushed.
TEST_F(FWindowsMessageTest, KeysAndTypedTextReachTheHandler) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushText("a");
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Frame();
    // Enter's character comes from translating the key message, as Windows makes it.
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 65 65", "Char 97", "KeyUp 65 65", "KeyDown 13 13", "Char 13"));
}

// The third PushKey argument marks a repeat. The expected names are side-specific because 163, 160
// and 161 are VK_RCONTROL, VK_LSHIFT and VK_RSHIFT. The second number is 0 for every modifier.
TEST_F(FWindowsMessageTest, ModifiersAreSideSpecificAndRepeatByTheHeldList) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RSHIFT);
    Frame();
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 163 0", "KeyDown 163 0 repeat", "KeyUp 163 0", "KeyDown 160 0",
                                             "KeyUp 160 0", "KeyDown 161 0", "KeyUp 161 0"));

    // Right control again after its release is a first press; bit 30 of lParam says "repeat"
    // but the held list decides.
    PostMessageW(Hwnd, WM_KEYDOWN, VK_CONTROL, (LPARAM(1) << 24) | (LPARAM(1) << 30));
    // The posted message sets bit 24, the extended-key flag, which selects the right-hand key for
    // VK_CONTROL. It is therefore reported as 163 and, because the key is no longer held, without
    // "repeat".
    Frame();
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 163 0"));
    // The release is sent and its calls are taken, so the fixture ends with no key held.
    PostMessageW(Hwnd, WM_KEYUP, VK_CONTROL, LPARAM(1) << 24);
    Frame();
    Handler->Take();
}

TEST_F(FWindowsMessageTest, ModifierStateFollowsTheKeyboard) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    Frame();
    // The modifier state is read from the application after the frame and tells left alt from
    // right alt.
    EXPECT_TRUE(Application->GetModifierKeys().IsLeftAltDown());
    EXPECT_FALSE(Application->GetModifierKeys().IsRightAltDown());
    PushKey(SDL_KEYUP, SDL_SCANCODE_LALT);
    Frame();
    EXPECT_FALSE(Application->GetModifierKeys().IsAltDown());
    Handler->Take();
}

TEST_F(FWindowsMessageTest, MouseButtonsWheelAndMotion) {
    PushMotion(5, 6, 1, 1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1);
    PushWheel(-2.0f);
    Frame();
    // The button pushed with 2 arrives as a double click. X2 and X1 arrive as buttons 4 and 3, and
    // the wheel delta is printed with two decimals.
    EXPECT_THAT(Handler->Take(), ElementsAre("MouseMove", "MouseDown 0", "MouseUp 0", "DoubleClick 0", "MouseDown 4",
                                             "MouseUp 3", "Wheel -2.00"));
    // The pointer is where the motion put it: client (5, 6) of the window.
    POINT Client{5, 6};
    // The cursor position is in screen coordinates, so the client point is converted before
    // comparing.
    ClientToScreen(Hwnd, &Client);
    EXPECT_EQ(Application->Cursor->GetPosition().X, float(Client.x));
    EXPECT_TRUE(Application->IsCursorDirectlyOverOwnWindow());
}

TEST_F(FWindowsMessageTest, HighPrecisionModeReportsRawMotionInstead) {
    Application->SetHighPrecisionMouseMode(true, Window);
    EXPECT_TRUE(Application->IsUsingHighPrecisionMouseMode());
    PushMotion(5, 6, 3, -4);
    Frame();
    // With high precision on, only the relative delta (3, -4) reaches the handler, not the
    // absolute position.
    EXPECT_THAT(Handler->Take(), ElementsAre("RawMouseMove 3 -4"));
    // Turning the mode off with a null window brings back ordinary move events.
    Application->SetHighPrecisionMouseMode(false, nullptr);
    PushMotion(7, 8, 2, 2);
    Frame();
    EXPECT_THAT(Handler->Take(), ElementsAre("MouseMove"));
}

TEST_F(FWindowsMessageTest, WindowEventsReachTheHandler) {
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 200, 150);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Frame();
    EXPECT_THAT(Handler->Take(), ElementsAre("Moved 200 150", "Close"));
}

TEST_F(FWindowsMessageTest, RefusedInputIsDroppedButWindowEventsStay) {
    Handler->bProcessInput = false;
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Frame();
    // With bProcessInput false, the key and button are dropped while the close still arrives.
    EXPECT_THAT(Handler->Take(), ElementsAre("Close"));
    // The releases are pushed so that nothing stays held for later tests; their calls are not
    // checked.
    PushKey(SDL_KEYUP, SDL_SCANCODE_B);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    Frame();
}

TEST_F(FWindowsMessageTest, MessagesSentDuringWaitsWaitForTheNextTick) {
    SendFromOtherThread(Hwnd, WM_KEYDOWN, 'B', 0);
    // The pump during the wait only stores the sent key; nothing has reached the handler yet.
    EXPECT_THAT(Handler->Calls, IsEmpty());
    // The next tick delivers the stored message, with 66 for 'B'.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 66 66"));
}

TEST_F(FWindowsMessageTest, WithDeferralOffSentMessagesAreHandledAtOnce) {
    FScopedDeferral Off(TEXT("0"));
    EXPECT_FALSE(Application->IsDeferringAllowed());
    SendFromOtherThread(Hwnd, WM_KEYDOWN, 'C', 0);
    // With deferral off, the handler gets the key inside the wait itself, so the tick that follows
    // has nothing left.
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 67 67"));
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Calls, IsEmpty());
}

TEST_F(FWindowsMessageTest, PumpingDuringWaitsLeavesInputQueued) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_D);
    PostMessageW(Hwnd, WM_CHAR, 'x', 0);
    PlatformPumpMessages(false);
    Application->ProcessDeferredEvents(0.0f);
    // Neither the posted WM_CHAR nor the SDL key is taken by a wait pump or by the tick.
    EXPECT_THAT(Handler->Calls, IsEmpty());
    Frame();
    // The main-loop frame handles the posted character before the SDL key.
    EXPECT_THAT(Handler->Take(), ElementsAre("Char 120", "KeyDown 68 68"));
    PushKey(SDL_KEYUP, SDL_SCANCODE_D);
    Frame();
}

TEST_F(FWindowsMessageTest, DeferredMessagesOfADestroyedWindowAreDropped) {
    SendFromOtherThread(Hwnd, WM_KEYDOWN, 'E', 0);
    Window->Destroy();
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Calls, IsEmpty());
    EXPECT_EQ(Application->GetNativeWindows().Num(), 0);
}

TEST_F(FWindowsMessageTest, LostShiftReleaseIsReportedAtTheEndOfTheTick) {
    // A shift press whose release never comes: the keyboard's state says the key is up.
    PostMessageW(Hwnd, WM_KEYDOWN, VK_SHIFT, LPARAM(0x2A) << 16);
    // The true argument selects the main-loop pump, which hands the key down on at once.
    PlatformPumpMessages(true);
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 160 0"));
    // The first tick finds shift up in the keyboard state and reports the missing release.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyUp 160 0"));
    // Shift is no longer held, so a second tick reports nothing.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Calls, IsEmpty());
}

TEST_F(FWindowsMessageTest, MainLoopPumpSetsTheVolumeMultiplier) {
    PlatformPumpMessages(true);
    EXPECT_EQ(FApp::VolumeMultiplier, 1.0f);
    // Another program in front: the unfocused multiplier, 0 when none is configured.
    Window->Destroy();
    PlatformPumpMessages(true);
    EXPECT_EQ(FApp::VolumeMultiplier, 0.0f);
    // FApp::VolumeMultiplier is global, so it is reset for the tests that follow.
    FApp::VolumeMultiplier = 1.0f;
}

TEST_F(FWindowsMessageTest, ADeferredConvertibleNoticeDoesNotReadItsTextAgain) {
    // The text belongs to the sender and is gone by the next tick.
    char16_t* Text = new char16_t[32];
    std::u16string(u"ConvertibleVovirMode").copy(Text, 20);
    Text[20] = 0;
    // The LPARAM carries the text pointer. The text is overwritten and freed once the send
    // returns, and the tick still reports "Convertible".
    SendFromOtherThread(Hwnd, WM_SETTINGCHANGE, 0, LPARAM(reinterpret_cast<std::intptr_t>(Text)));
    std::u16string(u"SomethingElseEntirely").copy(Text, 21);
    delete[] Text;
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_THAT(Handler->Take(), ElementsAre("Convertible"));
}
