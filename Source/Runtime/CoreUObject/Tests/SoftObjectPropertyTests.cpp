// The lazy and asset object-reference kinds: layout and type texts of the registered kinds,
// how their values find objects again (by unique id or by path, retried only when the global
// tags move), comparison, hashing, text, and reading them from a real package file.
#include "PackageWriterTestHelper.h"

#include "Misc/Crc.h"
#include "Misc/StringAssetReference.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/NativeClass.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/UniqueObjectIdTable.h"

namespace SoftObjectPropertyTest {

// Lazy pointers of the holder must refer to targets.
class USoftRefTarget : public UObject {
    DECLARE_OBJECT_CLASS(USoftRefTarget, UObject)
};
// Its objects stand for the wrong class: a lazy id that names one is cleared when the Lazy
// property reads it back through a loading archive.
class USoftRefStranger : public UObject {
    DECLARE_OBJECT_CLASS(USoftRefStranger, UObject)
};

// Described natively; its body in a package file is each property's value in chain order.
class USoftRefHolder : public UObject {
    DECLARE_OBJECT_CLASS(USoftRefHolder, UObject)
    void SerializeToArchive(FArchive& Ar) override {
        // Walks the property chain in link order and hands each value to its property's
        // SerializeItem with no tags or names between them. The package-file test lays out its
        // body as Lazy, Asset, AnyLazy to match this walk, so reordering the registrations below
        // changes the expected byte layout.
        for (UProperty* Property = GetClass()->PropertyChain; Property; Property = Property->NextInPropertyLink) {
            // The null default pointer means each value is read or written on its own, with no
            // comparison against defaults.
            Property->SerializeItem(Ar, Property->ValueAddressIn(this), nullptr);
        }
    }
    // Typed to USoftRefTarget, so the property's PropertyClass is that class, and a loaded id that
    // names an object of another class is dropped.
    TLazyObjectPtr<USoftRefTarget> Lazy;
    // Stores a path, not an id; its stored form in a package body is the path string.
    FAssetPtr Asset;
    // The untyped lazy pointer; its property's PropertyClass falls back to UObject.
    FLazyObjectPtr AnyLazy;
};

} // namespace SoftObjectPropertyTest

using namespace SoftObjectPropertyTest;

