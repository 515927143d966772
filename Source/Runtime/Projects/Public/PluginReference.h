// A plugin reference: the entry of a project descriptor's "Plugins" array that enables or
// disables one plugin by name, optionally only on some platforms. Plain value; game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class FJsonObject;
class FJsonTextWriter;
class FText;

struct FPluginReference {
    FString Name;
    bool bEnabled = false;
    FString Description;
    FString MarketplaceURL;
    TArray<FString> WhitelistPlatforms;
    TArray<FString> BlacklistPlatforms;

    // False, with OutFailReason, when "Name" or "Enabled" is missing.
    bool Read(const FJsonObject& Object, FText& OutFailReason);
    // Appends a reference per object element of the array field (other elements are skipped);
    // the first reference that fails to read ends the read with false. A missing field, or one
    // that is not an array, gives true and nothing.
    static bool ReadArray(const FJsonObject& Object, const TCHAR* FieldName, TArray<FPluginReference>& OutReferences,
                          FText& OutFailReason);
    void Write(FJsonTextWriter& Writer) const;
    // Enabled, and "Win64" passes the platform lists (ignoring case).
    bool IsEnabledForCurrentPlatform() const;
};
