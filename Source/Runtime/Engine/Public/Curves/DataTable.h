// UDataTable: a content asset mapping row names to records of one reflected structure type (its
// row structure, derived from FTableRowBase). The table owns each row's memory, built as the
// structure the rows were made with. Stored after the object's tagged properties as a row
// count, then per row its name and the row's tagged properties. Game thread.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class FReferenceCollector;
class UScriptStruct;

// The empty base of every data table row structure.
struct FTableRowBase {};
DECLARE_SCRIPT_STRUCT(FTableRowBase)

class UDataTable : public UObject {
    DECLARE_OBJECT_CLASS(UDataTable, UObject)

    ~UDataTable() override;

    // The row's memory (of RowStruct's layout); null without a RowStruct, for None or a missing
    // row. Lives as long as the row.
    uint8* FindRowUnchecked(FName RowName) const;
    // Each row name once, in the map's order.
    TArray<FName> GetRowNames() const;
    // A fresh row of RowStruct (the base row structure when null), replacing any row of that
    // name; for content tools.
    uint8* AddRow(FName RowName);
    // Destroys and frees every row and the map's storage.
    void EmptyTable();
    const TMap<FName, uint8*>& GetRowMap() const { return RowMap; }

    void SerializeToArchive(FArchive& Ar) override;
    void FinishDestroy() override;
    // Reports the object references inside the rows (the class's reference function).
    static void CollectRowReferences(UObject* Object, FReferenceCollector& Collector);

    // The type of every row; may be null.
    UScriptStruct* RowStruct = nullptr;
    // The source the table was made from; no run-time behaviour.
    FString ImportPath;

private:
    // The structure the rows in RowMap were built as: RowStruct may be changed (by loading the
    // tagged properties) while older rows still have the old layout.
    UScriptStruct* RowMemoryStruct() const;
    UScriptStruct* RowsBuiltAs = nullptr;
    TMap<FName, uint8*> RowMap;
};

// Names one row of a data table from other data.
struct FDataTableRowHandle {
    UDataTable* DataTable = nullptr;
    FName RowName;
};
DECLARE_SCRIPT_STRUCT(FDataTableRowHandle)

// Names the rows of a data table whose column ColumnName holds RowContents.
struct FDataTableCategoryHandle {
    UDataTable* DataTable = nullptr;
    FName ColumnName;
    FName RowContents;
};
DECLARE_SCRIPT_STRUCT(FDataTableCategoryHandle)