IMPLEMENT_OBJECT_CLASS(USoftRefTarget, u"/Script/LinkerTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USoftRefStranger, u"/Script/LinkerTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(USoftRefHolder, u"/Script/LinkerTest", CLF_None) {
    // Registration order here decides the property chain that SerializeToArchive walks.
    Builder.Property(u"Lazy", &USoftRefHolder::Lazy);
    Builder.Property(u"Asset", &USoftRefHolder::Asset);
    Builder.Property(u"AnyLazy", &USoftRefHolder::AnyLazy);
}

namespace SoftObjectPropertyTest {

// Looks the property up by name and casts it without checking its kind; the first test asserts
// that the result is non-null and has the lazy class before other tests rely on it.
ULazyObjectProperty* LazyProperty() {
    return static_cast<ULazyObjectProperty*>(USoftRefHolder::StaticClass()->FindPropertyNamed(FName(u"Lazy")));
}
UAssetObjectProperty* AssetProperty() {
    return static_cast<UAssetObjectProperty*>(USoftRefHolder::StaticClass()->FindPropertyNamed(FName(u"Asset")));
}

// Writes a length-prefixed narrow string: the count includes the terminating zero, so
// "/Game/SoftRefFurniture.Table" (28 characters) gives a count of 29 followed by 29 bytes.
void PutString(TArray<uint8>& Body, const char* Text) {
    const int32 Count = int32(std::strlen(Text)) + 1;
    PackageWriterTest::FTestPackage::PutInt(Body, Count);
    for (int32 i = 0; i < Count; ++i) Body.Add(uint8(Text[i]));
}
// Writes the four 32-bit words in A, B, C, D order, 16 bytes in all, which is the same size as a
// serialized lazy pointer.
void PutGuid(TArray<uint8>& Body, const FGuid& Id) {
    for (uint32 Word : {Id.A, Id.B, Id.C, Id.D}) PackageWriterTest::FTestPackage::PutInt(Body, int32(Word));
}

class SoftObjectProperty : public PackageWriterTest::LinkerTestBase {
protected:
    // Creates the holder with a null outer through the fixture's Make; the cast holds because the
    // class passed is USoftRefHolder's.
    USoftRefHolder* NewHolder(const TCHAR* Name) { return static_cast<USoftRefHolder*>(Make(USoftRefHolder::StaticClass(), nullptr, Name)); }
};

} // namespace SoftObjectPropertyTest

TEST_F(SoftObjectProperty, KindsAreRegisteredWithTheirLayoutsAndTexts) {
    ULazyObjectProperty* Lazy = LazyProperty();
    UAssetObjectProperty* Asset = AssetProperty();
    ASSERT_NE(Lazy, nullptr);
    ASSERT_NE(Asset, nullptr);
    EXPECT_EQ(Lazy->GetClass(), ULazyObjectProperty::StaticClass());
    EXPECT_EQ(Lazy->PropertyClass, USoftRefTarget::StaticClass());
    EXPECT_EQ(static_cast<UObjectPropertyBase*>(USoftRefHolder::StaticClass()->FindPropertyNamed(FName(u"AnyLazy")))->PropertyClass,
              UObject::StaticClass());

    EXPECT_EQ(Lazy->ElementSize, 28);
    EXPECT_EQ(Lazy->GetValueAlignment(), 4);
    EXPECT_EQ(Lazy->GetTypeName(), FName(u"LazyObjectProperty"));
    // The lazy kind counts as plain old data and needs no destructor, yet it is not
    // zero-constructible.
    EXPECT_TRUE(Lazy->HasAllPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor));
    EXPECT_FALSE(Lazy->HasAnyPropertyFlags(CPF_ZeroConstructor));
    EXPECT_EQ(Asset->ElementSize, 32);
    EXPECT_EQ(Asset->GetValueAlignment(), 8);
    EXPECT_EQ(Asset->GetTypeName(), FName(u"AssetObjectProperty"));
    EXPECT_FALSE(Asset->HasAnyPropertyFlags(CPF_ComputedFlags));
    // Both kinds hold weak references and never strong ones, so a reference walk does not keep
    // their targets alive through them.
    EXPECT_TRUE(Lazy->HoldsWeakObjectReference() && Asset->HoldsWeakObjectReference());
    EXPECT_FALSE(Lazy->HoldsObjectReference() || Asset->HoldsObjectReference());
    EXPECT_TRUE(Lazy->AllowsCrossLevelReference() && Asset->AllowsCrossLevelReference());

    FString Extended;
    EXPECT_EQ(Lazy->GetCPPType(), FString(u"TLazyObjectPtr<USoftRefTarget>"));
    EXPECT_EQ(Lazy->GetCPPMacroKind(Extended), FString(u"LAZYOBJECT"));
    EXPECT_EQ(Extended, FString(u"TLazyObjectPtr<USoftRefTarget>"));
    // A lazy value is passed by value in generated signatures, while an asset value is passed by
    // reference.
    EXPECT_FALSE(Lazy->PassesCPPArgumentByReference());
    EXPECT_EQ(Asset->GetCPPType(), FString(u"TAssetPtr<UObject>"));
    EXPECT_EQ(Asset->GetCPPMacroKind(Extended), FString(u"ASSETOBJECT"));
    EXPECT_TRUE(Asset->PassesCPPArgumentByReference());

    // Owned by a struct of its own: the holder's description stays as registered.
    UStruct* Owner = static_cast<UStruct*>(Make(UScriptStruct::StaticClass(), MakePackage(u"/Game/SoftRefKinds"), u"AssetClassOwner"));
    // The property is built directly under a separate struct so that the registered holder class
    // keeps exactly its three properties. The class passed is the meta class: it shows up in the
    // C++ type, while PropertyClass becomes UClass.
    UAssetClassProperty* AssetClass = new UAssetClassProperty(EC_CppProperty, UAssetClassProperty::StaticClass(),
                                                              FName(u"AssetClass"), Owner, 0, CPF_None,
                                                              USoftRefTarget::StaticClass());
    // Handed to the fixture's Owned list rather than freed here.
    Owned.Add(AssetClass);
    EXPECT_EQ(AssetClass->GetTypeName(), FName(u"AssetObjectProperty"));
    EXPECT_EQ(AssetClass->PropertyClass, UClass::StaticClass());
    // The trailing space is part of the expected text and must match exactly.
    EXPECT_EQ(AssetClass->GetCPPType(), FString(u"TAssetSubclassOf<USoftRefTarget> "));
    EXPECT_EQ(AssetClass->GetCPPMacroKind(Extended), FString(u"ASSETOBJECT"));
    EXPECT_EQ(Extended, FString(u"TAssetSubclassOf<USoftRefTarget> "));

    // The registered classes: supers and own cast bits.
    struct FCase {
        UClass* Class;
        UClass* Super;
        uint64 CastFlags;
    };
    const FCase Cases[] = {
        {ULazyObjectProperty::StaticClass(), UObjectPropertyBase::StaticClass(),
         CASTCLASS_LazyObjectProperty | CASTCLASS_ObjectPropertyBase | CASTCLASS_Property},
        {UAssetObjectProperty::StaticClass(), UObjectPropertyBase::StaticClass(),
         CASTCLASS_AssetObjectProperty | CASTCLASS_ObjectPropertyBase | CASTCLASS_Property},
        {UAssetClassProperty::StaticClass(), UAssetObjectProperty::StaticClass(),
         CASTCLASS_AssetClassProperty | CASTCLASS_AssetObjectProperty | CASTCLASS_ObjectPropertyBase | CASTCLASS_Property},
    };
    // Cast flags are checked through a mask, so each class must carry all the listed bits but may
    // carry more.
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Case.Class->GetSuperClass(), Case.Super);
        EXPECT_EQ(Case.Class->CastFlags & Case.CastFlags, Case.CastFlags);
        EXPECT_TRUE(Case.Class->HasAllClassFlags(CLF_Intrinsic | CLF_Native));
    }
}

