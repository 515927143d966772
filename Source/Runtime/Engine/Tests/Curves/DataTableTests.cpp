/*
 * Checks curve tables and data tables. The tests add and find named rows, evaluate a curve-table
 * row through UDataTableFunctionLibrary, copy data-table rows out by name, and save and reload
 * both kinds of table. RoundTrip writes a table with FObjectWriter and reads the bytes into a new
 * table of the same class, so the loaded checks compare a separate object with its source.
 * Data-table rows are raw memory laid out by RowStruct, and the tests cast them to the row type
 * they set.
 */
#include "Curves/CurveTable.h"
#include "Curves/DataTable.h"
#include "Curves/DataTableFunctionLibrary.h"
#include "Curves/RichCurve.h"

#include "EngineObjectSystemForTests.h"
#include "Registrations/EngineClasses.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
T* MakeTable() {
    StartObjectSystemForEngineTests();
    return NewObject<T>(GetTransientPackageObject());
}

// Saves Source and loads the bytes into a fresh table of the same class.
template <typename T>
T* RoundTrip(T* Source) {
    // Constructing the writer and reader does all the work: the writer fills Bytes from Source,
    // and the reader fills Loaded from Bytes. No other call is made on either.
    TArray<uint8> Bytes;
    FObjectWriter Writer(Source, Bytes);
    T* Loaded = MakeTable<T>();
    FObjectReader Reader(Loaded, Bytes);
    return Loaded;
}

} // namespace

TEST(CurveTable, EvaluateRowsThroughTheLibrary) {
    UCurveTable* Table = MakeTable<UCurveTable>();
    // FindOrAddCurve returns the existing curve for a name, so both calls add to the same Damage
    // curve, giving keys (0,10) and (10,20).
    Table->FindOrAddCurve(FName(u"Damage")).AddKey(0.0f, 10.0f);
    Table->FindOrAddCurve(FName(u"Damage")).AddKey(10.0f, 20.0f);
    // Empty gets a row that has no keys.
    Table->FindOrAddCurve(FName(u"Empty"));
    struct FCase {
        UCurveTable* Table;
        const TCHAR* Row;
        EEvaluateCurveTableResult::Type Result;
        // The expected output value. The loop sets -1 before each call, so -1 means the output was
        // left untouched.
        float XY;
    } const Cases[] = {
        {Table, u"Damage", EEvaluateCurveTableResult::RowFound, 15.0f},
        {Table, u"Empty", EEvaluateCurveTableResult::RowFound, 0.0f},
        {Table, u"Missing", EEvaluateCurveTableResult::RowNotFound, -1.0f},
        {Table, u"None", EEvaluateCurveTableResult::RowNotFound, -1.0f},
        {nullptr, u"Damage", EEvaluateCurveTableResult::RowNotFound, -1.0f},
    };
    // At time 5, Damage interpolates halfway: 10 + (20 - 10) * 0.5 = 15. The keyless row is found
    // and yields 0. A missing row, the name None and a null table all report RowNotFound and leave
    // the output at -1.
    for (const FCase& Case : Cases) {
        // Result starts at the _MAX value, so a call that never writes it fails the check.
        EEvaluateCurveTableResult::Type Result = EEvaluateCurveTableResult::EEvaluateCurveTableResult_MAX;
        float XY = -1.0f;
        UDataTableFunctionLibrary::EvaluateCurveTableRow(Case.Table, FName(Case.Row), 5.0f, Result, XY);
        // The streamed first character of the row name identifies the failing case.
        EXPECT_EQ(Result, Case.Result) << int(Case.Row[0]);
        EXPECT_EQ(XY, Case.XY) << int(Case.Row[0]);
    }
    EXPECT_EQ(FindEngineClass(u"UDataTableFunctionLibrary"), UDataTableFunctionLibrary::StaticClass());
    EXPECT_NE(UDataTableFunctionLibrary::StaticClass()->FindFunctionNamed(FName(u"EvaluateCurveTableRow")), nullptr);
}

TEST(CurveTable, SaveAndLoadRestoresKeysAndModes) {
    UCurveTable* Table = MakeTable<UCurveTable>();
    // The first key is made cubic with a leave tangent of 3, so loading must restore the mode and
    // tangent as well as times and values.
    FRichCurve& Speed = Table->FindOrAddCurve(FName(u"Speed"));
    Speed.AddKey(0.0f, 1.0f);
    Speed.AddKey(2.0f, 5.0f);
    Speed.Keys[0].InterpMode = RCIM_Cubic;
    Speed.Keys[0].LeaveTangent = 3.0f;
    Table->FindOrAddCurve(FName(u"Flat")).AddKey(1.0f, 7.0f);

    UCurveTable* Loaded = RoundTrip(Table);
    ASSERT_EQ(Loaded->GetRowMap().Num(), 2);
    const FRichCurve* LoadedSpeed = Loaded->FindCurve(FName(u"Speed"));
    ASSERT_NE(LoadedSpeed, nullptr);
    ASSERT_EQ(LoadedSpeed->GetNumKeys(), 2);
    // Both keys must compare equal to the source keys. Evaluating at 1 must also match, which
    // tests the cubic segment that the restored tangent shapes.
    EXPECT_TRUE(LoadedSpeed->Keys[0] == Speed.Keys[0]);
    EXPECT_TRUE(LoadedSpeed->Keys[1] == Speed.Keys[1]);
    EXPECT_EQ(LoadedSpeed->Eval(1.0f), Speed.Eval(1.0f));
    // Loaded keys start without handles. HandleForIndex makes one, and the curve then knows it.
    EXPECT_TRUE(LoadedSpeed->IsKeyHandleKnown(LoadedSpeed->HandleForIndex(1)));
    EXPECT_EQ(Loaded->FindCurve(FName(u"Flat"))->Eval(0.0f), 7.0f);
    // A default FName finds no curve.
    EXPECT_EQ(Loaded->FindCurve(FName()), nullptr);

    // EmptyTable leaves the row map with no rows.
    Loaded->EmptyTable();
    EXPECT_EQ(Loaded->GetRowMap().Num(), 0);
}

