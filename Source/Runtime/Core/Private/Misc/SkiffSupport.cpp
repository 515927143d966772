/*
 * Decides whether the process runs as a Skiff build, from a "skiff" command-line parameter or from
 * a marker file below the root directory. IsSkiff works this out once and keeps the answer in
 * GIsSkiffState.
 */
#include "Misc/SkiffSupport.h"

#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

namespace SkiffSupportDetail {
// -1 until decided, then 0 or 1.
int32 GIsSkiffState = -1;
} // namespace SkiffSupportDetail

bool FSkiffSupport::IsSkiffBuild(const TCHAR* CmdLine, const FString& RootDir) {
    if (CmdLine && FParseHelpers::HasParam(CmdLine, TEXT("skiff"))) return true;
    FString Marker(RootDir);
    if (!Marker.IsEmpty() && !Marker.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) &&
        !Marker.EndsWith(TEXT("\\"), ESearchCase::CaseSensitive)) {
        Marker += TEXT("/");
    }
    Marker += TEXT("Engine/Build/Skiff.txt");
    Marker.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    // A timestamp later than the default FDateTime counts as the marker existing. For RootDir
    // "C:\Game" the probed path is "C:/Game/Engine/Build/Skiff.txt".
    return GetFileManager().GetTimeStamp(*Marker) > FDateTime();
}

bool FSkiffSupport::IsSkiff(const TCHAR* CmdLine) {
    // Only the first call reads CmdLine; later calls return the cached answer whatever they pass.
    if (SkiffSupportDetail::GIsSkiffState < 0) {
        SkiffSupportDetail::GIsSkiffState = IsSkiffBuild(CmdLine, FPaths::RootDir()) ? 1 : 0;
    }
    return SkiffSupportDetail::GIsSkiffState == 1;
}
