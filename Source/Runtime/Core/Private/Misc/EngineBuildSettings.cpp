/*
 * Answers build-kind questions by checking whether a marker file exists under the engine or root
 * directory. Each answer is computed on the first call and kept in a function-local static for the
 * rest of the process.
 */
#include "Misc/EngineBuildSettings.h"

#include "Containers/String.h"
#include "Misc/Paths.h"

namespace EngineBuildSettingsDetail {
// Directory and file name joined with "/" unless the directory already ends in a separator.
bool MarkerExists(const FString& Directory, const TCHAR* File) {
    // Both '/' and '\\' count as a trailing separator, so no doubled separator is added.
    const bool bEndsInSeparator = Directory.EndsWith(TEXT("/")) || Directory.EndsWith(TEXT("\\"));
    return FPaths::FileExists(bEndsInSeparator ? Directory + File : Directory + TEXT("/") + File);
}
} // namespace EngineBuildSettingsDetail

bool FEngineBuildSettings::IsInternalBuild() {
    static const bool bInternal =
        EngineBuildSettingsDetail::MarkerExists(FPaths::EngineDir(), TEXT("Build/NotForLicensees/CinderInternal.txt"));
    return bInternal;
}

bool FEngineBuildSettings::IsPerforceBuild() {
    static const bool bPerforce = EngineBuildSettingsDetail::MarkerExists(FPaths::EngineDir(), TEXT("Build/PerforceBuild.txt"));
    return bPerforce;
}

bool FEngineBuildSettings::IsSourceDistribution() { return IsSourceDistribution(FPaths::RootDir()); }

// The static is set from the RootDir of the first call only; later calls with a different
// directory return that same first answer.
bool FEngineBuildSettings::IsSourceDistribution(const FString& RootDir) {
    static const bool bSourceDistribution =
        EngineBuildSettingsDetail::MarkerExists(RootDir, TEXT("Engine/Build/SourceDistribution.txt"));
    return bSourceDistribution;
}
