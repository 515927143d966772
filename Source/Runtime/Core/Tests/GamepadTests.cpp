// Gamepads: SDL's virtual game controllers stand for XInput pads; the gamepad layer's dead
// zones, scaling, button ids, repeats and polling of disconnected controllers.
#include "WindowsApplicationTestHelpers.h"

#include "HAL/PlatformTime.h"
#include "Windows/XInputInterface.h"

#include "Win32XInput.h"

#include <thread>

using namespace WindowsAppTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace GamepadTestsLocal {
// One virtual game controller, attached for the test's life.
class FVirtualPad {
public:
    // Attaches a virtual joystick typed as a game controller with every standard axis and button,
    // opens it and keeps its instance ID. If attaching fails, Index is negative, the open yields
    // null and IsValid turns false, which each test asserts first.
    FVirtualPad() {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc Desc;
        SDL_zero(Desc);
        Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        Index = SDL_JoystickAttachVirtualEx(&Desc);
        Joystick = SDL_JoystickOpen(Index);
        InstanceId = SDL_JoystickInstanceID(Joystick);
    }
    ~FVirtualPad() {
        // Close, detach, then quit the subsystem, pairing the constructor's init.
        SDL_JoystickClose(Joystick);
        SDL_JoystickDetachVirtual(IndexOfInstance());
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Axis(SDL_GameControllerAxis Which, Sint16 Value) { SDL_JoystickSetVirtualAxis(Joystick, Which, Value); }
    void Button(SDL_GameControllerButton Which, bool bDown) { SDL_JoystickSetVirtualButton(Joystick, Which, bDown ? 1 : 0); }
    bool IsValid() const { return Joystick != nullptr; }

private:
    // Device indexes can shift as joysticks come and go, so the current index is looked up by
    // instance ID, falling back to the index from attaching.
    int IndexOfInstance() const {
        for (int Device = 0; Device < SDL_NumJoysticks(); ++Device) {
            if (SDL_JoystickGetDeviceInstanceID(Device) == InstanceId) return Device;
        }
        return Index;
    }
    int Index = -1;
    SDL_Joystick* Joystick = nullptr;
    SDL_JoystickID InstanceId = -1;
};

class FGamepadTest : public ::testing::Test {
protected:
    TSharedRef<FRecordingHandler> Handler = MakeShared<FRecordingHandler>();
    // Each test gets a new interface that reports to its own recording handler.
    TSharedRef<FXInputInterface> Pads = FXInputInterface::Create(Handler);
};
} // namespace GamepadTestsLocal

using namespace GamepadTestsLocal;

TEST_F(FGamepadTest, NoControllerReportsNothing) {
    XINPUT_STATE State{};
    // Slot 0 is empty; slot 4 lies past XInput's four pad slots and gets a different error.
    EXPECT_EQ(XInputGetState(0, &State), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputGetState(4, &State), DWORD(ERROR_BAD_ARGUMENTS_XINPUT));
    Pads->SendControllerEvents();
    // With no pad, polling produces no calls.
    EXPECT_THAT(Handler->Calls, IsEmpty());
    EXPECT_FALSE(Pads->IsControllerConnected(0));
}

TEST_F(FGamepadTest, AxesAreScaledToExactlyOne) {
    FVirtualPad Pad;
    ASSERT_TRUE(Pad.IsValid());
    Pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Pads->SendControllerEvents();
    // Left X, then right X; the pushed sticks also press their directions.
    EXPECT_THAT(Handler->Take(), ElementsAre("Analog 1 0 -1.0000", "Analog 3 0 1.0000", "Pressed 24 0", "Pressed 29 0"));
    // Unchanged values are not reported again.
    Pads->SendControllerEvents();
    EXPECT_THAT(Handler->Take(), IsEmpty());
    Pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    Pads->SendControllerEvents();
    // A fully pulled trigger reports 1 and also a press.
    EXPECT_THAT(Handler->Take(), ElementsAre("Analog 4 0 1.0000", "Pressed 16 0"));
}

TEST_F(FGamepadTest, StickDirectionsNeedMoreThanTheDeadZone) {
    FVirtualPad Pad;
    ASSERT_TRUE(Pad.IsValid());
    // SDL's Y grows downwards: -7849 there is XInput's 7849 upwards.
    Pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -7849);
    Pads->SendControllerEvents();
    // 7849 / 32767 gives 0.2395 with no direction press, since 7849 is XInput's left-thumb dead
    // zone; 7850 gives 0.2396 and presses up.
    EXPECT_THAT(Handler->Take(), ElementsAre("Analog 0 0 0.2395"));
    Pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -7850);
    Pads->SendControllerEvents();
    EXPECT_THAT(Handler->Take(), ElementsAre("Analog 0 0 0.2396", "Pressed 22 0"));
}

