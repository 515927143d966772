/*
 * Sends text to an attached debugger through OutputDebugStringW.
 */
#include "HAL/DebugOutput.h"

#include "Win32Debug.h"

void PlatformDebugOutput(const TCHAR* Text) { OutputDebugStringW(Text); }
