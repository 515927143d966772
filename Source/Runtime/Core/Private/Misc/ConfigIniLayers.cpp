// The layer files of one configuration, and its reconciliation with the generated (user-saved)
// ini file.
#include "Misc/ConfigCacheIni.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigFileIO.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

namespace ConfigIniLayersDetail {

// The answer to "update all" or "update none" of the out-of-date prompt, kept for the process:
// -1 until the user gives one.
int32 GOutOfDateAnswer = -1;

const TCHAR* CommandLineOrEmpty() { return FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT(""); }

bool LayerFileExists(const FConfigLayerFile& Layer) { return ConfigFileIO::FileSize(*Layer.FileName) >= 0; }

void AddLayer(TMap<uint8, FConfigLayerFile>& Layers, uint8 Number, FString&& FileName, bool bRequired = false) {
    Layers.Add(Number, FConfigLayerFile{std::move(FileName), bRequired});
}

// Whether the generated file holds its own merged copy of the layers rather than the user's
// differences: files written before generated files held differences only kept these sections.
bool IsOldLayoutGeneratedFile(const FConfigFile& File) {
    for (const auto& Pair : File) {
        if (Pair.Key.Equals(TEXT("IniVersion"), ESearchCase::IgnoreCase) ||
            Pair.Key.Equals(TEXT("Engine.Engine"), ESearchCase::IgnoreCase)) {
            return true;
        }
    }
    return false;
}

// Whether keys the layers gained may be added to the generated file: asks the user when the
// command line holds "NOAUTOINIUPDATE", unless an earlier answer covered all files.
bool ShouldUpdateGeneratedFile(const FString& GeneratedFilename) {
    if (!FParseHelpers::HasParam(CommandLineOrEmpty(), TEXT("NOAUTOINIUPDATE"))) return true;
    int32 Answer = GOutOfDateAnswer;
    if (Answer != EMessageDialogResult::YesAll && Answer != EMessageDialogResult::NoAll) {
        const FText Message = FText::Format(
            FText::CreateLocalizedLiteral(TEXT("Your ini ({0}) file is outdated. Do you want to automatically update it "
                                               "saving the previous version? Not doing so might cause crashes!"),
                                          TEXT("Core"), TEXT("IniFileOutOfDate")),
            FText::FromString(GeneratedFilename));
        Answer = ShowMessageDialog(EMessageDialogType::YesNoYesAllNoAll, Message);
        if (Answer == EMessageDialogResult::YesAll || Answer == EMessageDialogResult::NoAll) GOutOfDateAnswer = Answer;
    }
    return Answer == EMessageDialogResult::Yes || Answer == EMessageDialogResult::YesAll;
}

// Rebuilds the table in ascending layer order: iteration follows insertion order in a table
// without holes, and the layers must be visited from 0 upwards.
void SortLayers(TMap<uint8, FConfigLayerFile>& Layers) {
    TArray<uint8> Numbers;
    for (const auto& Pair : Layers) Numbers.Add(Pair.Key);
    Numbers.Sort();
    TMap<uint8, FConfigLayerFile> Sorted;
    for (const uint8 Number : Numbers) Sorted.Add(Number, Layers.FindChecked(Number));
    Layers = std::move(Sorted);
}

} // namespace ConfigIniLayersDetail

void BuildSourceLayers(const TCHAR* Name, const TCHAR* Platform, const FString& EngineConfigDir,
                       const FString& ProjectConfigDir, TMap<uint8, FConfigLayerFile>& Layers, bool bRequireDefaultIni) {
    using ConfigIniLayersDetail::AddLayer;
    const TCHAR* const PlatformName = Platform ? Platform : TEXT("Windows");
    const TCHAR* const Engine = *EngineConfigDir;
    const TCHAR* const Project = *ProjectConfigDir;

    AddLayer(Layers, 0, FString::Printf(TEXT("%sBase.ini"), Engine), true);
    AddLayer(Layers, 1, FString::Printf(TEXT("%sBase%s.ini"), Engine, Name));
    AddLayer(Layers, 2, FString::Printf(TEXT("%sNotForLicensees/Base%s.ini"), Engine, Name));

    // Base files of this name once lived in the engine's NoRedist folder; a stale copy there
    // would shadow nothing now but confuse whoever reads the folder, so it goes.
    IFileManager& FileManager = GetFileManager();
    FileManager.Delete(*FString::Printf(TEXT("%sNoRedist/Base%s.ini"), Engine, Name), false, true);
    FileManager.DeleteDirectory(*FString::Printf(TEXT("%sNoRedist"), Engine), false, false);

    FString DefaultFile = ProjectConfigDir;
    if (!DefaultFile.EndsWith(TEXT("/"), ESearchCase::CaseSensitive)) DefaultFile += TEXT("/");
    DefaultFile += FString::Printf(TEXT("Default%s.ini"), Name);
    FPaths::MakeStandardFilename(DefaultFile);
    AddLayer(Layers, 4, std::move(DefaultFile), bRequireDefaultIni);
    AddLayer(Layers, 6, FString::Printf(TEXT("%sNotForLicensees/Default%s.ini"), Project, Name));
    AddLayer(Layers, 7, FString::Printf(TEXT("%sNoRedist/Default%s.ini"), Project, Name));

    if (PlatformName[0]) {
        AddLayer(Layers, 8, FString::Printf(TEXT("%s%s/%s%s.ini"), Engine, PlatformName, PlatformName, Name));
        AddLayer(Layers, 9, FString::Printf(TEXT("%sNotForLicensees/%s/%s%s.ini"), Engine, PlatformName, PlatformName, Name));
        AddLayer(Layers, 10, FString::Printf(TEXT("%sNoRedist/%s/%s%s.ini"), Engine, PlatformName, PlatformName, Name));
        AddLayer(Layers, 11, FString::Printf(TEXT("%s%s/%s%s.ini"), Project, PlatformName, PlatformName, Name));
        AddLayer(Layers, 12, FString::Printf(TEXT("%sNotForLicensees/%s/%s%s.ini"), Project, PlatformName, PlatformName, Name));
        AddLayer(Layers, 13, FString::Printf(TEXT("%sNoRedist/%s/%s%s.ini"), Project, PlatformName, PlatformName, Name));
    }

    const FString UserLayer = FString::Printf(TEXT("Vortan Engine/Engine/Config/User%s.ini"), Name);
    AddLayer(Layers, 14, FPaths::Combine(FPlatformProcess::UserSettingsDir(), *UserLayer));
    AddLayer(Layers, 15, FPaths::Combine(FPlatformProcess::UserDir(), *UserLayer));
    AddLayer(Layers, 16, FString::Printf(TEXT("%sUser%s.ini"), Project, Name));

    ConfigIniLayersDetail::SortLayers(Layers);
}

