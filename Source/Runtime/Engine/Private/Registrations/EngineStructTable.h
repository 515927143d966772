// The table every reflected struct of "/Script/Engine" is registered from: one row per struct,
// the registered ones in alphabetical order, then those built only when another type needs them.
#pragma once

#include "CoreTypes.h"

// How a struct's native operations answer where they differ from the usual ones (a destructor
// and a native copy, nothing else). A struct whose native type exists takes its answers from
// that type; the row's answers stand in until it does.
enum EEngineStructAnswers : uint16 {
    ESA_Plain = 0,
    ESA_NoNativeCopy = 1 << 0,
    ESA_CustomSerializer = 1 << 1,
    ESA_PostSerialize = 1 << 2,
    ESA_NetSerializer = 1 << 3,
    ESA_NativeIdentical = 1 << 4,
    ESA_ExportText = 1 << 5,
    ESA_ReportsReferences = 1 << 6,
    ESA_ZeroConstruction = 1 << 7,
    // Copied as bytes and never destroyed, so neither a destructor nor a native copy.
    ESA_PlainOldData = 1 << 8,
};

// Names are reflected names: the native type's name without its F ("URL" is FURL). Parent names
// an Engine row or a struct of the object system ("Vector").
struct FEngineStructRow {
    const TCHAR* Name;
    const TCHAR* Parent = nullptr;
    uint16 Answers = ESA_Plain;
};

// The first GEngineStructCount rows are registered at start-up, each with its native operations;
// the rest have neither.
constexpr int32 GEngineStructCount = 465;
constexpr int32 GEngineStructRowCount = 478;
extern const FEngineStructRow GEngineStructRows[GEngineStructRowCount];