TEST_F(SoftObjectProperty, LazyValuesFindTheirObjectByIdOnlyWhenTheTagMoved) {
    ULazyObjectProperty* Lazy = LazyProperty();
    USoftRefHolder* Holder = NewHolder(u"LazyHolder");
    UObject* Target = Make(USoftRefTarget::StaticClass(), nullptr, u"LazyTarget");

    // Setting an object gives it a unique id in the global table if it has none, and the pointer
    // then stores that id.
    Lazy->SetObjectValue(&Holder->Lazy, Target);
    const FGuid Id = Holder->Lazy.GetUniqueID();
    EXPECT_TRUE(Id.IsValid());
    EXPECT_EQ(FUniqueObjectIdTable::Get().GetObjectId(Target), Id);
    EXPECT_EQ(Lazy->GetObjectValue(&Holder->Lazy), Target);
    EXPECT_EQ(Holder->Lazy.Get(), Target);
    const uint32 Words[4] = {Id.A, Id.B, Id.C, Id.D};
    // The hash is the CRC32 of the id's 16 bytes taken in A, B, C, D order, so two pointers with
    // the same id hash alike.
    EXPECT_EQ(Lazy->GetValueHash(&Holder->Lazy), FCrc::MemoryCrc32(Words, 16));

    // Gone: the value reads null but keeps the id.
    Destroy(Target);
    // The pointer keeps only the id; once the object is gone, a lookup finds nothing.
    EXPECT_EQ(Lazy->GetObjectValue(&Holder->Lazy), nullptr);
    EXPECT_EQ(Holder->Lazy.GetUniqueID(), Id);

    // A new object carrying the id is found only once the lazy tag has moved.
    UObject* Reloaded = Make(USoftRefTarget::StaticClass(), nullptr, u"LazyTargetAgain");
    // Registers the existing id for a different object, the way a reload would.
    FUniqueObjectIdTable::Get().SetObjectId(Reloaded, Id);
    // Still null: the pointer's stored tag equals the current global tag, so no new lookup runs.
    EXPECT_EQ(Lazy->GetObjectValue(&Holder->Lazy), nullptr);
    FLazyObjectPtr::InvalidateTag();
    // Moving the tag forces one lookup by id, which now finds the reloaded object.
    EXPECT_EQ(Lazy->GetObjectValue(&Holder->Lazy), Reloaded);
    // After a lookup the pointer records the current tag, so later reads skip the table until the
    // tag moves again.
    EXPECT_EQ(Holder->Lazy.GetTag(), FLazyObjectPtr::GetCurrentTag());

    // Identity is the id: another pointer to the same object is identical, an empty one is not.
    FLazyObjectPtr Same(Reloaded);
    FLazyObjectPtr Empty;
    // Comparison goes by id alone: a second pointer built from the same object carries the same
    // id.
    EXPECT_TRUE(Lazy->Identical(&Holder->Lazy, &Same));
    EXPECT_FALSE(Lazy->Identical(&Holder->Lazy, &Empty));
    // A null second value is compared as an empty pointer, which differs from a set one.
    EXPECT_FALSE(Lazy->Identical(&Holder->Lazy, nullptr));
    EXPECT_EQ(Empty.GetWeakPtr(), FWeakObjectPtr());

    // For play duplication the objects themselves are compared: one object with itself is not
    // identical without deep comparison.
    EXPECT_FALSE(Lazy->Identical(&Holder->Lazy, &Same, PPF_DuplicatingForPlay));

    // Clearing resets both the id and the tag to zero, so the cleared value compares equal to a
    // default pointer's id.
    Lazy->SetObjectValue(&Holder->Lazy, nullptr);
    EXPECT_FALSE(Holder->Lazy.GetUniqueID().IsValid());
    EXPECT_EQ(Holder->Lazy.GetTag(), 0);
}

