// Keyboard, mouse and raw input: SDL's events turned into window messages, the key states,
// the key maps, the pointer, mouse capture and clipping, and the raw input device list.
#include "Win32Error.h"
#include "Win32InputState.h"
#include "Win32DragDrop.h"
#include "Win32ImmState.h"
#include "Win32Text.h"
#include "Win32Threads.h"
#include "Win32User.h"
#include "Win32WindowTable.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Win32StandIn {
namespace {

// ---- Keys ----
// Windows' virtual key and set-1 scan code of each SDL scan code; Extended: the scan code
// has the E0 prefix (bit 24 of the key messages' lParam).
struct FKeyInfo {
    SDL_Scancode Scancode;
    BYTE VirtualKey;
    BYTE Scan;
    bool bExtended;
};
// Searched in order, and the first match wins. A scan code may appear twice, told apart by
// bExtended: RETURN and KP_ENTER share one, as do NUMLOCKCLEAR and PAUSE. VK_RETURN stands for
// both Enter keys.
const FKeyInfo GKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false}, {SDL_SCANCODE_1, '1', 0x02, false}, {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false}, {SDL_SCANCODE_4, '4', 0x05, false}, {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false}, {SDL_SCANCODE_7, '7', 0x08, false}, {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false}, {SDL_SCANCODE_0, '0', 0x0B, false}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false}, {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false}, {SDL_SCANCODE_Q, 'Q', 0x10, false}, {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_E, 'E', 0x12, false}, {SDL_SCANCODE_R, 'R', 0x13, false}, {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false}, {SDL_SCANCODE_U, 'U', 0x16, false}, {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_O, 'O', 0x18, false}, {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false}, {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_A, 'A', 0x1E, false}, {SDL_SCANCODE_S, 'S', 0x1F, false}, {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_F, 'F', 0x21, false}, {SDL_SCANCODE_G, 'G', 0x22, false}, {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_J, 'J', 0x24, false}, {SDL_SCANCODE_K, 'K', 0x25, false}, {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false}, {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false}, {SDL_SCANCODE_Z, 'Z', 0x2C, false}, {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false}, {SDL_SCANCODE_V, 'V', 0x2F, false}, {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_N, 'N', 0x31, false}, {SDL_SCANCODE_M, 'M', 0x32, false}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false}, {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false}, {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false}, {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false}, {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false}, {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false}, {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false}, {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false}, {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false}, {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false}, {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false}, {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true}, {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false}, {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true}, {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true}, {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true}, {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true}, {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true}, {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

// Null for SDL scan codes without an entry; such keys produce no message and change no key state.
const FKeyInfo* KeyInfoOfScancode(SDL_Scancode Scancode) {
    for (const FKeyInfo& Info : GKeyTable) {
        if (Info.Scancode == Scancode) return &Info;
    }
    return nullptr;
}

// Side-specific keys stand for their generic code in key messages.
BYTE GenericOf(BYTE VirtualKey) {
    switch (VirtualKey) {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return VirtualKey;
    }
}

// 0x80 down, 0x01 toggled.
std::atomic<BYTE> GKeyStates[256];
// Makes ReadToggleStates run only once.
std::atomic<bool> GToggleStatesRead{false};

// Masks to 0..255 so that any int indexes the table.
bool IsDown(int VirtualKey) { return (GKeyStates[VirtualKey & 0xFF].load() & 0x80) != 0; }

// Flips the toggle bit only when the key goes from up to down, so auto-repeat downs keep it. A
// side-specific key then sets its generic entry from both sides: releasing left Shift while right
// Shift is held leaves VK_SHIFT down. The recursion stops after one level because a generic code
// maps to itself.
void SetKeyDown(BYTE VirtualKey, bool bDown) {
    BYTE State = GKeyStates[VirtualKey].load();
    if (bDown && !(State & 0x80)) State ^= 0x01;
    State = BYTE(bDown ? (State | 0x80) : (State & ~0x80));
    GKeyStates[VirtualKey].store(State);
    const BYTE Generic = GenericOf(VirtualKey);
    if (Generic != VirtualKey) {
        bool bEither = false;
        switch (Generic) {
            case VK_SHIFT: bEither = IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT); break;
            case VK_CONTROL: bEither = IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL); break;
            default: bEither = IsDown(VK_LMENU) || IsDown(VK_RMENU); break;
        }
        SetKeyDown(Generic, bEither);
    }
}

