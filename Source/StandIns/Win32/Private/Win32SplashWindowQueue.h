// How the posting and peeking of Win32Window.h and Win32User.h reach the windows of
// Win32SplashWindow.h.
#pragma once

#include "Win32SplashWindow.h"

namespace Win32StandIn {

// When Window is a window of that kind: queues the message for its thread and returns true.
bool PostToPlainWindow(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// The calling thread's next posted message for such a window whose number is in the filter
// (Window null: any of them). With bPaint instead: WM_PAINT for a shown window of the thread that
// needs painting (it stays invalid until painted). True when there was one.
bool PeekPlainWindowMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax, bool bRemove, bool bPaint);

} // namespace Win32StandIn
