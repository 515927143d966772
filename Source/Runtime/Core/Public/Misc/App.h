// FApp: process-wide facts about the running application that any subsystem may ask.
#pragma once

#include "CoreTypes.h"

class FApp {
public:
    // Whether work should be spread over threads (ParallelFor runs serially when it is not):
    // false with the switch "onethread", without multithreading ("nothreading"), or on fewer
    // than 2 cores. Decided on the first call after the command line is set, then cached; before
    // that no switch can have been given, so the answer leaves the switches out and is not
    // cached. Any thread.
    static bool ShouldUseThreading();
};