// The lock keys start in the state SDL found them in.
void ReadToggleStates() {
    bool Expected = false;
    // Only the first caller wins the exchange and later calls return at once, so state set by
    // events is never overwritten.
    if (!GToggleStatesRead.compare_exchange_strong(Expected, true)) return;
    const SDL_Keymod Mods = SDL_GetModState();
    if (Mods & KMOD_CAPS) GKeyStates[VK_CAPITAL].fetch_or(0x01);
    if (Mods & KMOD_NUM) GKeyStates[VK_NUMLOCK].fetch_or(0x01);
}

// ---- Pointer ----
std::mutex GPointerMutex;
POINT GCursorPosition{0, 0};
bool GClipped = false;
RECT GClipRect{0, 0, 0, 0};

// Right and bottom edges are exclusive: with a clip of {0, 0, 100, 50}, (150, -3) becomes (99, 0).
// It reads GClipRect, so callers hold GPointerMutex.
POINT ClampToClip(POINT Point) {
    if (!GClipped) return Point;
    Point.x = std::max(GClipRect.left, std::min(Point.x, GClipRect.right - 1));
    Point.y = std::max(GClipRect.top, std::min(Point.y, GClipRect.bottom - 1));
    return Point;
}

// Built from the key table, so buttons and Shift/Control reflect the events translated so far.
// Shift and Control use their generic entries, which are down while either side is down.
WPARAM MouseKeyFlags() {
    WPARAM Flags = 0;
    if (IsDown(VK_LBUTTON)) Flags |= MK_LBUTTON;
    if (IsDown(VK_RBUTTON)) Flags |= MK_RBUTTON;
    if (IsDown(VK_MBUTTON)) Flags |= MK_MBUTTON;
    if (IsDown(VK_XBUTTON1)) Flags |= MK_XBUTTON1;
    if (IsDown(VK_XBUTTON2)) Flags |= MK_XBUTTON2;
    if (IsDown(VK_SHIFT)) Flags |= MK_SHIFT;
    if (IsDown(VK_CONTROL)) Flags |= MK_CONTROL;
    return Flags;
}

// ---- Raw input ----
std::mutex GRawMutex;
bool GRawMouseRegistered = false;
HWND GRawMouseTarget = nullptr;
// A stored raw event and the number that its HRAWINPUT handle carries.
struct FRawEntry {
    std::uintptr_t Id;
    RAWINPUT Data;
};
// Keeps the newest MaxRawInputs events; once 64 newer ones arrive, an older handle is no longer
// found and GetRawInputData fails with ERROR_INVALID_HANDLE.
std::deque<FRawEntry> GRawInputs;
std::uintptr_t GNextRawId = 0x1000;
constexpr std::size_t MaxRawInputs = 64;

// Records a relative mouse move with no device handle and returns the handle that the WM_INPUT
// message carries; ids grow by one per event.
HRAWINPUT StoreRawMouse(LONG Dx, LONG Dy) {
    std::lock_guard<std::mutex> Lock(GRawMutex);
    FRawEntry Entry{GNextRawId++, {}};
    Entry.Data.header.dwType = RIM_TYPEMOUSE;
    Entry.Data.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
    Entry.Data.header.hDevice = nullptr;
    Entry.Data.data.mouse.usFlags = MOUSE_MOVE_RELATIVE;
    Entry.Data.data.mouse.lLastX = Dx;
    Entry.Data.data.mouse.lLastY = Dy;
    GRawInputs.push_back(Entry);
    if (GRawInputs.size() > MaxRawInputs) GRawInputs.pop_front();
    return reinterpret_cast<HRAWINPUT>(Entry.Id);
}

// An explicit window wins; otherwise the focus window is used, which may be null.
HWND TargetOrFocus(HWND Window) {
    if (Window) return Window;
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FocusState().Focus;
}

// While a window holds the capture, every mouse message goes to it, even when the pointer is over
// another window.
HWND MouseTarget(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FocusState().Capture ? FocusState().Capture : Window;
}

// MAKELPARAM keeps 16 bits of each coordinate, so a point left of or above the client area arrives
// as negative short values.
LPARAM ClientPointOf(HWND Window, POINT Screen) {
    POINT Point = Screen;
    ScreenToClient(Window, &Point);
    return MAKELPARAM(Point.x, Point.y);
}