TEST_F(SoftObjectProperty, AssetValuesComparePathsIgnoringCaseAndResolveByPath) {
    UAssetObjectProperty* Asset = AssetProperty();
    UPackage* Package = MakePackage(u"/Game/SoftRefAssets");
    UObject* Target = Make(USoftRefTarget::StaticClass(), Package, u"Lamp");

    FAssetPtr Lower(FStringAssetReference(FString(u"/game/softrefassets.lamp")));
    FAssetPtr Upper(FStringAssetReference(FString(u"/Game/SoftRefAssets.Lamp")));
    // Paths compare without regard to case, and the hash follows suit, so equal values still hash
    // alike.
    EXPECT_TRUE(Asset->Identical(&Lower, &Upper));
    EXPECT_EQ(Asset->GetValueHash(&Lower), Asset->GetValueHash(&Upper));
    FAssetPtr Empty;
    EXPECT_FALSE(Asset->Identical(&Upper, &Empty));
    // An empty value equals null, which is read as empty.
    EXPECT_TRUE(Asset->Identical(&Empty, nullptr));

    // A path not yet tried is looked up once the asset tag has moved, and then remembered.
    FAssetPtr::InvalidateTag();
    // Moving the tag lets GetObjectValue look up the path; the object found is cached in the weak
    // pointer, as the next check shows.
    EXPECT_EQ(Asset->GetObjectValue(&Upper), Target);
    EXPECT_EQ(Upper.GetWeakPtr().Get(), Target);

    Asset->SetObjectValue(&Empty, Target);
    // Setting an object stores its path name, package then object joined by a dot.
    EXPECT_EQ(Empty.GetUniqueID().ToString(), FString(u"/Game/SoftRefAssets.Lamp"));
    Asset->SetObjectValue(&Empty, nullptr);
    EXPECT_TRUE(Empty.GetUniqueID().ToString().IsEmpty());
    // Clearing also resets the tag, so a later lookup is forced once the global tag differs from
    // zero.
    EXPECT_EQ(Empty.GetTag(), 0);
}

TEST_F(SoftObjectProperty, AssetText) {
    UAssetObjectProperty* Asset = AssetProperty();
    USoftRefHolder* Holder = NewHolder(u"TextHolder");
    struct FCase {
        const TCHAR* Text;
        bool bReads;
        const TCHAR* Path; // after reading
        int32 Consumed;
    };
    // Consumed counts are lengths in characters: "/Game/Maps/Hall.Hall" is 20, "none" is 4 and
    // reads as empty without regard to case, and the quoted class form "Texture2D'/Game/T.T'" is
    // also 20 and is kept verbatim as the path. An opening quote with no closing one fails.
    const FCase Cases[] = {
        {u"/Game/Maps/Hall.Hall", true, u"/Game/Maps/Hall.Hall", 20},
        {u"none", true, u"", 4},
        {u"Texture2D'/Game/T.T'", true, u"Texture2D'/Game/T.T'", 20},
        {u"Texture2D'/Game/T.T", false, u"", 0},
        {u"Texture2D'", false, u"", 0},
    };
    for (const FCase& Case : Cases) {
        // Each case starts from a known path, so that a failed read can be told apart from one
        // that cleared the value.
        Holder->Asset = FAssetPtr(FStringAssetReference(FString(u"/Game/Before.Before")));
        // ImportText returns the position just past the text it consumed, or null when it fails.
        const TCHAR* After = Asset->ImportText(Case.Text, &Holder->Asset, 0, Holder);
        if (!Case.bReads) {
            EXPECT_EQ(After, nullptr) << PackageWriterTest::LinkerTestText(FString(Case.Text));
            // A failed read keeps the value.
            EXPECT_EQ(Holder->Asset.GetUniqueID().ToString(), FString(u"/Game/Before.Before"));
            continue;
        }
        ASSERT_NE(After, nullptr) << PackageWriterTest::LinkerTestText(FString(Case.Text));
        EXPECT_EQ(After - Case.Text, Case.Consumed);
        EXPECT_EQ(Holder->Asset.GetUniqueID().ToString(), FString(Case.Path));
        // A freshly read value carries tag 0, so its first Get performs a lookup once the global
        // tag is anything else.
        EXPECT_EQ(Holder->Asset.GetTag(), 0);
        FString Written;
        Asset->ExportTextItem(Written, &Holder->Asset, nullptr, Holder, 0);
        // An empty path is written as "None", which reads back as empty.
        EXPECT_EQ(Written, *Case.Path ? FString(Case.Path) : FString(u"None"));
    }

    // A resolved pointer writes its object's path.
    UPackage* Package = MakePackage(u"/Game/SoftRefText");
    UObject* Target = Make(USoftRefTarget::StaticClass(), Package, u"Chair");
    // Once set from an object, the value holds that object's path, which ExportTextItem writes.
    Asset->SetObjectValue(&Holder->Asset, Target);
    FString Written;
    Asset->ExportTextItem(Written, &Holder->Asset, nullptr, Holder, 0);
    EXPECT_EQ(Written, FString(u"/Game/SoftRefText.Chair"));
}

