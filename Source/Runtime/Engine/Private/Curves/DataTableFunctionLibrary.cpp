/*
 * Provides script-facing helpers for curve and data tables: evaluating a curve table row at an
 * input, copying a data table row into caller memory, and listing row names. An enum lookup by
 * name gives the reflection system the result enum used by the curve evaluation. Missing tables
 * and rows are reported through a result value or a false return.
 */
#include "Curves/DataTableFunctionLibrary.h"

#include "Curves/CurveTable.h"
#include "Curves/DataTable.h"
#include "Curves/RichCurve.h"
#include "Registrations/EngineEnums.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

// The result enum is found by name among the engine's registered enums.
UEnum* TNativeEnumOf<EEvaluateCurveTableResult::Type>::Get() { return FindEngineEnum(TEXT("EEvaluateCurveTableResult")); }

IMPLEMENT_OBJECT_CLASS(UDataTableFunctionLibrary, u"/Script/Engine", CLF_None) {
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UDataTableFunctionLibrary::EvaluateCurveTableRow>(u"EvaluateCurveTableRow", Flags, u"CurveTable",
                                                                        u"RowName", u"InXY", u"OutResult", u"OutXY");
    Builder.Function<&UDataTableFunctionLibrary::GetDataTableRowNames>(u"GetDataTableRowNames", Flags, u"Table",
                                                                       u"OutRowNames");
}

void UDataTableFunctionLibrary::EvaluateCurveTableRow(UCurveTable* CurveTable, FName RowName, float InXY,
                                                      EEvaluateCurveTableResult::Type& OutResult, float& OutXY) {
    // A null table, a None name or an unknown row all give RowNotFound. In that case OutXY is left
    // as the caller passed it.
    const FRichCurve* Curve = CurveTable ? CurveTable->FindCurve(RowName) : nullptr;
    if (Curve == nullptr) {
        OutResult = EEvaluateCurveTableResult::RowNotFound;
        return;
    }
    // A row whose curve has no keys evaluates to 0. Outside the key range, the nearest end key's
    // value is returned.
    OutXY = Curve->Eval(InXY, 0.0f);
    OutResult = EEvaluateCurveTableResult::RowFound;
}

bool UDataTableFunctionLibrary::GetDataTableRowFromName(UDataTable* Table, FName RowName, void* OutRow) {
    // A table with no RowStruct fails here, since the copy below needs its layout.
    if (Table == nullptr || OutRow == nullptr || Table->RowStruct == nullptr) return false;
    const uint8* Row = Table->FindRowUnchecked(RowName);
    if (Row == nullptr) return false;
    // Exactly one value of RowStruct's layout is copied into OutRow, so OutRow must hold a value
    // of that struct.
    Table->RowStruct->CopyValues(OutRow, Row, 1);
    return true;
}

void UDataTableFunctionLibrary::GetDataTableRowNames(UDataTable* Table, TArray<FName>& OutRowNames) {
    if (Table != nullptr) {
        // Names come in the map's order. A null table leaves the output empty rather than
        // unchanged.
        OutRowNames = Table->GetRowNames();
    } else {
        OutRowNames.Empty();
    }
}