// Builds the key message's lParam: repeat count 1, the scan code in bits 16-23, the extended flag
// in bit 24, bit 29 while Alt is held, bit 30 for the previous state and bit 31 for a release.
void TranslateKey(const SDL_KeyboardEvent& Event) {
    const FKeyInfo* Info = KeyInfoOfScancode(Event.keysym.scancode);
    if (!Info) return;
    // Events for windows that are not in the table go to the focus window.
    HWND Window = WindowFromSdlId(Event.windowID);
    if (!Window) Window = TargetOrFocus(nullptr);
    const bool bDown = Event.type == SDL_KEYDOWN;
    // Read before SetKeyDown so that bit 30 tells whether the key was already down; a repeated
    // down sets it.
    const bool bWasDown = IsDown(Info->VirtualKey);
    // The key state is updated even when no window gets the message, so GetKeyState stays right.
    SetKeyDown(Info->VirtualKey, bDown);
    if (!Window) return;
    const BYTE Generic = GenericOf(Info->VirtualKey);
    // SetKeyDown has already cleared Alt on its own release, so the second term keeps that release
    // a system key. Alt+F4 gives WM_SYSKEYDOWN for both keys and WM_SYSKEYUP when Alt comes up.
    const bool bAlt = IsDown(VK_MENU) || (!bDown && Generic == VK_MENU);
    // Control together with Alt makes an ordinary key message; F10 is a system key even on its
    // own.
    const bool bSystem = (bAlt && !IsDown(VK_CONTROL)) || Info->VirtualKey == VK_F10;
    LPARAM LParam = 1 | (LPARAM(Info->Scan) << 16) | (Info->bExtended ? LPARAM(1) << 24 : 0);
    // Bit 29 stays clear on the Alt key's own messages.
    if (bAlt && Generic != VK_MENU) LParam |= LPARAM(1) << 29;
    if (bDown) {
        if (bWasDown) LParam |= LPARAM(1) << 30;
    } else {
        LParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    }
    const UINT Message = bDown ? (bSystem ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSystem ? WM_SYSKEYUP : WM_KEYUP);
    // wParam is the generic code: both Shift keys arrive as VK_SHIFT, and the side shows only in
    // the scan code and the extended bit.
    PostApplicationMessage(Window, Message, Generic, LParam);
}

void TranslateText(const SDL_TextInputEvent& Event) {
    HWND Window = WindowFromSdlId(Event.windowID);
    if (!Window) Window = TargetOrFocus(nullptr);
    if (!Window) return;
    // Text ending a composition is the input method's result, not typed characters.
    if (TranslateCommittedText(Window, WideFromUtf8(Event.text))) return;
    // Alt without Control makes WM_SYSCHAR, with bit 29 set in lParam.
    const bool bSystem = IsDown(VK_MENU) && !IsDown(VK_CONTROL);
    // One message per UTF-16 unit, so a character outside the Basic Multilingual Plane arrives as
    // two messages, one for each half of its surrogate pair.
    for (char16_t Unit : WideFromUtf8(Event.text)) {
        PostApplicationMessage(Window, bSystem ? WM_SYSCHAR : WM_CHAR, WPARAM(Unit), 1 | (bSystem ? LPARAM(1) << 29 : 0));
    }
}

void TranslateMotion(const SDL_MouseMotionEvent& Event) {
    // Mouse events that SDL makes from touch are dropped, here and in the button and wheel
    // handlers.
    if (Event.which == SDL_TOUCH_MOUSEID) return;
    HWND Window = WindowFromSdlId(Event.windowID);
    // SDL gives window-relative coordinates; they become screen coordinates through the window, or
    // are used as they are when the window is not in the table.
    POINT Screen{Event.x, Event.y};
    if (Window) ClientToScreen(Window, &Screen);
    {
        std::lock_guard<std::mutex> Lock(GPointerMutex);
        // The stored position is clamped to the clip, and the message carries that clamped point
        // in the target's client coordinates.
        GCursorPosition = ClampToClip(Screen);
        Screen = GCursorPosition;
    }
    const HWND Target = MouseTarget(Window);
    if (Target) PostApplicationMessage(Target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPointOf(Target, Screen));
    // While raw mouse input is registered, each motion also posts WM_INPUT with SDL's unclamped
    // relative motion, to the registered target or, without one, to the focus window.
    HWND RawTarget = nullptr;
    {
        std::lock_guard<std::mutex> Lock(GRawMutex);
        if (GRawMouseRegistered) RawTarget = GRawMouseTarget ? GRawMouseTarget : nullptr;
    }
    if (GRawMouseRegistered) {
        if (!RawTarget) RawTarget = TargetOrFocus(Window);
        if (RawTarget) {
            const HRAWINPUT Raw = StoreRawMouse(Event.xrel, Event.yrel);
            PostApplicationMessage(RawTarget, WM_INPUT, 0, LPARAM(reinterpret_cast<std::intptr_t>(Raw)));
        }
    }
}

