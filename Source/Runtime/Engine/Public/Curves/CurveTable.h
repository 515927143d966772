// UCurveTable: a content asset mapping row names to float curves (RichCurve.h) that the table
// owns. Rows come from package loading (or are added by content tools) and are freed with the
// table. Stored after the object's tagged properties as a row count, then per row its name and
// the curve's tagged properties. Game thread.
#pragma once

#include "Containers/Map.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

struct FRichCurve;

class UCurveTable : public UObject {
    DECLARE_OBJECT_CLASS(UCurveTable, UObject)

    ~UCurveTable() override;

    // The curve of RowName; null for None or a missing row. The pointer lives as long as the
    // row. Context and bWarnIfNotFound are for callers' messages and change nothing here.
    FRichCurve* FindCurve(FName RowName, const FString& ContextString = FString(), bool bWarnIfNotFound = true) const;
    // The row's curve, made empty when the row is new.
    FRichCurve& FindOrAddCurve(FName RowName);
    // Frees every curve and the map's storage.
    void EmptyTable();
    const TMap<FName, FRichCurve*>& GetRowMap() const { return RowMap; }

    void SerializeToArchive(FArchive& Ar) override;
    void FinishDestroy() override;

private:
    TMap<FName, FRichCurve*> RowMap;
};

// Names one row of a curve table from other data.
struct FCurveTableRowHandle {
    UCurveTable* CurveTable = nullptr;
    FName RowName;
};
DECLARE_SCRIPT_STRUCT(FCurveTableRowHandle)
