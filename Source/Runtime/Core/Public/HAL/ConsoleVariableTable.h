// Console-variable tables: a module lists the variables (and argument-taking commands) it owns as
// rows of one static array and registers the whole array with one static FConsoleVariableTable.
// Rows keep the list reviewable (name, kind, default, flags, help in one line each) and one
// mechanism does what a registration per object would: register at static start-up; at exit,
// unregister variables with their values kept and remove commands.
#pragma once

#include "CoreTypes.h"
#include "HAL/IConsoleManager.h"

class IConsoleVariable;

enum class EConsoleVariableKind : uint8 {
    Int,
    Float,
    String,
    // Bound to the program's own int32 or float (Row.Ref): reads and writes go straight to it and
    // its value at registration is the default.
    IntRef,
    FloatRef,
    // A console command run with the words of the line after its name (Row.Command); it has no
    // value, so Default and Ref are unused.
    CommandWithArgs,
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
    // The handler of a CommandWithArgs row; null otherwise.
    void (*Command)(const TArray<FString>& Args) = nullptr;
};

// Registers every row when constructed (creating the console manager if needed) and unregisters
// them when destroyed: variables keep their values, commands are removed. Rows must outlive the
// table (static arrays).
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
    // The object registered for row Index (the variable already registered under its name when
    // the name was taken by an earlier variable).
    IConsoleObject* GetObject(int32 Index) const { return Objects[Index]; }
    // The same as a variable; null for a command row.
    IConsoleVariable* GetVariable(int32 Index) const;
    // The registered variable of the row named Name (case-insensitive), or null (also for a
    // command row).
    IConsoleVariable* Find(const TCHAR* Name) const;

private:
    const FConsoleVariableRow* Rows;
    int32 NumRows;
    IConsoleObject** Objects;
};
