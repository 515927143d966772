// FPlatformMisc: miscellaneous services of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformMisc.h"

typedef FWindowsPlatformMisc FPlatformMisc;
