// The table every reflected enumeration of "/Script/Engine" is built from: one row per
// enumeration, in alphabetical order of the names.
#pragma once

#include "CoreTypes.h"

// Value names, in value order, separated by blanks:
//   "Name{1..6}" stands for Name1 to Name6;
//   "Name=N" gives Name the number N, and each number skipped before it is filled with a spacer
//   named "<Enum>::UnusedSpacer_<number>" so that later names keep their numbers.
// A namespaced (form 1) or scoped (form 2) enumeration lists its short names; the "<Enum>::" part
// is added when the enumeration is built. Every list ends with the enumeration's "_MAX" entry.
struct FEngineEnumRow {
    const TCHAR* Name;
    // 0 plain, 1 namespaced, 2 scoped.
    int32 Form;
    const TCHAR* Values;
};

constexpr int32 GEngineEnumCount = 275;
extern const FEngineEnumRow GEngineEnumRows[GEngineEnumCount];

// The value-name list of a row's text: u"" "NoLevel" u" " for a list declared in a header.
#define FW_ENGINE_ENUM_VALUE(Name) u"" #Name u" "
