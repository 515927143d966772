// FPlatformStackWalk: call stacks and symbols of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformStackWalk.h"

typedef FWindowsPlatformStackWalk FPlatformStackWalk;
