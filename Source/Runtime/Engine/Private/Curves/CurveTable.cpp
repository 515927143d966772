/*
 * Implements a table of rich curves keyed by row name. The table owns each curve through a raw
 * pointer created with new, and EmptyTable deletes them; it runs in both FinishDestroy and the
 * destructor. Rows are saved as a count followed by, for each row in map order, its name and its
 * tagged curve data. Loading reads back the same layout.
 */
#include "Curves/CurveTable.h"

#include "Curves/RichCurve.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

IMPLEMENT_OBJECT_CLASS(UCurveTable, u"/Script/Engine", CLF_None) {}

IMPLEMENT_SCRIPT_STRUCT(FCurveTableRowHandle, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"CurveTable", &FCurveTableRowHandle::CurveTable, CPF_Edit);
    Builder.Property(u"RowName", &FCurveTableRowHandle::RowName, CPF_Edit);
}

// EmptyTable clears the map after deleting the curves, so a second run after FinishDestroy deletes
// nothing twice.
UCurveTable::~UCurveTable() { EmptyTable(); }

FRichCurve* UCurveTable::FindCurve(FName RowName, const FString& ContextString, bool bWarnIfNotFound) const {
    // None names are rejected before any lookup. ContextString and bWarnIfNotFound are not used by
    // this body.
    if (RowName.IsNone()) return nullptr;
    FRichCurve* const* Found = RowMap.Find(RowName);
    return Found ? *Found : nullptr;
}

FRichCurve& UCurveTable::FindOrAddCurve(FName RowName) {
    // An existing row is returned as it is. Otherwise a new, empty curve owned by the table is
    // added under the name.
    if (FRichCurve* const* Found = RowMap.Find(RowName)) return **Found;
    FRichCurve* Curve = new FRichCurve();
    RowMap.Add(RowName, Curve);
    return *Curve;
}

void UCurveTable::EmptyTable() {
    for (auto& Pair : RowMap) delete Pair.Value;
    RowMap.Empty();
}

void UCurveTable::SerializeToArchive(FArchive& Ar) {
    Super::SerializeToArchive(Ar);
    // Curves are read and written through the reflected description of the rich curve struct.
    UScriptStruct* CurveStruct = TNativeStructOf<FRichCurve>::Get();
    if (Ar.IsLoading()) {
        int32 NumRows = 0;
        // Loading does not empty the table first. Rows already present stay unless a loaded row of
        // the same name replaces them.
        Ar << NumRows;
        // A damaged count must not turn into endless reads of nothing: stop at the first error.
        for (int32 Row = 0; Row < NumRows && !Ar.IsError(); ++Row) {
            FName RowName;
            Ar << RowName;
            FRichCurve* Curve = new FRichCurve();
            CurveStruct->SerializeTagged(Ar, reinterpret_cast<uint8*>(Curve), CurveStruct, nullptr);
            // A repeated name (damaged data) replaces the row; the curve it held must not leak.
            if (FRichCurve* const* Existing = RowMap.Find(RowName)) delete *Existing;
            RowMap.Add(RowName, Curve);
        }
    } else if (Ar.IsSaving()) {
        int32 NumRows = RowMap.Num();
        // The count is written before the rows because the loader relies on it to know how many
        // name-and-curve pairs follow.
        Ar << NumRows;
        for (auto& Pair : RowMap) {
            FName RowName = Pair.Key;
            Ar << RowName;
            CurveStruct->SerializeTagged(Ar, reinterpret_cast<uint8*>(Pair.Value), CurveStruct, nullptr);
        }
    }
}

// Freeing the curves here means they do not wait for the destructor.
void UCurveTable::FinishDestroy() {
    Super::FinishDestroy();
    EmptyTable();
}
