// The gamepad layer of the Windows application: polls up to four XInput controllers once per
// tick and reports their analog values (when they change) and buttons (presses, releases and
// repeats of held buttons) to the message handler; sends the rumble values back. Game thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericApplication.h"
#include "Templates/SharedPointer.h"

inline constexpr int32 MAX_NUM_XINPUT_CONTROLLERS = 4;
inline constexpr int32 MAX_NUM_CONTROLLER_BUTTONS = 24;

class FXInputInterface {
public:
    static TSharedRef<FXInputInterface> Create(const TSharedRef<FApplicationMessageHandler>& InMessageHandler);

    // One poll of the four controllers (only the connected ones unless a device change asked
    // for all).
    void SendControllerEvents();
    // The next poll asks every controller again (a device came or went).
    void SetNeedsControllerStateUpdate() { bNeedsControllerStateUpdate = true; }
    void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) {
        MessageHandler = InMessageHandler;
    }
    // Copies the rumble values into a connected controller's state; ControllerId 0 to 3.
    void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values);
    bool IsControllerConnected(int32 ControllerId) const { return ControllerStates[ControllerId].bIsConnected; }

    explicit FXInputInterface(const TSharedRef<FApplicationMessageHandler>& InMessageHandler);

private:
    struct FControllerState {
        bool ButtonStates[MAX_NUM_CONTROLLER_BUTTONS] = {};
        // Seconds on the engine clock.
        double NextRepeatTime[MAX_NUM_CONTROLLER_BUTTONS] = {};
        int16 LeftXAnalog = 0;
        int16 LeftYAnalog = 0;
        int16 RightXAnalog = 0;
        int16 RightYAnalog = 0;
        uint8 LeftTriggerAnalog = 0;
        uint8 RightTriggerAnalog = 0;
        int32 ControllerId = 0;
        bool bIsConnected = false;
        FForceFeedbackValues ForceFeedbackChannelValues;
    };

    bool bNeedsControllerStateUpdate = true;
    // For each input in extraction order, its position in the button array.
    uint8 ButtonMapping[MAX_NUM_CONTROLLER_BUTTONS];
    FControllerState ControllerStates[MAX_NUM_XINPUT_CONTROLLERS];
    float InitialButtonRepeatDelay = 0.2f;
    float ButtonRepeatDelay = 0.1f;
    // The id reported for each position of the button array.
    EControllerButton::Type Buttons[MAX_NUM_CONTROLLER_BUTTONS];
    TSharedRef<FApplicationMessageHandler> MessageHandler;
};
