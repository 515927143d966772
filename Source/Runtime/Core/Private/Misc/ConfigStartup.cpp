// The configuration's start-up: the global ini files, each loaded through its layers and its
// generated file, and the URL defaults read from the engine ini.
#include "Misc/ConfigCacheIni.h"

#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigManifest.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

bool FConfigCacheIni::LoadGlobalIni(FString& OutFinalIniFilename, const TCHAR* BaseIniName, const TCHAR* Platform,
                                    bool bForceReload, bool bRequireDefaultIni, bool bAllowGeneratedIniWhenCooked,
                                    const TCHAR* GeneratedConfigDir) {
    OutFinalIniFilename = GetGeneratedIniFilename(BaseIniName, Platform, FString(GeneratedConfigDir));
    if (!GConfig) return false;
    if (!bForceReload && GConfig->FindInCache(OutFinalIniFilename)) return true;

    FConfigFile& File = GConfig->Files.FindOrAdd(OutFinalIniFilename);
    File = FConfigFile();
    BuildSourceLayers(BaseIniName, Platform, FPaths::EngineConfigDir(), FPaths::SourceConfigDir(), File.SourceLayers,
                      bRequireDefaultIni);
    File.SourceFile = new FConfigFile();
    const TMap<uint8, FConfigLayerFile> Layers(File.SourceLayers);
    const bool bResult = File.GenerateFromLayers(OutFinalIniFilename, Layers, bAllowGeneratedIniWhenCooked);
    File.Name = FName(BaseIniName);

    // The generation marks the file dirty when the layers gained keys; writing it now leaves
    // the generated file holding exactly the user's differences from the layers.
    const bool bMultiprocess = FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), TEXT("Multiprocess"));
    if (bAllowGeneratedIniWhenCooked && !bMultiprocess && bResult) File.Write(OutFinalIniFilename, true, FString());
    return bResult;
}

void FConfigCacheIni::InitializeGlobalConfig() {
    UpgradeConfigManifest();
    if (!GConfig) GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);

    struct FGlobalIni {
        FString* Filename;
        const TCHAR* BaseName;
    };
    const FGlobalIni GlobalInis[] = {
        {&GEngineIniFile, TEXT("Engine")},        {&GGameIniFile, TEXT("Game")},
        {&GInputIniFile, TEXT("Input")},          {&GCompatIniFile, TEXT("Compat")},
        {&GGlowmillIniFile, TEXT("Glowmill")},    {&GScalabilityIniFile, TEXT("Scalability")},
        {&GGameUserSettingsIniFile, TEXT("GameUserSettings")},
    };
    const FString GeneratedDir = FPaths::GeneratedConfigDir();
    // A configuration that fails to load is simply incomplete: its readers get their defaults.
    for (const FGlobalIni& Ini : GlobalInis) LoadGlobalIni(*Ini.Filename, Ini.BaseName, nullptr, false, false, true, *GeneratedDir);
    GConfig->bReadyForUse = true;
}

void FUrlDefaults::LoadFromConfig() {
    const TCHAR* const Section = TEXT("URL");
    Protocol = GConfig ? GConfig->GetStr(Section, TEXT("Protocol"), GEngineIni) : FString();
    Name = GConfig ? GConfig->GetStr(Section, TEXT("Name"), GEngineIni) : FString();
    Host = GConfig ? GConfig->GetStr(Section, TEXT("Host"), GEngineIni) : FString();
    Portal = GConfig ? GConfig->GetStr(Section, TEXT("Portal"), GEngineIni) : FString();
    SaveExt = GConfig ? GConfig->GetStr(Section, TEXT("SaveExt"), GEngineIni) : FString();
    FString PortText;
    if (!FCommandLine::IsInitialized() || !FParseHelpers::ValueToString(FCommandLine::Get(), TEXT("Port="), PortText)) {
        PortText = GConfig ? GConfig->GetStr(Section, TEXT("Port"), GEngineIni) : FString();
    }
    Port = FCString::Atoi(*PortText);
}