bool LoadSourceLayers(const TMap<uint8, FConfigLayerFile>& InLayers, FConfigFile& Target) {
    if (InLayers.Num() == 0) return true;
    // A copy: the table may be the target's own, which is replaced at the end.
    TMap<uint8, FConfigLayerFile> Layers(InLayers);
    ConfigIniLayersDetail::SortLayers(Layers);

    bool bAnyOptional = false;
    for (const auto& Pair : Layers) {
        bAnyOptional = bAnyOptional || (!Pair.Value.bRequired && ConfigIniLayersDetail::LayerFileExists(Pair.Value));
    }
    // Base files alone describe no configuration of this name.
    if (!bAnyOptional) return true;

    for (const auto& Pair : Layers) {
        if (!ConfigIniLayersDetail::LayerFileExists(Pair.Value)) {
            if (Pair.Value.bRequired) return false;
            continue;
        }
        LoadIniContents(Pair.Value.FileName, Pair.Value.FileName, Target, false, Pair.Key != 0);
    }
    Target.SourceLayers = std::move(Layers);
    return true;
}

FString GetGeneratedIniFilename(const TCHAR* Name, const TCHAR* Platform, const FString& GeneratedConfigDir) {
    FString Result;
    const FString Option = FString::Printf(TEXT("%sINI="), Name);
    if (!FParseHelpers::ValueToString(ConfigIniLayersDetail::CommandLineOrEmpty(), *Option, Result) || Result.IsEmpty()) {
        Result = FString::Printf(TEXT("%s%s/%s.ini"), *GeneratedConfigDir, Platform ? Platform : TEXT("WindowsNoEditor"), Name);
    }
    FPaths::MakeStandardFilename(Result);
    return Result;
}

void ReadExistingGeneratedIni(const FString& GeneratedFilename, FConfigFile& Target) {
    if (ConfigFileIO::FileSize(*GeneratedFilename) < 0) return;
    LoadIniContents(GeneratedFilename, GeneratedFilename, Target, false, false);
}

bool FConfigFile::GenerateFromLayers(const FString& GeneratedFilename, const TMap<uint8, FConfigLayerFile>& InLayers,
                                     bool bAllowGenerated) {
    check(SourceFile);
    const TMap<uint8, FConfigLayerFile> Layers(InLayers);
    bool bResult = LoadSourceLayers(Layers, *SourceFile);
    if (!bResult) return false;

    ReadExistingGeneratedIni(GeneratedFilename, *this);

    if (!bAllowGenerated) {
        AddMissingKeys(*SourceFile);
        bDirty = true;
    } else if (ConfigIniLayersDetail::IsOldLayoutGeneratedFile(*this) ||
               FParseHelpers::HasParam(ConfigIniLayersDetail::CommandLineOrEmpty(), TEXT("REGENERATEINIS"))) {
        bResult = LoadSourceLayers(Layers, *this);
        // The layered result alone is what a write compares against: nothing of the old file
        // counts as the user's.
        FConfigFile* const NewSource = new FConfigFile(*this);
        delete SourceFile;
        SourceFile = NewSource;
        bDirty = true;
    } else if (ConfigIniLayersDetail::ShouldUpdateGeneratedFile(GeneratedFilename)) {
        AddMissingKeys(*SourceFile);
        bDirty = true;
    }
    return bResult;
}

void LoadIniByBaseName(FConfigFile& Target, const TCHAR* Name, const FString& EngineConfigDir,
                       const FString& ProjectConfigDir, bool bUseLayers, const TCHAR* Platform) {
    if (bUseLayers) {
        BuildSourceLayers(Name, Platform, EngineConfigDir, ProjectConfigDir, Target.SourceLayers, false);
        delete Target.SourceFile;
        Target.SourceFile = new FConfigFile();
        const TMap<uint8, FConfigLayerFile> Layers(Target.SourceLayers);
        Target.GenerateFromLayers(GetGeneratedIniFilename(Name, Platform, FPaths::GeneratedConfigDir()), Layers, true);
    } else {
        const FString Single = FString::Printf(TEXT("%s/%s.ini"), *ProjectConfigDir, Name);
        if (ConfigFileIO::FileSize(*Single) >= 0) LoadIniContents(Single, Single, Target, false, false);
    }
    Target.Name = FName(Name);
}