TEST_F(SoftObjectProperty, LazyTextUsesTheObjectReferenceForm) {
    ULazyObjectProperty* Lazy = LazyProperty();
    USoftRefHolder* Holder = NewHolder(u"LazyTextHolder");
    UPackage* Package = MakePackage(u"/Game/SoftRefLazyText");
    UObject* Target = Make(USoftRefTarget::StaticClass(), Package, u"Bed");
    const FString Text(u"SoftRefTarget'/Game/SoftRefLazyText.Bed'");
    // The lazy kind reads the class-quoted object form: the object is found by path and given its
    // id from the global table.
    ASSERT_NE(Lazy->ImportText(*Text, &Holder->Lazy, 0, Holder), nullptr);
    EXPECT_EQ(Holder->Lazy.Get(), Target);
    EXPECT_EQ(Holder->Lazy.GetUniqueID(), FUniqueObjectIdTable::Get().GetObjectId(Target));
    FString Written;
    // Exporting writes the same class-quoted form; a null parent is enough here.
    Lazy->ExportTextItem(Written, &Holder->Lazy, nullptr, nullptr, 0);
    EXPECT_EQ(Written, Text);
    // "None" clears the value, including its id.
    ASSERT_NE(Lazy->ImportText(u"None", &Holder->Lazy, 0, Holder), nullptr);
    EXPECT_FALSE(Holder->Lazy.GetUniqueID().IsValid());
}

// An id that names an object of the wrong class is cleared by a loading archive; one that
// names a target stays.
TEST_F(SoftObjectProperty, LoadingDropsAnIdOfTheWrongClass) {
    ULazyObjectProperty* Lazy = LazyProperty();
    UObject* Stranger = Make(USoftRefStranger::StaticClass(), nullptr, u"Stranger");
    UObject* Target = Make(USoftRefTarget::StaticClass(), nullptr, u"Fits");
    for (UObject* Object : {Stranger, Target}) {
        FLazyObjectPtr Source(Object);
        TArray<uint8> Bytes;
        FObjectWriter Writer(Bytes);
        Lazy->SerializeItem(Writer, &Source, nullptr);
        // Only the 16-byte id is written; no class or path travels with it.
        EXPECT_EQ(Bytes.Num(), 16);

        FLazyObjectPtr Read;
        FObjectReader Reader(Bytes);
        // The read pointer has tag 0: make the current tag differ so that it resolves.
        FLazyObjectPtr::InvalidateTag();
        Lazy->SerializeItem(Reader, &Read, nullptr);
        if (Object == Stranger) {
            // The class check happens while loading: an id whose object is not a USoftRefTarget is
            // reset, so the pointer stays empty after a lookup.
            EXPECT_FALSE(Read.GetUniqueID().IsValid());
            EXPECT_EQ(Read.Get(), nullptr);
        } else {
            EXPECT_EQ(Read.GetUniqueID(), Source.GetUniqueID());
            EXPECT_EQ(Read.Get(), Target);
        }
    }
}