void TranslateButton(const SDL_MouseButtonEvent& Event) {
    if (Event.which == SDL_TOUCH_MOUSEID) return;
    const bool bDown = Event.type == SDL_MOUSEBUTTONDOWN;
    int VirtualKey;
    UINT Down, Up, Double;
    WPARAM XButton = 0;
    switch (Event.button) {
        case SDL_BUTTON_LEFT: VirtualKey = VK_LBUTTON; Down = WM_LBUTTONDOWN; Up = WM_LBUTTONUP; Double = WM_LBUTTONDBLCLK; break;
        case SDL_BUTTON_MIDDLE: VirtualKey = VK_MBUTTON; Down = WM_MBUTTONDOWN; Up = WM_MBUTTONUP; Double = WM_MBUTTONDBLCLK; break;
        case SDL_BUTTON_RIGHT: VirtualKey = VK_RBUTTON; Down = WM_RBUTTONDOWN; Up = WM_RBUTTONUP; Double = WM_RBUTTONDBLCLK; break;
        case SDL_BUTTON_X1: VirtualKey = VK_XBUTTON1; Down = WM_XBUTTONDOWN; Up = WM_XBUTTONUP; Double = WM_XBUTTONDBLCLK; XButton = XBUTTON1; break;
        case SDL_BUTTON_X2: VirtualKey = VK_XBUTTON2; Down = WM_XBUTTONDOWN; Up = WM_XBUTTONUP; Double = WM_XBUTTONDBLCLK; XButton = XBUTTON2; break;
        default: return;
    }
    // Updated before the flags are built, so a down message includes its own button and an up
    // message no longer does.
    SetKeyDown(BYTE(VirtualKey), bDown);
    HWND Window = WindowFromSdlId(Event.windowID);
    POINT Screen{Event.x, Event.y};
    if (Window) ClientToScreen(Window, &Screen);
    const HWND Target = MouseTarget(Window);
    if (!Target) return;
    UINT Message = bDown ? Down : Up;
    // Even click counts (2, 4, ...) become double-clicks, and only for windows whose class has
    // CS_DBLCLKS; a third click is a plain down.
    if (bDown && Event.clicks >= 2 && Event.clicks % 2 == 0) {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Target);
        if (Record && (Record->ClassStyle & CS_DBLCLKS)) Message = Double;
    }
    // For X buttons, the high word of wParam names which button.
    PostApplicationMessage(Target, Message, MouseKeyFlags() | (XButton << 16), ClientPointOf(Target, Screen));
}

void TranslateWheel(const SDL_MouseWheelEvent& Event) {
    if (Event.which == SDL_TOUCH_MOUSEID) return;
    HWND Window = WindowFromSdlId(Event.windowID);
    // Wheel messages go to the window or to the focus window, never to a capture window.
    const HWND Target = TargetOrFocus(Window);
    if (!Target) return;
    const float Sign = Event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    const POINT Screen = CurrentCursorPosition();
    // One precise step is WHEEL_DELTA: preciseY 1.0 gives 120, or -120 when SDL reports a flipped
    // direction.
    const int DeltaY = int(Event.preciseY * Sign * WHEEL_DELTA);
    const int DeltaX = int(Event.preciseX * Sign * WHEEL_DELTA);
    if (DeltaY != 0) {
        // The delta goes through short and WORD into the high word, so -120 is stored as 0xFF88.
        // lParam holds screen coordinates, unlike the button messages.
        PostApplicationMessage(Target, WM_MOUSEWHEEL, MouseKeyFlags() | (WPARAM(WORD(short(DeltaY))) << 16),
                               MAKELPARAM(Screen.x, Screen.y));
    }
    if (DeltaX != 0) {
        PostApplicationMessage(Target, WM_MOUSEHWHEEL, MouseKeyFlags() | (WPARAM(WORD(short(DeltaX))) << 16),
                               MAKELPARAM(Screen.x, Screen.y));
    }
}

// Posts Message to every application window of the calling thread.
void PostToThreadWindows(UINT Message, WPARAM WParam, LPARAM LParam) {
    std::vector<HWND> Windows;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        // Windows are gathered while WindowMutex is held and posted to after it is released, so
        // the posting runs with the table unlocked.
        for (HWND Window : ApplicationWindowOrder()) {
            FWindowRecord* Record = FindWindowRecord(Window);
            if (Record && Record->OwnerThread == GetCurrentThreadId()) Windows.push_back(Window);
        }
    }
    for (HWND Window : Windows) PostApplicationMessage(Window, Message, WParam, LParam);
}

