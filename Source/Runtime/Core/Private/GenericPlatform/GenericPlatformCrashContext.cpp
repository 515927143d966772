/*
 * CaptureStaticInfo gathers build, process, machine and user facts into a function-static record
 * and gives the run a crash name. BuildDocument then appends an XML document to CommonBuffer. The
 * document is a declaration and an FGenericCrashContext element holding RuntimeProperties and
 * PlatformProperties. RuntimeProperties comes from that record plus values read while building,
 * such as the process id, command line and memory constants; AddPlatformProperties fills
 * PlatformProperties. SaveDocument builds the document and writes the buffer as UTF-8 without a
 * byte-order mark. Capture must come first, or the record's fields are written in their default,
 * empty state.
 */
#include "GenericPlatform/GenericPlatformCrashContext.h"

#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/CrashReportSources.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/EngineBuildSettings.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace {

// Captured once at start-up, read-only afterwards (the crash handler reads them while other
// threads may be stopped).
struct FCrashContextStaticInfo {
    bool bIsInternalBuild = false;
    bool bIsPerforceBuild = false;
    bool bIsSourceDistribution = false;
    bool bIsEngineInstalled = false;
    FString ExecutableName;
    FString PlatformName;
    FString PlatformNameIni;
    FString BaseDir;
    FString RootDir;
    FString AccountId;
    FString MachineId;
    FString OSVersionMajor;
    FString OSVersionMinor;
    int32 NumberOfCores = 0;
    int32 NumberOfCoresIncludingHyperthreads = 0;
    FString CPUVendor;
    FString CPUBrand;
    FString PrimaryGPUBrand;
    FString UserName;
    FString DefaultLocale;
    FString CrashName;
    // Set last in CaptureStaticInfo, so it reads true only once every other field is filled.
    bool bIsInitialized = false;
};

// The record is built on the first call, so capture and every reader share one instance.
FCrashContextStaticInfo& StaticInfo() {
    static FCrashContextStaticInfo Info;
    return Info;
}

// This program is built in one configuration only.
constexpr EBuildConfigurations::Type CrashContextBuildConfiguration = EBuildConfigurations::Shipping;

// Every element and section tag line ends with this pair.
const TCHAR* CrashContextLineEnd = u"\r\n";

// Replaces &, < and > with entities and copies every other character up to the terminating null,
// so "a<b&c" becomes "a&lt;b&amp;c".
void AppendEscapedForXml(FString& Out, const TCHAR* Text) {
    for (; *Text; ++Text) {
        switch (*Text) {
        case u'&': Out += u"&amp;"; break;
        case u'<': Out += u"&lt;"; break;
        case u'>': Out += u"&gt;"; break;
        default: Out.AppendChar(*Text); break;
        }
    }
}

// Writes booleans as "1" or "0".
const TCHAR* ZeroOrOne(bool bValue) { return bValue ? u"1" : u"0"; }

} // namespace

void FGenericCrashContext::CaptureStaticInfo() {
    FCrashContextStaticInfo& Info = StaticInfo();
    Info.bIsInternalBuild = FEngineBuildSettings::IsInternalBuild();
    Info.bIsPerforceBuild = FEngineBuildSettings::IsPerforceBuild();
    Info.bIsSourceDistribution = FEngineBuildSettings::IsSourceDistribution();
    Info.bIsEngineInstalled = FApp::IsEngineInstalled();
    Info.ExecutableName = FPlatformProcess::ExecutableName(true);
    Info.PlatformName = FString("WindowsNoEditor");
    Info.PlatformNameIni = FString("Windows");
    Info.BaseDir = FPlatformProcess::BaseDir();
    Info.RootDir = FPaths::RootDir();
    Info.AccountId = FPlatformMisc::GetAccountId();
    const FGuid MachineId = FPlatformMisc::GetMachineId();
    // Each of the GUID's four parts is printed as eight upper-case hex digits with leading zeros,
    // which gives a 32-character id.
    Info.MachineId = FString::Printf(u"%08X%08X%08X%08X", MachineId.A, MachineId.B, MachineId.C, MachineId.D);
    FPlatformMisc::GetCachedOSVersionLabels(Info.OSVersionMajor, Info.OSVersionMinor);
    Info.NumberOfCores = FPlatformMisc::NumberOfCores();
    Info.NumberOfCoresIncludingHyperthreads = FPlatformMisc::NumberOfCoresIncludingHyperthreads();
    Info.CPUVendor = FPlatformMisc::GetCPUVendor();
    Info.CPUBrand = FPlatformMisc::GetCPUBrand();
    Info.PrimaryGPUBrand = FPlatformMisc::GetPrimaryGPUBrand();
    Info.UserName = FPlatformProcess::UserName(true);
    Info.DefaultLocale = CrashReportSources::DefaultLocaleName();
    FGuid CrashGuid;
    FPlatformMisc::CreateGuid(CrashGuid);
    // Each capture makes a new GUID, so each capture gets a different crash name, built from
    // PlatformNameIni and the GUID's digits.
    Info.CrashName = FString::Printf(u"VT4CC-%s-%s", *Info.PlatformNameIni, *CrashGuid.ToString(EGuidFormats::Digits));
    Info.bIsInitialized = true;
}

const FString& FGenericCrashContext::GetCrashName() { return StaticInfo().CrashName; }

bool FGenericCrashContext::IsInitialized() { return StaticInfo().bIsInitialized; }

