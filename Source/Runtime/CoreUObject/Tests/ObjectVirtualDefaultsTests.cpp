// The object base class's default answers: asset tags of searchable properties, package assets,
// network name stability, undo records and liveness.
#include "ObjectCopyTestHelpers.h"

#include "UObject/ObjectVirtualDefaults.h"
#include "UObject/UObjectGlobals.h"

// An asset with one searchable property of each tag type (property names distinct from any
// object path other tests look up).
class UTaggedAsset : public UObject {
    DECLARE_OBJECT_CLASS(UTaggedAsset, UObject)
public:
    // Count and Level are set by the test and their tags checked by value; Weight is left at zero
    // and only its tag type is checked.
    int32 Count = 0;
    float Weight = 0.0f;
    uint8 Level = 0;
    FName Label;
    TArray<UObject*> Parts;
    // Described without CPF_AssetRegistrySearchable, so it must produce no tag; the five expected
    // tags come from the five flagged properties only.
    int32 Hidden = 0;
};
IMPLEMENT_OBJECT_CLASS(UTaggedAsset, u"/Script/ObjectTest", CLF_None) {}

namespace ObjectVirtualDefaultsTest {

// Adds the reflected properties to UTaggedAsset on the first call only: bDone's initialiser runs
// once per program, so later calls from other tests attach no duplicate properties. Each offset
// comes from offsetof on the matching C++ member, so a tag's value is read from the field the test
// writes.
void DescribeTaggedAsset() {
    static bool bDone = [] {
        const ReflectionTest::FPropertyClasses& P = ReflectionTest::PropertyClasses();
        const ReflectionTest::FCompoundPropertyClasses& K = ReflectionTest::CompoundPropertyClasses();
        UClass* Class = UTaggedAsset::StaticClass();
        new UIntProperty(EC_CppProperty, P.IntProperty, FName(u"TaggedHidden"), Class, int32(offsetof(UTaggedAsset, Hidden)),
                         CPF_None);
        UArrayProperty* Parts = new UArrayProperty(EC_CppProperty, K.ArrayProperty, FName(u"TaggedParts"), Class,
                                                   int32(offsetof(UTaggedAsset, Parts)), CPF_AssetRegistrySearchable);
        // The element property is owned by the array property rather than the class, sits at
        // offset 0 inside each element, and carries no searchable flag, so only the array yields a
        // tag.
        new UObjectProperty(EC_CppProperty, K.ObjectProperty, FName(u"TaggedPart"), Parts, 0, CPF_None, UObject::StaticClass());
        new UNameProperty(EC_CppProperty, P.NameProperty, FName(u"TaggedLabel"), Class, int32(offsetof(UTaggedAsset, Label)),
                          CPF_AssetRegistrySearchable);
        new UByteProperty(EC_CppProperty, P.ByteProperty, FName(u"TaggedLevel"), Class, int32(offsetof(UTaggedAsset, Level)),
                          CPF_AssetRegistrySearchable, nullptr);
        new UFloatProperty(EC_CppProperty, P.FloatProperty, FName(u"TaggedWeight"), Class,
                           int32(offsetof(UTaggedAsset, Weight)), CPF_AssetRegistrySearchable);
        new UIntProperty(EC_CppProperty, P.IntProperty, FName(u"TaggedCount"), Class, int32(offsetof(UTaggedAsset, Count)),
                         CPF_AssetRegistrySearchable);
        // Run after every property above is attached, so the class's linked property list holds
        // all of them before the first UTaggedAsset is made.
        Class->LinkProperties(false);
        return true;
    }();
    (void)bDone;
}

// Keeps what it was asked to record, in order.
class FCountingUndo : public ITransactionBuffer {
public:
    // Appends on every call, duplicates included, so tests can check both how many records were
    // asked for and their order.
    void SaveObject(UObject* Object) override { Saved.Add(Object); }
    TArray<UObject*> Saved;
};

class ObjectVirtualDefaults : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    // GUndo and GIsNormalRun are set by tests; the buffer is a local FCountingUndo, so leaving
    // GUndo set would leave a pointer to a destroyed object for later tests.
    void TearDown() override {
        GUndo = nullptr;
        GIsNormalRun = false;
        ObjectCopyTestBase::TearDown();
    }
};

