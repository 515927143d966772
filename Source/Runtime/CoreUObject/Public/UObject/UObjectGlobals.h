// Object paths and lookups by path text. Path text: outers outermost first, joined by '.',
// except ':' after an object that is not a package but sits directly inside one ("Pkg.A:B").
// Lookups answer null when nothing matches; game thread unless noted.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObjectBaseUtility;

// Set by engine pre-initialisation for normal runs (cleared for commandlet runs); without it
// packages are never marked modified.
extern bool GIsNormalRun;

// Whether the object is a package (null-safe). False while the package class is not registered.
bool IsPackageObject(const UObjectBaseUtility* Object);

// Class'Path' becomes Path. A single quote alone leaves the text as it is, and is fatal when
// bAssertOnBadPath: "Bad path name: %s, missing ' or an incorrect format".
void StripObjectClassPrefix(FString& InOutPath, bool bAssertOnBadPath = false);

// Resolves all but the last segment of InOutPath into InOutOuter, leaving the last segment in
// InOutPath. "engine-ini:", "game-ini:", "input-ini:" and "editor-ini:" prefixes name a
// configuration value that holds the path (false, text unchanged, when it is absent); ':' and
// ".." mark subobject segments. When a segment is not found, resolution stops and the answer is
// whether a subobject segment was met; the outer keeps the last object resolved.
// With bCreate, each segment naming a package (it contains '/') is loaded through
// LoadPackage, or created when it cannot be loaded; a short script package name ("Engine") stands
// for its registered package ("/Script/Engine"); ".." and ':' switch creation off. bReport has no
// effect.
bool ResolveObjectPath(UObject*& InOutOuter, FString& InOutPath, bool bCreate = false, bool bReport = false);


// By path text inside InOuter (or anywhere with ANY_PACKAGE). Fatal on the game thread while
// garbage is collected.
UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);
// As StaticFindObject, but null without searching while garbage is collected on the game thread.
UObject* StaticFindObjectIfSafe(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);

// Reads Key=Value from a command text and finds Value ("none" gives null, true). False when
// the key is absent or nothing is found (then *bInvalidObject is set when given).
bool ParseObjectReference(const TCHAR* Text, const TCHAR* Key, UClass* Class, UObject*& OutObject, UObject* InOuter,
                          bool* bInvalidObject = nullptr);