void FGenericCrashContext::AddProperty(const TCHAR* PropertyName, const TCHAR* PropertyValue) {
    CommonBuffer += u"<";
    CommonBuffer += PropertyName;
    CommonBuffer += u">";
    // A null value still writes the element, empty: <Name></Name> followed by the line end. Only
    // the value is escaped; the name is written as given.
    AppendEscapedForXml(CommonBuffer, PropertyValue ? PropertyValue : u"");
    CommonBuffer += u"</";
    CommonBuffer += PropertyName;
    CommonBuffer += u">";
    CommonBuffer += CrashContextLineEnd;
}

void FGenericCrashContext::BeginSection(const TCHAR* SectionName) {
    CommonBuffer += u"<";
    CommonBuffer += SectionName;
    CommonBuffer += u">";
    CommonBuffer += CrashContextLineEnd;
}

void FGenericCrashContext::EndSection(const TCHAR* SectionName) {
    CommonBuffer += u"</";
    CommonBuffer += SectionName;
    CommonBuffer += u">";
    CommonBuffer += CrashContextLineEnd;
}

void FGenericCrashContext::BuildDocument() {
    const FCrashContextStaticInfo& Info = StaticInfo();
    CommonBuffer += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    CommonBuffer += CrashContextLineEnd;
    BeginSection(u"FGenericCrashContext");
    BeginSection(u"RuntimeProperties");

    AddProperty(u"Version", u"1");
    AddProperty(u"ProcessId", FString::Printf(u"%u", FPlatformProcess::GetCurrentProcessId()));
    AddProperty(u"IsInternalBuild", ZeroOrOne(Info.bIsInternalBuild));
    AddProperty(u"IsPerforceBuild", ZeroOrOne(Info.bIsPerforceBuild));
    AddProperty(u"IsSourceDistribution", ZeroOrOne(Info.bIsSourceDistribution));
    AddProperty(u"GameName", GGameName);
    AddProperty(u"ExecutableName", Info.ExecutableName);
    AddProperty(u"BuildConfiguration", FGenericPlatformMisc::GetBuildConfigurationName(CrashContextBuildConfiguration));
    AddProperty(u"PlatformName", Info.PlatformName);
    AddProperty(u"PlatformNameIni", Info.PlatformNameIni);
    AddProperty(u"EngineMode", GIsRunningCommandlet ? u"Commandlet" : u"Game");
    AddProperty(u"EngineVersion", GEngineVersion.ToString(EVersionComponent::Changelist));
    // The command line is read only once FCommandLine reports it is initialized; before that the
    // element is empty.
    AddProperty(u"CommandLine", FCommandLine::IsInitialized() ? FCommandLine::Get() : u"");
    AddProperty(u"LanguageLCID", FString::Printf(u"%u", CrashReportSources::CurrentCultureLCID()));
    AddProperty(u"DefaultLocale", Info.DefaultLocale);
    AddProperty(u"IsVT4Release", ZeroOrOne(Info.bIsEngineInstalled));
    // The user name is written only in internal builds, with dots removed, so "first.last" becomes
    // "firstlast"; other builds write an empty element.
    AddProperty(u"UserName", Info.bIsInternalBuild ? Info.UserName.Replace(u".", u"", ESearchCase::CaseSensitive) : FString());
    AddProperty(u"BaseDir", Info.BaseDir);
    AddProperty(u"RootDir", Info.RootDir);
    AddProperty(u"MachineId", Info.MachineId);
    AddProperty(u"CinderAccountId", Info.AccountId);
    // These three elements are always written empty here.
    AddProperty(u"CallStack", u"");
    AddProperty(u"SourceContext", u"");
    AddProperty(u"UserDescription", u"");
    // The error history: the fatal error's description and, after a crash, the stack text.
    AddProperty(u"ErrorMessage", ErrorHistory);
    AddProperty(u"MiscNumberOfCores", FString::Printf(u"%d", Info.NumberOfCores));
    AddProperty(u"MiscNumberOfCoresIncludingHyperthreads", FString::Printf(u"%d", Info.NumberOfCoresIncludingHyperthreads));
    AddProperty(u"MiscIs64bitOperatingSystem", u"1");
    AddProperty(u"MiscCPUVendor", Info.CPUVendor);
    AddProperty(u"MiscCPUBrand", Info.CPUBrand);
    AddProperty(u"MiscPrimaryGPUBrand", Info.PrimaryGPUBrand);
    AddProperty(u"MiscOSVersionMajor", Info.OSVersionMajor);
    AddProperty(u"MiscOSVersionMinor", Info.OSVersionMinor);
    const FPlatformMemoryConstants& Memory = FPlatformMemory::GetConstants();
    // The casts make each value match %llu whatever the field's own type.
    AddProperty(u"MemoryStatsTotalPhysical", FString::Printf(u"%llu", (unsigned long long)Memory.TotalPhysical));
    AddProperty(u"MemoryStatsTotalVirtual", FString::Printf(u"%llu", (unsigned long long)Memory.TotalVirtual));
    AddProperty(u"MemoryStatsPageSize", FString::Printf(u"%llu", (unsigned long long)Memory.PageSize));
    AddProperty(u"MemoryStatsTotalPhysicalGB", FString::Printf(u"%u", Memory.TotalPhysicalGB));

    EndSection(u"RuntimeProperties");
    BeginSection(u"PlatformProperties");
    // AddPlatformProperties writes between the section's open and close tags, so its output is
    // nested inside PlatformProperties.
    AddPlatformProperties();
    EndSection(u"PlatformProperties");
    EndSection(u"FGenericCrashContext");
}

bool FGenericCrashContext::SaveDocument(const FString& Filename) {
    BuildDocument();
    // Returns what SaveStringToFile reports; the file holds the whole of CommonBuffer as it stands
    // after the build.
    return FFileHelper::SaveStringToFile(CommonBuffer, *Filename, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
}
