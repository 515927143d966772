// The plugin descriptor: the JSON object of a plugin's ".uplugin" file (versions 1 to 3 are
// read; version 3 is always written). Failures come back as localisable texts; a descriptor
// whose read failed may be partly filled and must not be used. Plain value; game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "ModuleDescriptor.h"

class FText;

struct FPluginDescriptor {
    int32 Version = 0;
    FString VersionName;
    FString FriendlyName;
    FString Description;
    // Read from "Category", or from "CategoryPath" when that is missing; one pair of enclosing
    // double quotes is removed.
    FString Category;
    FString CreatedBy;
    FString CreatedByURL;
    FString DocsURL;
    FString MarketplaceURL;
    TArray<FModuleDescriptor> Modules;
    bool bEnabledByDefault = false;
    bool bCanContainContent = false;
    bool bIsBetaVersion = false;
    bool bInstalled = false;

    // Reads the file as text and then Read. False, with OutFailReason, when the file cannot be
    // read or Read fails.
    bool Load(const FString& FileName, FText& OutFailReason);
    // Reads the descriptor from JSON text. Fields absent from the text keep their values.
    bool Read(const FString& Text, FText& OutFailReason);
    // The descriptor as JSON text, with "FileVersion" 3.
    FString ToJsonText() const;
    // Replaces the file with ToJsonText (8-bit when every character is below 128, else UTF-16).
    // The old file stays whole when writing fails.
    bool Save(const FString& FileName, FText& OutFailReason) const;
};
