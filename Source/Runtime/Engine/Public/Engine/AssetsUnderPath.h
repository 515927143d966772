// Loading every asset (or every class) kept in the packages below a content folder, as object
// libraries fill themselves.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"

class UObject;

enum class EAssetsUnderPathKind : int32 {
    Assets = 0,
    Classes = 1,
};

// Fully loads every non-map package below LongPackagePath (a long package name such as
// "/Game/Props", read-only roots allowed) and appends, per package and at any nesting depth, the
// objects that are assets (Kind 0) or classes (Kind 1); any other kind loads and collects nothing.
// OutObjects is appended to, never cleared. False only for a path that is not a long package name.
bool LoadAssetsUnderPath(const FString& LongPackagePath, TArray<UObject*>& OutObjects, int32 Kind);
