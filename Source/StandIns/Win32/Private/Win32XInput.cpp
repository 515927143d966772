// XInput gamepads over SDL2's game controllers.
#include "Win32XInput.h"

#include "Win32WindowTable.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace Win32StandIn {
namespace {
// Answers XInput state and vibration calls from SDL2's game controllers, mapping user index n to
// the n-th device that SDL reports as a game controller. Each call takes GXInputMutex and starts
// SDL's controller subsystem on first use. ControllerOf then finds, opens or drops the pad kept in
// GPads for that index. XInputGetState copies buttons, triggers and sticks into an XINPUT_GAMEPAD,
// and advances the pad's packet number only when that record differs from the last one read.
// XInputSetState hands the motor speeds to SDL's rumble.
std::mutex GXInputMutex;
// Stays false after a failed start, so each later call tries SDL_InitSubSystem again;
// ClaimSdlEventThread runs only once a start succeeds.
bool GControllersStarted = false;
// Per-user slot: the open controller, its joystick instance id (to notice a different device at
// the same list position), the last state read and its packet counter.
struct FPad {
    SDL_GameController* Controller = nullptr;
    SDL_JoystickID Instance = -1;
    XINPUT_GAMEPAD Last{};
    DWORD Packet = 0;
};
FPad GPads[XUSER_MAX_COUNT];

bool StartControllers() {
    if (!GControllersStarted) {
        GControllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (GControllersStarted) ClaimSdlEventThread();
    }
    return GControllersStarted;
}

// The n-th game controller SDL lists, opened once and kept while it stays attached.
SDL_GameController* ControllerOf(DWORD UserIndex) {
    FPad& Pad = GPads[UserIndex];
    // A detached controller is closed and the whole slot reset, so its packet counter starts again
    // from 0.
    if (Pad.Controller && !SDL_GameControllerGetAttached(Pad.Controller)) {
        SDL_GameControllerClose(Pad.Controller);
        Pad = FPad{};
    }
    DWORD Seen = 0;
    for (int Device = 0; Device < SDL_NumJoysticks(); ++Device) {
        if (!SDL_IsGameController(Device)) continue;
        // Seen counts only game controllers: UserIndex 1 takes the second such device, whatever
        // other joysticks sit between them.
        if (Seen++ != UserIndex) continue;
        const SDL_JoystickID Instance = SDL_JoystickGetDeviceInstanceID(Device);
        // The same device at this position keeps its open handle and packet count; a different
        // device replaces the slot.
        if (Pad.Controller && Pad.Instance == Instance) return Pad.Controller;
        if (Pad.Controller) SDL_GameControllerClose(Pad.Controller);
        Pad = FPad{};
        Pad.Controller = SDL_GameControllerOpen(Device);
        Pad.Instance = Instance;
        return Pad.Controller;
    }
    // Fewer than UserIndex + 1 controllers are attached: the slot is closed and cleared.
    if (Pad.Controller) SDL_GameControllerClose(Pad.Controller);
    Pad = FPad{};
    return nullptr;
}

std::int16_t Axis(SDL_GameController* Controller, SDL_GameControllerAxis Which, bool bFlip) {
    const int Value = SDL_GameControllerGetAxis(Controller, Which);
    // SDL's Y axes grow downwards; XInput's grow upwards. -32768 flipped saturates.
    if (!bFlip) return std::int16_t(Value);
    // +32768 does not fit in int16, so -32768 maps to 32767; 100 maps to -100.
    return std::int16_t(Value == -32768 ? 32767 : -Value);
}

BYTE Trigger(SDL_GameController* Controller, SDL_GameControllerAxis Which) {
    const int Value = SDL_GameControllerGetAxis(Controller, Which);
    // Rounds to the nearest of 0..255: 32767 gives 255, and 16384 gives (4177920 + 16383) / 32767
    // = 128; resting or negative values give 0.
    return BYTE(Value <= 0 ? 0 : (Value * 255 + 16383) / 32767);
}
} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

DWORD XInputGetState(DWORD UserIndex, XINPUT_STATE* State) {
    if (UserIndex >= XUSER_MAX_COUNT || !State) return ERROR_BAD_ARGUMENTS_XINPUT;
    std::lock_guard<std::mutex> Lock(GXInputMutex);
    if (!StartControllers()) return ERROR_DEVICE_NOT_CONNECTED;
    // Refreshes the open controllers' state so the reads below see current input.
    SDL_GameControllerUpdate();
    SDL_GameController* Controller = ControllerOf(UserIndex);
    if (!Controller) return ERROR_DEVICE_NOT_CONNECTED;
    XINPUT_GAMEPAD Pad{};
    const struct {
        SDL_GameControllerButton Button;
        WORD Bit;
    } Buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START}, {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER}, {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B}, {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    for (const auto& Entry : Buttons) {
        if (SDL_GameControllerGetButton(Controller, Entry.Button)) Pad.wButtons |= Entry.Bit;
    }
    Pad.bLeftTrigger = Trigger(Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    Pad.bRightTrigger = Trigger(Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    Pad.sThumbLX = Axis(Controller, SDL_CONTROLLER_AXIS_LEFTX, false);
    Pad.sThumbLY = Axis(Controller, SDL_CONTROLLER_AXIS_LEFTY, true);
    Pad.sThumbRX = Axis(Controller, SDL_CONTROLLER_AXIS_RIGHTX, false);
    Pad.sThumbRY = Axis(Controller, SDL_CONTROLLER_AXIS_RIGHTY, true);
    FPad& Stored = GPads[UserIndex];
    // The packet number changes only when some field differs, so equal numbers on two reads mean
    // the same state.
    if (std::memcmp(&Stored.Last, &Pad, sizeof(Pad)) != 0) {
        Stored.Last = Pad;
        ++Stored.Packet;
    }
    State->dwPacketNumber = Stored.Packet;
    State->Gamepad = Pad;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD UserIndex, XINPUT_VIBRATION* Vibration) {
    if (UserIndex >= XUSER_MAX_COUNT || !Vibration) return ERROR_BAD_ARGUMENTS_XINPUT;
    std::lock_guard<std::mutex> Lock(GXInputMutex);
    if (!StartControllers()) return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* Controller = ControllerOf(UserIndex);
    if (!Controller) return ERROR_DEVICE_NOT_CONNECTED;
    // XInput holds a speed until the next call; SDL's rumble runs for a set time, renewed here.
    SDL_GameControllerRumble(Controller, Vibration->wLeftMotorSpeed, Vibration->wRightMotorSpeed, 0xFFFFFFFFu);
    return ERROR_SUCCESS;
}
