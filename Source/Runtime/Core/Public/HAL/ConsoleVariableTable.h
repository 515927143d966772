// Console-variable tables: a module lists the variables it owns as rows of one static array and
// registers the whole array with one static FConsoleVariableTable. Rows keep the list reviewable
// (name, kind, default, flags, help in one line each) and one mechanism does what a registration
// per variable would: register at static start-up, unregister with the value kept at exit.
#pragma once

#include "CoreTypes.h"
#include "HAL/IConsoleManager.h"

class IConsoleVariable;
class IConsoleCommand;
class UWorld;

enum class EConsoleVariableKind : uint8 {
    Int,
    Float,
    String,
    // Bound to the program's own int32 or float (Row.Ref): reads and writes go straight to it and
    // its value at registration is the default.
    IntRef,
    FloatRef,
};

struct FConsoleVariableRow {
    const TCHAR* Name;
    EConsoleVariableKind Kind;
    // The default as text, parsed like a set ("1", "0.5", "r.Foo"); ignored by the bound kinds.
    const TCHAR* Default;
    uint32 Flags;
    const TCHAR* Help;
    // The program variable of IntRef (int32*) and FloatRef (float*) rows; null otherwise.
    void* Ref = nullptr;
};

// Registers every row when constructed (creating the console manager if needed) and unregisters
// them, keeping their values, when destroyed. Rows must outlive the table (static arrays).
class FConsoleVariableTable {
public:
    template <int32 N>
    explicit FConsoleVariableTable(const FConsoleVariableRow (&InRows)[N]) : FConsoleVariableTable(InRows, N) {}
    FConsoleVariableTable(const FConsoleVariableRow* InRows, int32 InNum);
    ~FConsoleVariableTable();
    FConsoleVariableTable(const FConsoleVariableTable&) = delete;
    FConsoleVariableTable& operator=(const FConsoleVariableTable&) = delete;

    int32 Num() const { return NumRows; }
    const FConsoleVariableRow& GetRow(int32 Index) const { return Rows[Index]; }
    // The variable registered for row Index (the one already registered under its name when the
    // name was taken by an earlier variable).
    IConsoleVariable* GetVariable(int32 Index) const { return Variables[Index]; }
    // The registered variable of the row named Name (case-insensitive), or null.
    IConsoleVariable* Find(const TCHAR* Name) const;

private:
    const FConsoleVariableRow* Rows;
    int32 NumRows;
    IConsoleVariable** Variables;
};

// A console command of a table: its name, the function it runs (one of the three shapes a
// registration takes: nothing, the argument strings after the name, or the world the line was
// typed in), its flags and help.
struct FConsoleCommandRow {
    using FRun = void (*)();
    using FRunWithArgs = void (*)(const TArray<FString>& Args);
    using FRunWithWorld = void (*)(UWorld* World);

    constexpr FConsoleCommandRow(const TCHAR* InName, FRun InRun, uint32 InFlags, const TCHAR* InHelp)
        : Name(InName), Flags(InFlags), Help(InHelp), Run(InRun) {}
    constexpr FConsoleCommandRow(const TCHAR* InName, FRunWithArgs InRun, uint32 InFlags, const TCHAR* InHelp)
        : Name(InName), Flags(InFlags), Help(InHelp), RunWithArgs(InRun) {}
    constexpr FConsoleCommandRow(const TCHAR* InName, FRunWithWorld InRun, uint32 InFlags, const TCHAR* InHelp)
        : Name(InName), Flags(InFlags), Help(InHelp), RunWithWorld(InRun) {}

    const TCHAR* Name;
    uint32 Flags;
    const TCHAR* Help;
    // Exactly one is set.
    FRun Run = nullptr;
    FRunWithArgs RunWithArgs = nullptr;
    FRunWithWorld RunWithWorld = nullptr;
};

// Registers every command row when constructed (creating the console manager if needed) and
// unregisters them when destroyed. Rows must outlive the table (static arrays).
class FConsoleCommandTable {
public:
    template <int32 N>
    explicit FConsoleCommandTable(const FConsoleCommandRow (&InRows)[N]) : FConsoleCommandTable(InRows, N) {}
    FConsoleCommandTable(const FConsoleCommandRow* InRows, int32 InNum);
    ~FConsoleCommandTable();
    FConsoleCommandTable(const FConsoleCommandTable&) = delete;
    FConsoleCommandTable& operator=(const FConsoleCommandTable&) = delete;

    int32 Num() const { return NumRows; }
    const FConsoleCommandRow& GetRow(int32 Index) const { return Rows[Index]; }
    // The registered command of the row named Name (case-insensitive), or null.
    IConsoleCommand* Find(const TCHAR* Name) const;

private:
    const FConsoleCommandRow* Rows;
    int32 NumRows;
    IConsoleCommand** Commands;
};

// Keeps a console-variable sink (run after console variables changed, see
// FConsoleManager::CallVariableSinks) registered for the life of the object: a static one
// registers before main and leaves at exit.
class FConsoleVariableSinkRegistration {
public:
    explicit FConsoleVariableSinkRegistration(const FConsoleCommandDelegate& Sink);
    ~FConsoleVariableSinkRegistration();
    FConsoleVariableSinkRegistration(const FConsoleVariableSinkRegistration&) = delete;
    FConsoleVariableSinkRegistration& operator=(const FConsoleVariableSinkRegistration&) = delete;

private:
    FDelegateHandle Handle;
};
