#include "ObjectTestHelpers.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UniqueObjectIdTable.h"

using UniqueObjectIds = ObjectTest::ObjectTestBase;

TEST_F(UniqueObjectIds, IdsAreMadeOnceFoundAndForgotten) {
    FUniqueObjectIdTable& Table = FUniqueObjectIdTable::Get();
    UPackage* Package = ObjectTest::NewTestPackage(u"/Game/Identified");
    Owned.Add(Package);
    UObject* Object = Make(C->Thing, Package, u"Identified");
    const bool bWasNormalRun = GIsNormalRun;
    GIsNormalRun = true;

    EXPECT_FALSE(Table.GetObjectId(Object).IsValid());
    const FGuid Id = Table.GetOrCreateObjectId(Object);
    EXPECT_TRUE(Id.IsValid());
    EXPECT_TRUE(Package->IsDirty());
    Package->SetDirtyFlag(false);
    EXPECT_EQ(Table.GetOrCreateObjectId(Object), Id);
    EXPECT_FALSE(Package->IsDirty()); // only the first call dirties
    EXPECT_EQ(Table.FindObjectById(Id), Object);
    GIsNormalRun = bWasNormalRun;

    // The cache never answers with an id that was removed.
    Table.RemoveObjectId(Object);
    EXPECT_FALSE(Table.GetObjectId(Object).IsValid());
    EXPECT_EQ(Table.FindObjectById(Id), nullptr);

    // The zero id on an object without one changes nothing; a set id replaces the old one.
    const int32 Before = Table.Num();
    Table.SetObjectId(Object, FGuid());
    EXPECT_EQ(Table.Num(), Before);
    Table.SetObjectId(Object, FGuid(1, 0, 0, 0));
    Table.SetObjectId(Object, FGuid(2, 0, 0, 0));
    EXPECT_EQ(Table.FindObjectById(FGuid(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(Table.FindObjectById(FGuid(2, 0, 0, 0)), Object);

    // A destroyed object leaves neither its entry nor its id behind.
    const int32 Listeners = GUObjectArray.NumDeleteListeners();
    Destroy(Object);
    EXPECT_EQ(Table.FindObjectById(FGuid(2, 0, 0, 0)), nullptr);
    EXPECT_EQ(Table.Num(), Before);
    if (Before == 0) { EXPECT_EQ(GUObjectArray.NumDeleteListeners(), Listeners - 1); }
}
