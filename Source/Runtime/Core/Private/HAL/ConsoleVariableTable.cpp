#include "HAL/ConsoleVariableTable.h"

#include "HAL/ConsoleManager.h"
#include "Misc/CString.h"

namespace {
template <typename RowType>
int32 FindRowIndex(const RowType* Rows, int32 NumRows, const TCHAR* Name) {
    for (int32 Index = 0; Index < NumRows; ++Index) {
        if (FCString::Stricmp(Rows[Index].Name, Name) == 0) return Index;
    }
    return -1;
}

IConsoleVariable* RegisterRow(FConsoleManager& Manager, const FConsoleVariableRow& Row) {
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
    }
    return nullptr;
}
} // namespace

FConsoleVariableTable::FConsoleVariableTable(const FConsoleVariableRow* InRows, int32 InNum)
    : Rows(InRows), NumRows(InNum) {
    Variables = new IConsoleVariable*[InNum > 0 ? InNum : 1];
    FConsoleManager& Manager = FConsoleManager::Get();
    for (int32 Index = 0; Index < NumRows; ++Index) Variables[Index] = RegisterRow(Manager, Rows[Index]);
}

FConsoleVariableTable::~FConsoleVariableTable() {
    if (FConsoleManager* Manager = FConsoleManager::GetSingleton()) {
        for (int32 Index = NumRows - 1; Index >= 0; --Index) Manager->UnregisterConsoleObject(Variables[Index], true);
    }
    delete[] Variables;
}

IConsoleVariable* FConsoleVariableTable::Find(const TCHAR* Name) const {
    const int32 Index = FindRowIndex(Rows, NumRows, Name);
    return Index >= 0 ? Variables[Index] : nullptr;
}

namespace {
IConsoleCommand* RegisterCommandRow(FConsoleManager& Manager, const FConsoleCommandRow& Row) {
    if (Row.RunWithArgs) {
        return Manager.RegisterCommand(Row.Name, Row.Help, FConsoleCommandWithArgsDelegate::CreateStatic(Row.RunWithArgs),
                                       Row.Flags);
    }
    if (Row.RunWithWorld) {
        return Manager.RegisterCommand(Row.Name, Row.Help,
                                       FConsoleCommandWithWorldDelegate::CreateStatic(Row.RunWithWorld), Row.Flags);
    }
    return Manager.RegisterCommand(Row.Name, Row.Help, FConsoleCommandDelegate::CreateStatic(Row.Run), Row.Flags);
}
} // namespace

FConsoleCommandTable::FConsoleCommandTable(const FConsoleCommandRow* InRows, int32 InNum)
    : Rows(InRows), NumRows(InNum) {
    Commands = new IConsoleCommand*[InNum > 0 ? InNum : 1];
    FConsoleManager& Manager = FConsoleManager::Get();
    for (int32 Index = 0; Index < NumRows; ++Index) Commands[Index] = RegisterCommandRow(Manager, Rows[Index]);
}

FConsoleCommandTable::~FConsoleCommandTable() {
    if (FConsoleManager* Manager = FConsoleManager::GetSingleton()) {
        for (int32 Index = NumRows - 1; Index >= 0; --Index) Manager->UnregisterConsoleObject(Commands[Index], false);
    }
    delete[] Commands;
}

IConsoleCommand* FConsoleCommandTable::Find(const TCHAR* Name) const {
    const int32 Index = FindRowIndex(Rows, NumRows, Name);
    return Index >= 0 ? Commands[Index] : nullptr;
}

FConsoleVariableSinkRegistration::FConsoleVariableSinkRegistration(const FConsoleCommandDelegate& Sink)
    : Handle(FConsoleManager::Get().RegisterVariableSinkHandle(Sink)) {}

FConsoleVariableSinkRegistration::~FConsoleVariableSinkRegistration() {
    if (FConsoleManager* Manager = FConsoleManager::GetSingleton()) Manager->UnregisterVariableSinkHandle(Handle);
}
