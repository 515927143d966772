#include "Windows/WindowsTextInputMethodSystem.h"

// No input method editor support is built yet: the application runs without the system.
bool FWindowsTextInputMethodSystem::Initialize() { return false; }

void FWindowsTextInputMethodSystem::Terminate() {}

int32 FWindowsTextInputMethodSystem::ProcessMessage(HWND, uint32, WPARAM, LPARAM) { return 0; }
