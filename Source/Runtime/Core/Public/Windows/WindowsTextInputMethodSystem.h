// The text input method system of the Windows application (input method editors). This build
// has no input method editor support yet: Initialize answers false, so the application runs
// without it, as it does when the system's text services cannot start.
#pragma once

#include "CoreTypes.h"

#include "Win32Window.h"

class FWindowsTextInputMethodSystem {
public:
    virtual ~FWindowsTextInputMethodSystem() = default;
    // False when the system's text services cannot be used.
    bool Initialize();
    void Terminate();
    // The IME messages the window procedure defers; the result of the handling.
    int32 ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam);
};