TEST_F(FGamepadTest, StartAndBackKeepTheirIds) {
    FVirtualPad Pad;
    ASSERT_TRUE(Pad.IsValid());
    Pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Pads->SendControllerEvents();
    EXPECT_THAT(Handler->Take(), ElementsAre("Pressed 13 0"));
    Pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    Pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    Pads->SendControllerEvents();
    // Releasing start and pressing back in one poll report in that order.
    EXPECT_THAT(Handler->Take(), ElementsAre("Released 13 0", "Pressed 12 0"));
}

TEST_F(FGamepadTest, HeldButtonsRepeatAfterTheInitialDelay) {
    FVirtualPad Pad;
    ASSERT_TRUE(Pad.IsValid());
    Pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    std::vector<double> RepeatTimes;
    const double Start = FPlatformTime::Seconds();
    Pads->SendControllerEvents();
    EXPECT_THAT(Handler->Take(), ElementsAre("Pressed 6 0"));
    double LastPoll = Start;
    // LastPoll takes the time in the loop condition; the loop polls about every 10 ms for 0.35 s.
    while ((LastPoll = FPlatformTime::Seconds()) - Start < 0.35) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Pads->SendControllerEvents();
        for (const std::string& Call : Handler->Take()) {
            // Every event after the first press must be a repeat of the same button.
            EXPECT_EQ(Call, "Pressed 6 0 repeat");
            RepeatTimes.push_back(FPlatformTime::Seconds() - Start);
        }
    }
    // The first repeat after 0.2 s, the next ones 0.1 s apart: at most three in 0.35 s (and a
    // slow poll), at least one.
    ASSERT_GE(RepeatTimes.size(), 1u);
    EXPECT_LE(RepeatTimes.size(), 3u);
    EXPECT_GE(RepeatTimes[0], 0.2);
    // 0.09 leaves timing slack below the 0.1 s repeat interval.
    for (size_t Index = 1; Index < RepeatTimes.size(); ++Index) EXPECT_GE(RepeatTimes[Index] - RepeatTimes[Index - 1], 0.09);
}

TEST_F(FGamepadTest, DisconnectedControllersWaitForADeviceChange) {
    // Polling with no pad marks slot 0 as disconnected before the pad arrives.
    Pads->SendControllerEvents();
    {
        FVirtualPad Pad;
        ASSERT_TRUE(Pad.IsValid());
        Pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
        Pads->SendControllerEvents();
        // A disconnected slot is not read again until a device change is signalled.
        EXPECT_THAT(Handler->Take(), IsEmpty());
        Pads->SetNeedsControllerStateUpdate();
        Pads->SendControllerEvents();
        EXPECT_THAT(Handler->Take(), ElementsAre("Pressed 9 0"));
        EXPECT_TRUE(Pads->IsControllerConnected(0));
    }
    // Gone while Y was held: no release is reported.
    Pads->SendControllerEvents();
    EXPECT_THAT(Handler->Take(), IsEmpty());
    EXPECT_FALSE(Pads->IsControllerConnected(0));
}

TEST_F(FGamepadTest, RumbleValuesOnlyForConnectedControllersInRange) {
    FForceFeedbackValues Values;
    Values.LeftLarge = 0.5f;
    // Slots 7 and -1 are out of range, and slot 0 has no pad yet; these calls carry no expectation
    // beyond completing.
    Pads->SetChannelValues(0, Values);
    Pads->SetChannelValues(7, Values);
    Pads->SetChannelValues(-1, Values);
    FVirtualPad Pad;
    ASSERT_TRUE(Pad.IsValid());
    Pads->SendControllerEvents();
    Pads->SetChannelValues(0, Values);
    Pads->SendControllerEvents();
    // Full strength on the left motor only; the test checks only that the connected pad accepts
    // it.
    XINPUT_VIBRATION Vibration{32767, 0};
    EXPECT_EQ(XInputSetState(0, &Vibration), DWORD(ERROR_SUCCESS));
}
