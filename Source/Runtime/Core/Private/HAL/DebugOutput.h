// The low-level debugger output of the platform: text for a developer's debugger, nothing when
// none is attached. Any thread; no allocation, usable on fatal paths.
#pragma once

#include "CoreTypes.h"

void PlatformDebugOutput(const TCHAR* Text);