TEST_F(ObjectVirtualDefaults, SearchablePropertiesBecomeTypedTags) {
    DescribeTaggedAsset();
    UTaggedAsset* Asset = New<UTaggedAsset>(Root, u"Tagged", RF_Public);
    Asset->Count = 12;
    Asset->Level = 3;
    Asset->Label = FName(u"Attic");
    TArray<FAssetRegistryTag> Tags;
    Asset->CollectAssetTags(Tags);
    struct FExpected {
        const TCHAR* Name;
        FAssetRegistryTag::ETagType Type;
        const TCHAR* Value; // null: not checked
    } Expected[] = {{u"TaggedCount", FAssetRegistryTag::TT_Numerical, u"12"},
                    {u"TaggedWeight", FAssetRegistryTag::TT_Numerical, nullptr},
                    {u"TaggedLevel", FAssetRegistryTag::TT_Numerical, u"3"},
                    {u"TaggedLabel", FAssetRegistryTag::TT_Alphabetical, u"Attic"},
                    {u"TaggedParts", FAssetRegistryTag::TT_Hidden, nullptr}};
    // An exact count: a tag from the hidden or element property would fail here even if the five
    // expected ones were present.
    ASSERT_EQ(Tags.Num(), int32(sizeof(Expected) / sizeof(Expected[0])));
    for (const FExpected& Each : Expected) {
        const FAssetRegistryTag* Found = nullptr;
        for (const FAssetRegistryTag& Tag : Tags) {
            // Matched by name, not position, so the order in which tags are produced does not
            // matter.
            if (Tag.Name == FName(Each.Name)) Found = &Tag;
        }
        ASSERT_NE(Found, nullptr) << ObjectCopyTestText(Each.Name);
        EXPECT_EQ(Found->Type, Each.Type) << ObjectCopyTestText(Each.Name);
        if (Each.Value) EXPECT_TRUE(Found->Value.Equals(Each.Value)) << ObjectCopyTestText(*Found->Value);
    }
}

TEST_F(ObjectVirtualDefaults, TheTransientPackageHoldsNoPackageAssets) {
    // The same node class under two outers, so only the outer decides whether the object counts as
    // a package asset.
    UObject* InTransient = New<UCopyTestNode>(GetTransientPackageObject(), u"VirtualDefaultsScratch", RF_Public);
    UObject* InPackage = New<UCopyTestNode>(Root, u"Asset", RF_Public);
    EXPECT_FALSE(InTransient->IsPackageAsset());
    EXPECT_TRUE(InPackage->IsPackageAsset());
    delete InTransient;
}

TEST_F(ObjectVirtualDefaults, DefaultSubobjectsHaveStableNetworkNames) {
    UCopyTestOwner* Owner = New<UCopyTestOwner>(Root, u"Networked");
    EXPECT_TRUE(Owner->Part->HasStableNetworkName());
    EXPECT_FALSE(Owner->HasStableNetworkName());
    // The subobject's outer has no stable name.
    EXPECT_FALSE(Owner->Part->IsNetworkSupported());
    // Marking the owner loaded gives it a stable name, and with that the subobject becomes network
    // supported.
    Owner->SetFlags(RF_WasLoaded);
    EXPECT_TRUE(Owner->Part->IsNetworkSupported());
}

TEST_F(ObjectVirtualDefaults, UndoRecordsNeedABufferAndATransactionalObject) {
    GIsNormalRun = true;
    UPackage* Package = static_cast<UPackage*>(Root);
    UObject* Node = New<UCopyTestNode>(Root, u"Undone", RF_Transactional);
    // No buffer: nothing recorded, but the package is marked when asked.
    EXPECT_FALSE(Node->SaveToTransaction(false));
    EXPECT_FALSE(Package->IsDirty());
    EXPECT_FALSE(Node->SaveToTransaction(true));
    EXPECT_TRUE(Package->IsDirty());
    // Cleared so the buffered case below starts from a clean package and its dirty check means
    // something.
    Package->SetDirtyFlag(false);

    FCountingUndo Undo;
    GUndo = &Undo;
    EXPECT_TRUE(Node->SaveToTransaction(true));
    // Dirtying the package records the package (made transactional) before the object.
    ASSERT_EQ(Undo.Saved.Num(), 2);
    EXPECT_EQ(Undo.Saved[0], Root);
    EXPECT_TRUE(Root->HasAnyFlags(RF_Transactional));
    EXPECT_EQ(Undo.Saved[1], Node);
    EXPECT_TRUE(Package->IsDirty());
    Package->SetDirtyFlag(false);
    Undo.Saved.Empty();
    // A play-session package is never recorded nor dirtied.
    Package->SetPackageFlags(0x100000);
    EXPECT_FALSE(Node->SaveToTransaction(true));
    EXPECT_EQ(Undo.Saved.Num(), 0);
    EXPECT_FALSE(Package->IsDirty());
    Package->ClearPackageFlags(0x100000);
}

