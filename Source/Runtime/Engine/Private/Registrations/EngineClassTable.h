// The table every reflected class of "/Script/Engine" is registered from: one row per class,
// grouped by family, each family in the order of its class tree.
#pragma once

#include "CoreTypes.h"

// Names are registered names, prefix included: "A" for AActor and every class below it, "U" for
// all others. A deprecated class is registered as "UDEPRECATED_<Name>"; its class object is named
// <Name> and carries the deprecated flag. Super and Within name Engine classes or classes of the
// object system ("UObject", "UInterface", "UPackage", ...).
// Rows carry no instance size or checksum: nothing reads them, and a class without native code
// takes its layout and constructor from its nearest native ancestor.
struct FEngineClassRow {
    const TCHAR* Name;
    const TCHAR* Super;
    // The configuration file the class reads; null for "Engine".
    const TCHAR* Config = nullptr;
    // The class every instance lives within; null for UObject.
    const TCHAR* Within = nullptr;
};

constexpr int32 GEngineClassCount = 785;
extern const FEngineClassRow GEngineClassRows[GEngineClassCount];
