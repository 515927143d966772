// The project descriptor: the JSON object of the project file (extension "uproject"): file
// version, engine association, category and description, the project's own modules, the plugin
// references, the supported target platforms and the sample-project hash. Versions 1 to 3 are
// read; version 3 is always written. Failures come back as localisable texts; a descriptor whose
// read failed may be partly filled and must not be used. Plain value; game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "ModuleDescriptor.h"
#include "PluginReference.h"
#include "UObject/NameTypes.h"

class FJsonObject;
class FJsonTextWriter;
class FText;

// What a project browser shows of a project file.
struct FProjectSummary {
    // The file name without directory and extension.
    FString Name;
    FString Description;
    FString Category;
    // The descriptor's sample hash matches the file's name.
    bool bSignedSampleProject = false;
    // The project has modules of its own.
    bool bCodeBasedProject = false;
    // The file is of an older layout; saving it upgrades it.
    bool bRequiresUpdate = false;
    TArray<FName> TargetPlatforms;
};

struct FProjectDescriptor {
    // The latest layout, the one Write produces.
    static constexpr int32 LatestFileVersion = 3;

    int32 FileVersion = LatestFileVersion;
    // Read, kept and written back; its meaning lies with the tools that launch projects.
    FString EngineAssociation;
    FString Category;
    FString Description;
    TArray<FModuleDescriptor> Modules;
    TArray<FPluginReference> Plugins;
    TArray<FName> TargetPlatforms;
    // For a signed sample project, FCrc::StringCrcNoCase of the project file's name (with
    // extension, without directory); 0 otherwise.
    uint32 CinderSampleNameHash = 0;

    // Reads and parses the file, then Read. False, with OutFailReason, on any failure.
    bool Load(const FString& FileName, FText& OutFailReason);
    bool Read(const FJsonObject& Object, FText& OutFailReason);
    void Write(FJsonTextWriter& Writer) const;
    // Replaces the file with the written descriptor; the old file stays whole when writing fails.
    bool Save(const FString& FileName, FText& OutFailReason) const;
    // Adds the platform (unless present) or removes every entry of it.
    void UpdateSupportedTargetPlatforms(const FName& PlatformName, bool bIsSupported);
    void MakeSummary(const FString& FilePath, FProjectSummary& OutSummary) const;
};

// Marks the project file at FilePath as a signed sample project of the given category and saves
// it. False, with OutFailReason, when it cannot be loaded or saved.
bool SignSampleProject(const FString& FilePath, const FString& Category, FText& OutFailReason);