// The loading linker reads a lazy pointer as its bare id and an asset pointer as its path; both
// find their objects afterwards.
TEST_F(SoftObjectProperty, PackageFileBodiesCarryIdsAndPaths) {
    UPackage* AssetPackage = MakePackage(u"/Game/SoftRefFurniture");
    UObject* Table = Make(USoftRefTarget::StaticClass(), AssetPackage, u"Table");
    UObject* Lamp = Make(USoftRefTarget::StaticClass(), nullptr, u"SoftRefLamp");
    // The id is given to Lamp, not Table, so the lazy field resolves by id to Lamp while the asset
    // field resolves by path to Table, showing the two lookups apart.
    const FGuid TableId(0x11, 0x22, 0x33, 0x44);
    FUniqueObjectIdTable::Get().SetObjectId(Lamp, TableId);

    PackageWriterTest::FTestPackage P;
    // Adds imports for the holder class and returns the index that the export uses as its class.
    const int32 Class = PackageWriterTest::AddThingClassImports(P, u"SoftRefHolder");
    TArray<uint8> Body;
    PutGuid(Body, TableId);                          // Lazy
    PutString(Body, "/Game/SoftRefFurniture.Table"); // Asset
    // An empty id reads back as an invalid id rather than as an error.
    PutGuid(Body, FGuid());                          // AnyLazy
    P.AddExport(Class, 0, u"Room", 0x1, Body);
    FLinkerLoad* Linker = Load(u"/Game/SoftRefRoom", P.Build());
    ASSERT_NE(Linker, nullptr);
    // The argument to LoadAllExports is passed as the helper expects; reading the body runs the
    // holder's SerializeToArchive.
    Linker->LoadAllExports(true);
    auto* Room = static_cast<USoftRefHolder*>(Linker->ExportMap[0].Object);
    ASSERT_NE(Room, nullptr);
    // No warnings or errors were logged while reading the body.
    EXPECT_TRUE(Sink().Lines.IsEmpty());

    EXPECT_EQ(Room->Lazy.GetUniqueID(), TableId);
    EXPECT_EQ(Room->Asset.GetUniqueID().ToString(), FString(u"/Game/SoftRefFurniture.Table"));
    EXPECT_FALSE(Room->AnyLazy.GetUniqueID().IsValid());
    // Both kinds come out of loading with tag 0, so their tags have to move before Get will look
    // anything up.
    FLazyObjectPtr::InvalidateTag();
    FAssetPtr::InvalidateTag();
    EXPECT_EQ(Room->Lazy.Get(), Lamp);
    EXPECT_EQ(Room->Asset.Get(), Table);
}

// The tagged list names the kinds by their own type names and reads them back.
TEST_F(SoftObjectProperty, TaggedListsCarryIdsAndPaths) {
    UClass* Class = USoftRefHolder::StaticClass();
    USoftRefHolder* Source = NewHolder(u"TaggedSource");
    auto* Target = static_cast<USoftRefTarget*>(Make(USoftRefTarget::StaticClass(), nullptr, u"TaggedTarget"));
    // Assigning an object directly to the lazy pointer gives it the object's id, the same way
    // SetObjectValue does.
    Source->Lazy = Target;
    Source->Asset = FAssetPtr(FStringAssetReference(FString(u"/Game/Tagged.Asset")));
    TArray<uint8> Bytes;
    FObjectWriter Writer(Bytes);
    Class->SerializeTagged(Writer, reinterpret_cast<uint8*>(Source), nullptr, nullptr);
    ASSERT_FALSE(Writer.IsError());

    USoftRefHolder* Loaded = NewHolder(u"TaggedLoaded");
    FObjectReader Reader(Bytes);
    Class->SerializeTagged(Reader, reinterpret_cast<uint8*>(Loaded), Class, nullptr);
    EXPECT_FALSE(Reader.IsError());
    // The tagged list is consumed exactly, with no bytes left over.
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_TRUE(Sink().Lines.IsEmpty());
    EXPECT_EQ(Loaded->Lazy.GetUniqueID(), Source->Lazy.GetUniqueID());
    EXPECT_EQ(Loaded->Asset.GetUniqueID().ToString(), FString(u"/Game/Tagged.Asset"));
    FLazyObjectPtr::InvalidateTag();
    // The read value holds only the id; finding the target requires the tag to move.
    EXPECT_EQ(Loaded->Lazy.Get(), Target);
}
