// FPlatformProcess: process services of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformProcess.h"

typedef FWindowsPlatformProcess FPlatformProcess;