void TranslateWindowEvent(const SDL_WindowEvent& Event) {
    const HWND Window = WindowFromSdlId(Event.windowID);
    if (!Window) return;
    switch (Event.event) {
        case SDL_WINDOWEVENT_MOVED: OnSdlWindowMoved(Window, Event.data1, Event.data2); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: OnSdlWindowResized(Window, Event.data1, Event.data2); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // Each state check stops an event that only reports the window's current state from
            // calling ShowWindow again.
            if (!IsIconic(Window)) ShowWindow(Window, SW_SHOWMINNOACTIVE);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!IsZoomed(Window)) ShowWindow(Window, SW_SHOWMAXIMIZED);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (IsIconic(Window) || IsZoomed(Window)) ShowWindow(Window, SW_RESTORE);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: ActivateApplicationWindow(Window, WA_ACTIVE, false); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            // Deactivates only when this window is still the active one and SDL's keyboard focus
            // is not on another window of the table.
            bool bStillActive;
            {
                std::lock_guard<std::mutex> Lock(WindowMutex());
                bStillActive = FocusState().Active == Window;
            }
            // Focus moving to another window of this process arrives as its own FOCUS_GAINED.
            if (bStillActive && !(SDL_GetKeyboardFocus() && WindowFromSdlId(SDL_GetWindowID(SDL_GetKeyboardFocus())))) {
                ActivateApplicationWindow(nullptr, WA_INACTIVE, false);
            }
            break;
        }
        case SDL_WINDOWEVENT_CLOSE: PostApplicationMessage(Window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: {
            // Invalidates: WM_PAINT follows once the queue is otherwise empty (PeekMessageW).
            std::lock_guard<std::mutex> Lock(WindowMutex());
            if (FWindowRecord* Record = FindWindowRecord(Window)) Record->bNeedsPaint = true;
            break;
        }
        default: break;
    }
}

} // namespace

// Milliseconds since the first call, which starts the clock; as a DWORD the value wraps after 2^32
// ms, about 49.7 days.
DWORD GetTickCountForMessages() {
    static const auto Start = std::chrono::steady_clock::now();
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count());
}

POINT CurrentCursorPosition() {
    std::lock_guard<std::mutex> Lock(GPointerMutex);
    return GCursorPosition;
}

// Moves the stored position only; unlike SetCursorPos, it does not warp SDL's pointer.
void MovePointerBy(LONG Dx, LONG Dy) {
    std::lock_guard<std::mutex> Lock(GPointerMutex);
    GCursorPosition = ClampToClip(POINT{GCursorPosition.x + Dx, GCursorPosition.y + Dy});
}

// Drains SDL's whole queue on each call and does nothing until SDL's event subsystem is up. The
// toggle states are read first, before any key event can change them.
void TranslateSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    ReadToggleStates();
    SDL_PumpEvents();
    SDL_Event Event;
    while (SDL_PeepEvents(&Event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (Event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: TranslateKey(Event.key); break;
            case SDL_TEXTINPUT: TranslateText(Event.text); break;
            case SDL_TEXTEDITING: {
                HWND Window = WindowFromSdlId(Event.edit.windowID);
                if (!Window) Window = TargetOrFocus(nullptr);
                // start is the cursor position within the editing text.
                if (Window) TranslateComposition(Window, WideFromUtf8(Event.edit.text), LONG(Event.edit.start));
                break;
            }
            case SDL_MOUSEMOTION: TranslateMotion(Event.motion); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: TranslateButton(Event.button); break;
            case SDL_MOUSEWHEEL: TranslateWheel(Event.wheel); break;
            case SDL_WINDOWEVENT: TranslateWindowEvent(Event.window); break;
            case SDL_DISPLAYEVENT: {
                SDL_Rect Bounds{0, 0, 0, 0};
                // wParam is 32 bits per pixel and lParam packs the size of display 0, whichever
                // display changed.
                SDL_GetDisplayBounds(0, &Bounds);
                PostToThreadWindows(WM_DISPLAYCHANGE, 32, MAKELPARAM(Bounds.w, Bounds.h));
                break;
            }
            case SDL_DROPBEGIN:
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
            case SDL_DROPCOMPLETE: TranslateDrop(Event.drop); break;
            case SDL_JOYDEVICEADDED:
            // Any joystick arriving or leaving tells every window of this thread that the devices
            // changed.
            case SDL_JOYDEVICEREMOVED: PostToThreadWindows(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); break;
            default: break;
        }
    }
}

} // namespace Win32StandIn

