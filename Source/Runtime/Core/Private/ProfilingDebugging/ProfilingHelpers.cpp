#include "ProfilingDebugging/ProfilingHelpers.h"

#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/Parse.h"

namespace {

// Profile file names are read on other machines, so they carry the platform the capture came
// from, spelled as the Windows build names it.
constexpr const TCHAR* ProfilePlatformName = u"WindowsNoEditor";
// Each part of a name is cut to its end so the path stays short.
constexpr int32 MaxProfileNamePart = 100;

FString ProfileBaseName() {
    const FProfileFileNameProvider& Provider = ProfileFileNameProvider();
    return Provider.IsBound() ? Provider.Execute() : FString(u"LoadTimeFile");
}

int32 ProfileChangelist() {
    const TCHAR* Switch = u"-gABC=";
    if (const TCHAR* Found = FParseHelpers::FindWord(FCommandLine::Get(), Switch)) {
        const int32 Override = FCString::Atoi(Found + FCString::Strlen(Switch));
        if (Override != 0) return Override;
    }
    return int32(GEngineVersion.GetChangelist());
}

} // namespace

FProfileFileNameProvider& ProfileFileNameProvider() {
    static FProfileFileNameProvider Provider;
    return Provider;
}

FString MakeProfileFileName(const FString& Extension, bool bIncludeDateForDirectoryName) {
    const FString BaseName = ProfileBaseName();
    const FDateTime Now = FDateTime::Now();

    // Every capture of one run lands in the same dated directory.
    static const FString DatedDirectory =
        FString::Printf(u"%s-%s-%s", *BaseName, ProfilePlatformName, *Now.ToString(u"%m.%d-%H.%M.%S"))
            .Right(MaxProfileNamePart);
    const FString VersionedDirectory =
        FString::Printf(u"%s-%s-%i", *BaseName, ProfilePlatformName, ProfileChangelist()).Right(MaxProfileNamePart);
    const FString Stem =
        FString::Printf(u"%s-%s-%s", *BaseName, ProfilePlatformName, *Now.ToString(u"%d-%H.%M.%S")).Right(MaxProfileNamePart);
    const FString FileName = FString::Printf(u"%s%s", *Stem, *Extension).Right(MaxProfileNamePart);

    const FString& Directory = bIncludeDateForDirectoryName ? DatedDirectory : VersionedDirectory;
    return Directory.EndsWith(u"/", ESearchCase::CaseSensitive) ? Directory + FileName : Directory + u"/" + FileName;
}