TEST_F(ObjectVirtualDefaults, TransactionBufferRecordsOnlyRecordableObjects) {
    GIsNormalRun = true;
    UPackage* Package = static_cast<UPackage*>(Root);
    UObject* Plain = New<UCopyTestNode>(Root, u"PlainNode");
    UObject* Node = New<UCopyTestNode>(Root, u"RecordedNode", RF_Transactional);
    EXPECT_FALSE(SaveObjectToTransactionBuffer(Node, true)); // no buffer
    // Unlike SaveToTransaction(true) without a buffer, this call leaves the package clean.
    EXPECT_FALSE(Package->IsDirty());

    FCountingUndo Undo;
    GUndo = &Undo;
    // A node without RF_Transactional and a null object are both refused, with nothing recorded
    // and the package left clean.
    EXPECT_FALSE(SaveObjectToTransactionBuffer(Plain, true));
    EXPECT_FALSE(SaveObjectToTransactionBuffer(nullptr, true));
    EXPECT_EQ(Undo.Saved.Num(), 0);
    EXPECT_FALSE(Package->IsDirty());

    // With the dirty request off, the object is recorded alone and the package is neither recorded
    // nor dirtied.
    EXPECT_TRUE(SaveObjectToTransactionBuffer(Node, false));
    ASSERT_EQ(Undo.Saved.Num(), 1);
    EXPECT_EQ(Undo.Saved[0], Node);
    EXPECT_FALSE(Package->IsDirty());

    // Each of the two flags on its own blocks recording; each is cleared after its round so the
    // next round starts from an unflagged, clean package.
    for (uint32 Blocking : {0x100000u, 0x200000u}) {
        Undo.Saved.Empty();
        Package->SetPackageFlags(Blocking);
        EXPECT_FALSE(SaveObjectToTransactionBuffer(Node, true));
        // Nor does the package record itself when its dirty flag changes.
        Package->SetDirtyFlag(true);
        EXPECT_EQ(Undo.Saved.Num(), 0);
        Package->ClearPackageFlags(Blocking);
        Package->SetDirtyFlag(false);
    }
    // The transient package neither records nor becomes dirty.
    Undo.Saved.Empty();
    GetTransientPackageObject()->SetDirtyFlag(true);
    EXPECT_EQ(Undo.Saved.Num(), 0);
    EXPECT_FALSE(GetTransientPackageObject()->IsDirty());
}

TEST_F(ObjectVirtualDefaults, ObjectsOfGeneratedClassesAreNotLive) {
    UClass* Generated = ObjectTest::MakeClass(C->Class, u"VirtualDefaultsGenerated", C->Thing);
    // Both a compiled-from-asset flag and a generating object are set; the test does not separate
    // which of them makes the template not live.
    Generated->ClassFlags |= CLF_CompiledFromAsset;
    Generated->ClassGeneratedBy = Root;
    // Its outer is the generated class itself, not a package.
    UObject* InsideGenerated = Make(C->Thing, Generated, u"Template");
    UObject* Plain = New<UCopyTestNode>(Root, u"Live");
    EXPECT_FALSE(InsideGenerated->IsLiveAndNotGenerated());
    EXPECT_TRUE(Plain->IsLiveAndNotGenerated());
    // Selection is false both before and after the object is marked pending kill.
    EXPECT_FALSE(Plain->IsMarkedSelected());
    Plain->MarkPendingKill();
    EXPECT_FALSE(Plain->IsLiveAndNotGenerated());
    EXPECT_FALSE(Plain->IsMarkedSelected());
    // Cleared so the class no longer refers to Root once the test ends.
    Generated->ClassGeneratedBy = nullptr;
}

TEST_F(ObjectVirtualDefaults, SmallDefaults) {
    EXPECT_EQ(GetSourceFileTagName(), FName(u"SourceFile"));
    // The default display name is the property name unchanged, its leading b included.
    EXPECT_TRUE(UCopyTestNode::StaticClass()->PropertyNameToDisplayName(FName(u"bIsOpen")).Equals(u"bIsOpen"));
}

} // namespace ObjectVirtualDefaultsTest
