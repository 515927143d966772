// The persistent object id that follows an object's properties, memory counting, and reference
// collection from reflected properties.
#include "ObjectCopyTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/ObjectSerialization.h"
#include "UObject/UniqueObjectIdTable.h"

namespace ObjectSerializationTest {

// TearDown empties the id table and sets GPlayInstanceNumber back to -1, so ids and the play
// session do not carry over into later tests.
class ObjectSerialization : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    void TearDown() override {
        FUniqueObjectIdTable::Get().RemoveAllObjectIds();
        GPlayInstanceNumber = -1;
        ObjectCopyTestBase::TearDown();
    }
    // Writes only the persistent-id section, through the same call that loading uses, with the
    // chosen port flags.
    static TArray<uint8> SavedId(UObject* Object, uint32 PortFlags = 0) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer.PortFlags = PortFlags;
        UObject::SerializeObjectGuid(Object, Writer);
        return Bytes;
    }
    static void LoadId(UObject* Object, const TArray<uint8>& Bytes, uint32 PortFlags = 0) {
        FMemoryReader Reader(Bytes);
        Reader.PortFlags = PortFlags;
        UObject::SerializeObjectGuid(Object, Reader);
    }
    // Builds the expected bytes: the presence flag followed by the GUID, the same layout the
    // object writes.
    static TArray<uint8> IdBytes(const FGuid& Id) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        bool bHas = true;
        FGuid Copy = Id;
        Writer << bHas << Copy;
        return Bytes;
    }
};

TEST_F(ObjectSerialization, SavedIdIsAFlagAndSixteenBytes) {
    UCopyTestNode* Node = New<UCopyTestNode>(Root, u"Saved");
    TArray<uint8> Without = SavedId(Node);
    // With no id only the false flag is written, which takes four zero bytes.
    ASSERT_EQ(Without.Num(), 4);
    EXPECT_EQ(Without[0] | Without[1] | Without[2] | Without[3], 0);

    const FGuid Id(1, 2, 3, 4);
    FUniqueObjectIdTable::Get().SetObjectId(Node, Id);
    EXPECT_EQ(SavedId(Node), IdBytes(Id));
}

TEST_F(ObjectSerialization, LoadingAdoptsTheIdUnlessAnotherObjectOwnsIt) {
    UCopyTestNode* Owner = New<UCopyTestNode>(Root, u"Owner");
    UCopyTestNode* Loaded = New<UCopyTestNode>(Root, u"Loaded");
    UCopyTestNode* Fresh = New<UCopyTestNode>(Root, u"Fresh");
    FUniqueObjectIdTable& Ids = FUniqueObjectIdTable::Get();
    const FGuid Taken(10, 20, 30, 40);
    Ids.SetObjectId(Owner, Taken);

    // Loading into the owner itself: nothing changes, no new id announced.
    const int32 TagBefore = FLazyObjectPtr::GetCurrentTag();
    // The tag counter does not move, which shows that no new id was announced.
    LoadId(Owner, IdBytes(Taken));
    EXPECT_EQ(FLazyObjectPtr::GetCurrentTag(), TagBefore);
    EXPECT_EQ(Ids.FindObjectById(Taken), static_cast<UObject*>(Owner));

    // Another object reading the same id gets a fresh one.
    LoadId(Loaded, IdBytes(Taken));
    EXPECT_EQ(FLazyObjectPtr::GetCurrentTag(), TagBefore + 1);
    EXPECT_TRUE(Ids.GetObjectId(Loaded).IsValid());
    EXPECT_NE(Ids.GetObjectId(Loaded), Taken);
    EXPECT_EQ(Ids.FindObjectById(Taken), static_cast<UObject*>(Owner));

    // A free id is taken as read.
    const FGuid Free(5, 6, 7, 8);
    LoadId(Fresh, IdBytes(Free));
    EXPECT_EQ(Ids.GetObjectId(Fresh), Free);
}

TEST_F(ObjectSerialization, LazyPointerThatMissedFindsAnObjectLoadedWithItsId) {
    const FGuid Id(21, 22, 23, 24);
    FLazyObjectPtr Lazy;
    Lazy.SetUniqueID(Id);
    EXPECT_EQ(Lazy.Get(), nullptr);
    // Nothing else moved the tag, so the pointer does not look again...
    EXPECT_EQ(Lazy.GetTag(), FLazyObjectPtr::GetCurrentTag());

    // ...until an object receives the id while loading.
    UCopyTestNode* Target = New<UCopyTestNode>(Root, u"LazyTarget");
    // Loading the id advances the tag, so Lazy's stored tag is stale and the next Get searches
    // again.
    LoadId(Target, IdBytes(Id));
    EXPECT_EQ(Lazy.Get(), static_cast<UObject*>(Target));
}

