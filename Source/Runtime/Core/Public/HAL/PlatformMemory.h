// The memory services of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformMemory.h"

using FPlatformMemory = FWindowsPlatformMemory;