TEST(DataTable, RowsOfTheRowStructureCopyOutAndSurviveSaving) {
    UDataTable* Table = MakeTable<UDataTable>();
    UCurveTable* Referenced = MakeTable<UCurveTable>();
    // RowStruct sets the layout of every row. AddRow returns raw memory for the new row, which is
    // cast here to that layout.
    Table->RowStruct = TNativeStructOf<FCurveTableRowHandle>::Get();
    auto* Row = reinterpret_cast<FCurveTableRowHandle*>(Table->AddRow(FName(u"First")));
    Row->CurveTable = Referenced;
    Row->RowName = FName(u"Speed");
    // Second keeps its default contents.
    Table->AddRow(FName(u"Second"));

    FCurveTableRowHandle Out;
    // GetDataTableRowFromName copies the named row into Out and returns true. It returns false for
    // a missing row, a null output pointer or a null table.
    EXPECT_TRUE(UDataTableFunctionLibrary::GetDataTableRowFromName(Table, FName(u"First"), &Out));
    EXPECT_EQ(Out.CurveTable, Referenced);
    EXPECT_EQ(Out.RowName, FName(u"Speed"));
    EXPECT_FALSE(UDataTableFunctionLibrary::GetDataTableRowFromName(Table, FName(u"Third"), &Out));
    EXPECT_FALSE(UDataTableFunctionLibrary::GetDataTableRowFromName(Table, FName(u"First"), nullptr));
    EXPECT_FALSE(UDataTableFunctionLibrary::GetDataTableRowFromName(nullptr, FName(u"First"), &Out));

    // After loading, RowStruct and both rows are back. The row's table reference still points at
    // the same Referenced object.
    UDataTable* Loaded = RoundTrip(Table);
    EXPECT_EQ(Loaded->RowStruct, Table->RowStruct);
    TArray<FName> Names;
    UDataTableFunctionLibrary::GetDataTableRowNames(Loaded, Names);
    EXPECT_EQ(Names.Num(), 2);
    const auto* LoadedRow = reinterpret_cast<const FCurveTableRowHandle*>(Loaded->FindRowUnchecked(FName(u"First")));
    ASSERT_NE(LoadedRow, nullptr);
    EXPECT_EQ(LoadedRow->CurveTable, Referenced);
    EXPECT_EQ(LoadedRow->RowName, FName(u"Speed"));

    // With a null table the names array ends up empty, even though it held two names before.
    UDataTableFunctionLibrary::GetDataTableRowNames(nullptr, Names);
    EXPECT_EQ(Names.Num(), 0);
}

TEST(DataTable, WithoutRowStructRowsLoadAsBaseRowsButAreNotFound) {
    UDataTable* Table = MakeTable<UDataTable>();
    // With no RowStruct the row is still counted in the loaded row map, but neither
    // FindRowUnchecked nor GetDataTableRowFromName returns it.
    Table->AddRow(FName(u"Plain"));
    UDataTable* Loaded = RoundTrip(Table);
    EXPECT_EQ(Loaded->GetRowMap().Num(), 1);
    EXPECT_EQ(Loaded->FindRowUnchecked(FName(u"Plain")), nullptr);
    FCurveTableRowHandle Out;
    EXPECT_FALSE(UDataTableFunctionLibrary::GetDataTableRowFromName(Loaded, FName(u"Plain"), &Out));
}

TEST(DataTable, ChangingTheRowStructureRebuildsRowsInsteadOfMixingLayouts) {
    UDataTable* Table = MakeTable<UDataTable>();
    Table->RowStruct = TNativeStructOf<FCurveTableRowHandle>::Get();
    Table->AddRow(FName(u"Old"));
    Table->RowStruct = TNativeStructOf<FRichCurve>::Get();
    // The row of the old layout goes, destroyed as what it was; the new row is a curve.
    auto* Curve = reinterpret_cast<FRichCurve*>(Table->AddRow(FName(u"New")));
    Curve->AddKey(0.0f, 1.0f);
    // Only the row made under the new layout remains, and it evaluates as a curve with key (0,1).
    EXPECT_EQ(Table->GetRowMap().Num(), 1);
    EXPECT_EQ(reinterpret_cast<FRichCurve*>(Table->FindRowUnchecked(FName(u"New")))->Eval(0.0f), 1.0f);
    Table->EmptyTable();
}