using namespace Win32StandIn;

// Down sets bit 15, which makes the SHORT negative, and toggled sets bit 0: Caps Lock on and held
// reads 0x8001.
SHORT GetKeyState(int VirtualKey) {
    const BYTE State = GKeyStates[VirtualKey & 0xFF].load();
    return SHORT(((State & 0x80) ? 0x8000 : 0) | (State & 0x01));
}

// Uses the same table as GetKeyState, so it reflects only events translated so far; the toggled
// bit is dropped.
SHORT GetAsyncKeyState(int VirtualKey) { return SHORT(GetKeyState(VirtualKey) & 0x8000); }

UINT MapVirtualKeyW(UINT Code, UINT MapType) {
    switch (MapType) {
        // The first entry matching either the exact or the generic code wins: VK_SHIFT gives left
        // Shift's scan code and VK_RETURN gives the main Enter key's.
        case MAPVK_VK_TO_VSC: {
            for (const FKeyInfo& Info : GKeyTable) {
                if (Info.VirtualKey == Code || GenericOf(Info.VirtualKey) == Code) return Info.Scan;
            }
            return 0;
        }
        case MAPVK_VSC_TO_VK:
        case MAPVK_VSC_TO_VK_EX: {
            for (const FKeyInfo& Info : GKeyTable) {
                // Extended entries are skipped, so a shared code maps to the non-extended key; the
                // Up arrow's code gives the numpad 8 key.
                if (Info.Scan == Code && !Info.bExtended) {
                    // MAPVK_VSC_TO_VK folds side-specific keys to their generic code, and the _EX
                    // form keeps the side.
                    return MapType == MAPVK_VSC_TO_VK ? GenericOf(Info.VirtualKey) : Info.VirtualKey;
                }
            }
            return 0;
        }
        case MAPVK_VK_TO_CHAR: {
            if ((Code >= 'A' && Code <= 'Z') || (Code >= '0' && Code <= '9')) return Code;
            // Numpad digits give their digit character: VK_NUMPAD0 + 5 gives '5'.
            if (Code >= VK_NUMPAD0 && Code <= VK_NUMPAD0 + 9) return '0' + (Code - VK_NUMPAD0);
            switch (Code) {
                case VK_BACK: return 8;
                case VK_TAB: return 9;
                case VK_RETURN: return 13;
                case VK_ESCAPE: return 27;
                case VK_SPACE: return ' ';
                case VK_MULTIPLY: return '*';
                case VK_ADD: return '+';
                case VK_SUBTRACT: return '-';
                case VK_DECIMAL: return '.';
                case VK_DIVIDE: return '/';
                default: break;
            }
            // The keys whose character the layout decides: SDL's key map of the layout in use.
            for (const FKeyInfo& Info : GKeyTable) {
                if (Info.VirtualKey != Code) continue;
                // Keys in the table below VK_OEM_1 that were not handled above, such as Shift,
                // have no character.
                if (Code < VK_OEM_1) return 0;
                const SDL_Keycode Key = SDL_GetKeyFromScancode(Info.Scancode);
                // Keys without a single UTF-16 character, and SDL keycodes marked as scan-code
                // based, give 0.
                if (Key <= 0 || Key >= 0x10000 || (Key & SDLK_SCANCODE_MASK)) return 0;
                UINT Character = UINT(Key);
                // Lowercase letters come back uppercase: a layout that puts 'q' on this key gives
                // 'Q'.
                if (Character >= 'a' && Character <= 'z') Character -= 32;
                return Character;
            }
            return 0;
        }
        default: return 0;
    }
}

