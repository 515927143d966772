// Win32 stand-in: XInput 1.3 gamepads over SDL2's game controllers. User index n is the n-th
// game controller SDL lists (0 to 3); with none there, every index answers
// ERROR_DEVICE_NOT_CONNECTED. Sticks keep XInput's sense (Y up is positive); triggers are
// scaled to 0..255. Threading: any one thread at a time (the game thread).
#pragma once

#include "Win32StandIn.h"

#define XUSER_MAX_COUNT 4
#ifndef ERROR_DEVICE_NOT_CONNECTED
#define ERROR_DEVICE_NOT_CONNECTED 1167
#endif
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#define ERROR_BAD_ARGUMENTS_XINPUT 160
#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000
#define XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE 7849
#define XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE 8689
#define XINPUT_GAMEPAD_TRIGGER_THRESHOLD 30

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    std::int16_t sThumbLX;
    std::int16_t sThumbLY;
    std::int16_t sThumbRX;
    std::int16_t sThumbRY;
};
struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

// The controller's state now (ERROR_BAD_ARGUMENTS_XINPUT for an index of 4 or more); the packet number grows whenever the state changed.
DWORD XInputGetState(DWORD UserIndex, XINPUT_STATE* State);
// Rumble: the left (low-frequency) and right (high-frequency) motors, held until the next call.
DWORD XInputSetState(DWORD UserIndex, XINPUT_VIBRATION* Vibration);
