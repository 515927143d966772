// The keyboard, pointer and raw-input state shared by the message queue and the input
// functions, and the translation of SDL's events into window messages.
#pragma once

#include "Win32User.h"

namespace Win32StandIn {

// Turns every waiting SDL event into messages (the SDL event thread only). Without the lock.
void TranslateSdlEvents();
// The pointer's screen position as this layer knows it.
POINT CurrentCursorPosition();
// Moves the pointer by a relative amount (SendInput).
void MovePointerBy(LONG Dx, LONG Dy);
// Milliseconds since this layer started, the time stamp of messages.
DWORD GetTickCountForMessages();
// Posts to an application window's thread; nothing for a window that is none. Takes the lock.
void PostApplicationMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

} // namespace Win32StandIn
