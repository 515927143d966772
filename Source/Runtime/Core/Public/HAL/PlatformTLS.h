// FPlatformTLS: thread-local slots and thread ids of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformTLS.h"

typedef FWindowsPlatformTLS FPlatformTLS;
