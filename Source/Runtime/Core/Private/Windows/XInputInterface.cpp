// The gamepad layer: four XInput controllers polled once per tick.
#include "Windows/XInputInterface.h"

#include "HAL/PlatformTime.h"

#include "Win32XInput.h"

namespace XInputInterfaceLocal {
// For each input in extraction order, where its state is kept: back is extracted seventh and
// start eighth, but the button array keeps start at 6 and back at 7.
const uint8 GButtonMapping[MAX_NUM_CONTROLLER_BUTTONS] = {0,  1,  2,  3,  4,  5,  7,  6,  8,  9,  10, 11,
                                                          12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// The event reported for each button-array position, so the entries follow the remapped order:
// position 6 reports SpecialRight (start) and position 7 reports SpecialLeft (back).
const EControllerButton::Type GButtons[MAX_NUM_CONTROLLER_BUTTONS] = {
    EControllerButton::FaceButtonBottom, EControllerButton::FaceButtonRight, EControllerButton::FaceButtonLeft,
    EControllerButton::FaceButtonTop,    EControllerButton::LeftShoulder,    EControllerButton::RightShoulder,
    EControllerButton::SpecialRight,     EControllerButton::SpecialLeft,     EControllerButton::LeftThumb,
    EControllerButton::RightThumb,       EControllerButton::LeftTriggerThreshold,
    EControllerButton::RightTriggerThreshold, EControllerButton::DPadUp,    EControllerButton::DPadDown,
    EControllerButton::DPadLeft,         EControllerButton::DPadRight,       EControllerButton::LeftStickUp,
    EControllerButton::LeftStickDown,    EControllerButton::LeftStickLeft,   EControllerButton::LeftStickRight,
    EControllerButton::RightStickUp,     EControllerButton::RightStickDown,  EControllerButton::RightStickLeft,
    EControllerButton::RightStickRight,
};

// -32768 and 32767 both reach exactly 1 in size.
float ShortToNormalizedFloat(int16 Raw) { return Raw > 0 ? float(Raw) / 32767.0f : float(Raw) / 32768.0f; }
} // namespace XInputInterfaceLocal

TSharedRef<FXInputInterface> FXInputInterface::Create(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) {
    return MakeShared<FXInputInterface>(InMessageHandler);
}

// Copies both tables into per-instance arrays and numbers the state slots 0 to
// MAX_NUM_XINPUT_CONTROLLERS - 1, which is the id passed to XInput and to every handler call.
FXInputInterface::FXInputInterface(const TSharedRef<FApplicationMessageHandler>& InMessageHandler)
    : MessageHandler(InMessageHandler) {
    for (int32 Index = 0; Index < MAX_NUM_CONTROLLER_BUTTONS; ++Index) {
        ButtonMapping[Index] = XInputInterfaceLocal::GButtonMapping[Index];
        Buttons[Index] = XInputInterfaceLocal::GButtons[Index];
    }
    for (int32 Id = 0; Id < MAX_NUM_XINPUT_CONTROLLERS; ++Id) ControllerStates[Id].ControllerId = Id;
}

// Called once per tick; for each controller it polls XInput, reports changed analog values, then
// button presses, releases and repeats, and finally pushes the current vibration to the device.
void FXInputInterface::SendControllerEvents() {
    using namespace XInputInterfaceLocal;
    for (int32 Id = 0; Id < MAX_NUM_XINPUT_CONTROLLERS; ++Id) {
        FControllerState& State = ControllerStates[Id];
        // A slot last seen disconnected is not polled again unless bNeedsControllerStateUpdate is
        // set, so a newly plugged-in pad is only picked up on a tick where the flag is set.
        if (!State.bIsConnected && !bNeedsControllerStateUpdate) continue;

        XINPUT_STATE XInputState{};
        // Any XInputGetState result other than ERROR_SUCCESS marks the slot disconnected, and it
        // is then skipped without sending any release events.
        State.bIsConnected = XInputGetState(DWORD(Id), &XInputState) == ERROR_SUCCESS;
        if (!State.bIsConnected) continue;

        const XINPUT_GAMEPAD& Pad = XInputState.Gamepad;
        bool CurrentStates[MAX_NUM_CONTROLLER_BUTTONS] = {};
        // The comparisons are strict, so a stick or trigger sitting exactly on its deadzone or
        // threshold counts as not pressed; each stick direction is a separate digital button.
        const bool Extracted[MAX_NUM_CONTROLLER_BUTTONS] = {
            (Pad.wButtons & XINPUT_GAMEPAD_A) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_B) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_X) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_Y) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_RIGHT_SHOULDER) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_BACK) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_START) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_LEFT_THUMB) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_RIGHT_THUMB) != 0,
            Pad.bLeftTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD,
            Pad.bRightTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD,
            (Pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0,
            (Pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0,
            Pad.sThumbLY > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE,
            Pad.sThumbLY < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE,
            Pad.sThumbLX < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE,
            Pad.sThumbLX > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE,
            Pad.sThumbRY > XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE,
            Pad.sThumbRY < -XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE,
            Pad.sThumbRX < -XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE,
            Pad.sThumbRX > XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE,
        };
        // Moves each extracted input to its position in the button array; for example,
        // Extracted[6] (back) lands at CurrentStates[7].
        for (int32 Input = 0; Input < MAX_NUM_CONTROLLER_BUTTONS; ++Input) CurrentStates[ButtonMapping[Input]] = Extracted[Input];

        // Compares raw values rather than normalised ones, so any change is sent, even inside the
        // deadzone; for example, a raw value of -16384 is sent as -0.5.
        auto ReportAxis = [&](int16& Stored, int16 Raw, EControllerButton::Type Axis) {
            if (Stored == Raw) return;
            MessageHandler->OnControllerAnalog(Axis, State.ControllerId, ShortToNormalizedFloat(Raw));
            Stored = Raw;
        };
        ReportAxis(State.LeftXAnalog, Pad.sThumbLX, EControllerButton::LeftAnalogX);
        ReportAxis(State.LeftYAnalog, Pad.sThumbLY, EControllerButton::LeftAnalogY);
        ReportAxis(State.RightXAnalog, Pad.sThumbRX, EControllerButton::RightAnalogX);
        ReportAxis(State.RightYAnalog, Pad.sThumbRY, EControllerButton::RightAnalogY);
        // Triggers range from 0 to 255 and are scaled to 0..1, so 128 is sent as about 0.502.
        if (State.LeftTriggerAnalog != Pad.bLeftTrigger) {
            MessageHandler->OnControllerAnalog(EControllerButton::LeftTriggerAnalog, State.ControllerId,
                                               float(Pad.bLeftTrigger) * (1.0f / 255.0f));
            State.LeftTriggerAnalog = Pad.bLeftTrigger;
        }
        if (State.RightTriggerAnalog != Pad.bRightTrigger) {
            MessageHandler->OnControllerAnalog(EControllerButton::RightTriggerAnalog, State.ControllerId,
                                               float(Pad.bRightTrigger) * (1.0f / 255.0f));
            State.RightTriggerAnalog = Pad.bRightTrigger;
        }

        const double CurrentTime = FPlatformTime::Seconds();
        // A change to pressed sends a non-repeat press and schedules the first repeat
        // InitialButtonRepeatDelay later. While the button stays held, a repeat press is sent
        // whenever that time passes, and the next one is scheduled ButtonRepeatDelay later. A
        // change to released sends a release; its stale repeat time is harmless because the next
        // press overwrites it.
        for (int32 Position = 0; Position < MAX_NUM_CONTROLLER_BUTTONS; ++Position) {
            if (CurrentStates[Position] != State.ButtonStates[Position]) {
                if (CurrentStates[Position]) {
                    MessageHandler->OnControllerButtonPressed(Buttons[Position], State.ControllerId, false);
                    State.NextRepeatTime[Position] = CurrentTime + InitialButtonRepeatDelay;
                } else {
                    MessageHandler->OnControllerButtonReleased(Buttons[Position], State.ControllerId, false);
                }
            } else if (CurrentStates[Position] && State.NextRepeatTime[Position] <= CurrentTime) {
                MessageHandler->OnControllerButtonPressed(Buttons[Position], State.ControllerId, true);
                State.NextRepeatTime[Position] = CurrentTime + ButtonRepeatDelay;
            }
            // The state is stored only after the comparison, because that comparison is what
            // detects the edges on the next tick.
            State.ButtonStates[Position] = CurrentStates[Position];
        }

        // Each motor takes the larger of the left and right channel values for its kind: large
        // drives the left motor and small drives the right motor. Vibration is sent on every tick
        // for every connected controller, even when it has not changed.
        const FForceFeedbackValues& Values = State.ForceFeedbackChannelValues;
        const float LeftLarge = Values.LeftLarge > Values.RightLarge ? Values.LeftLarge : Values.RightLarge;
        const float LeftSmall = Values.LeftSmall > Values.RightSmall ? Values.LeftSmall : Values.RightSmall;
        XINPUT_VIBRATION Vibration;
        // Scales 0..1 to the motor's 16-bit range; for example, 0.5 becomes 32767 and 1.0 becomes
        // 65535.
        Vibration.wLeftMotorSpeed = WORD(uint32(LeftLarge * 65535.0f) & 0xFFFF);
        Vibration.wRightMotorSpeed = WORD(uint32(LeftSmall * 65535.0f) & 0xFFFF);
        XInputSetState(DWORD(State.ControllerId), &Vibration);
    }
    // Cleared only after every slot has been visited, so a single request re-polls all
    // disconnected controllers once.
    bNeedsControllerStateUpdate = false;
}

void FXInputInterface::SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) {
    // Ids outside the four controllers would write past the states.
    if (ControllerId < 0 || ControllerId >= MAX_NUM_XINPUT_CONTROLLERS) return;
    FControllerState& State = ControllerStates[ControllerId];
    // The values are only stored here; they reach the device on the next SendControllerEvents.
    // Values set for a disconnected controller are dropped, not kept for later.
    if (State.bIsConnected) State.ForceFeedbackChannelValues = Values;
}
