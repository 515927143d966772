/*
 * Registers the caller's array of rows with the console manager, one object per row, and
 * unregisters them when the table is destroyed. The constructor walks the rows in order and keeps
 * each returned object at the row's index. The destructor walks them in reverse and keeps variable
 * state. Lookup by name scans the caller's rows, not a copy, so that array must outlive the table.
 */
#include "HAL/ConsoleVariableTable.h"

#include "HAL/ConsoleManager.h"
#include "Misc/CString.h"

namespace {
// Int and Float rows parse their Default text, and ref rows cast Ref to the row's type. An unknown
// kind yields null, and GetVariable then reports null for that row.
IConsoleObject* RegisterRow(FConsoleManager& Manager, const FConsoleVariableRow& Row) {
    switch (Row.Kind) {
    case EConsoleVariableKind::Int:
        return Manager.RegisterIntVariable(Row.Name, FCString::Atoi(Row.Default), Row.Help, Row.Flags);
    case EConsoleVariableKind::Float:
        return Manager.RegisterFloatVariable(Row.Name, FCString::Atof(Row.Default), Row.Help, Row.Flags);
    case EConsoleVariableKind::String:
        return Manager.RegisterStringVariable(Row.Name, FString(Row.Default), Row.Help, Row.Flags);
    case EConsoleVariableKind::IntRef:
        return Manager.RegisterIntVariableRef(Row.Name, static_cast<int32*>(Row.Ref), Row.Help, Row.Flags);
    case EConsoleVariableKind::FloatRef:
        return Manager.RegisterFloatVariableRef(Row.Name, static_cast<float*>(Row.Ref), Row.Help, Row.Flags);
    case EConsoleVariableKind::CommandWithArgs:
        return Manager.RegisterCommand(Row.Name, Row.Help, FConsoleCommandWithArgsDelegate::CreateStatic(Row.Command),
                                       Row.Flags);
    }
    return nullptr;
}
} // namespace

FConsoleVariableTable::FConsoleVariableTable(const FConsoleVariableRow* InRows, int32 InNum)
    : Rows(InRows), NumRows(InNum) {
    // Always at least one slot, so a zero or negative count still gets an array that delete[] can
    // free; the loop then fills none.
    Objects = new IConsoleObject*[InNum > 0 ? InNum : 1];
    FConsoleManager& Manager = FConsoleManager::Get();
    for (int32 Index = 0; Index < NumRows; ++Index) Objects[Index] = RegisterRow(Manager, Rows[Index]);
}

FConsoleVariableTable::~FConsoleVariableTable() {
    // Skipped when the manager is already gone, so only the array is freed.
    if (FConsoleManager* Manager = FConsoleManager::GetSingleton()) {
        // Keeping the state only applies to variables: the manager removes commands either way.
        for (int32 Index = NumRows - 1; Index >= 0; --Index) Manager->UnregisterConsoleObject(Objects[Index], true);
    }
    delete[] Objects;
}

IConsoleVariable* FConsoleVariableTable::GetVariable(int32 Index) const {
    return Objects[Index] ? Objects[Index]->AsVariable() : nullptr;
}

IConsoleVariable* FConsoleVariableTable::Find(const TCHAR* Name) const {
    for (int32 Index = 0; Index < NumRows; ++Index) {
        if (FCString::Stricmp(Rows[Index].Name, Name) == 0) return GetVariable(Index);
    }
    return nullptr;
}
