// FPlatformTime: the clocks of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformTime.h"

typedef FWindowsPlatformTime FPlatformTime;
