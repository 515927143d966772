// FPlatformAtomics: the interlocked operations of the platform the engine runs on.
#pragma once

#include "Windows/WindowsPlatformAtomics.h"

typedef FWindowsPlatformAtomics FPlatformAtomics;