BOOL GetCursorPos(POINT* Point) {
    if (!Point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *Point = CurrentCursorPosition();
    return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
    POINT Position;
    {
        std::lock_guard<std::mutex> Lock(GPointerMutex);
        // The requested point is clamped to the clip first, and SDL's pointer is warped to the
        // clamped point when video is up; the call always returns TRUE.
        GCursorPosition = ClampToClip(POINT{X, Y});
        Position = GCursorPosition;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(Position.x, Position.y);
    return TRUE;
}

HWND SetCapture(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    const HWND Previous = FocusState().Capture;
    FWindowRecord* Record = FindWindowRecord(Window);
    // A window without a record or a procedure cannot take the capture; the current capture is
    // kept and returned.
    if (!Record || !Record->Procedure) return Previous;
    FocusState().Capture = Window;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(SDL_TRUE);
    return Previous;
}

BOOL ReleaseCapture() {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    // Clears the capture, whichever window held it.
    FocusState().Capture = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FocusState().Capture;
}

BOOL ClipCursor(const RECT* Rect) {
    std::lock_guard<std::mutex> Lock(GPointerMutex);
    // A null rectangle or one with no area removes the clip; a valid one also pulls the stored
    // position inside at once.
    GClipped = Rect != nullptr && Rect->right > Rect->left && Rect->bottom > Rect->top;
    if (GClipped) {
        GClipRect = *Rect;
        GCursorPosition = ClampToClip(GCursorPosition);
    }
    return TRUE;
}

BOOL GetClipCursor(RECT* Rect) {
    if (!Rect) return FALSE;
    {
        std::lock_guard<std::mutex> Lock(GPointerMutex);
        if (GClipped) {
            *Rect = GClipRect;
            return TRUE;
        }
    }
    // With no clip, the answer is the whole virtual screen.
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN), Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    *Rect = RECT{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
}

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* Devices, UINT Count, UINT Size) {
    if (!Devices || Size != sizeof(RAWINPUTDEVICE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every entry is checked before any is applied, so any entry with a usage page or usage other
    // than 1 and 2 fails the call and changes nothing.
    for (UINT Index = 0; Index < Count; ++Index) {
        if (Devices[Index].usUsagePage != 1 || Devices[Index].usUsage != 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::lock_guard<std::mutex> Lock(GRawMutex);
    // Entries apply in order and the last one wins; RIDEV_REMOVE unregisters, and a null
    // hwndTarget leaves WM_INPUT to the focus window.
    for (UINT Index = 0; Index < Count; ++Index) {
        GRawMouseRegistered = !(Devices[Index].dwFlags & RIDEV_REMOVE);
        GRawMouseTarget = GRawMouseRegistered ? Devices[Index].hwndTarget : nullptr;
    }
    return TRUE;
}

UINT GetRawInputData(HRAWINPUT RawInput, UINT Command, LPVOID Data, UINT* Size, UINT SizeHeader) {
    if (Command != RID_INPUT || !Size || SizeHeader != sizeof(RAWINPUTHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    std::lock_guard<std::mutex> Lock(GRawMutex);
    for (const FRawEntry& Entry : GRawInputs) {
        if (Entry.Id != reinterpret_cast<std::uintptr_t>(RawInput)) continue;
        const UINT Needed = Entry.Data.header.dwSize;
        // A null Data asks for the size and returns 0.
        if (!Data) {
            *Size = Needed;
            return 0;
        }
        // A buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER and reports the size
        // needed.
        if (*Size < Needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            *Size = Needed;
            return UINT(-1);
        }
        std::memcpy(Data, &Entry.Data, Needed);
        return Needed;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return UINT(-1);
}

// ---- The raw input device list ----
namespace {
std::mutex GDeviceListMutex;
// Changed through Win32StandInSetInputDeviceListFile and read under GDeviceListMutex.
std::string GDeviceListFile = "/proc/bus/input/devices";

struct FInputDevice {
    DWORD Type;
    std::string Name;
};

// One block of the kernel's list per device: "I: Bus=0003 Vendor=046d Product=c52b ...",
// "N: Name=...", "P: Phys=...", "H: Handlers=mouse0 event3".
std::vector<FInputDevice> ReadInputDevices() {
    std::string Path;
    {
        std::lock_guard<std::mutex> Lock(GDeviceListMutex);
        Path = GDeviceListFile;
    }
    std::vector<FInputDevice> Devices;
    std::ifstream File(Path);
    if (!File) return Devices;
    std::string Line, Bus, Vendor, Product, Name, Handlers;
    // Ends one block: a device whose handlers name a mouse becomes a mouse, otherwise one naming
    // kbd becomes a keyboard, and any other is skipped. It then clears the fields for the next
    // block.
    auto Flush = [&] {
        if (!Handlers.empty()) {
            const bool bMouse = Handlers.find("mouse") != std::string::npos;
            const bool bKeyboard = !bMouse && Handlers.find("kbd") != std::string::npos;
            if (bMouse || bKeyboard) {
                std::string Clean;
                // Every character other than a letter, a digit or '_' becomes '_': "My Mouse 2"
                // gives "My_Mouse_2".
                for (char C : Name) Clean += (std::isalnum(static_cast<unsigned char>(C)) || C == '_') ? C : '_';
                if (Clean.empty()) Clean = "DEVICE";
                // An empty Bus, or one of 0000 or 0006, counts as virtual and gets a ROOT-style
                // name; any other bus gets an HID-style name.
                const bool bVirtual = Bus.empty() || Bus == "0000" || Bus == "0006";
                const char* ClassGuid = bMouse ? "{378de44c-56ef-11d1-bc8c-00a0c91405dd}" : "{884b96c3-56ef-11d1-bc8c-00a0c91405dd}";
                std::string DeviceName;
                if (bVirtual) {
                    DeviceName = "\\??\\ROOT#" + Clean + "#0000#" + ClassGuid;
                } else {
                    std::string V = Vendor, P = Product;
                    // Vendor and product are upper-cased, so abcd becomes ABCD.
                    for (char& C : V) C = char(std::toupper(static_cast<unsigned char>(C)));
                    for (char& C : P) C = char(std::toupper(static_cast<unsigned char>(C)));
                    DeviceName = "\\\\?\\HID#VID_" + V + "&PID_" + P + "#" + Clean + "#" + ClassGuid;
                }
                Devices.push_back({bMouse ? DWORD(RIM_TYPEMOUSE) : DWORD(RIM_TYPEKEYBOARD), DeviceName});
            }
        }
        Bus.clear(); Vendor.clear(); Product.clear(); Name.clear(); Handlers.clear();
    };
    // Returns the value after Key up to the next space, or to the end of the line when no space
    // follows (the length is then huge and substr stops at the end); empty when Key is absent.
    auto Field = [](const std::string& Text, const char* Key) {
        const std::size_t At = Text.find(Key);
        if (At == std::string::npos) return std::string();
        const std::size_t Start = At + std::strlen(Key);
        return Text.substr(Start, Text.find(' ', Start) - Start);
    };
    while (std::getline(File, Line)) {
        if (Line.empty()) {
            Flush();
            continue;
        }
        if (Line.rfind("I:", 0) == 0) {
            Bus = Field(Line, "Bus=");
            Vendor = Field(Line, "Vendor=");
            Product = Field(Line, "Product=");
        } else if (Line.rfind("N: Name=", 0) == 0) {
            // Skips "N: Name=" and strips one pair of surrounding quotes.
            Name = Line.substr(8);
            if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') Name = Name.substr(1, Name.size() - 2);
        } else if (Line.rfind("H: Handlers=", 0) == 0) {
            Handlers = Line.substr(12);
        }
    }
    // The last block may not end in a blank line.
    Flush();
    return Devices;
}

// Device handles are 1-based indexes into the last list read.
std::vector<FInputDevice> GLastDevices;
} // namespace

void Win32StandInSetInputDeviceListFile(const char* Path) {
    std::lock_guard<std::mutex> Lock(GDeviceListMutex);
    // A null path restores the default.
    GDeviceListFile = Path ? Path : "/proc/bus/input/devices";
}

UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* List, UINT* Count, UINT Size) {
    if (!Count || Size != sizeof(RAWINPUTDEVICELIST)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    // Every call re-reads the file, a size query included, and replaces GLastDevices, so earlier
    // handles may then name other devices.
    const std::vector<FInputDevice> Devices = ReadInputDevices();
    std::lock_guard<std::mutex> Lock(GDeviceListMutex);
    GLastDevices = Devices;
    if (!List) {
        *Count = UINT(Devices.size());
        return 0;
    }
    if (*Count < Devices.size()) {
        *Count = UINT(Devices.size());
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    for (std::size_t Index = 0; Index < Devices.size(); ++Index) {
        // Handle values are index + 1, so 0 is never a valid handle.
        List[Index].hDevice = reinterpret_cast<HANDLE>(Index + 1);
        List[Index].dwType = Devices[Index].Type;
    }
    return UINT(Devices.size());
}

UINT GetRawInputDeviceInfoA(HANDLE Device, UINT Command, LPVOID Data, UINT* Size) {
    if (Command != RIDI_DEVICENAME || !Size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    std::lock_guard<std::mutex> Lock(GDeviceListMutex);
    const std::size_t Index = reinterpret_cast<std::uintptr_t>(Device);
    // Handles are checked against the list from the last GetRawInputDeviceList call.
    if (Index == 0 || Index > GLastDevices.size()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return UINT(-1);
    }
    const std::string& Name = GLastDevices[Index - 1].Name;
    // The size counts the terminating NUL, which is copied too.
    const UINT Needed = UINT(Name.size() + 1);
    if (!Data) {
        *Size = Needed;
        return 0;
    }
    if (*Size < Needed) {
        *Size = Needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    std::memcpy(Data, Name.c_str(), Needed);
    return Needed;
}
