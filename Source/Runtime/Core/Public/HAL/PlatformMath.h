// FPlatformMath: the scalar math of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformMath.h"

typedef FWindowsPlatformMath FPlatformMath;
