#include "HAL/CrashReportSources.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/TextEncoding.h"
#include "Serialization/Archive.h"

namespace {

bool CrashSourceFileExists(const FString& Path) { return GetFileManager().FileSize(*Path) >= 0; }

} // namespace

FString CrashReportSources::RootDir() { return FPaths::RootDir(); }

FString CrashReportSources::GameLogDir() { return FPaths::ConvertRelativePathToFull(FPaths::GameLogDir()); }

FString CrashReportSources::CreateTempFilename(const FString& Directory, const TCHAR* Prefix, const TCHAR* Extension) {
    for (;;) {
        FGuid Guid;
        FPlatformMisc::CreateGuid(Guid);
        const FString Candidate =
            FPaths::Combine(*Directory, *FString::Printf(u"%s%s%s", Prefix, *Guid.ToString(EGuidFormats::Digits), Extension));
        if (GetFileManager().FileSize(*Candidate) < 0) return Candidate;
    }
}

bool CrashReportSources::IsInternalBuild() {
    static const bool bInternal = CrashSourceFileExists(FPaths::EngineDir() + u"Build/NotForLicensees/CinderInternal.txt");
    return bInternal;
}

bool CrashReportSources::IsPerforceBuild() {
    static const bool bPerforce = CrashSourceFileExists(FPaths::EngineDir() + u"Build/PerforceBuild.txt");
    return bPerforce;
}

bool CrashReportSources::IsSourceDistribution() {
    static const bool bSource = CrashSourceFileExists(CrashReportSources::RootDir() + u"Engine/Build/SourceDistribution.txt");
    return bSource;
}

bool CrashReportSources::IsEngineInstalled() { return FApp::IsEngineInstalled(); }

FString CrashReportSources::DefaultLocaleName() {
    FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Culture = Internationalization ? Internationalization->GetDefaultCulture() : FCulturePtr();
    return Culture ? Culture->GetName() : FString();
}

FString CrashReportSources::CurrentCultureName() {
    FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Culture = Internationalization ? Internationalization->GetCurrentCulture() : FCulturePtr();
    return Culture ? Culture->GetName() : FString();
}

uint32 CrashReportSources::CurrentCultureLCID() {
    FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Culture = Internationalization ? Internationalization->GetCurrentCulture() : FCulturePtr();
    return Culture ? Culture->GetLCID() : 0;
}

FString CrashReportSources::PrimaryGPUBrand() { return FString(); }

bool CrashReportSources::SaveTextToFileUtf8(const FString& Text, const FString& Filename) {
    GetFileManager().MakeDirectory(*FPaths::GetPath(Filename), true);
    FArchive* Writer = GetFileManager().CreateFileWriter(*Filename, FILEWRITE_None);
    if (!Writer) return false;
    TArray<ANSICHAR> Bytes;
    Bytes.AddUninitialized(int32(WideToUtf8Length(*Text, Text.Len())));
    WideToUtf8(*Text, Text.Len(), Bytes.GetData());
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    const bool bOk = Writer->Close();
    delete Writer;
    return bOk;
}