TEST_F(ObjectSerialization, DuplicatesReadButIgnoreTheId) {
    UCopyTestNode* Copy = New<UCopyTestNode>(Root, u"Copy");
    const TArray<uint8> Bytes = IdBytes(FGuid(9, 9, 9, 9));
    FMemoryReader Reader(Bytes);
    Reader.PortFlags = PPF_Duplicating;
    // While duplicating, the flag and GUID are still read, so the reader ends at the end of the
    // data, but no id is stored.
    UObject::SerializeObjectGuid(Copy, Reader);
    EXPECT_EQ(Reader.Tell(), int64(Bytes.Num()));
    EXPECT_FALSE(FUniqueObjectIdTable::Get().GetObjectId(Copy).IsValid());
}

TEST_F(ObjectSerialization, PlaySessionCopiesGetOneStableIdPerSession) {
    UCopyTestNode* Node = New<UCopyTestNode>(Root, u"Played");
    const FGuid Id(1, 1, 1, 1);
    FUniqueObjectIdTable::Get().SetObjectId(Node, Id);
    GPlayInstanceNumber = 3;
    // A save for a play session writes the remapped id, and saving again gives the same bytes.
    const TArray<uint8> First = SavedId(Node, PPF_DuplicatingForPlay);
    EXPECT_EQ(SavedId(Node, PPF_DuplicatingForPlay), First);
    const FGuid Mapped = RemapObjectGuidForPlayInstance(Id);
    EXPECT_NE(Mapped, Id);
    EXPECT_EQ(First, IdBytes(Mapped));
    // Another session has its own table; session 13 shares session 3's.
    GPlayInstanceNumber = 4;
    EXPECT_EQ(RemapObjectGuidForPlayInstance(Id), Id);
    GPlayInstanceNumber = 13;
    EXPECT_EQ(RemapObjectGuidForPlayInstance(Id), Mapped);
    // After the reset the table is empty and the original id comes back unchanged.
    ResetPlayInstanceGuidTable();
    EXPECT_EQ(RemapObjectGuidForPlayInstance(Id), Id);
}

TEST_F(ObjectSerialization, MemoryCountIsTheAlignedPropertiesSize) {
    UCopyTestNode* Node = New<UCopyTestNode>(Root, u"Counted");
    FArchiveCountMem Counter(Node);
    const UClass* Class = UCopyTestNode::StaticClass();
    const SIZE_T Alignment = SIZE_T(Class->StructAlignment);
    // Size rounded up to the alignment; for example, size 20 with alignment 8 gives (20 + 7) / 8 *
    // 8 = 24.
    const SIZE_T Expected = (SIZE_T(Class->StructSize) + Alignment - 1) / Alignment * Alignment;
    EXPECT_EQ(Counter.GetNum(), Expected);
    EXPECT_EQ(Counter.GetMax(), Expected);
}

TEST_F(ObjectSerialization, FinderKeepsReferencesInsideTheLimitOuter) {
    UCopyTestNode* Owner = New<UCopyTestNode>(Root, u"Finder");
    UCopyTestNode* Child = New<UCopyTestNode>(Owner, u"Child");
    UCopyTestNode* Grandchild = New<UCopyTestNode>(Child, u"Grandchild");
    UCopyTestNode* Outside = New<UCopyTestNode>(Root, u"Outside");
    // The duplicate Child and the null entry check that each reference is collected once, that
    // nulls are skipped, and that the order is first seen.
    Owner->Refs = {Child, Outside, Child, nullptr};
    Child->Ref = Grandchild;

    TArray<UObject*> All;
    FReferenceFinder(All).FindReferences(Owner);
    // With no limit, Outside is kept, but Child's own reference to Grandchild is not followed.
    EXPECT_EQ(All, (TArray<UObject*>{Child, Outside}));

    TArray<UObject*> Direct;
    // With Owner as the limit outer and the first flag true, only Child, directly inside Owner, is
    // kept and Outside is dropped.
    FReferenceFinder(Direct, Owner, true, false, true).FindReferences(Owner);
    EXPECT_EQ(Direct, (TArray<UObject*>{Child}));

    TArray<UObject*> Nested;
    // With that flag false, Grandchild, nested deeper inside Owner, is also collected through
    // Child.
    FReferenceFinder(Nested, Owner, false, false, true).FindReferences(Owner);
    EXPECT_EQ(Nested, (TArray<UObject*>{Child, Grandchild}));
}

} // namespace ObjectSerializationTest
