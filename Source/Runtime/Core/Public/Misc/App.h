// Process-wide answers about the running application.
#pragma once

#include "CoreTypes.h"

class FString;

struct FApp {
    // The date the core was built: a three-letter English month, the day and the year, separated
    // by spaces ("Jul 27 2015"; a day below 10 is padded with a space).
    static FString GetBuildDate();
};

// True while the process runs a commandlet instead of the game; decided by pre-initialisation
// from the command line, false until then.
extern bool GIsRunningCommandlet;
