/*
 * Implements a table of rows keyed by name, where each row is raw memory laid out by a reflected
 * struct: RowStruct when set, otherwise the table row base struct. RowsBuiltAs records the layout
 * the current rows were built with. Destruction, saving and reference collection therefore use the
 * layout the memory actually has, even after RowStruct changes. AddRow allocates, zeroes and
 * constructs rows, and EmptyTable destructs and frees them. The class also registers a collector
 * that reports the object references held in each row.
 */
#include "Curves/DataTable.h"

#include "HAL/MemoryOps.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/ObjectSerialization.h"
#include "UObject/StrProperty.h"

IMPLEMENT_SCRIPT_STRUCT(FTableRowBase, u"/Script/Engine", SF_NoFlags) {}

IMPLEMENT_OBJECT_CLASS(UDataTable, u"/Script/Engine", CLF_None) {
    Builder.Property(u"RowStruct", &UDataTable::RowStruct);
    Builder.Property(u"ImportPath", &UDataTable::ImportPath);
    Builder.GetClass()->ReferenceCollectorFn = &UDataTable::CollectRowReferences;
}

IMPLEMENT_SCRIPT_STRUCT(FDataTableRowHandle, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"DataTable", &FDataTableRowHandle::DataTable, CPF_Edit);
    Builder.Property(u"RowName", &FDataTableRowHandle::RowName, CPF_Edit);
}

IMPLEMENT_SCRIPT_STRUCT(FDataTableCategoryHandle, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"DataTable", &FDataTableCategoryHandle::DataTable, CPF_Edit);
    Builder.Property(u"ColumnName", &FDataTableCategoryHandle::ColumnName, CPF_Edit);
    Builder.Property(u"RowContents", &FDataTableCategoryHandle::RowContents, CPF_Edit);
}

UDataTable::~UDataTable() { EmptyTable(); }

UScriptStruct* UDataTable::RowMemoryStruct() const {
    // Once rows exist, the layout they were built with wins over the current RowStruct.
    if (RowsBuiltAs != nullptr) return RowsBuiltAs;
    return RowStruct != nullptr ? RowStruct : TNativeStructOf<FTableRowBase>::Get();
}

uint8* UDataTable::FindRowUnchecked(FName RowName) const {
    // Lookups need RowStruct set. Rows built as the base struct while RowStruct is null are never
    // found by name.
    if (RowStruct == nullptr || RowName.IsNone()) return nullptr;
    uint8* const* Found = RowMap.Find(RowName);
    return Found ? *Found : nullptr;
}

TArray<FName> UDataTable::GetRowNames() const {
    TArray<FName> Names;
    RowMap.GenerateKeyArray(Names);
    return Names;
}

uint8* UDataTable::AddRow(FName RowName) {
    // Rows of one table share one layout: a table whose rows were built as another structure
    // starts again.
    UScriptStruct* Struct = RowStruct != nullptr ? RowStruct : TNativeStructOf<FTableRowBase>::Get();
    // For example, with rows built as struct A and RowStruct later set to B, the next AddRow
    // destructs and frees every A row before adding a B row.
    if (RowMap.Num() > 0 && RowMemoryStruct() != Struct) EmptyTable();
    RowsBuiltAs = Struct;
    // The allocation uses the struct's size and alignment. It is zeroed before construction so
    // members without constructors start at zero.
    uint8* Row = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Struct->StructSize), uint32(Struct->StructAlignment)));
    FMemoryOps::Memzero(Row, SIZE_T(Struct->StructSize));
    Struct->ConstructValues(Row);
    // A repeated name destructs and frees the old row so it does not leak. The new row is already
    // built at this point.
    if (uint8* const* Existing = RowMap.Find(RowName)) {
        Struct->DestructValues(*Existing);
        FMemoryOps::Free(*Existing);
    }
    RowMap.Add(RowName, Row);
    return Row;
}

void UDataTable::EmptyTable() {
    if (RowMap.Num() > 0) {
        // The layout must be read before RowsBuiltAs is cleared below, because RowMemoryStruct
        // depends on it.
        UScriptStruct* Struct = RowMemoryStruct();
        for (auto& Pair : RowMap) {
            Struct->DestructValues(Pair.Value);
            FMemoryOps::Free(Pair.Value);
        }
    }
    RowMap.Empty();
    RowsBuiltAs = nullptr;
}

void UDataTable::SerializeToArchive(FArchive& Ar) {
    Super::SerializeToArchive(Ar);
    // The row struct must finish loading before its layout is used to read row data.
    if (RowStruct != nullptr && RowStruct->HasAnyFlags(RF_NeedLoad)) Ar.Preload(RowStruct);
    if (Ar.IsLoading()) {
        // Loading replaces every row rather than merging with the rows already present.
        EmptyTable();
        int32 NumRows = 0;
        Ar << NumRows;
        // A damaged count must not turn into endless reads of nothing: stop at the first error.
        for (int32 Row = 0; Row < NumRows && !Ar.IsError(); ++Row) {
            FName RowName;
            Ar << RowName;
            uint8* Data = AddRow(RowName);
            // AddRow has just set RowsBuiltAs, so each row is read with the layout it was built
            // with.
            RowsBuiltAs->SerializeTagged(Ar, Data, RowsBuiltAs, nullptr);
        }
    } else if (Ar.IsSaving()) {
        // Saving uses the build layout, so the rows are written as their memory is actually laid
        // out.
        UScriptStruct* Struct = RowMemoryStruct();
        int32 NumRows = RowMap.Num();
        Ar << NumRows;
        for (auto& Pair : RowMap) {
            FName RowName = Pair.Key;
            Ar << RowName;
            Struct->SerializeTagged(Ar, Pair.Value, Struct, nullptr);
        }
    }
}

void UDataTable::FinishDestroy() {
    Super::FinishDestroy();
    // A template's rows are shared with nothing but are never emptied either.
    if (!IsTemplate()) EmptyTable();
}

void UDataTable::CollectRowReferences(UObject* Object, FReferenceCollector& Collector) {
    UDataTable* Table = static_cast<UDataTable*>(Object);
    // Nothing is reported when RowStruct is null, even if rows built as the base struct exist.
    if (Table->RowStruct == nullptr) return;
    UScriptStruct* Struct = Table->RowMemoryStruct();
    for (auto& Pair : Table->RowMap) {
        if (Pair.Value == nullptr) continue;
        // Each row is walked untagged through a collector archive, which reports the object
        // references that the struct's properties hold.
        FCollectorArchive Archive(Collector, Table);
        Struct->SerializeUntagged(Archive, Pair.Value);
    }
}
