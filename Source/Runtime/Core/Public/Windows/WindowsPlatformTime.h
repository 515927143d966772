// The Windows platform's clocks over the performance counter.
#pragma once

#include "CoreTypes.h"

struct FWindowsPlatformTime {
    // The low 32 bits of the performance counter. Wraps; take differences as uint32.
    static uint32 Cycles();
};
