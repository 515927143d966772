// Which kind of build this is, decided by marker files shipped with the build.
#pragma once

#include "CoreTypes.h"

class FString;

// Each answer is read from the disk on the first call and kept for the process; later changes
// of the marker files are not seen. The first call belongs to the start-up thread; afterwards
// any thread may read.
struct FEngineBuildSettings {
    // "Build/NotForLicensees/CinderInternal.txt" exists under the engine directory.
    static bool IsInternalBuild();
    // "Build/PerforceBuild.txt" exists under the engine directory.
    static bool IsPerforceBuild();
    // "Engine/Build/SourceDistribution.txt" exists under the root directory.
    static bool IsSourceDistribution();
    // The same under the given root directory; the first call of either form decides the answer
    // for both, whatever root later calls pass.
    static bool IsSourceDistribution(const FString& RootDir);
};
