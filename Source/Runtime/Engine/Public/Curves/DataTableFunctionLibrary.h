// UDataTableFunctionLibrary: script access to curve tables and data tables. Every function is
// static; none logs. Game thread.
#pragma once

#include "Containers/Array.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class UCurveTable;
class UDataTable;

#define FW_EVALUATE_CURVE_TABLE_RESULTS(Each) Each(RowFound) Each(RowNotFound) Each(EEvaluateCurveTableResult_MAX)
namespace EEvaluateCurveTableResult {
enum Type : uint8 { FW_EVALUATE_CURVE_TABLE_RESULTS(FW_SCRIPT_ENUMERATOR) };
}
DECLARE_SCRIPT_ENUM(EEvaluateCurveTableResult::Type)

class UDataTableFunctionLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDataTableFunctionLibrary, UBlueprintFunctionLibrary)

    // RowFound and OutXY = the row's curve at InXY (0 without keys); RowNotFound, OutXY
    // untouched, without a table or row.
    static void EvaluateCurveTableRow(UCurveTable* CurveTable, FName RowName, float InXY,
                                      EEvaluateCurveTableResult::Type& OutResult, float& OutXY);
    // Copies the row into OutRow, which must be a value of the table's row structure. False,
    // OutRow untouched, without a table, output, row structure or row.
    static bool GetDataTableRowFromName(UDataTable* Table, FName RowName, void* OutRow);
    // The table's row names; emptied (storage released) without a table.
    static void GetDataTableRowNames(UDataTable* Table, TArray<FName>& OutRowNames);
};
