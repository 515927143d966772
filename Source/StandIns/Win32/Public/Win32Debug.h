// Win32 stand-in: the debugger channel. Text sent to it reaches a debugger attached to the
// process and goes nowhere when none is attached, as on Windows. A debugger on this platform
// shows the process's standard error, so an attached debugger receives the text there.
#pragma once

#include "Win32StandIn.h"

// Whether a debugger (any tracer) is attached to the process right now.
BOOL IsDebuggerPresent();
// Sends zero-terminated UTF-16 text to the debugger; a null text is ignored. Any thread.
void OutputDebugStringW(LPCWSTR OutputString);
